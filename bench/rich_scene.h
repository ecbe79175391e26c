// Side-scrolling pixel art with several hundred colours per frame, for measuring the GIF
// encoder where it has to step the colour depth down until a frame fits its palette: a
// graded sky, three parallax layers of shaded terrain and a troop of sprites with their
// own ramps. The camera moves 3 pixels a frame, so the near layers repaint most of their
// pixels while the sky stays put. The same arguments always draw the same picture.
#pragma once

#include <algorithm>
#include <cstdint>

#include "gif_scene.h"

// A colour from a ramp between two 0xRRGGBB colours: step 0 … steps − 1.
inline uint32_t rich_ramp(uint32_t from, uint32_t to, int32_t step, int32_t steps) {
  uint32_t out = 0;
  for (int32_t shift = 0; shift <= 16; shift += 8) {
    int32_t a = int32_t(from >> shift & 0xFF), b = int32_t(to >> shift & 0xFF);
    out |= uint32_t(a + (b - a) * step / (steps - 1)) << shift;
  }
  return out;
}

// A smooth height profile: hashed control points every `span` pixels, blended linearly.
inline int32_t rich_profile(int32_t x, int32_t span, int32_t low, int32_t high, uint32_t salt) {
  int32_t cell = x / span, t = x % span;
  int32_t a = low + int32_t(scene_hash(uint32_t(cell), salt) % uint32_t(high - low + 1));
  int32_t b = low + int32_t(scene_hash(uint32_t(cell + 1), salt) % uint32_t(high - low + 1));
  return a + (b - a) * t / span;
}

// frame: 0, 1, 2, …; the camera's world x is 3 × frame.
inline void draw_rich_scene(const GifScene& scene, int32_t frame) {
  const int32_t cameraX = 3 * frame;
  const int32_t h = scene.height;
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < scene.width; ++x) {
      // Sky: one shade per row, from deep blue to a pale haze near the horizon.
      uint32_t rgb = rich_ramp(0x182060, 0xE0B890, y, h);
      // Far mountains, a third of the camera's speed, banded in four-pixel strata.
      int32_t farX = x + cameraX / 3;
      int32_t farTop = rich_profile(farX, 48, h * 30 / 100, h * 48 / 100, 11);
      if (y >= farTop) rgb = rich_ramp(0x4A5878, 0x7A88A8, ((y - farTop) / 4 + (farX / 8) % 2) % 48, 48);
      // Hills, two thirds of the camera's speed, with a 2 × 2-pixel mottle.
      int32_t midX = x + cameraX * 2 / 3;
      int32_t midTop = rich_profile(midX, 40, h * 50 / 100, h * 66 / 100, 12);
      if (y >= midTop) {
        int32_t band = std::min(7, (y - midTop) / 10);
        int32_t mottle = int32_t(scene_hash(uint32_t(midX / 2), uint32_t(y / 2)) % 6);
        rgb = rich_ramp(0x2A6A30, 0x9AD070, band * 6 + mottle, 48);
      }
      // Ground tiles at the camera's speed: six kinds of 16 × 16 tiles, 2 × 2 texels,
      // sixteen shades each, with a grass lip.
      int32_t nearX = x + cameraX;
      int32_t groundTop = rich_profile(nearX / 16 * 16, 64, h * 72 / 100, h * 86 / 100, 13) / 16 * 16;
      if (y >= groundTop) {
        int32_t column = nearX / 16, row = y / 16;
        int32_t kind = int32_t(scene_hash(uint32_t(column), uint32_t(row)) % 6);
        int32_t texel = int32_t(scene_hash(uint32_t(kind * 64 + (y % 16) / 2 * 8 + (nearX % 16) / 2), 14) % 16);
        static const uint32_t dark[6] = {0x3A2414, 0x40301C, 0x2A2A34, 0x4A3A20, 0x302040, 0x203830};
        static const uint32_t light[6] = {0xA07850, 0xB89868, 0x8A8AA0, 0xC8A060, 0x9070B0, 0x70A890};
        rgb = rich_ramp(dark[kind], light[kind], texel, 16);
        if (y - groundTop < 4) rgb = rich_ramp(0x307020, 0x80E040, (y - groundTop) * 4 + (nearX / 2) % 4, 16);
      }
      scene_put(scene, x, y, rgb);
    }
  }
  // Sprites: each has its own 24-shade ramp, drawn as a shaded disc that bobs.
  for (uint32_t i = 0; i < 14; ++i) {
    int32_t size = 20 + int32_t(scene_hash(i, 21) % 16);
    int32_t sx = int32_t(scene_hash(i, 22) % uint32_t(scene.width + 200)) - 100 + frame * int32_t(i % 4) % 200;
    int32_t sy = int32_t(scene_hash(i, 23) % uint32_t(h * 2 / 3)) + (frame * 3 + int32_t(i) * 5) % 17;
    uint32_t from = scene_hash(i, 24) & 0x3F3F3F, to = from | 0xC0C0C0;
    int32_t r = size / 2;
    for (int32_t j = 0; j < size; ++j)
      for (int32_t k = 0; k < size; ++k) {
        int32_t dx = k - r, dy = j - r, d2 = dx * dx + dy * dy;
        if (d2 >= r * r) continue;
        int32_t hx = dx + r / 2, hy = dy + r / 2;  // distance from the highlight
        int32_t light = 23 - std::min(23, (hx * hx + hy * hy) * 23 / (2 * r * r));
        scene_put(scene, sx + k, sy + j, rich_ramp(from, to, light, 24));
      }
  }
}
