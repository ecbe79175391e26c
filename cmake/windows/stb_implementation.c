/* The stb image writer's implementation, which the tests use. On Linux it
   comes from Debian's libstb; a Windows build compiles it here. The image
   reader's implementation is the game's own (lib/pixel/canvas.cpp). */
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
