# The fuzz target built with a plain main (replay_main.cpp) and run as an ordinary test on the
# kept inputs, so that every build replays them, natively and under an emulator alike. Included
# from the tests' CMakeLists.txt, so that the test belongs to that suite.
include(${CMAKE_CURRENT_LIST_DIR}/inputs.cmake)

add_executable(renumber_fuzz_replay
  ${CMAKE_CURRENT_LIST_DIR}/renumber_fuzzer.cpp ${CMAKE_CURRENT_LIST_DIR}/replay_main.cpp)
target_link_libraries(renumber_fuzz_replay PRIVATE renumber_app)
target_include_directories(renumber_fuzz_replay PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
renumber_set_warnings(renumber_fuzz_replay)

renumber_fuzz_seed_files(replay_seeds)
renumber_fuzz_regression_files(replay_regressions)
add_test(NAME fuzz.replay COMMAND renumber_fuzz_replay ${replay_regressions} ${replay_seeds})

# The same properties on a few thousand menu files made by a seeded generator
# (generated_main.cpp), so that a change of the rules that leaves a property behind fails the
# ordinary test run, not only the fuzz build.
add_executable(renumber_fuzz_generated
  ${CMAKE_CURRENT_LIST_DIR}/renumber_fuzzer.cpp ${CMAKE_CURRENT_LIST_DIR}/generated_main.cpp)
target_link_libraries(renumber_fuzz_generated PRIVATE renumber_app)
target_include_directories(renumber_fuzz_generated PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
renumber_set_warnings(renumber_fuzz_generated)
add_test(NAME fuzz.generated_menus COMMAND renumber_fuzz_generated --count 5000
  --failing-menu ${CMAKE_CURRENT_BINARY_DIR}/generated_menu_that_failed)
