// Helpers for the pixel and tile tests: an owned canvas and pixel access.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "pixel.h"

// A canvas that frees its block when the test ends.
struct OwnedCanvas {
  Canvas canvas;
  OwnedCanvas(int32_t width, int32_t height, int32_t border = 16) : canvas(make_canvas(width, height, border)) {}
  ~OwnedCanvas() { free(canvas_block(canvas)); }
  OwnedCanvas(const OwnedCanvas&) = delete;
  OwnedCanvas& operator=(const OwnedCanvas&) = delete;
};

// Any pixel of the block, border included: x, y from -border.
inline uint32_t pixel_at(const Canvas& canvas, int32_t x, int32_t y) {
  uint32_t word;
  memcpy(&word, canvas.pixels + (ptrdiff_t(y) * canvas.stride + x) * 4, 4);
  return word;
}

inline void fill_visible(Canvas& canvas, uint32_t colour) {
  for (int32_t y = 0; y < canvas.height; y++)
    for (int32_t x = 0; x < canvas.width; x++)
      memcpy(canvas.pixels + (ptrdiff_t(y) * canvas.stride + x) * 4, &colour, 4);
}

// Number of non-zero bytes in the guard border ring.
inline int32_t dirty_border_pixels(const Canvas& canvas) {
  int32_t dirty = 0;
  for (int32_t y = -canvas.border; y < canvas.height + canvas.border; y++)
    for (int32_t x = -canvas.border; x < canvas.width + canvas.border; x++) {
      bool visible = x >= 0 && x < canvas.width && y >= 0 && y < canvas.height;
      if (!visible && pixel_at(canvas, x, y) != 0) dirty++;
    }
  return dirty;
}

// Number of visible pixels that differ from `colour`.
inline int32_t pixels_not(const Canvas& canvas, uint32_t colour) {
  int32_t count = 0;
  for (int32_t y = 0; y < canvas.height; y++)
    for (int32_t x = 0; x < canvas.width; x++) count += pixel_at(canvas, x, y) != colour;
  return count;
}
