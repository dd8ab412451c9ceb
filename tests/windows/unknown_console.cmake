# Runs the Windows tool TOOL under wine (EMULATOR, a list) with its standard output sent to a
# file by a Unix shell (`>` or `>>`). Wine then gives the tool a disk file whose identity it
# cannot read (GetFileInformationByHandle fails with error 6), which may be the menu file under
# another name, so the run must refuse it: nothing written to it, no output created or emptied,
# the menu file as it was, exit status 1, and the refusal on standard error where that is a pipe,
# nothing where it is such a file too. The refusal's text is taken from its one definition,
# CONSOLE_TEXTS (app/console_texts.h). Each case runs in a folder under WORK_DIR. Files are read
# as hex: CMake drops the CR of a CR LF read as text.

include(${CMAKE_CURRENT_LIST_DIR}/console_texts.cmake)
console_text(standard_output_is_unknown_file refusal)

string(HEX "${refusal}" refusal_hex)
set(menu "[AI3]\r\nKey=1\r\n")
string(HEX "${menu}" menu_hex)
set(tool_command "exec")
foreach(word IN ITEMS ${EMULATOR} "${TOOL}")
  string(REPLACE "'" "'\\''" word "${word}")
  string(APPEND tool_command " '${word}'")
endforeach()
string(APPEND tool_command " </dev/null")

# Each case: its name, the shell's redirections of standard output and error (beside the folder:
# CONSOLE, ERRORS), and where standard error is: "pipe" (the refusal is expected there), "file"
# (nothing is written to it) or "menu".
set(cases
  "to_a_file|>CONSOLE 2>ERRORS|file"
  "to_a_file_errors_to_a_pipe|2>&1 >CONSOLE|pipe"
  "appends_to_menu|2>&1 >>menu_1024_768.ini|pipe"
  "appends_to_menu_errors_to_a_file|>>menu_1024_768.ini 2>ERRORS|file"
  "appends_to_menu_errors_too|>>menu_1024_768.ini 2>&1|menu")

foreach(case IN LISTS cases)
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 name)
  list(GET case 1 redirections)
  list(GET case 2 errors_go_to)
  set(dir "${WORK_DIR}/${name}")
  file(REMOVE_RECURSE "${dir}" "${dir}.console" "${dir}.errors")
  file(MAKE_DIRECTORY "${dir}")
  file(WRITE "${dir}/menu_1024_768.ini" "${menu}")
  file(TIMESTAMP "${dir}/menu_1024_768.ini" menu_time "%s")
  string(REPLACE "CONSOLE" "'${dir}.console'" redirections "${redirections}")
  string(REPLACE "ERRORS" "'${dir}.errors'" redirections "${redirections}")
  # What goes down the pipe reaches a file through cat, bytes unchanged.
  execute_process(COMMAND sh -c "${tool_command} ${redirections}" COMMAND cat
    WORKING_DIRECTORY "${dir}" OUTPUT_FILE "${dir}.piped" RESULTS_VARIABLE statuses)
  list(GET statuses 0 status)
  if(NOT status EQUAL 1)
    message(SEND_ERROR "${name}: exit status ${status}, expected 1")
  endif()

  file(READ "${dir}.piped" piped HEX)
  set(expected_piped "")
  if(errors_go_to STREQUAL "pipe")
    set(expected_piped "${refusal_hex}")
  endif()
  if(NOT piped STREQUAL expected_piped)
    message(SEND_ERROR "${name}: standard error (a pipe) got the bytes ${piped}, expected "
      "${expected_piped}")
  endif()
  foreach(file IN ITEMS console errors)
    if(EXISTS "${dir}.${file}")
      file(READ "${dir}.${file}" written HEX)
      if(NOT written STREQUAL "")
        message(SEND_ERROR "${name}: the ${file} file got the bytes ${written}")
      endif()
    endif()
  endforeach()

  file(GLOB left RELATIVE "${dir}" "${dir}/*")
  if(NOT left STREQUAL "menu_1024_768.ini")
    message(SEND_ERROR "${name}: the folder holds ${left}, expected the menu file alone")
  endif()
  file(READ "${dir}/menu_1024_768.ini" menu_after HEX)
  file(TIMESTAMP "${dir}/menu_1024_768.ini" time_after "%s")
  if(NOT menu_after STREQUAL menu_hex OR NOT time_after STREQUAL menu_time)
    message(SEND_ERROR "${name}: the menu file changed, it holds the bytes ${menu_after}")
  endif()
endforeach()
