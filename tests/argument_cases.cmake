# Runs the tool TOOL (under EMULATOR, a list, if set) once for each row of the table of argument
# cases below, in a fresh folder of its own under WORK_DIR, and checks the exit status, the
# console text, what the next reader of standard input gets (a run's final wait takes one line;
# the usage and the version wait for nothing) and every file in the folder afterwards, byte for
# byte. The folder holds the bundled example menu file (MENU), the same in "the folder" beside
# it and in a folder whose name is not ASCII; the run must write its outputs beside the one menu
# file that the arguments lead to and touch no other file. A run's console text and outputs are
# those of the `example` golden case (GOLDEN_DIR/example/expected), a run without a menu file's
# those of `no_menu_file`; the usage is its definition in CONSOLE_TEXTS (app/console_texts.h),
# the version line `renumber VERSION`. CONSOLE_LINE_END=CRLF expects the console's line ends as
# CR LF, and WINDOWS=ON the Windows rules: a file name in any case, absolute paths with a drive,
# and rows whose command line is given as cmd passes it on (a drop's quoted path, a folder typed
# with its last backslash), run from a batch file.
include(${CMAKE_CURRENT_LIST_DIR}/byte_diff.cmake)  # expect_same_bytes
include(${CMAKE_CURRENT_LIST_DIR}/windows/defined_text.cmake)  # renumber_defined_text

set(menu_name menu_1024_768.ini)
set(folder "the folder")        # a name with a space
set(other_folder "Ünïcödé 日本語")  # a name that is not ASCII
set(empty_folder "no menu here")

# Each row: its name, the arguments (separated by "|", none for ""), and what the run does:
# `usage`, `version`, or the folder it runs in, relative to the tool's working folder (`.`).
# ABS stands for the working folder's absolute path as the platform writes it.
set(windows_case_row ".")
if(WINDOWS)
  set(windows_case_row "${folder}")
endif()
set(cases
  "no_argument||."
  "help|--help|usage"
  "short_help|-h|usage"
  "windows_help|/?|usage"
  "help_with_more|--help|anything|usage"
  "version|--version|version"
  "version_with_more|--version|--help|version"
  "folder|${folder}|${folder}"
  "folder_with_separator_at_its_end|${folder}/|${folder}"
  "absolute_folder|ABS/${folder}|${folder}"
  "folder_not_ascii|${other_folder}|${other_folder}"
  "absolute_folder_not_ascii|ABS/${other_folder}|${other_folder}"
  "menu_file|${folder}/${menu_name}|${folder}"
  "absolute_menu_file|ABS/${folder}/${menu_name}|${folder}"
  "absolute_menu_file_not_ascii|ABS/${other_folder}/${menu_name}|${other_folder}"
  "menu_file_here|${menu_name}|."
  "menu_file_in_a_folder_without_one|${empty_folder}/${menu_name}|${empty_folder}"
  "folder_then_more|${folder}|--help|${folder}"
  # A file name in another case names the menu file on Windows alone.
  "menu_file_in_capitals|${folder}/MENU_1024_768.INI|${windows_case_row}"
  # Arguments the run ignores, as it always has: it runs in its working folder.
  "ignored_option|--frobnicate|."
  "ignored_help_after_another|anything|--help|."
  "ignored_help_in_capitals|--HELP|."
  "ignored_other_file|${folder}/other.ini|."
  "ignored_missing_folder|no such folder|."
  "ignored_empty|\"\"|.")
if(WINDOWS)
  # A command line as cmd passes it on, RAW: the menu file's path quoted, as a drop on the exe
  # gives it; a quoted folder typed with its last backslash, whose backslash escapes the quote
  # for the program's reading of its command line.
  list(APPEND cases
    "dropped_menu_file|RAW \"ABS\\${folder}\\${menu_name}\"|${folder}"
    "folder_typed_with_its_last_backslash|RAW \"${folder}\\\"|${folder}"
    "absolute_folder_typed_with_its_last_backslash|RAW \"ABS\\${folder}\\\"|${folder}")
endif()

function(read_hex path out_var)
  file(READ "${path}" hex HEX)
  set(${out_var} "${hex}" PARENT_SCOPE)
endfunction()

# The console text `text` (hex) with each LF as the console's line end.
function(on_the_console hex out_var)
  if(CONSOLE_LINE_END STREQUAL "CRLF")
    string(REGEX REPLACE "(..)" "\\1 " hex "${hex}")
    string(REPLACE "0a " "0d 0a " hex "${hex}")
    string(REPLACE " " "" hex "${hex}")
  endif()
  set(${out_var} "${hex}" PARENT_SCOPE)
endfunction()

renumber_defined_text("${CONSOLE_TEXTS}" usage usage_text)
string(HEX "${usage_text}" usage_hex)
on_the_console("${usage_hex}" usage_hex)
string(HEX "renumber ${VERSION}\n" version_hex)
on_the_console("${version_hex}" version_hex)
foreach(golden IN ITEMS example no_menu_file)
  read_hex("${GOLDEN_DIR}/${golden}/expected/console.txt" hex)
  on_the_console("${hex}" ${golden}_console_hex)
  set(${golden}_status 0)
  if(EXISTS "${GOLDEN_DIR}/${golden}/expected/exit_status")
    file(STRINGS "${GOLDEN_DIR}/${golden}/expected/exit_status" ${golden}_status LIMIT_COUNT 1)
  endif()
  file(GLOB ${golden}_outputs RELATIVE "${GOLDEN_DIR}/${golden}/expected"
    "${GOLDEN_DIR}/${golden}/expected/*")
  list(REMOVE_ITEM ${golden}_outputs console.txt exit_status)
endforeach()
read_hex("${MENU}" menu_hex)

# The line the run's final wait takes, then what the next reader must get.
set(rest "the rest, for the next reader\n")
string(HEX "${rest}" rest_hex)
string(HEX "\n${rest}" whole_input_hex)

set(tool_command "")
set(EMULATOR_COMMAND "")
foreach(word IN ITEMS ${EMULATOR})
  string(REPLACE "'" "'\\''" word "${word}")
  string(APPEND EMULATOR_COMMAND " '${word}'")
endforeach()
string(REPLACE "'" "'\\''" quoted_tool "${TOOL}")
set(tool_command "${EMULATOR_COMMAND} '${quoted_tool}'")

set(failures 0)
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" case "${case}")
  list(POP_FRONT case name)
  list(POP_BACK case outcome)
  set(dir "${WORK_DIR}/${name}")
  set(run_dir "${dir}/run")
  file(REMOVE_RECURSE "${dir}")
  foreach(menu_folder IN ITEMS "." "${folder}" "${other_folder}")
    file(MAKE_DIRECTORY "${run_dir}/${menu_folder}")
    file(COPY_FILE "${MENU}" "${run_dir}/${menu_folder}/${menu_name}")
  endforeach()
  file(MAKE_DIRECTORY "${run_dir}/${empty_folder}")
  file(WRITE "${dir}/input" "\n${rest}")

  set(absolute "${run_dir}")
  if(WINDOWS)
    string(REPLACE "/" "\\" absolute "Z:${run_dir}")  # wine's drive for the Unix root
  endif()
  set(arguments_shown "")
  set(command "${tool_command}")
  if(case MATCHES "^RAW (.*)$")
    # A batch file holds the line as typed, which cmd gives the tool as its command line (a line
    # handed to cmd through wine would be quoted again on the way).
    string(REPLACE "ABS" "${absolute}" raw "${CMAKE_MATCH_1}")
    string(REPLACE "/" "\\" windows_tool "Z:${TOOL}")
    file(WRITE "${dir}/typed.bat" "@\"${windows_tool}\" ${raw}\r\n")
    set(command "${EMULATOR_COMMAND} cmd /c '..\\typed.bat'")
    set(arguments_shown " ${raw}")
    set(case "")
  endif()
  foreach(argument IN LISTS case)
    string(REPLACE "ABS" "${absolute}" argument "${argument}")
    if(argument STREQUAL "\"\"")
      set(argument "")
    endif()
    string(REPLACE "'" "'\\''" quoted "${argument}")
    string(APPEND command " '${quoted}'")
    string(APPEND arguments_shown " '${argument}'")
  endforeach()
  # The console goes down a pipe, which carries its bytes unchanged: under wine a file that this
  # host opens for the tool has an identity wine cannot read, and is refused as a console.
  execute_process(
    COMMAND sh -c "{ ${command} 2>'${dir}/errors'; echo $? >'${dir}/status'; cat >'${dir}/rest'; \
} <'${dir}/input' | cat >'${dir}/console'"
    WORKING_DIRECTORY "${run_dir}" TIMEOUT 60 RESULT_VARIABLE shell_status)

  set(errors "")
  file(READ "${dir}/status" status)
  string(STRIP "${status}" status)
  read_hex("${dir}/console" console_hex)
  read_hex("${dir}/rest" got_rest_hex)
  file(READ "${dir}/errors" errors_text)
  if(outcome STREQUAL "usage" OR outcome STREQUAL "version")
    set(expected_status 0)
    set(expected_console_hex "${${outcome}_hex}")
    set(expected_rest_hex "${whole_input_hex}")
    set(written_in "")
    set(outputs "")
  else()
    set(golden example)
    if(outcome STREQUAL empty_folder)
      set(golden no_menu_file)
    endif()
    set(expected_status ${${golden}_status})
    set(expected_console_hex "${${golden}_console_hex}")
    set(expected_rest_hex "${rest_hex}")
    set(written_in "${outcome}")
    set(outputs ${${golden}_outputs})
  endif()
  if(NOT status STREQUAL expected_status)
    list(APPEND errors "exit status ${status}, expected ${expected_status}")
  endif()
  if(NOT errors_text STREQUAL "")
    list(APPEND errors "standard error is not empty: ${errors_text}")
  endif()
  if(NOT got_rest_hex STREQUAL expected_rest_hex)
    list(APPEND errors "the next reader got the bytes ${got_rest_hex}, expected \
${expected_rest_hex} (the whole input where there is no final wait, else all but its first line)")
  endif()
  expect_same_bytes("${name}: console text" "${expected_console_hex}" "${console_hex}")

  # Every file in the folder: the menu files as they were, and the outputs only where expected.
  set(expected_files "${menu_name}" "${folder}/${menu_name}" "${other_folder}/${menu_name}")
  foreach(output IN LISTS outputs)
    set(path "${written_in}/${output}")
    if(written_in STREQUAL ".")
      set(path "${output}")
    endif()
    list(APPEND expected_files "${path}")
    if(NOT EXISTS "${run_dir}/${path}")
      list(APPEND errors "${path} was not written")
      continue()
    endif()
    read_hex("${GOLDEN_DIR}/example/expected/${output}" output_expected)
    read_hex("${run_dir}/${path}" output_actual)
    expect_same_bytes("${name}: ${path}" "${output_expected}" "${output_actual}")
  endforeach()
  foreach(menu IN ITEMS "${menu_name}" "${folder}/${menu_name}" "${other_folder}/${menu_name}")
    read_hex("${run_dir}/${menu}" after)
    if(NOT after STREQUAL menu_hex)
      list(APPEND errors "${menu} changed")
    endif()
  endforeach()
  file(GLOB_RECURSE left RELATIVE "${run_dir}" "${run_dir}/*")
  list(REMOVE_ITEM left ${expected_files})
  if(left)
    list(JOIN left ", " left)
    list(APPEND errors "files that should not be there: ${left}")
  endif()

  foreach(error IN LISTS errors)
    message(SEND_ERROR "${name} (arguments${arguments_shown}): ${error}")
  endforeach()
  message(STATUS "${name}: ${outcome}")
endforeach()
