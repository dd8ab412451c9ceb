# Runs the tool once in a fresh WORK_DIR holding a copy of the menu file MENU (if it exists),
# with empty standard input, and compares byte for byte with CASE_DIR/expected/. The tool runs
# from a copy of it alone in a folder of its own, as a user who copied it would run it.
#   console.txt   everything printed on standard output (nothing may reach standard error)
#   exit_status   the exit status, when it is not 0
#   any other file  a file the run must leave in WORK_DIR; it must leave no others.
# CONSOLE_LINE_END=CRLF expects the console's line ends as CR LF (standard output in text mode).
# UPDATE=ON first rewrites CASE_DIR/expected/ from this run, for a deliberate change of what the
# tool writes: console.txt, exit_status (only when it is not 0) and every file the run left, and
# says which of them it changed, added or removed, or that the case is unchanged; the
# checks below then still hold the run to the rules that are no expected file (nothing on
# standard error, the menu file unchanged). Console texts are kept with LF line ends, so only a
# run with CONSOLE_LINE_END=LF can write them.

function(read_hex path out_var)
  file(READ "${path}" hex HEX)
  set(${out_var} "${hex}" PARENT_SCOPE)
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/byte_diff.cmake)  # expect_same_bytes

set(menu_name menu_1024_768.ini)
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
set(expected_files ${menu_name})
if(EXISTS "${MENU}")
  file(COPY "${MENU}" DESTINATION "${WORK_DIR}")
  read_hex("${WORK_DIR}/${menu_name}" menu_before)
  file(TIMESTAMP "${WORK_DIR}/${menu_name}" menu_time_before "%s")
endif()

file(REMOVE_RECURSE "${WORK_DIR}.bin")
file(COPY "${TOOL}" DESTINATION "${WORK_DIR}.bin")
get_filename_component(tool_name "${TOOL}" NAME)

# Console and input files lie beside WORK_DIR, so that the folder holds only what the run leaves.
file(WRITE "${WORK_DIR}.stdin" "")
# Under an emulator (wine) the console text reaches its file through a pipe: a file that this
# host opens for the tool is one whose identity wine cannot read, and the tool refuses a console
# that may be its menu file. The pipe carries the bytes unchanged.
set(console_pipe)
if(EMULATOR)
  find_program(cat_program cat REQUIRED)
  set(console_pipe COMMAND "${cat_program}")
endif()
execute_process(
  COMMAND ${EMULATOR} "${WORK_DIR}.bin/${tool_name}" ignored argument
  ${console_pipe}
  WORKING_DIRECTORY "${WORK_DIR}"
  INPUT_FILE "${WORK_DIR}.stdin"
  OUTPUT_FILE "${WORK_DIR}.stdout"
  ERROR_FILE "${WORK_DIR}.stderr"
  RESULTS_VARIABLE exit_statuses)
list(GET exit_statuses 0 exit_status)

if(UPDATE)
  if(NOT CONSOLE_LINE_END STREQUAL "LF")
    message(FATAL_ERROR "expected files are written by a build whose console line end is LF")
  endif()
  if(NOT exit_status MATCHES "^[0-9]+$")
    message(FATAL_ERROR "the tool did not exit (${exit_status}): ${CASE_DIR}/expected/ left as it was")
  endif()
  # What each expected file held, so that the update can say what it changed.
  file(GLOB old_expected RELATIVE "${CASE_DIR}/expected" "${CASE_DIR}/expected/*")
  foreach(name IN LISTS old_expected)
    read_hex("${CASE_DIR}/expected/${name}" "old_${name}")
    file(REMOVE "${CASE_DIR}/expected/${name}")
  endforeach()
  file(MAKE_DIRECTORY "${CASE_DIR}/expected")
  file(COPY_FILE "${WORK_DIR}.stdout" "${CASE_DIR}/expected/console.txt")
  if(NOT exit_status EQUAL 0)
    file(WRITE "${CASE_DIR}/expected/exit_status" "${exit_status}\n")
  endif()
  file(GLOB written RELATIVE "${WORK_DIR}" "${WORK_DIR}/*")
  list(REMOVE_ITEM written ${menu_name})
  foreach(output IN LISTS written)
    file(COPY_FILE "${WORK_DIR}/${output}" "${CASE_DIR}/expected/${output}")
  endforeach()
  file(GLOB new_expected RELATIVE "${CASE_DIR}/expected" "${CASE_DIR}/expected/*")
  set(changes "")
  foreach(name IN LISTS new_expected)
    read_hex("${CASE_DIR}/expected/${name}" new_hex)
    list(FIND old_expected "${name}" old_at)
    if(old_at EQUAL -1)
      list(APPEND changes "${name} new")
    elseif(NOT new_hex STREQUAL "${old_${name}}")
      list(APPEND changes "${name} changed")
    endif()
  endforeach()
  foreach(name IN LISTS old_expected)
    list(FIND new_expected "${name}" new_at)
    if(new_at EQUAL -1)
      list(APPEND changes "${name} removed")
    endif()
  endforeach()
  get_filename_component(case_name "${CASE_DIR}" NAME)
  if(changes)
    list(JOIN changes ", " changes)
    message(STATUS "golden case ${case_name} rewritten: ${changes} (${CASE_DIR}/expected)")
  else()
    message(STATUS "golden case ${case_name} unchanged")
  endif()
endif()

set(expected_status 0)
if(EXISTS "${CASE_DIR}/expected/exit_status")
  file(STRINGS "${CASE_DIR}/expected/exit_status" expected_status LIMIT_COUNT 1)
endif()
if(NOT exit_status STREQUAL expected_status)
  message(SEND_ERROR "exit status ${exit_status}, expected ${expected_status}")
endif()

read_hex("${CASE_DIR}/expected/console.txt" console_expected)
if(CONSOLE_LINE_END STREQUAL "CRLF")
  # Work on whole bytes: split the hex into pairs before turning each 0a into 0d 0a.
  string(REGEX REPLACE "(..)" "\\1 " console_expected "${console_expected}")
  string(REPLACE "0a " "0d 0a " console_expected "${console_expected}")
  string(REPLACE " " "" console_expected "${console_expected}")
endif()
read_hex("${WORK_DIR}.stdout" console_actual)
expect_same_bytes("console text" "${console_expected}" "${console_actual}")
file(READ "${WORK_DIR}.stderr" errors)
if(NOT errors STREQUAL "")
  message(SEND_ERROR "standard error is not empty:\n${errors}")
endif()

file(GLOB expected_outputs RELATIVE "${CASE_DIR}/expected" "${CASE_DIR}/expected/*")
list(REMOVE_ITEM expected_outputs console.txt exit_status)
foreach(output IN LISTS expected_outputs)
  list(APPEND expected_files ${output})
  if(NOT EXISTS "${WORK_DIR}/${output}")
    message(SEND_ERROR "${output} was not written")
    continue()
  endif()
  read_hex("${CASE_DIR}/expected/${output}" output_expected)
  read_hex("${WORK_DIR}/${output}" output_actual)
  expect_same_bytes("${output}" "${output_expected}" "${output_actual}")
endforeach()

file(GLOB left_behind RELATIVE "${WORK_DIR}" "${WORK_DIR}/*")
list(REMOVE_ITEM left_behind ${expected_files})
if(left_behind)
  message(SEND_ERROR "the run left unexpected files: ${left_behind}")
endif()

if(DEFINED menu_before)
  read_hex("${WORK_DIR}/${menu_name}" menu_after)
  file(TIMESTAMP "${WORK_DIR}/${menu_name}" menu_time_after "%s")
  expect_same_bytes("the menu file after the run" "${menu_before}" "${menu_after}")
  if(NOT menu_time_before STREQUAL menu_time_after)
    message(SEND_ERROR "the menu file's modification time changed")
  endif()
endif()
