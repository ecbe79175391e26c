// Canvas creation and clearing, image loading, sheets.
#include <cstdlib>
#include <cstring>
#include <string>

#include "check.h"
#include "fault.h"
#include "pixel.h"

#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

// Allocates one zero-filled block for the visible area plus `border` guard pixels on every side,
// so the border starts as transparent black. Example: 320 x 200 with border 16 gives stride 352, a
// 352 x 232 block, and pixels starting (16 * 352 + 16) * 4 bytes in.
Canvas make_canvas(int32_t width, int32_t height, int32_t border) {
  CHECK(width > 0 && height > 0 && border >= 0);
  int32_t stride = width + 2 * border;
  size_t bytes = size_t(stride) * size_t(height + 2 * border) * 4;
  uint8_t* block = static_cast<uint8_t*>(calloc(bytes, 1));
  CHECK(block != nullptr);
  Canvas canvas;
  canvas.pixels = block + (size_t(border) * size_t(stride) + size_t(border)) * 4;
  canvas.width = width;
  canvas.height = height;
  canvas.stride = stride;
  canvas.border = border;
  return canvas;
}

// Subtracts the same offset make_canvas added, giving back the address calloc returned.
uint8_t* canvas_block(const Canvas& canvas) {
  return canvas.pixels - (size_t(canvas.border) * size_t(canvas.stride) + size_t(canvas.border)) * 4;
}

void clear_canvas(Canvas& canvas) {
  for (int32_t y = 0; y < canvas.height; y++) {
    // Rows are stride pixels apart, so only visible columns are written and the border is
    // untouched.
    uint32_t* row = reinterpret_cast<uint32_t*>(canvas.pixels) + size_t(y) * size_t(canvas.stride);
    for (int32_t x = 0; x < canvas.width; x++) row[x] = 0xFF000000u;
  }
}

bool try_load_image(const char* path, Image& image) {
  int width = 0, height = 0, channels = 0;
  stbi_uc* pixels = stbi_load(path, &width, &height, &channels, 4);
  if (!pixels) return false;
  // 16 spare bytes after the last pixel: the decoder's own block is grown in place.
  size_t bytes = size_t(width) * size_t(height) * 4 + 16;
  stbi_uc* grown = static_cast<stbi_uc*>(realloc(pixels, bytes));
  CHECK(grown != nullptr);
  // realloc leaves grown bytes undefined, so the spare bytes are zeroed here.
  memset(grown + bytes - 16, 0, 16);
  image = Image{reinterpret_cast<uint32_t*>(grown), width, height};
  return true;
}

bool load_image(const char* path, Image& image, Fault& fault) {
  if (try_load_image(path, image)) return true;
  return broken(fault, "pixels", std::string("cannot load image ") + path);
}

// If report_fault returns, the caller gets the zeroed image: null pixels, 0 x 0.
Image load_image(const char* path) {
  Image image = {};
  Fault fault;
  if (!load_image(path, image, fault)) report_fault(fault);
  return image;
}

bool read_image_size(const char* path, int32_t& width, int32_t& height) {
  int w = 0, h = 0, channels = 0;
  if (!stbi_info(path, &w, &h, &channels)) return false;
  width = w;
  height = h;
  return true;
}

Tileset make_tileset(Image image, int32_t tileWidth, int32_t tileHeight) {
  CHECK(tileWidth > 0 && tileHeight > 0);
  // Integer division drops partial tiles; a 100-wide image with 32-wide tiles gives 3 columns, and
  // one narrower than a tile gives 0, which draw_sprite_frame draws as nothing.
  return Tileset{tileWidth, tileHeight, image.width / tileWidth, image.height / tileHeight, image};
}
