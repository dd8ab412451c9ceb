# Runs the libFuzzer target for SECONDS seconds with its whole output in LOG, and prints only
# the closing statistics; if it finds something, it prints the report (the log without its
# progress lines) and fails. Inputs: FUZZER, SECONDS, CORPUS (the growing corpus folder),
# SEEDS and REGRESSIONS (folders it starts from, not written), ARTIFACTS (where an input that
# breaks a property is saved), LOG.
file(MAKE_DIRECTORY "${CORPUS}" "${ARTIFACTS}")
execute_process(
  COMMAND "${FUZZER}" -max_total_time=${SECONDS} -max_len=16384 -print_final_stats=1
    "-artifact_prefix=${ARTIFACTS}/" "${CORPUS}" "${SEEDS}" "${REGRESSIONS}"
  OUTPUT_FILE "${LOG}"
  ERROR_FILE "${LOG}"
  RESULT_VARIABLE status)

file(READ "${LOG}" log)
if(NOT status STREQUAL "0")
  # Progress lines ("#1234<TAB>NEW cov: ...") say nothing about what was found.
  string(REGEX REPLACE "#[0-9]+\t[^\n]*\n" "" report "${log}")
  message("${report}")  # as it is: an error message would reflow it
  message(FATAL_ERROR "the fuzzer found an input that breaks a property (exit status "
    "${status}); it is saved under ${ARTIFACTS}, the whole output is in ${LOG}")
endif()
string(REGEX MATCHALL "(^|\n)(#[0-9]+\tDONE|Done |stat::(number_of_executed_units|peak_rss_mb|new_units_added))[^\n]*" summary "${log}")
string(REPLACE ";" "" summary "${summary}")
string(STRIP "${summary}" summary)
message("${summary}\n(whole output: ${LOG})")
