# Settings file and audio. Built from their own sources rather than the game
# library, so they link only what they use.
ostrel_test(settings_test
  SOURCES ${CMAKE_SOURCE_DIR}/tests/settings_test.cpp ${CMAKE_SOURCE_DIR}/src/settings.cpp
  LIBS ostrel_platform ostrel_trace ostrel_core
  LABELS settings)
target_include_directories(settings_test PRIVATE ${CMAKE_SOURCE_DIR}/src)
