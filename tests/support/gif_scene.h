// Game-like pictures for the GIF encoder's tests and benchmark: a cavern backdrop, 16 × 16
// ground tiles, ghosts, walkers, the player with its shield, bullets and HUD text, seen
// through a camera that may scroll. The same arguments always draw the same picture.
#pragma once

#include <cstdint>
#include <cstdio>

struct GifScene {
  uint8_t* pixels;  // top-left pixel, RGBA
  int32_t width;    // pixels
  int32_t height;
  int32_t rowBytes;  // distance between rows, at least width × 4
};

inline uint32_t scene_hash(uint32_t a, uint32_t b) {
  uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  h *= 0x297A2D39u;
  return h ^ (h >> 15);
}

// Colours as 0xRRGGBB.
inline void scene_put(const GifScene& scene, int32_t x, int32_t y, uint32_t rgb) {
  if (x < 0 || y < 0 || x >= scene.width || y >= scene.height) return;
  uint8_t* p = scene.pixels + int64_t(y) * scene.rowBytes + int64_t(x) * 4;
  p[0] = uint8_t(rgb >> 16);
  p[1] = uint8_t(rgb >> 8);
  p[2] = uint8_t(rgb);
  p[3] = 255;
}

inline void scene_rect(const GifScene& scene, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t rgb) {
  for (int32_t j = 0; j < h; ++j)
    for (int32_t i = 0; i < w; ++i) scene_put(scene, x + i, y + j, rgb);
}

// Text-like detail: each character is a 5 × 7 pattern picked by its code, 6 pixels apart.
inline void scene_text(const GifScene& scene, int32_t x, int32_t y, const char* text, uint32_t rgb) {
  for (int32_t c = 0; text[c]; ++c) {
    if (text[c] == ' ') continue;
    uint32_t bitsOfGlyph = scene_hash(uint8_t(text[c]), 99);
    for (int32_t j = 0; j < 7; ++j)
      for (int32_t i = 0; i < 5; ++i)
        if (bitsOfGlyph >> ((j * 5 + i) % 32) & 1) scene_put(scene, x + c * 6 + i, y + j, rgb);
  }
}

inline bool scene_solid(int32_t column, int32_t row, int32_t rows) {
  uint32_t h = scene_hash(uint32_t(column), 1);
  if (row >= rows - 3 - int32_t(h % 3)) return true;                 // ground
  if (row <= int32_t(h >> 8) % 2) return true;                       // ceiling
  return scene_hash(uint32_t(column / 3), uint32_t(row)) % 23 == 0;  // floating ledges
}

// frame: animation step; cameraX, cameraY: world pixel at the top-left (0 or more);
// dark: the whole picture at half brightness, as under the game-over text.
inline void draw_game_scene(const GifScene& scene, int32_t frame, int32_t cameraX, int32_t cameraY, bool dark) {
  static const uint32_t backdrop[6] = {0x1A1430, 0x1E1838, 0x221C40, 0x262048, 0x2A2450, 0x2E2858};
  static const uint32_t groundColours[9] = {0x5A3A22, 0x6B4A2C, 0x7C5A36, 0x4A2E1A, 0x3A2414,
                                            0x8A6A40, 0x2F6A2A, 0x3F7E34, 0x9A7A4A};
  int32_t rows = (scene.height + cameraY + 15) / 16 + 1;
  for (int32_t y = 0; y < scene.height; ++y) {
    int32_t wy = y + cameraY;
    for (int32_t x = 0; x < scene.width; ++x) {
      int32_t wx = x + cameraX;
      int32_t column = wx / 16, row = wy / 16;
      uint32_t rgb = backdrop[(y * 6 / (scene.height + 1) + (wx / 97) % 2) % 6];
      if (scene_solid(column, row, rows)) {
        uint32_t kind = scene_hash(uint32_t(column), uint32_t(row)) % 3;
        int32_t tx = wx % 16, ty = wy % 16;
        uint32_t texel = scene_hash(kind * 256 + uint32_t(ty / 2 * 16 + tx / 2), 7) % 3;
        rgb = groundColours[kind * 3 + texel];
        if (!scene_solid(column, row - 1, rows) && ty < 3) rgb = groundColours[6 + ty % 2];  // grass
      }
      scene_put(scene, x, y, rgb);
    }
  }
  // Ghosts drift in world space, walkers pace on the ground.
  for (uint32_t i = 0; i < 6; ++i) {
    int32_t gx = int32_t(scene_hash(i, 2) % uint32_t(scene.width + 400)) - cameraX / 2 + (frame * 2) % 60;
    int32_t gy = int32_t(scene_hash(i, 3) % uint32_t(scene.height / 2 + 1)) + 20 + (frame + int32_t(i) * 7) % 9;
    for (int32_t j = 0; j < 14; ++j)
      for (int32_t k = 0; k < 12; ++k)
        if ((k - 6) * (k - 6) + (j - 6) * (j - 6) < 34) scene_put(scene, gx + k, gy + j, 0xE8E8F0);
    scene_rect(scene, gx + 3, gy + 4, 2, 3, 0x101010);
    scene_rect(scene, gx + 7, gy + 4, 2, 3, 0x101010);
  }
  for (uint32_t i = 0; i < 4; ++i) {
    int32_t wx = int32_t(scene_hash(i, 4) % uint32_t(scene.width)) + (frame % 40) - 20;
    int32_t wy = scene.height - 72;
    scene_rect(scene, wx, wy, 14, 22, 0xB03020);
    scene_rect(scene, wx + 2, wy + 3, 10, 5, 0xF0D040);
    scene_rect(scene, wx + 1, wy + 22, 4, 6, 0x602010);
    scene_rect(scene, wx + 9, wy + 22, 4, 6, 0x602010);
  }
  // The player at the centre with its shield, and bullets on straight paths.
  int32_t px = scene.width / 2 - 6, py = scene.height / 2 - 8;
  scene_rect(scene, px, py, 12, 16, 0x40A0E0);
  scene_rect(scene, px + 3, py + 3, 6, 4, 0xFFE0C0);
  for (int32_t s = 0; s < 20; ++s) scene_put(scene, px + 16 + s / 4, py - 4 + s, 0xA0FFFF);
  for (uint32_t i = 0; i < 12; ++i) {
    int32_t bx = int32_t(scene_hash(i, 5) % uint32_t(scene.width)) + frame * int32_t(i % 5 + 1) % scene.width;
    int32_t by = int32_t(scene_hash(i, 6) % uint32_t(scene.height)) + frame * (int32_t(i % 3) - 1);
    scene_rect(scene, bx % scene.width, (by % scene.height + scene.height) % scene.height, 3, 3, 0xFFF060);
  }
  char hud[64];
  snprintf(hud, sizeof(hud), "distance: %d meters", cameraX / 8);
  scene_text(scene, 8, 8, hud, 0xFFFFFF);
  scene_text(scene, scene.width - 60, 8, "fps 60", 0xFFFFFF);
  if (dark) {
    for (int32_t y = 0; y < scene.height; ++y) {
      uint8_t* p = scene.pixels + int64_t(y) * scene.rowBytes;
      for (int32_t x = 0; x < scene.width * 4; ++x)
        if (x % 4 != 3) p[x] = uint8_t(p[x] / 2);
    }
  }
}
