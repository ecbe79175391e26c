// The shading-language dialect of this build's GL: OpenGL 3.3 core on the
// desktop, OpenGL ES 3.0 (WebGL2) in the browser. The shader files are the
// same for both; create_program replaces each file's "#version" line with
// SHADER_VERSION and SHADER_PRELUDE. dialect_desktop.cpp or dialect_web.cpp
// defines them (CMake picks one).
#pragma once

extern const char* const SHADER_VERSION;  // "#version 330 core" or "#version 300 es" (no newline)
extern const char* const SHADER_PRELUDE;  // lines that must follow it, each ending in '\n'
