// The GL entry points in the browser: WebGL2 is OpenGL ES 3.0, whose functions
// Emscripten links directly, so there is nothing to load. This header stands
// in for the desktop's generated loader under the same name.
#pragma once

#include <GLES3/gl3.h>

typedef void (*(*GLADloadfunc)(const char* name))(void);

// Nothing to load: every entry point is already linked. Returns the version as the loader does.
static inline int gladLoadGL(GLADloadfunc) { return 30000; }
