ostrel_bench(pixel_bench SOURCES ${CMAKE_SOURCE_DIR}/bench/pixel_bench.cpp
  LIBS ostrel_draw PkgConfig::SDL2)
