// The image decoder's implementation for the browser build (the desktop links
// Debian's libstb). PNG only: the game's images are all PNG.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb_image.h>
