# One simulation tick over the shipped level and a synthetic full-size one.
ostrel_bench(sim_bench SOURCES ${CMAKE_SOURCE_DIR}/bench/sim_bench.cpp LIBS ostrel_level)
target_compile_definitions(sim_bench PRIVATE LEVEL_SOURCE_ROOT="${CMAKE_SOURCE_DIR}")
