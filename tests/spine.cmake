# Tests of the small libraries under the game: input pump, trace, platform.
ostrel_test(input_test SOURCES ${CMAKE_SOURCE_DIR}/tests/input_test.cpp
  LIBS ostrel_input LABELS window)
ostrel_test(trace_test SOURCES ${CMAKE_SOURCE_DIR}/tests/trace_test.cpp
  LIBS ostrel_trace nlohmann_json::nlohmann_json)
ostrel_test(platform_test SOURCES ${CMAKE_SOURCE_DIR}/tests/platform_test.cpp
  LIBS ostrel_platform)
ostrel_test(player_files_test SOURCES ${CMAKE_SOURCE_DIR}/tests/player_files_test.cpp
  LIBS ostrel_platform)
