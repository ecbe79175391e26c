/*
 * Desktop GL 3.3 core shaders need nothing after the version line.
 */
#include "dialect.h"

const char* const SHADER_VERSION = "#version 330 core";
const char* const SHADER_PRELUDE = "";
