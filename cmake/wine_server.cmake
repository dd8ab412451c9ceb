# Starts (ACTION=start) or stops (ACTION=stop) the wine server for a test run, in WINEPREFIX.
# A server started by a test itself would hold that test's output pipe open for seconds after it
# ends; one server for the whole run, with nothing of ctest's inherited, keeps the suite fast.
# Wine here has no preloader to reserve the addresses a new process needs: with a randomized
# layout, a process now and then finds the address of its shared user data taken and does not
# start ("failed to map the shared user data", hidden by WINEDEBUG=-all: status 1, no word), about
# once in a thousand starts under load. Wine runs without randomization (setarch -R), as every
# process it starts then does; the emulator (cmake/mingw-w64-x86_64.cmake) runs so too.
set(wine_environment setarch x86_64 -R /usr/bin/env "WINEPREFIX=${WINEPREFIX}" WINEDEBUG=-all)
if(ACTION STREQUAL "start")
  # Creates the prefix on first use, so that no test pays for it, then lets wine finish setting
  # it up before any test starts (a test once failed to start, without a word, on a fresh prefix).
  execute_process(COMMAND ${wine_environment} wine wineboot -i
    INPUT_FILE /dev/null OUTPUT_FILE /dev/null ERROR_FILE /dev/null
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "wineboot failed with ${status}")
  endif()
  # A device driver of wine's may keep running, and the server with it: wait a bounded time.
  execute_process(COMMAND ${wine_environment} wineserver -w
    INPUT_FILE /dev/null OUTPUT_FILE /dev/null ERROR_FILE /dev/null TIMEOUT 30)
  # Then the server for the run, and wine's own services in it, started here with nothing of
  # ctest's inherited rather than by the first test.
  execute_process(COMMAND ${wine_environment} wineserver -p
    INPUT_FILE /dev/null OUTPUT_FILE /dev/null ERROR_FILE /dev/null)
  execute_process(COMMAND ${wine_environment} wine wineboot
    INPUT_FILE /dev/null OUTPUT_FILE /dev/null ERROR_FILE /dev/null)
else()
  execute_process(COMMAND ${wine_environment} wineserver -k
    INPUT_FILE /dev/null OUTPUT_FILE /dev/null ERROR_FILE /dev/null)
endif()
