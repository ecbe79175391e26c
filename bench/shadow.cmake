# What the shadow costs: a run's frames alone and with a shadow played beside them (run from the build folder).
ostrel_bench(shadow_bench SOURCES bench/shadow_bench.cpp LIBS ostrel_replay)
if(TARGET shadow_bench)
  target_compile_definitions(shadow_bench PRIVATE GOLDEN_REPLAYS="${CMAKE_SOURCE_DIR}/tests/replays")
endif()
