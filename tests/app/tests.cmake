# The game as a program: the command line, GIF capture, settings file, playing what the game asks for,
# the data files under res/ as the game loads them, and the game controller in play.
set(T ${CMAKE_CURRENT_LIST_DIR})
ostrel_test(settings_test SOURCES ${T}/settings_test.cpp LIBS ostrel_app LABELS settings)
ostrel_test(controls_test SOURCES ${T}/controls_test.cpp LIBS ostrel_app LABELS unit)
ostrel_test(name_field_test SOURCES ${T}/name_field_test.cpp LIBS ostrel_app LABELS unit)
ostrel_test(command_line_test SOURCES ${T}/command_line_test.cpp LIBS ostrel_app LABELS unit)
ostrel_test(gif_capture_test SOURCES ${T}/gif_capture_test.cpp LIBS ostrel_app LABELS unit)
ostrel_test(tick_events_test SOURCES ${T}/tick_events_test.cpp LIBS ostrel_app LABELS unit)
ostrel_test(assets_test SOURCES ${T}/assets_test.cpp LIBS ostrel_pixel PkgConfig::SDL2_MIXER PkgConfig::SDL2 LABELS assets)

# Controllers in play: the pad's reading, and pads plugged in and pulled out
# through the real event pump while a level plays (the sanitizer build checks it leaks nothing).
ostrel_test(controller_test SOURCES ${T}/controller_test.cpp LIBS ostrel_app PkgConfig::SDL2 imgui_sdl LABELS window)
if(TARGET controller_test)
  add_dependencies(controller_test res_link)
endif()

# The game's test variant with the virtual pad on standard input, for the
# controller window test (tests/e2e/test_controller.py); the shipped game has
# no such hook. Linux only, as the pad's reading of standard input.
if(NOT WIN32)
  add_executable(ostrel_test_pad ${T}/ostrel_test_pad.cpp ${T}/virtual_pad.cpp)
  target_link_libraries(ostrel_test_pad PRIVATE ostrel_app PkgConfig::SDL2)
  set_target_properties(ostrel_test_pad PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
endif()
