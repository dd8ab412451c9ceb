# Runs the Windows tool TOOL under wine (EMULATOR, a list) on a pseudo-terminal, where its
# standard output is a console, in folders under WORK_DIR whose menu files hold the header
# [MénüI1 without its "]": as ANSI (code page 1252) bytes, as UTF-8, and both in one file. The
# warning prints the line, and wine's console hands what it is given to the terminal as UTF-8, so
# each such line must reach the terminal as "Ménü": a console given the bytes would show them in
# its own code page (437: "MΘnⁿ" for the ANSI line). A fourth menu file holds 2000 un-numbered
# groups full of four-byte UTF-8 characters, which take two UTF-16 units each, so that the
# console's buffer of characters fills in the middle of them again and again: every warning,
# the summary and the prompt must reach the terminal (wine shows each half of such a character
# as U+FFFD). The warnings, the summary and the prompt are taken from their definitions:
# RENUMBERER_TEXTS (renumber/header_renumberer.h) and CONSOLE_TEXTS (app/console_texts.h). The
# pseudo-terminal is util-linux's `script`; without it the test reports itself skipped.
find_program(script_program script)
if(NOT script_program)
  message(STATUS "util-linux's script not found: the console test is skipped")
  return()
endif()

string(ASCII 91 77 233 110 252 73 49 13 10 ansi_line)         # [M é n ü I1, code page 1252
string(ASCII 91 77 195 169 110 195 188 73 49 13 10 utf8_line)  # the same in UTF-8
set(shown "Ménü")  # this file is UTF-8
set(shown_in_code_page_437 "MΘnⁿ")
include("${CMAKE_CURRENT_LIST_DIR}/defined_text.cmake")
# Returns the text NAME of HEADER as a regular expression that matches it alone.
function(defined_pattern header name out_var)
  renumber_defined_text("${header}" ${name} text)
  string(REGEX REPLACE "([][+.*()^$?|\\])" "\\\\\\1" pattern "${text}")
  set(${out_var} "${pattern}" PARENT_SCOPE)
endfunction()
defined_pattern("${RENUMBERER_TEXTS}" lacks_closing_bracket_warning lacks_bracket_pattern)
defined_pattern("${RENUMBERER_TEXTS}" not_an_i_group_warning not_an_i_group_pattern)
defined_pattern("${CONSOLE_TEXTS}" job_done job_done_pattern)
defined_pattern("${CONSOLE_TEXTS}" unnumbered_count_label count_label_pattern)
defined_pattern("${CONSOLE_TEXTS}" final_prompt prompt)
string(REPLACE "\n" "[\r]*\n" job_done_pattern "${job_done_pattern}")

# Lines of 20 characters of four UTF-8 bytes (U+1F600), after 0 to 3 ASCII letters, so that the
# buffer's edge falls at every place in them.
string(ASCII 240 159 152 128 four_byte_character)
string(ASCII 239 191 189 replacement_character)
string(REPEAT "${four_byte_character}" 20 four_byte_text)
set(four_byte_menu "")
foreach(i RANGE 1999)
  math(EXPR letters "${i} % 4")
  string(REPEAT "a" ${letters} before)
  string(APPEND four_byte_menu "[${before}${four_byte_text}]\r\n")
endforeach()
string(ASCII 27 escape)

# The command line for `script`: every word quoted for its shell.
set(command "")
foreach(word IN ITEMS /usr/bin/env LC_ALL=C.UTF-8 ${EMULATOR} "${TOOL}")
  string(REPLACE "'" "'\\''" word "${word}")
  string(APPEND command " '${word}'")
endforeach()
string(APPEND command " </dev/null")

set(lacks_bracket_warning "${lacks_bracket_pattern}\\[${shown}I1")
foreach(case IN ITEMS ansi utf8 both four_byte_characters)
  set(warning "${lacks_bracket_warning}")
  set(unnumbered 0)
  if(case STREQUAL "ansi")
    set(menu "${ansi_line}")
    set(expected_count 1)
  elseif(case STREQUAL "utf8")
    set(menu "${utf8_line}")
    set(expected_count 1)
  elseif(case STREQUAL "both")
    set(menu "${ansi_line}${utf8_line}")  # each line a piece of its own, read on its own
    set(expected_count 2)
  else()
    set(menu "${four_byte_menu}")
    set(warning "${not_an_i_group_pattern}\\[a*${four_byte_text}\\]")
    set(expected_count 2000)
    set(unnumbered 2000)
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
  # The terminal's own sequences fall anywhere: the cursor hidden while the console draws, and a
  # space drawn as a move of the cursor past it.
  string(REPLACE "${escape}[1C" " " log "${log}")
  string(REGEX REPLACE "${escape}\\[[0-9;?]*[A-Za-z]" "" log "${log}")
  string(REPLACE "${replacement_character}${replacement_character}" "${four_byte_character}" log
    "${log}")
  string(REGEX MATCHALL "${warning}" warnings "${log}")
  list(LENGTH warnings count)
  if(NOT status EQUAL 0 OR NOT count EQUAL expected_count OR log MATCHES "${shown_in_code_page_437}"
     OR NOT log MATCHES "${job_done_pattern}${count_label_pattern}${unnumbered}[\r]*\n"
     OR NOT log MATCHES "${prompt}")
    message(SEND_ERROR "${case}: exit status ${status}, ${count} lines \"${warning}\" "
      "(expected ${expected_count}), then \"${job_done_pattern}${count_label_pattern}"
      "${unnumbered}\" and \"${prompt}\" expected; the terminal got:\n${log}")
  endif()
endforeach()
