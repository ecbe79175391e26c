ostrel_test(pixel_test SOURCES ${CMAKE_SOURCE_DIR}/tests/pixel_test.cpp
  LIBS ostrel_pixel PkgConfig::STB LABELS pixel)
ostrel_test(tile_grid_test SOURCES ${CMAKE_SOURCE_DIR}/tests/tile_grid_test.cpp ${CMAKE_SOURCE_DIR}/src/tile_grid.cpp
  LIBS ostrel_pixel ostrel_trace LABELS pixel)
target_include_directories(tile_grid_test PRIVATE ${CMAKE_SOURCE_DIR}/src)
