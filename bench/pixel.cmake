ostrel_bench(pixel_bench SOURCES ${CMAKE_SOURCE_DIR}/bench/pixel_bench.cpp ${CMAKE_SOURCE_DIR}/src/tile_grid.cpp
  LIBS ostrel_pixel ostrel_trace PkgConfig::SDL2)
target_include_directories(pixel_bench PRIVATE ${CMAKE_SOURCE_DIR}/src)
