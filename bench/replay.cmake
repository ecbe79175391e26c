# Replay verification speed and the cost of saving a run (run from the build folder).
ostrel_bench(replay_bench SOURCES bench/replay_bench.cpp LIBS ostrel_replay ostrel_draw)
if(TARGET replay_bench)
  target_compile_definitions(replay_bench PRIVATE GOLDEN_REPLAYS="${CMAKE_SOURCE_DIR}/tests/replays")
endif()
