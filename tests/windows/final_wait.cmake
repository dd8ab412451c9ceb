# Runs the Windows tool TOOL under wine (EMULATOR, a list) with its standard input shared with
# the command that runs after it, as `{ renumber.exe; cat; } < input` shares it: the final wait
# must take its line and nothing after it, so that the rest reaches the next reader. Standard
# input is a file, and a pipe whose writer keeps it open after the line until the next reader has
# had the rest: the wait must end after its line, not wait for the pipe's end. Each case runs in
# a folder under WORK_DIR; the tool's exit status, the rest of the input and the outputs are
# checked, and that the console got the summary and ended with the prompt, both taken from their
# one definition, CONSOLE_TEXTS (app/console_texts.h). Files are read as hex: CMake drops the CR
# of a CR LF read as text.
include(${CMAKE_CURRENT_LIST_DIR}/console_texts.cmake)
console_text(job_done job_done)
console_text(final_prompt final_prompt)
string(HEX "${job_done}" job_done_hex)
string(HEX "${final_prompt}" final_prompt_hex)

set(tool_command "")
foreach(word IN ITEMS ${EMULATOR} "${TOOL}")
  string(REPLACE "'" "'\\''" word "${word}")
  string(APPEND tool_command " '${word}'")
endforeach()

set(menu "[AI3]\r\nKey=1\r\n")
set(renumbered "[AI1]\r\nKey=1\r\n")
set(rest "the rest, for the next reader\n")
string(LENGTH "${rest}" rest_length)
string(HEX "${rest}" rest_hex)
string(HEX "${renumbered}" renumbered_hex)

# Each case: its name and the shell command that runs the tool. The tool's exit status goes to
# `status`, what the next reader got to `rest`. A tool that waited for the pipe's end would be
# stopped by `timeout` (status 124), and a next reader that got nothing gives up after a while.
# The console goes down a pipe: a file that this host opens for the tool would be refused (wine
# cannot read its identity).
set(file_case "{ ${tool_command} 2>errors; echo $? >status; cat >rest; } <input | cat >console")
set(pipe_case "{ cat input; while [ ! -e done ]; do sleep 0.1; done; } | \
{ timeout 30 ${tool_command} 2>errors; echo $? >status; \
timeout 20 head -c ${rest_length} >rest; touch done; } | cat >console")

foreach(case IN ITEMS file pipe)
  set(dir "${WORK_DIR}/${case}")
  file(REMOVE_RECURSE "${dir}")
  file(MAKE_DIRECTORY "${dir}")
  file(WRITE "${dir}/menu_1024_768.ini" "${menu}")
  # The line the wait takes, then the rest.
  file(WRITE "${dir}/input" "\n${rest}")
  execute_process(COMMAND sh -c "${${case}_case}" WORKING_DIRECTORY "${dir}"
    RESULT_VARIABLE shell_status TIMEOUT 120)
  file(READ "${dir}/status" status)
  string(STRIP "${status}" status)
  if(NOT status STREQUAL "0")
    message(SEND_ERROR "${case}: exit status ${status}, expected 0 (124: the wait did not end "
      "after its line)")
  endif()
  file(READ "${dir}/rest" got HEX)
  if(NOT got STREQUAL rest_hex)
    message(SEND_ERROR "${case}: the next reader got the bytes ${got}, expected ${rest_hex}: the "
      "wait took more than its line")
  endif()
  # As hex, two digits a byte: a text found at an odd digit is no text of the console.
  file(READ "${dir}/console" console_hex HEX)
  string(FIND "${console_hex}" "${job_done_hex}" summary_at)
  string(LENGTH "${console_hex}" console_length)
  string(LENGTH "${final_prompt_hex}" prompt_length)
  math(EXPR prompt_start "${console_length} - ${prompt_length}")
  math(EXPR summary_digit "${summary_at} % 2")
  string(FIND "${console_hex}" "${final_prompt_hex}" prompt_at REVERSE)
  if(summary_at EQUAL -1 OR NOT summary_digit EQUAL 0 OR NOT prompt_at EQUAL prompt_start
     OR prompt_at LESS summary_at)
    file(READ "${dir}/console" console)
    message(SEND_ERROR "${case}: the console got, without the summary then the prompt at its "
      "end:\n${console}")
  endif()
  file(READ "${dir}/menu_1024_768_ini.txt" written HEX)
  if(NOT written STREQUAL renumbered_hex)
    message(SEND_ERROR "${case}: the renumbered file holds the bytes ${written}")
  endif()
endforeach()
