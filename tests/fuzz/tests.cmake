# The fuzz targets' seeds and past fault-finding inputs, replayed as ordinary
# tests through the same checks (tests/fuzz/). The fuzzers themselves are built
# with -DOSTREL_FUZZ=ON (tests/fuzz/fuzz.cmake). Linux only, as the fuzzers and the
# other quality gates are: the code they reach is the same on every system.
if(WIN32)
  return()
endif()
set(FUZZ_REPLAY_LIBS_section ostrel_level)
set(FUZZ_REPLAY_LIBS_settings ostrel_app)
set(FUZZ_REPLAY_LIBS_font ostrel_imm)
set(FUZZ_REPLAY_LIBS_gif ostrel_gif gif)
set(FUZZ_REPLAY_LIBS_playback ostrel_replay)
set(FUZZ_REPLAY_LIBS_submission ostrel_board_core nlohmann_json::nlohmann_json)
set(FUZZ_REPLAY_LIBS_mp3 ostrel_mp3)
foreach(target section settings font gif playback submission mp3)
  ostrel_test(fuzz_replay_${target}
    SOURCES ${CMAKE_SOURCE_DIR}/tests/fuzz/replay_test.cpp ${CMAKE_SOURCE_DIR}/tests/fuzz/fuzz_${target}.cpp
      ${CMAKE_SOURCE_DIR}/tests/fuzz/fuzz_scratch.cpp
    LIBS ${FUZZ_REPLAY_LIBS_${target}} LABELS fuzz)
  if(TARGET fuzz_replay_${target})
    target_include_directories(fuzz_replay_${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests/fuzz)
    target_compile_definitions(fuzz_replay_${target} PRIVATE
      OSTREL_RES_DIR="${CMAKE_SOURCE_DIR}/res"
      FUZZ_CORPUS="${CMAKE_SOURCE_DIR}/tests/fuzz/corpus/${target}"
      FUZZ_REGRESSIONS="${CMAKE_SOURCE_DIR}/tests/fuzz/regressions/${target}")
  endif()
endforeach()
