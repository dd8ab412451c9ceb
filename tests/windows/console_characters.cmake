# Runs the Windows tool TOOL under wine (EMULATOR, a list) on a pseudo-terminal, where its
# standard output is a console, in folders under WORK_DIR whose menu files hold the header
# [MénüI1 without its "]": as ANSI (code page 1252) bytes, as UTF-8, and both in one file. The
# warning prints the line, and wine's console hands what it is given to the terminal as UTF-8, so
# each such line must reach the terminal as "Ménü": a console given the bytes would show them in
# its own code page (437: "MΘnⁿ" for the ANSI line), and the run must end with its summary. The
# warning and the summary's first line are taken from their definitions: the warning from
# RENUMBERER_TEXTS (renumber/header_renumberer.h), the summary from CONSOLE_TEXTS
# (app/console_texts.h). The pseudo-terminal is util-linux's `script`; without it the test reports
# itself skipped.
find_program(script_program script)
if(NOT script_program)
  message(STATUS "util-linux's script not found: the console test is skipped")
  return()
endif()

include("${CMAKE_CURRENT_LIST_DIR}/defined_text.cmake")
renumber_defined_text("${RENUMBERER_TEXTS}" lacks_closing_bracket_warning warning)
renumber_defined_text("${CONSOLE_TEXTS}" job_done job_done)
string(STRIP "${job_done}" job_done)
# Returns `text` as a regular expression that matches it alone.
function(as_pattern text out_var)
  string(REGEX REPLACE "([][+.*()^$?|\\])" "\\\\\\1" pattern "${text}")
  set(${out_var} "${pattern}" PARENT_SCOPE)
endfunction()
as_pattern("${warning}" warning_pattern)
as_pattern("${job_done}" job_done_pattern)

string(ASCII 91 77 233 110 252 73 49 13 10 ansi_line)         # [M é n ü I1, code page 1252
string(ASCII 91 77 195 169 110 195 188 73 49 13 10 utf8_line)  # the same in UTF-8
set(shown "Ménü")  # this file is UTF-8
set(shown_in_code_page_437 "MΘnⁿ")

# The command line for `script`: every word quoted for its shell.
set(command "")
foreach(word IN ITEMS /usr/bin/env LC_ALL=C.UTF-8 ${EMULATOR} "${TOOL}")
  string(REPLACE "'" "'\\''" word "${word}")
  string(APPEND command " '${word}'")
endforeach()
string(APPEND command " </dev/null")

foreach(case IN ITEMS ansi utf8 both)
  if(case STREQUAL "ansi")
    set(menu "${ansi_line}")
    set(expected_count 1)
  elseif(case STREQUAL "utf8")
    set(menu "${utf8_line}")
    set(expected_count 1)
  else()
    set(menu "${ansi_line}${utf8_line}")  # each line a piece of its own, read on its own
    set(expected_count 2)
  endif()
  set(dir "${WORK_DIR}/${case}")
  file(REMOVE_RECURSE "${dir}")
  file(MAKE_DIRECTORY "${dir}")
  file(WRITE "${dir}/menu_1024_768.ini" "${menu}")
  execute_process(COMMAND "${script_program}" -qfec "${command}" "${dir}.log"
    WORKING_DIRECTORY "${dir}"
    INPUT_FILE /dev/null OUTPUT_QUIET ERROR_QUIET
    RESULT_VARIABLE status TIMEOUT 120)
  file(READ "${dir}.log" log)
  string(REGEX MATCHALL "${warning_pattern}\\[${shown}I1" warnings "${log}")
  list(LENGTH warnings count)
  if(NOT status EQUAL 0 OR NOT count EQUAL expected_count OR log MATCHES "${shown_in_code_page_437}"
     OR NOT log MATCHES "${job_done_pattern}")
    message(SEND_ERROR "${case}: exit status ${status}, ${count} lines \"${warning}[${shown}I1\" "
      "(expected ${expected_count}), and the summary \"${job_done}\" expected; the terminal "
      "got:\n${log}")
  endif()
endforeach()
