# Section reader, world builder, shipped section maps, and the world basics they rest on.
# level_test builds worlds, which read the section files on two threads, and
# reads the first level ahead on a worker. One
# label only: the test discovery passes a second one on as a property name.
ostrel_test(level_test SOURCES ${CMAKE_SOURCE_DIR}/tests/level_test.cpp LIBS ostrel_world LABELS threads)
ostrel_test(world_test SOURCES ${CMAKE_SOURCE_DIR}/tests/world_test.cpp LIBS ostrel_world LABELS level)
target_compile_definitions(level_test PRIVATE LEVEL_FIXTURES="${CMAKE_SOURCE_DIR}/tests/fixtures/level")
target_link_libraries(level_test PRIVATE nlohmann_json::nlohmann_json PkgConfig::STB)
