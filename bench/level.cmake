# build_world on the shipped sections.
ostrel_bench(level_bench SOURCES ${CMAKE_SOURCE_DIR}/bench/level_bench.cpp LIBS ostrel_level)
target_compile_definitions(level_bench PRIVATE LEVEL_SOURCE_ROOT="${CMAKE_SOURCE_DIR}")
