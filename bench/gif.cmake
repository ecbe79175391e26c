ostrel_bench(gif_bench SOURCES ${CMAKE_SOURCE_DIR}/bench/gif_bench.cpp LIBS ostrel_gif gif)
target_include_directories(gif_bench PRIVATE ${CMAKE_SOURCE_DIR}/tests/support ${CMAKE_SOURCE_DIR}/bench)
