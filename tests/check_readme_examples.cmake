# Runs the tool on every example in README (a document, or a list of them) and fails where it
# writes anything but what README shows, so the documents cannot drift from the tool. Two kinds
# of example count:
#   a fenced block whose first line is "; before" and, further right, "; after": the lines
#     left of that column are a menu file, the lines from it on the renumbered file;
#   an inline "`A` becomes `B`" or "`A` stays `B`": the one-line menu file A gives the one-line
#     renumbered file B.
# Each runs in a folder of its own under WORK_DIR, with CR LF line ends and empty standard input.
# The renumbered file is compared but for its line ends, which README does not show (the golden
# cases hold them).
# CHANGE_AFTER=ON appends "x" to the last "after" line of every example: a check of this check,
# which then passes only if every example fails.

# README's ";", "[" and "]" would split or join CMake list items: carry them as control bytes.
string(ASCII 1 semicolon)
string(ASCII 2 open_bracket)
string(ASCII 3 close_bracket)

# Reads the file at `path` as hex, each CR LF as LF.
function(read_hex_lf path out_var)
  file(READ "${path}" hex HEX)
  string(REGEX REPLACE "(..)" "\\1 " hex "${hex}")
  string(REPLACE "0d 0a " "0a " hex "${hex}")
  set(${out_var} "${hex}" PARENT_SCOPE)
endfunction()

function(restore_text text out_var)
  string(REPLACE "${semicolon}" ";" text "${text}")
  string(REPLACE "${open_bracket}" "[" text "${text}")
  string(REPLACE "${close_bracket}" "]" text "${text}")
  set(${out_var} "${text}" PARENT_SCOPE)
endfunction()

set(example_count 0)
set(failure_count 0)

# Reports one failing example, WHAT, with DETAIL printed as it is: an error, or with CHANGE_AFTER
# the expected outcome.
function(report_failure what detail)
  if(CHANGE_AFTER)
    message(STATUS "fails as it should: ${what}")
  else()
    message(NOTICE "${detail}")
    message(SEND_ERROR "${what}")
  endif()
endfunction()

# Runs the tool on the menu file whose lines are BEFORE (a list) and compares its renumbered file
# with the lines AFTER; WHAT names the example in a failure message.
function(check_example what before after)
  math(EXPR number "${example_count} + 1")
  set(example_count ${number} PARENT_SCOPE)
  if(CHANGE_AFTER)
    list(POP_BACK after last_line)
    list(APPEND after "${last_line}x")
  endif()
  set(menu_text "")
  foreach(line IN LISTS before)
    string(APPEND menu_text "${line}\r\n")
  endforeach()
  set(expected_text "")
  foreach(line IN LISTS after)
    string(APPEND expected_text "${line}\r\n")
  endforeach()
  restore_text("${menu_text}" menu_text)
  restore_text("${expected_text}" expected_text)

  set(dir "${WORK_DIR}/${number}")
  file(REMOVE_RECURSE "${dir}")
  file(MAKE_DIRECTORY "${dir}")
  file(WRITE "${dir}/menu_1024_768.ini" "${menu_text}")
  file(WRITE "${dir}/expected.txt" "${expected_text}")
  file(WRITE "${dir}.stdin" "")
  execute_process(COMMAND ${EMULATOR} "${TOOL}"
    WORKING_DIRECTORY "${dir}"
    INPUT_FILE "${dir}.stdin"
    OUTPUT_VARIABLE console
    ERROR_VARIABLE console
    RESULT_VARIABLE exit_status)
  if(NOT exit_status EQUAL 0 OR NOT EXISTS "${dir}/menu_1024_768_ini.txt")
    report_failure("${what}: the tool failed (exit status ${exit_status})" "${console}")
    math(EXPR failures "${failure_count} + 1")
    set(failure_count ${failures} PARENT_SCOPE)
    return()
  endif()
  read_hex_lf("${dir}/expected.txt" expected_hex)
  read_hex_lf("${dir}/menu_1024_768_ini.txt" actual_hex)
  if(NOT expected_hex STREQUAL actual_hex)
    file(READ "${dir}/menu_1024_768_ini.txt" actual_text)
    string(REPLACE "\r\n" "\n" actual_text "${actual_text}")
    string(REPLACE "\r\n" "\n" expected_text "${expected_text}")
    string(REPLACE "\r\n" "\n" menu_text "${menu_text}")
    report_failure("${what}: README shows another result than the tool writes"
      "before:\n${menu_text}README's after:\n${expected_text}the tool's after:\n${actual_text}")
    math(EXPR failures "${failure_count} + 1")
    set(failure_count ${failures} PARENT_SCOPE)
  endif()
endfunction()

# README may be a list of documents (README.md and docs/*.md): their examples are all checked.
set(readme "")
foreach(document IN LISTS README)
  file(READ "${document}" text)
  string(APPEND readme "${text}\n")
endforeach()
string(REPLACE "\r\n" "\n" readme "${readme}")
string(REPLACE ";" "${semicolon}" readme "${readme}")
string(REPLACE "[" "${open_bracket}" readme "${readme}")
string(REPLACE "]" "${close_bracket}" readme "${readme}")

# The fenced before-and-after blocks, each from its fence's line end to the closing fence.
string(REGEX MATCHALL "```[a-z]*\n *${semicolon} before[^`]*```" blocks "${readme}")
set(block_number 0)
foreach(block IN LISTS blocks)
  math(EXPR block_number "${block_number} + 1")
  string(REGEX REPLACE "^```[a-z]*\n" "" block "${block}")
  string(REGEX REPLACE "\n *```$" "" block "${block}")
  string(REPLACE "\n" ";" lines "${block}")
  list(POP_FRONT lines heading)
  string(FIND "${heading}" "${semicolon} after" column)
  string(FIND "${heading}" "${semicolon} before" indent)
  if(column LESS 0)
    message(SEND_ERROR "a before-and-after block lacks its \"; after\" column: ${heading}")
    continue()
  endif()
  set(before "")
  set(after "")
  foreach(line IN LISTS lines)
    string(LENGTH "${line}" length)
    if(length GREATER column)
      math(EXPR gap "${column} - 1")
      string(SUBSTRING "${line}" ${gap} 1 separator)
      if(NOT separator STREQUAL " ")
        restore_text("${line}" line)
        message(SEND_ERROR "a \"before\" line runs into the \"after\" column: ${line}")
      endif()
      string(SUBSTRING "${line}" ${column} -1 after_line)
    else()
      set(after_line "")
    endif()
    math(EXPR width "${column} - ${indent}")
    set(before_line "")
    if(length GREATER indent)
      string(SUBSTRING "${line}" ${indent} ${width} before_line)
    endif()
    string(REGEX REPLACE " +$" "" before_line "${before_line}")
    # An empty string appended to a list would vanish: a placeholder keeps the empty line.
    list(APPEND before "${before_line}<empty>")
    list(APPEND after "${after_line}<empty>")
  endforeach()
  list(TRANSFORM before REPLACE "<empty>$" "")
  list(TRANSFORM after REPLACE "<empty>$" "")
  check_example("before-and-after block ${block_number}" "${before}" "${after}")
endforeach()

# The inline examples.
string(REGEX MATCHALL "`[^`\n]+` (becomes|stays) `[^`\n]+`" pairs "${readme}")
foreach(pair IN LISTS pairs)
  string(REGEX REPLACE "^`([^`]+)` (becomes|stays) `([^`]+)`$" "\\1" before_line "${pair}")
  string(REGEX REPLACE "^`([^`]+)` (becomes|stays) `([^`]+)`$" "\\3" after_line "${pair}")
  restore_text("${pair}" pair)
  check_example("${pair}" "${before_line}" "${after_line}")
endforeach()

if(example_count EQUAL 0)
  message(FATAL_ERROR "no example found in ${README}")
endif()
if(CHANGE_AFTER)
  if(NOT failure_count EQUAL example_count)
    message(FATAL_ERROR "only ${failure_count} of ${example_count} README examples "
      "fail with a changed \"after\" text")
  endif()
  message(STATUS "all ${example_count} README examples fail with a changed \"after\" text")
elseif(failure_count GREATER 0)
  message(FATAL_ERROR "${failure_count} of ${example_count} README examples fail")
else()
  message(STATUS "${example_count} README examples hold")
endif()
