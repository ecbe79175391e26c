# Section reader, world builder, shipped section maps. level_test builds worlds,
# which read the section files on two threads, and reads the first level ahead
# on a worker. One label only: the test discovery passes a second one on as a
# property name.
ostrel_test(level_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/level_test.cpp LIBS ostrel_level LABELS threads)
if(TARGET level_test)
  target_compile_definitions(level_test PRIVATE LEVEL_FIXTURES="${CMAKE_SOURCE_DIR}/tests/fixtures/level")
  target_link_libraries(level_test PRIVATE nlohmann_json::nlohmann_json PkgConfig::STB)
endif()
