# Checks the end-to-end tests' byte comparison (byte_diff.cmake): each case's report in full,
# then the script form on two files, which must fail and name the offset. WORK_DIR is scratch.
include(${CMAKE_CURRENT_LIST_DIR}/byte_diff.cmake)

# Expects the report on `expected_hex` against `actual_hex` to be exactly `report`.
function(expect_report name expected_hex actual_hex report)
  describe_byte_difference("${expected_hex}" "${actual_hex}" got)
  if(NOT got STREQUAL report)
    message(SEND_ERROR "${name}: the report is\n${got}\nnot\n${report}")
  endif()
endfunction()

# "[AI1]\r\nText=1\r\n" against the same with [AI2]
expect_report(difference_after_a_line_end
  "5b4149315d0d0a546578743d310d0a" "5b4149325d0d0a546578743d310d0a" [[
differs at offset 3 (expected 15 bytes, actual 15 bytes)
  expected: "[AI1]\r\nText=1\r\n" (end)
  actual:   "[AI2]\r\nText=1\r\n" (end)
                ^]])

# NUL, Ctrl-Z, a byte above 0x7f, backslash, quote and tab are escaped
expect_report(bytes_are_escaped "00015c22091aff41" "00015c22091aff42" [[
differs at offset 7 (expected 8 bytes, actual 8 bytes)
  expected: "\0\x01\\\"\t\x1a\xffA" (end)
  actual:   "\0\x01\\\"\t\x1a\xffB" (end)
                                 ^]])

# 40 "a", "XY\r\n", 40 "a" against the same with "XZ": 16 bytes shown before and after
string(REPEAT "61" 40 run_of_a)
expect_report(excerpt_is_bounded "${run_of_a}58590d0a${run_of_a}" "${run_of_a}585a0d0a${run_of_a}" [[
differs at offset 41 (expected 84 bytes, actual 84 bytes)
  expected: ..."aaaaaaaaaaaaaaaXY\r\naaaaaaaaaaaaa"...
  actual:   ..."aaaaaaaaaaaaaaaXZ\r\naaaaaaaaaaaaa"...
                                ^]])

expect_report(actual_is_cut_short "610d0a620d0a" "610d0a62" [[
differs at offset 4 (expected 6 bytes, actual 4 bytes)
  expected: "a\r\nb\r\n" (end)
  actual:   "a\r\nb" (end)
                   ^]])

expect_report(actual_is_empty "0d0a" "" [[
differs at offset 0 (expected 2 bytes, actual 0 bytes)
  expected: "\r\n" (end)
  actual:   "" (end)
             ^]])

expect_report(same_bytes "5b41495d0d0a" "5b41495d0d0a" "")

# The script form, as run_golden_case.cmake meets it: two files, a failure naming the offset.
file(MAKE_DIRECTORY "${WORK_DIR}")
file(WRITE "${WORK_DIR}/expected.txt" "[AI1]\r\n[AI2]\r\n")
file(WRITE "${WORK_DIR}/actual.txt" "[AI1]\r\n[AI3]\r\n")
execute_process(
  COMMAND ${CMAKE_COMMAND} -DEXPECTED=${WORK_DIR}/expected.txt -DACTUAL=${WORK_DIR}/actual.txt
    -P ${CMAKE_CURRENT_LIST_DIR}/byte_diff.cmake
  RESULT_VARIABLE status ERROR_VARIABLE errors OUTPUT_QUIET)
if(status EQUAL 0 OR NOT errors MATCHES "actual.txt:\n.*differs at offset 10 \\(expected 14 bytes")
  message(SEND_ERROR "two differing files: exit status ${status}, messages:\n${errors}")
endif()
execute_process(
  COMMAND ${CMAKE_COMMAND} -DEXPECTED=${WORK_DIR}/expected.txt -DACTUAL=${WORK_DIR}/expected.txt
    -P ${CMAKE_CURRENT_LIST_DIR}/byte_diff.cmake
  RESULT_VARIABLE status ERROR_VARIABLE errors OUTPUT_QUIET)
if(NOT status EQUAL 0 OR NOT errors STREQUAL "")
  message(SEND_ERROR "a file against itself: exit status ${status}, messages:\n${errors}")
endif()
