// Pixel library: the software drawing surface and everything that draws into it.
//
// Pixels are 4 bytes in memory order R, G, B, A; read as a little-endian 32-bit
// word a colour is 0xAABBGGRR (0xFF000000 opaque black, 0xFFFFFFFF opaque white).
// Rows run top to bottom, (0, 0) is the top-left visible pixel.
//
// A Canvas is surrounded by a guard border of transparent black that no
// operation ever writes: every operation clips silently to the visible area,
// so any position, however far off the canvas, is valid and draws less or
// nothing. No operation allocates. Blending keeps bits 8-15 of the sum
// (>> 8), so an opaque 255 lands as 254; unless an operation says otherwise it
// writes R, G and B and keeps the canvas alpha.
//
// Knows nothing of SDL or GL: the presentation uploads Canvas::pixels elsewhere.
#pragma once

#include <cstdint>

#include "fault.h"
#include "world_scale.h"

struct Canvas {
  uint8_t* pixels;  // visible pixel (0, 0); the block starts (border * stride + border) * 4 bytes earlier
  int32_t width;    // visible columns
  int32_t height;   // visible rows
  int32_t stride;   // pixels from one row to the next: width + 2 * border
  int32_t border;   // guard pixels on each side
};

struct Image {
  uint32_t* pixels;  // width * height words, row-major, no padding (+16 spare bytes when loaded)
  int32_t width;
  int32_t height;
};

// A sheet image cut into equal tiles or frames; tile t is at column t % columns, row t / columns.
struct Tileset {
  int32_t tileWidth;
  int32_t tileHeight;
  int32_t columns;  // image.width / tileWidth
  int32_t rows;     // image.height / tileHeight
  Image image;
};

// draw_sprite, draw_sprite_frame and tint_rect take world positions and sizes
// and convert them with PIXELS_PER_UNIT (world_scale.h).

// What the world-placed operations draw through: world position p lands on
// canvas pixel p * PIXELS_PER_UNIT - offset. The offsets are references so
// that every view sees the offsets of the current frame.
struct WorldView {
  Canvas& canvas;
  int32_t& offsetX;  // level pixel shown at canvas x = 0
  int32_t& offsetY;  // level pixel shown at canvas y = 0
};

// The alpha-only text font: a 16 x 8 grid of cells for codes 0-127.
struct GlyphFont {
  uint8_t* alpha;       // width * height alpha bytes of the font image
  int32_t width;        // image width
  int32_t height;       // image height
  int32_t glyphWidth;   // width / 16: cell width and advance
  int32_t glyphHeight;  // height / 8: cell height and line height
  int32_t gridRows;     // 8
  int32_t gridColumns;  // 16
};

// Canvas and images.
Canvas make_canvas(int32_t width, int32_t height, int32_t border);  // zero-filled block
uint8_t* canvas_block(const Canvas& canvas);                        // start of the block, border included
void clear_canvas(Canvas& canvas);                                  // visible pixels to opaque black
// Images are RGBA. A file that cannot be read or decoded is Broken ("pixels",
// "cannot load image PATH"); the one-argument form reports that fault itself
// (exit status 3), for tests and tools; try_load_image only says false.
bool load_image(const char* path, Image& image, Fault& fault);
Image load_image(const char* path);
bool try_load_image(const char* path, Image& image);
// The size of an image file, read from its header alone; false when it is no readable image.
bool read_image_size(const char* path, int32_t& width, int32_t& height);
Tileset make_tileset(Image image, int32_t tileWidth, int32_t tileHeight);

// Drawing.
void blit_masked(Canvas& canvas, const uint32_t* source, int32_t w, int32_t h, int32_t sourceStride, int32_t dx,
                 int32_t dy);
void draw_sprite(WorldView view, const Image& image, float x, float y);
// draw_sprite with the image's alpha scaled by opacity / 256 (0..256): a faint figure.
void draw_sprite_faint(WorldView view, const Image& image, float x, float y, int32_t opacity);
void draw_sprite_frame(WorldView view, const Tileset& sheet, float x, float y, int32_t frame, bool mirrored);
void tint_rect(WorldView view, float x, float y, float width, float height);
void fill_triangle(Canvas& canvas, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
void fill_circle(Canvas& canvas, float cx, float cy, float r, uint32_t colour);
void darken(Canvas& canvas, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t k);

// Text.
// Broken ("pixels", "cannot load font PATH") when unreadable; the one-argument
// form reports that fault itself (exit status 3), for tests and tools.
bool load_glyph_font(const char* path, GlyphFont& font, Fault& fault);
GlyphFont load_glyph_font(const char* path);
void draw_text(Canvas& canvas, const GlyphFont& font, int32_t x, int32_t y, uint32_t colour, const char* text);
