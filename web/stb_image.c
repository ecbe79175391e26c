// The browser build's stand-in for the stb library target of the other builds
// (web/web.cmake names it PkgConfig::STB). The game's image reader is
// implemented in lib/pixel/canvas.cpp on every platform, desktop and browser
// alike, so the linker never takes this PNG-only copy from its archive.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb_image.h>
