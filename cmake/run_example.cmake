# Runs the tool on a copy of the example menu file in WORK_DIR and shows what it printed and wrote.
# Standard input is empty, so the final prompt ends the run at once.
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
file(COPY "${MENU}" DESTINATION "${WORK_DIR}")
file(WRITE "${WORK_DIR}/.empty_input" "")
execute_process(
  COMMAND ${EMULATOR} "${TOOL}"
  WORKING_DIRECTORY "${WORK_DIR}"
  INPUT_FILE "${WORK_DIR}/.empty_input"
  RESULT_VARIABLE exit_status)
file(REMOVE "${WORK_DIR}/.empty_input")
foreach(output menu_1024_768_ini.txt menu_1024_768_changes.txt)
  if(EXISTS "${WORK_DIR}/${output}")
    file(READ "${WORK_DIR}/${output}" contents)
    string(REPLACE "\r\n" "\n" contents "${contents}")
    message("\n----- ${WORK_DIR}/${output} -----\n${contents}")
  endif()
endforeach()
if(NOT exit_status EQUAL 0)
  message(FATAL_ERROR "renumber ended with exit status ${exit_status}")
endif()
