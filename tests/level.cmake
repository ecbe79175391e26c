# Section reader, world builder, shipped section maps, and the world basics they rest on.
# The builder reads files on a second thread and the first level is read ahead on a worker.
ostrel_test(level_test SOURCES ${CMAKE_SOURCE_DIR}/tests/level_test.cpp LIBS ostrel_world LABELS level threads)
ostrel_test(world_test SOURCES ${CMAKE_SOURCE_DIR}/tests/world_test.cpp LIBS ostrel_world LABELS level)
target_compile_definitions(level_test PRIVATE LEVEL_FIXTURES="${CMAKE_SOURCE_DIR}/tests/fixtures/level")
target_link_libraries(level_test PRIVATE nlohmann_json::nlohmann_json)
