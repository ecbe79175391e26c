/* The implementations of the stb headers the game and its tests use. On Linux
   they come from Debian's libstb; a Windows build compiles them here. */
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
