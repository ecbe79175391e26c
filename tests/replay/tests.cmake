# Replays: the file format, recording, headless verification, the golden
# replays of tests/replays/ and the tick/frame seams they rest on.
set(T ${CMAKE_CURRENT_LIST_DIR})
ostrel_test(replay_test SOURCES ${T}/replay_test.cpp LIBS ostrel_replay LABELS replay)
if(TARGET replay_test)
  target_compile_definitions(replay_test PRIVATE GOLDEN_REPLAYS="${CMAKE_SOURCE_DIR}/tests/replays")
endif()

# Re-records the golden replays from scripted input, on purpose:
#   cmake --build build --target golden_replays
add_executable(make_golden_replays ${T}/make_golden_replays.cpp)
target_link_libraries(make_golden_replays PRIVATE ostrel_replay)
target_include_directories(make_golden_replays PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
add_custom_target(golden_replays
  COMMAND make_golden_replays ${CMAKE_SOURCE_DIR}/tests/replays
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
  DEPENDS make_golden_replays res_link
  COMMENT "Recording the golden replays in tests/replays")

# Re-records the minute-of-play fixture, on purpose (see the file's head).
add_executable(make_minute_replay ${T}/make_minute_replay.cpp)
target_link_libraries(make_minute_replay PRIVATE ostrel_autopilot ostrel_replay)
target_include_directories(make_minute_replay PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
# The shadow of a saved run beside the player's (src/replay/shadow_run.h).
ostrel_test(shadow_run_test SOURCES ${T}/shadow_run_test.cpp LIBS ostrel_replay LABELS replay)

# The rules the game and its board share; the page's copy of the run id rule
# against the game's (under Node, when it is installed).
ostrel_test(board_rules_test SOURCES ${T}/board_rules_test.cpp LIBS ostrel_replay LABELS replay)
if(TARGET board_rules_test)
  target_compile_definitions(board_rules_test PRIVATE PAGE_SCRIPT="${CMAKE_SOURCE_DIR}/web/page.js")
endif()
