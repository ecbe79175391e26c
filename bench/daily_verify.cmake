# Daily runs on the board's verifier: the day's level built per run against kept and copied (run from the build folder).
if(TARGET ostrel_board_core)
  ostrel_bench(daily_verify_bench SOURCES bench/daily_verify_bench.cpp LIBS ostrel_board_core)
  if(TARGET daily_verify_bench)
    target_include_directories(daily_verify_bench PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
  endif()
endif()
