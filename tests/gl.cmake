# GL presentation, shader helpers, Imm and its font.
set(GL_TEST_DIR ${CMAKE_SOURCE_DIR}/tests)

ostrel_test(gl_unit_test SOURCES ${GL_TEST_DIR}/gl_unit_test.cpp ${CMAKE_SOURCE_DIR}/src/present.cpp
  LIBS ostrel_imm PkgConfig::SDL2 LABELS unit)
if(TARGET gl_unit_test)
  # present.cpp needs only the Canvas record from the pixel library.
  target_include_directories(gl_unit_test PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/lib/pixel)
endif()

add_executable(gl_tool ${GL_TEST_DIR}/gl_tool.cpp)
target_link_libraries(gl_tool PRIVATE ostrel_imm PkgConfig::SDL2)
target_include_directories(gl_tool PRIVATE ${GL_TEST_DIR})

# Every entry point of the generated loader, for the call counter of the Imm tests.
set(GL_FUNCTIONS_INC ${CMAKE_BINARY_DIR}/gl_test_generated/gl_functions.inc)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/gl_test_generated)
add_custom_command(OUTPUT ${GL_FUNCTIONS_INC}
  COMMAND sed -n "s/^GLAD_API_CALL PFN[A-Z0-9_]*PROC \\(glad_gl[A-Za-z0-9_]*\\);.*/GL_FN(\\1)/w ${GL_FUNCTIONS_INC}"
    ${GLAD_DIR}/include/glad/gl.h
  DEPENDS ${GLAD_DIR}/include/glad/gl.h
  COMMENT "Listing the GL entry points" VERBATIM)

ostrel_test(gl_window_test SOURCES ${GL_TEST_DIR}/gl_window_test.cpp ${GL_TEST_DIR}/gl_imm_test.cpp
  ${CMAKE_SOURCE_DIR}/src/present.cpp ${CMAKE_SOURCE_DIR}/src/window.cpp
  LIBS ostrel_imm ostrel_trace imgui_sdl LABELS window)
if(NOT TARGET gl_window_test)
  return()
endif()
target_sources(gl_window_test PRIVATE ${GL_FUNCTIONS_INC})
target_include_directories(gl_window_test PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/lib/pixel
  ${CMAKE_BINARY_DIR}/gl_test_generated)
target_compile_definitions(gl_window_test PRIVATE GL_TOOL_PATH="$<TARGET_FILE:gl_tool>"
  GL_FIXTURES="${GL_TEST_DIR}/fixtures/gl")
add_dependencies(gl_window_test gl_tool res_link)
