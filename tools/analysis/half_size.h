// Halving a canvas for the GIFs the analysis tools write: a full-size frame of
// the moving cave costs some 45 KB in a GIF, a half-size one about a quarter.
//
//   std::vector<uint8_t> small;
//   half_size(canvas, small);  // (width / 2) x (height / 2) RGBA pixels, rows width / 2 * 4 bytes apart
#pragma once

#include <cstdint>
#include <vector>

#include "pixel.h"

// Averages 2 x 2 canvas pixels into one.
inline void half_size(const Canvas& canvas, std::vector<uint8_t>& out) {
  int32_t w = canvas.width / 2, h = canvas.height / 2;
  out.resize(size_t(w) * h * 4);
  for (int32_t y = 0; y < h; y++)
    for (int32_t x = 0; x < w; x++)
      for (int32_t k = 0; k < 4; k++) {
        const uint8_t* p = canvas.pixels + (size_t(2 * y) * canvas.stride + 2 * x) * 4 + k;
        int32_t sum = p[0] + p[4] + p[canvas.stride * 4] + p[canvas.stride * 4 + 4];
        out[(size_t(y) * w + x) * 4 + k] = uint8_t((sum + 2) / 4);
      }
}
