# Settings file and audio. Built from their own sources rather than the game
# library, so they link only what they use.
ostrel_test(settings_test
  SOURCES ${CMAKE_SOURCE_DIR}/tests/settings_test.cpp ${CMAKE_SOURCE_DIR}/src/settings.cpp
  LIBS ostrel_platform ostrel_trace ostrel_core
  LABELS settings)
if(TARGET settings_test)
  target_include_directories(settings_test PRIVATE ${CMAKE_SOURCE_DIR}/src)
endif()

ostrel_test(audio_test
  SOURCES ${CMAKE_SOURCE_DIR}/tests/audio_test.cpp ${CMAKE_SOURCE_DIR}/src/audio.cpp
    ${CMAKE_SOURCE_DIR}/src/sound.cpp
  LIBS ostrel_platform ostrel_trace ostrel_core PkgConfig::SDL2 PkgConfig::SDL2_MIXER
  LABELS audio)
if(TARGET audio_test)
  target_include_directories(audio_test PRIVATE ${CMAKE_SOURCE_DIR}/src)
endif()
