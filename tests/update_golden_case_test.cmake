# Checks run_golden_case.cmake's UPDATE mode, which the target update_goldens uses: for each of
# CASES under GOLDEN_DIR, a copy whose expected/ is stale (a wrong console text, a missing
# output, a wrong exit_status, a file the run does not write) is rewritten from a run of TOOL,
# and must then hold exactly the committed expected files, byte for byte; the update names what it
# changed, and a second one says the case is unchanged. WORK_DIR is scratch.
file(REMOVE_RECURSE "${WORK_DIR}")
foreach(case_name IN LISTS CASES)
  set(committed "${GOLDEN_DIR}/${case_name}/expected")
  set(copy "${WORK_DIR}/${case_name}")
  file(COPY "${GOLDEN_DIR}/${case_name}" DESTINATION "${WORK_DIR}")
  file(WRITE "${copy}/expected/console.txt" "a console text the tool does not print\n")
  file(GLOB outputs "${copy}/expected/menu_*")
  if(outputs)
    file(REMOVE ${outputs})
  endif()
  file(WRITE "${copy}/expected/exit_status" "3\n")
  file(WRITE "${copy}/expected/left_over.txt" "no run writes this\n")

  execute_process(
    COMMAND ${CMAKE_COMMAND} -DTOOL=${TOOL} -DMENU=${copy}/menu_1024_768.ini -DCASE_DIR=${copy}
      -DWORK_DIR=${WORK_DIR}/${case_name}.run -DCONSOLE_LINE_END=LF -DUPDATE=ON
      -P ${CMAKE_CURRENT_LIST_DIR}/run_golden_case.cmake
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT status EQUAL 0)
    message(SEND_ERROR "${case_name}: the update failed:\n${output}")
  endif()
  # It says what it rewrote: the stale console text and the file no run writes at least.
  if(NOT output MATCHES "golden case ${case_name} rewritten: [^\n]*console.txt changed"
     OR NOT output MATCHES "golden case ${case_name} rewritten: [^\n]*left_over.txt removed")
    message(SEND_ERROR "${case_name}: the update does not say what it rewrote:\n${output}")
  endif()
  # A second update finds nothing to rewrite, and says so.
  execute_process(
    COMMAND ${CMAKE_COMMAND} -DTOOL=${TOOL} -DMENU=${copy}/menu_1024_768.ini -DCASE_DIR=${copy}
      -DWORK_DIR=${WORK_DIR}/${case_name}.run -DCONSOLE_LINE_END=LF -DUPDATE=ON
      -P ${CMAKE_CURRENT_LIST_DIR}/run_golden_case.cmake
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT status EQUAL 0 OR NOT output MATCHES "golden case ${case_name} unchanged")
    message(SEND_ERROR "${case_name}: the second update does not say it changed nothing:\n"
      "${output}")
  endif()

  file(GLOB expected_files RELATIVE "${committed}" "${committed}/*")
  file(GLOB rewritten_files RELATIVE "${copy}/expected" "${copy}/expected/*")
  if(NOT expected_files STREQUAL rewritten_files)
    message(SEND_ERROR "${case_name}: rewritten ${rewritten_files}, committed ${expected_files}")
    continue()
  endif()
  foreach(name IN LISTS expected_files)
    file(READ "${committed}/${name}" expected_hex HEX)
    file(READ "${copy}/expected/${name}" rewritten_hex HEX)
    if(NOT expected_hex STREQUAL rewritten_hex)
      message(SEND_ERROR "${case_name}: the rewritten ${name} differs from the committed one")
    endif()
  endforeach()
endforeach()
