# Runs the Windows tool TOOL under wine (EMULATOR, a list) with its console a file on one volume
# and the menu file's name leading to a file on another with the same file index: they are two
# files, and the console gets the report. The console is the first file on a fresh tmpfs, which
# gets index 2, mounted for the test and unmounted after it (in the system's own mount namespace:
# the wine server, which opens the files, runs there); the menu file's name is a link to the
# root folder of an ext2/3/4 file system, whose index is 2 too. That folder cannot be read as a
# menu file, so the run reports it, after the banner, on the console, as cmd's `>` opened it. A
# tool that took the two for one file would refuse the console and write nothing to it. Texts
# are taken from CONSOLE_TEXTS (app/console_texts.h). Where no tmpfs can be mounted (not root) or
# the root folder is no such file system, the test reports itself skipped. The case runs in a
# folder under WORK_DIR.
include(${CMAKE_CURRENT_LIST_DIR}/console_texts.cmake)
set(expected "")
foreach(name IN ITEMS banner cannot_open_menu final_prompt)
  console_text(${name} text)
  string(APPEND expected "${text}")
endforeach()
string(HEX "${expected}" expected_hex)

macro(skip reason)
  message(STATUS "${reason}: the test of two volumes is skipped")
  return()
endmacro()

execute_process(COMMAND stat -f -c %T / OUTPUT_VARIABLE root_type OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND stat -c %i / OUTPUT_VARIABLE root_index OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT root_type STREQUAL "ext2/ext3" OR NOT root_index STREQUAL "2")
  skip("the root folder is on ${root_type}, index ${root_index}")
endif()

# A mount left by a run that was stopped halfway goes first.
execute_process(COMMAND umount "${WORK_DIR}/volume" OUTPUT_QUIET ERROR_QUIET)
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}/run" "${WORK_DIR}/volume")
execute_process(COMMAND mount -t tmpfs -o size=1m tmpfs "${WORK_DIR}/volume"
  RESULT_VARIABLE mounted OUTPUT_QUIET ERROR_VARIABLE mount_errors)
if(NOT mounted EQUAL 0)
  skip("no tmpfs could be mounted (${mount_errors})")
endif()
file(CREATE_LINK / "${WORK_DIR}/run/menu_1024_768.ini" SYMBOLIC)
string(REPLACE "/" "\\" tool "Z:${TOOL}")
string(REPLACE "/" "\\" console "Z:${WORK_DIR}/volume/console.txt")
# Nothing from here to the unmount may end the script.
execute_process(COMMAND ${EMULATOR} cmd.exe /c "${tool} < NUL > ${console}"
  WORKING_DIRECTORY "${WORK_DIR}/run" RESULT_VARIABLE status TIMEOUT 120)
execute_process(COMMAND stat -c %i "${WORK_DIR}/volume/console.txt" OUTPUT_FILE
  "${WORK_DIR}/console_index")
file(COPY_FILE "${WORK_DIR}/volume/console.txt" "${WORK_DIR}/console" RESULT copied)
execute_process(COMMAND umount "${WORK_DIR}/volume" RESULT_VARIABLE unmounted)
if(NOT unmounted EQUAL 0)
  message(SEND_ERROR "the tmpfs on ${WORK_DIR}/volume could not be unmounted")
endif()

file(READ "${WORK_DIR}/console_index" console_index)
string(STRIP "${console_index}" console_index)
if(NOT console_index STREQUAL root_index)
  message(SEND_ERROR "the console's index is ${console_index}, not the root folder's, "
    "${root_index}: the case was not made")
endif()
if(NOT status STREQUAL "1")
  message(SEND_ERROR "exit status ${status}, expected 1")
endif()
file(READ "${WORK_DIR}/console" console HEX)
if(NOT console STREQUAL expected_hex)
  file(READ "${WORK_DIR}/console" console_text)
  message(SEND_ERROR "the console got \"${console_text}\", expected \"${expected}\": the two "
    "files were taken for one")
endif()
