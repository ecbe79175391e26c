# Section reader, world builder, shipped section maps, and the world basics they rest on.
ostrel_test(level_test SOURCES ${CMAKE_SOURCE_DIR}/tests/level_test.cpp LIBS ostrel_world LABELS level)
ostrel_test(world_test SOURCES ${CMAKE_SOURCE_DIR}/tests/world_test.cpp LIBS ostrel_world LABELS level)
target_compile_definitions(level_test PRIVATE
  LEVEL_FIXTURES="${CMAKE_SOURCE_DIR}/tests/fixtures/level" LEVEL_SOURCE_RES="${CMAKE_SOURCE_DIR}/res")
