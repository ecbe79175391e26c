// Glyph-grid text: a 16 x 8 grid of alpha-only cells, one per code 0-127.
#include <cstddef>
#include <cstdlib>

#include "check.h"
#include "fault.h"
#include "pixel.h"

#include <stb/stb_image.h>

GlyphFont load_glyph_font(const char* path) {
  GlyphFont font = {};
  Fault fault;
  if (!load_glyph_font(path, font, fault)) report_fault(fault);
  return font;
}

bool load_glyph_font(const char* path, GlyphFont& font, Fault& fault) {
  int width = 0, height = 0, channels = 0;
  stbi_uc* pixels = stbi_load(path, &width, &height, &channels, 4);
  if (!pixels) return broken(fault, "pixels", std::string("cannot load font ") + path);
  size_t count = size_t(width) * size_t(height);
  uint8_t* alpha = static_cast<uint8_t*>(malloc(count > 0 ? count : 1));
  CHECK(alpha != nullptr);
  for (size_t i = 0; i < count; i++) alpha[i] = pixels[i * 4 + 3];
  stbi_image_free(pixels);
  font.alpha = alpha;
  font.width = width;
  font.height = height;
  font.glyphWidth = width / 16;
  font.glyphHeight = height / 8;
  font.gridRows = 8;
  font.gridColumns = 16;
  return true;
}

// Paints the ink pixels of cell `code` with its top-left at (x, y); each pixel
// is tested against the canvas on its own, texts are short.
static void draw_cell(Canvas& canvas, const GlyphFont& font, int64_t x, int64_t y, uint32_t code, uint8_t r, uint8_t g,
                      uint8_t b) {
  const uint8_t* cell =
      font.alpha + size_t(code / 16) * font.glyphHeight * font.width + size_t(code % 16) * font.glyphWidth;
  for (int32_t j = 0; j < font.glyphHeight; j++) {
    int64_t py = y + j;
    const uint8_t* glyphRow = cell + size_t(j) * font.width;
    for (int32_t k = 0; k < font.glyphWidth; k++) {
      int64_t px = x + k;
      if (glyphRow[k] == 0 || px < 0 || px >= canvas.width || py < 0 || py >= canvas.height) continue;
      uint8_t* p = canvas.pixels + (py * canvas.stride + px) * 4;
      p[0] = r;
      p[1] = g;
      p[2] = b;
    }
  }
}

// The cell below a descender letter, or 0 when it has none.
static uint32_t descender_cell(uint8_t code) {
  switch (code) {
    case 'g':
    case 'y':
      return 16;
    case 'p':
      return 17;
    case 'q':
      return 18;
    case 'j':
      return 19;
    default:
      return 0;
  }
}

void draw_text(Canvas& canvas, const GlyphFont& font, int32_t x, int32_t y, uint32_t colour, const char* text) {
  // The same >> 8 as every blend: white inks (254, 254, 254).
  uint8_t r = uint8_t(((colour & 0xFF) * 255) >> 8);
  uint8_t g = uint8_t((((colour >> 8) & 0xFF) * 255) >> 8);
  uint8_t b = uint8_t((((colour >> 16) & 0xFF) * 255) >> 8);
  int64_t penX = x;
  for (const char* c = text; *c; c++, penX += font.glyphWidth) {
    uint8_t code = uint8_t(*c);
    if (code >= 128) continue;  // the grid has no cell for it: an empty advance
    draw_cell(canvas, font, penX, y, code, r, g, b);
    if (uint32_t below = descender_cell(code))
      draw_cell(canvas, font, penX, int64_t(y) + font.glyphHeight, below, r, g, b);
  }
}
