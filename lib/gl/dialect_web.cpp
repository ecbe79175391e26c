#include "dialect.h"

const char* const SHADER_VERSION = "#version 300 es";
// ES gives fragment shaders no default float precision.
const char* const SHADER_PRELUDE = "precision highp float;\n";
