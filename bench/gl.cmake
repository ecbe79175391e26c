ostrel_bench(gl_bench SOURCES ${CMAKE_SOURCE_DIR}/bench/gl_bench.cpp ${CMAKE_SOURCE_DIR}/src/present.cpp
  LIBS ostrel_gl PkgConfig::SDL2)
if(TARGET gl_bench)
  target_include_directories(gl_bench PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/lib/pixel ${CMAKE_SOURCE_DIR}/tests)
  add_dependencies(gl_bench res_link)
endif()
