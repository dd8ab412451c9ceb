# Runs the Windows tool TOOL under wine (EMULATOR, a list) on a menu file whose reads fail from
# its 256 KiB on, as on a disk whose sector there cannot be read: wine reads a file with read(),
# which the failing-calls library SHIM_SOURCE, built here with the host's C++ compiler HOST_CXX
# and loaded into wine (LD_PRELOAD), makes fail with EIO. ReadFile then fails in the middle of
# the file, after the first block was read and both outputs were opened: that is a failed read,
# never the file's end, so the run names the menu file and both outputs incomplete, exit status
# 1, and no "Job done!". Texts are taken from CONSOLE_TEXTS (app/console_texts.h). Without a host
# compiler the test reports itself skipped. The case runs in a folder under WORK_DIR.
if(NOT HOST_CXX)
  message(STATUS "no C++ compiler for this host: the failed read test is skipped")
  return()
endif()
include(${CMAKE_CURRENT_LIST_DIR}/console_texts.cmake)
set(expected "")
foreach(name IN ITEMS banner cannot_read_menu renumbered_incomplete changes_incomplete
                      final_prompt)
  console_text(${name} text)
  string(APPEND expected "${text}")
endforeach()
string(HEX "${expected}" expected_hex)

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}/run")
set(shim "${WORK_DIR}/failing_calls_shim.so")
execute_process(COMMAND "${HOST_CXX}" -std=c++17 -shared -fPIC -O2 -o "${shim}" "${SHIM_SOURCE}"
  -ldl RESULT_VARIABLE built)
if(NOT built EQUAL 0)
  message(FATAL_ERROR "the failing-calls library could not be built (status ${built})")
endif()

# Four blocks of headers, so that the pass meets the failure with lines still to come.
string(REPEAT "[AI3]\r\nKey=1\r\n" 80000 menu)
file(WRITE "${WORK_DIR}/run/menu_1024_768.ini" "${menu}")
string(LENGTH "${menu}" menu_size)

# The console goes down a pipe, to a file through cat: wine cannot read the identity of a file
# that this host opens for the tool, and refuses such a console.
execute_process(
  COMMAND /usr/bin/env "LD_PRELOAD=${shim}" RENUMBER_FAIL_READ=menu_1024_768.ini ${EMULATOR}
    "${TOOL}"
  COMMAND cat
  WORKING_DIRECTORY "${WORK_DIR}/run" INPUT_FILE /dev/null
  OUTPUT_FILE "${WORK_DIR}/console" RESULTS_VARIABLE statuses TIMEOUT 120)
list(GET statuses 0 status)
if(NOT status EQUAL 1)
  message(SEND_ERROR "exit status ${status}, expected 1")
endif()
file(READ "${WORK_DIR}/console" console HEX)
if(NOT console STREQUAL expected_hex)
  file(READ "${WORK_DIR}/console" console_text)
  message(SEND_ERROR "the console got:\n${console_text}\nexpected:\n${expected}")
endif()
file(SIZE "${WORK_DIR}/run/menu_1024_768_ini.txt" renumbered_size)
if(NOT renumbered_size LESS menu_size)
  message(SEND_ERROR "the renumbered file holds ${renumbered_size} bytes, as many as the menu file")
endif()
file(SIZE "${WORK_DIR}/run/menu_1024_768.ini" menu_size_after)
if(NOT menu_size_after EQUAL menu_size)
  message(SEND_ERROR "the menu file changed: ${menu_size_after} bytes")
endif()
