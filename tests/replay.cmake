# Replays: the file format, recording, headless verification, the golden
# replays of tests/replays/ and the tick/frame seams they rest on.
ostrel_test(replay_test SOURCES ${CMAKE_SOURCE_DIR}/tests/replay_test.cpp LIBS ostrel_frame LABELS replay)
if(TARGET replay_test)
  target_compile_definitions(replay_test PRIVATE GOLDEN_REPLAYS="${CMAKE_SOURCE_DIR}/tests/replays")
endif()

# The tool that records the golden replays; `cmake --build build --target golden_replays` re-records them.
add_executable(make_golden_replays ${CMAKE_SOURCE_DIR}/tests/make_golden_replays.cpp)
target_link_libraries(make_golden_replays PRIVATE ostrel_frame)
target_include_directories(make_golden_replays PRIVATE ${CMAKE_SOURCE_DIR}/tests)
add_custom_target(golden_replays
  COMMAND make_golden_replays ${CMAKE_SOURCE_DIR}/tests/replays
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
  DEPENDS make_golden_replays res_link
  COMMENT "Recording the golden replays in tests/replays")
