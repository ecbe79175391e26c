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
