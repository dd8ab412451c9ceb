# Runs the Windows file check CHECK (file_sharing_check.exe) on TOOL (its Windows path) under
# wine as USER, an ordinary user, with a wine prefix of its own in WORK_DIR, a folder it owns:
# wine run as root writes a read-only file all the same, so the read-only outputs are checked
# only so. Run as root, it makes USER if it is missing (useradd, a system user without a home or a
# shell); it skips itself where it cannot, and when it is not run as root, since
# windows.file_sharing then runs as an ordinary user already.
function(skip reason)
  message(STATUS "${reason}: the check as an ordinary user is skipped")
endfunction()

execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT uid STREQUAL "0")
  skip("not run as root")
  return()
endif()
find_program(runuser_program runuser)
if(NOT runuser_program)
  skip("util-linux's runuser not found")
  return()
endif()
execute_process(COMMAND id -u "${USER}" RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
if(NOT status EQUAL 0)
  find_program(useradd_program useradd)
  if(useradd_program)
    execute_process(COMMAND "${useradd_program}" --system --user-group --no-create-home
      --home-dir /nonexistent --shell /usr/sbin/nologin "${USER}"
      RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  endif()
  if(NOT useradd_program OR NOT status EQUAL 0)
    skip("the user ${USER} cannot be made (${output})")
    return()
  endif()
endif()

file(MAKE_DIRECTORY "${WORK_DIR}")
execute_process(COMMAND chown "${USER}:" "${WORK_DIR}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cannot give ${WORK_DIR} to ${USER}")
endif()
# The locale as the emulator sets it (cmake/mingw-w64-x86_64.cmake): wine makes folders whose
# names are not ASCII only in a UTF-8 one; and no address space layout randomization, as for
# every start of wine (cmake/wine_server.cmake says why).
set(as_user "${runuser_program}" -u "${USER}" -- setarch x86_64 -R /usr/bin/env "HOME=${WORK_DIR}"
  "WINEPREFIX=${WORK_DIR}/wineprefix" WINEDEBUG=-all LC_ALL=C.UTF-8)

# The prefix is made on the first run, and kept for the next ones.
execute_process(COMMAND ${as_user} wine wineboot -i
  INPUT_FILE /dev/null RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output
  TIMEOUT 300)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "wineboot as ${USER} failed (${status}):\n${output}")
endif()
execute_process(COMMAND ${as_user} wine "${CHECK}" "${TOOL}" --ordinary-user
  INPUT_FILE /dev/null RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output
  TIMEOUT 300)
execute_process(COMMAND ${as_user} wineserver -k INPUT_FILE /dev/null OUTPUT_QUIET ERROR_QUIET)
message(STATUS "${output}")
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the file check as ${USER} failed (${status})")
endif()
