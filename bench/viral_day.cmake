# A viral day on the board, compressed in time (bench/viral_day.sh drives them):
# viral_runs makes the day's distinct runs, viral_load sends them through the HTTP API.
# Tools with their own main, not benchmarks of the library's kind.
if(TARGET ostrel_board_core)
  add_executable(viral_runs bench/viral_runs.cpp)
  target_link_libraries(viral_runs PRIVATE ostrel_board_core)
  target_include_directories(viral_runs PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
  add_executable(viral_load bench/viral_load.cpp)
  target_link_libraries(viral_load PRIVATE ostrel_board_core)
endif()

# A short day in the tests (seconds of load, a few hundred runs): the whole
# path works and every acknowledged run is verified exactly once. Its figures
# mean nothing; the full day is run by hand.
if(TARGET viral_runs AND OSTREL_TESTS)
  add_test(NAME viral_day_smoke COMMAND bash ${CMAKE_SOURCE_DIR}/bench/viral_day.sh ${CMAKE_BINARY_DIR})
  set_tests_properties(viral_day_smoke PROPERTIES ENVIRONMENT "SHORT=1" LABELS "board;once" TIMEOUT 600)
endif()
