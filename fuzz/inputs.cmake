# The fuzz target's kept inputs, for the libFuzzer run (as seeds) and the replay test.

# Sets `out_var` to the menu files of the end-to-end cases and of the bundled example.
function(renumber_fuzz_seed_files out_var)
  file(GLOB menus CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/golden/*/menu_1024_768.ini)
  list(APPEND menus ${PROJECT_SOURCE_DIR}/examples/menu_1024_768.ini)
  set(${out_var} ${menus} PARENT_SCOPE)
endfunction()

# Sets `out_var` to the inputs the fuzzer once found: every file in regressions/ but its README.
function(renumber_fuzz_regression_files out_var)
  file(GLOB found CONFIGURE_DEPENDS ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/regressions/*)
  list(REMOVE_ITEM found ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/regressions/README)
  set(${out_var} ${found} PARENT_SCOPE)
endfunction()
