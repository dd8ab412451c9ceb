# Starts (ACTION=start) or stops (ACTION=stop) the wine server for a test run, in WINEPREFIX.
# A server started by a test itself would hold that test's output pipe open for seconds after it
# ends; one server for the whole run, with nothing of ctest's inherited, keeps the suite fast.
set(wine_environment /usr/bin/env "WINEPREFIX=${WINEPREFIX}" WINEDEBUG=-all)
if(ACTION STREQUAL "start")
  execute_process(COMMAND ${wine_environment} wineserver -p
    INPUT_FILE /dev/null OUTPUT_FILE /dev/null ERROR_FILE /dev/null)
  # Creates the prefix on first use, so that no test pays for it.
  execute_process(COMMAND ${wine_environment} wine wineboot -i
    INPUT_FILE /dev/null OUTPUT_FILE /dev/null ERROR_FILE /dev/null
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "wineboot failed with ${status}")
  endif()
else()
  execute_process(COMMAND ${wine_environment} wineserver -k
    INPUT_FILE /dev/null OUTPUT_FILE /dev/null ERROR_FILE /dev/null)
endif()
