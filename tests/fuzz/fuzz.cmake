# libFuzzer targets for every reader of outside data (configure with
# -DOSTREL_FUZZ=ON and CC=clang CXX=clang++ in a folder of its own):
#   fuzz_section  section map files      fuzz_settings  settings.txt
#   fuzz_font     BMFont text            fuzz_gif       the GIF encoder, decoded by giflib
#   fuzz_playback replay files
#   fuzz_submission a run posted to the board, stored and verified
#   fuzz_mp3      an MP3's gapless information (its LAME tag)
# scripts/quality.sh runs each for a bounded time from the seeds in corpus/.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "the fuzz targets need clang (CC=clang CXX=clang++)")
endif()

set(FUZZ_DIR ${CMAKE_SOURCE_DIR}/tests/fuzz)
set(FUZZ_SANITIZERS -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)

# The modules under test get coverage feedback and the sanitizers too.
foreach(module ostrel_core ostrel_mp3 ostrel_platform ostrel_trace ostrel_pixel ostrel_sim ostrel_level ostrel_frame ostrel_replay
    ostrel_gif ostrel_gl ostrel_imm ostrel_app ostrel_board_storage ostrel_board_core)
  target_compile_options(${module} PRIVATE -fsanitize=fuzzer-no-link ${FUZZ_SANITIZERS})
endforeach()

function(ostrel_fuzz name)
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(fuzz_${name} ${FUZZ_DIR}/fuzz_${name}.cpp ${FUZZ_DIR}/fuzz_scratch.cpp ${F_SOURCES})
  target_compile_options(fuzz_${name} PRIVATE -fsanitize=fuzzer ${FUZZ_SANITIZERS})
  target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer ${FUZZ_SANITIZERS})
  target_link_libraries(fuzz_${name} PRIVATE ${F_LIBS})
  target_include_directories(fuzz_${name} PRIVATE ${FUZZ_DIR})
  target_compile_definitions(fuzz_${name} PRIVATE OSTREL_RES_DIR="${CMAKE_SOURCE_DIR}/res")
endfunction()

ostrel_fuzz(section LIBS ostrel_level)
ostrel_fuzz(settings LIBS ostrel_app)
ostrel_fuzz(font LIBS ostrel_imm)
ostrel_fuzz(gif LIBS ostrel_gif gif)
ostrel_fuzz(playback LIBS ostrel_replay)
ostrel_fuzz(submission LIBS ostrel_board_core nlohmann_json::nlohmann_json)
ostrel_fuzz(mp3 LIBS ostrel_mp3)
add_custom_target(fuzz_all DEPENDS fuzz_section fuzz_settings fuzz_font fuzz_gif fuzz_playback fuzz_submission fuzz_mp3)
