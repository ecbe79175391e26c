# The host: the audio, and the GL presentation, window, shader helpers, Imm and its font.
set(T ${CMAKE_CURRENT_LIST_DIR})
# Linux only: its sound fixtures are made by lame and its no-device case is ALSA's.
if(NOT WIN32)
  ostrel_test(audio_test SOURCES ${T}/audio_test.cpp LIBS ostrel_host PkgConfig::SDL2 PkgConfig::SDL2_MIXER LABELS audio)
endif()
# Every platform: the music loop's seam and the gunshot's start, with the game's res/.
ostrel_test(music_seam_test SOURCES ${T}/music_seam_test.cpp ${T}/music_seam.cpp LIBS ostrel_host ostrel_mp3 PkgConfig::SDL2
  PkgConfig::SDL2_MIXER LABELS audio)
if(TARGET music_seam_test)
  add_dependencies(music_seam_test res_link)
endif()
ostrel_test(gl_unit_test SOURCES ${T}/gl_unit_test.cpp LIBS ostrel_host ostrel_imm LABELS unit)
# The event pump with real SDL events, through the debug UI's SDL2 backend.
ostrel_test(event_pump_test SOURCES ${T}/event_pump_test.cpp LIBS ostrel_host PkgConfig::SDL2 imgui_sdl LABELS window)

# Linux only from here: the window tests run gl_tool through a shell and read
# its exit status with POSIX calls. On Windows the game's own run under Wine
# (tests/e2e/test_windows.py) shows the presentation.
if(WIN32)
  return()
endif()

add_executable(gl_tool ${T}/gl_tool.cpp)
target_link_libraries(gl_tool PRIVATE ostrel_imm PkgConfig::SDL2)
target_include_directories(gl_tool PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)

# Every entry point of the generated loader, for the call counter of the Imm tests.
set(GL_FUNCTIONS_INC ${CMAKE_BINARY_DIR}/gl_test_generated/gl_functions.inc)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/gl_test_generated)
add_custom_command(OUTPUT ${GL_FUNCTIONS_INC}
  COMMAND sed -n "s/^GLAD_API_CALL PFN[A-Z0-9_]*PROC \\(glad_gl[A-Za-z0-9_]*\\);.*/GL_FN(\\1)/w ${GL_FUNCTIONS_INC}"
    ${GLAD_DIR}/include/glad/gl.h
  DEPENDS ${GLAD_DIR}/include/glad/gl.h
  COMMENT "Listing the GL entry points" VERBATIM)

ostrel_test(gl_window_test SOURCES ${T}/gl_window_test.cpp ${T}/gl_imm_test.cpp LIBS ostrel_host ostrel_imm PkgConfig::SDL2 imgui_sdl
  LABELS window)
if(TARGET gl_window_test)
  target_sources(gl_window_test PRIVATE ${GL_FUNCTIONS_INC})
  target_include_directories(gl_window_test PRIVATE ${CMAKE_BINARY_DIR}/gl_test_generated)
  target_compile_definitions(gl_window_test PRIVATE GL_TOOL_PATH="$<TARGET_FILE:gl_tool>"
    GL_FIXTURES="${CMAKE_SOURCE_DIR}/tests/fixtures/gl")
  add_dependencies(gl_window_test gl_tool res_link)
endif()
