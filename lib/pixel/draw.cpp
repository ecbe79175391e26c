// Sprite and shape drawing into a Canvas. Every operation clips once to the
// visible area, then runs plain row loops with no bounds tests.
#include <algorithm>
#include <cmath>
#include <cstddef>

#include "check.h"
#include "pixel.h"

namespace {

// A clipped pixel rectangle [x0, x1) x [y0, y1), all inside the visible area.
struct PixelRect {
  int32_t x0, y0, x1, y1;
};

// Clips [left, left + w) x [top, top + h) to the canvas. 64-bit so that a
// far-off position cannot overflow.
bool clip(const Canvas& canvas, int64_t left, int64_t top, int64_t w, int64_t h, PixelRect& out) {
  int64_t x0 = left > 0 ? left : 0;
  int64_t y0 = top > 0 ? top : 0;
  int64_t x1 = left + w < canvas.width ? left + w : canvas.width;
  int64_t y1 = top + h < canvas.height ? top + h : canvas.height;
  if (x1 <= x0 || y1 <= y0) return false;
  out = PixelRect{int32_t(x0), int32_t(y0), int32_t(x1), int32_t(y1)};
  return true;
}

uint32_t* canvas_row(Canvas& canvas, int32_t y) {
  return reinterpret_cast<uint32_t*>(canvas.pixels) + ptrdiff_t(y) * canvas.stride;
}

// Positions a billion pixels away draw nothing anyway; clamping first keeps the
// float-to-int conversion defined for any input, NaN included.
float clamp_far(float v) {
  if (!(v > -1e9f)) return -1e9f;
  if (!(v < 1e9f)) return 1e9f;
  return v;
}
int32_t truncate_to_int(float v) { return int32_t(clamp_far(v)); }
int32_t nearest_int(float v) { return int32_t(std::round(clamp_far(v))); }  // halves away from zero

// canvas = (canvas * (255 - a) + source * a) >> 8 per colour channel; canvas alpha kept.
// R and B share one multiply: each 16-bit lane holds at most 255 * 255.
inline uint32_t blend(uint32_t canvas, uint32_t source) {
  uint32_t a = source >> 24;
  uint32_t ia = 255 - a;
  uint32_t rb = (((canvas & 0x00FF00FFu) * ia + (source & 0x00FF00FFu) * a) >> 8) & 0x00FF00FFu;
  uint32_t g = (((canvas & 0x0000FF00u) * ia + (source & 0x0000FF00u) * a) >> 8) & 0x0000FF00u;
  return (canvas & 0xFF000000u) | rb | g;
}

// Blends a w x h block (rows sourceStride pixels apart) with its top-left at
// (left, top); mirrored reads each row right to left.
void blend_block(Canvas& canvas, const uint32_t* source, int32_t w, int32_t h, int32_t sourceStride, int32_t left,
                 int32_t top, bool mirrored) {
  PixelRect r;
  if (!clip(canvas, left, top, w, h, r)) return;
  int32_t n = r.x1 - r.x0;
  for (int32_t y = r.y0; y < r.y1; y++) {
    const uint32_t* src = source + ptrdiff_t(y - top) * sourceStride;
    uint32_t* dst = canvas_row(canvas, y) + r.x0;
    if (!mirrored) {
      src += r.x0 - left;
      for (int32_t i = 0; i < n; i++) dst[i] = blend(dst[i], src[i]);
    } else {
      // canvas column x shows frame column w - 1 - (x - left)
      src += w - 1 - (r.x0 - left);
      for (int32_t i = 0; i < n; i++) dst[i] = blend(dst[i], src[-i]);
    }
  }
}

}  // namespace

void blit_masked(Canvas& canvas, const uint32_t* source, int32_t w, int32_t h, int32_t sourceStride, int32_t dx,
                 int32_t dy) {
  PixelRect r;
  if (!clip(canvas, dx, dy, w, h, r)) return;
  int32_t n = r.x1 - r.x0;
  for (int32_t y = r.y0; y < r.y1; y++) {
    const uint32_t* src = source + ptrdiff_t(y - dy) * sourceStride + (r.x0 - dx);
    uint32_t* dst = canvas_row(canvas, y) + r.x0;
    for (int32_t i = 0; i < n; i++) {
      // all ones when alpha >= 128: a select without a branch, so the row vectorises
      uint32_t s = src[i];
      uint32_t keep = uint32_t(int32_t(s) >> 31);
      dst[i] = (s & keep) | (dst[i] & ~keep);
    }
  }
}

void draw_sprite(WorldView view, const Image& image, float x, float y) {
  int32_t left = truncate_to_int(x * PIXELS_PER_UNIT - float(view.offsetX) - float(image.width) * 0.5f);
  int32_t top = truncate_to_int(y * PIXELS_PER_UNIT - float(view.offsetY) - float(image.height) * 0.5f);
  blend_block(view.canvas, image.pixels, image.width, image.height, image.width, left, top, false);
}

void draw_sprite_faint(WorldView view, const Image& image, float x, float y, int32_t opacity) {
  int32_t left = truncate_to_int(x * PIXELS_PER_UNIT - float(view.offsetX) - float(image.width) * 0.5f);
  int32_t top = truncate_to_int(y * PIXELS_PER_UNIT - float(view.offsetY) - float(image.height) * 0.5f);
  PixelRect r;
  if (!clip(view.canvas, left, top, image.width, image.height, r)) return;
  for (int32_t py = r.y0; py < r.y1; py++) {
    const uint32_t* src = image.pixels + ptrdiff_t(py - top) * image.width + (r.x0 - left);
    uint32_t* dst = canvas_row(view.canvas, py) + r.x0;
    for (int32_t i = 0; i < r.x1 - r.x0; i++) {
      uint32_t alpha = ((src[i] >> 24) * uint32_t(opacity)) >> 8;
      dst[i] = blend(dst[i], (src[i] & 0x00FFFFFFu) | (alpha << 24));
    }
  }
}

void draw_sprite_frame(WorldView view, const Tileset& sheet, float x, float y, int32_t frame, bool mirrored) {
  // A sheet smaller than one frame has nothing to draw (and no frame to divide by).
  if (sheet.columns <= 0 || sheet.rows <= 0) return;
  CHECK(frame >= 0);
  int32_t f = frame % sheet.columns;
  const uint32_t* source = sheet.image.pixels + ptrdiff_t(f) * sheet.tileWidth;
  int32_t left = truncate_to_int(x * PIXELS_PER_UNIT - float(view.offsetX) - float(sheet.tileWidth) * 0.5f);
  int32_t top = truncate_to_int(y * PIXELS_PER_UNIT - float(view.offsetY) - float(sheet.tileHeight) * 0.5f);
  blend_block(view.canvas, source, sheet.tileWidth, sheet.tileHeight, sheet.image.width, left, top, mirrored);
}

void tint_rect(WorldView view, float x, float y, float width, float height) {
  int64_t left = int64_t(nearest_int(x * PIXELS_PER_UNIT)) - view.offsetX;
  int64_t top = int64_t(nearest_int(y * PIXELS_PER_UNIT)) - view.offsetY;
  PixelRect r;
  if (!clip(view.canvas, left, top, nearest_int(width * PIXELS_PER_UNIT), nearest_int(height * PIXELS_PER_UNIT), r))
    return;
  for (int32_t py = r.y0; py < r.y1; py++) {
    uint8_t* p = view.canvas.pixels + (ptrdiff_t(py) * view.canvas.stride + r.x0) * 4;
    for (int32_t px = r.x0; px < r.x1; px++, p += 4) {
      // toward magenta (255, 100, 255) with weight 200 of 255
      p[0] = uint8_t((p[0] * 55 + 51000) >> 8);
      p[1] = uint8_t((p[1] * 55 + 20000) >> 8);
      p[2] = uint8_t((p[2] * 55 + 51000) >> 8);
    }
  }
}

// The edge-function fill over a clipped box, with edge values in `Wide`.
template <typename Wide>
static void fill_triangle_box(Canvas& canvas, int32_t minX, int32_t maxX, int32_t minY, int32_t maxY, int32_t x0,
                              int32_t y0, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  Wide stepX0 = Wide(y1) - y0, stepX1 = Wide(y2) - y1, stepX2 = Wide(y0) - y2;
  Wide stepY0 = -(Wide(x1) - x0), stepY1 = -(Wide(x2) - x1), stepY2 = -(Wide(x0) - x2);
  Wide row0 = (Wide(minX) - x0) * stepX0 + (Wide(minY) - y0) * stepY0;
  Wide row1 = (Wide(minX) - x1) * stepX1 + (Wide(minY) - y1) * stepY1;
  Wide row2 = (Wide(minX) - x2) * stepX2 + (Wide(minY) - y2) * stepY2;
  for (int32_t y = minY; y <= maxY; y++) {
    uint32_t* dst = canvas_row(canvas, y);
    Wide e0 = row0, e1 = row1, e2 = row2;
    for (int32_t x = minX; x <= maxX; x++) {
      // either winding; pixels on an edge count as inside
      if ((e0 >= 0 && e1 >= 0 && e2 >= 0) || (e0 <= 0 && e1 <= 0 && e2 <= 0)) dst[x] = 0xFF80FF80u;
      e0 += stepX0;
      e1 += stepX1;
      e2 += stepX2;
    }
    row0 += stepY0;
    row1 += stepY1;
    row2 += stepY2;
  }
}

void fill_triangle(Canvas& canvas, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  int32_t minX = std::max(0, std::min(x0, std::min(x1, x2)));
  int32_t maxX = std::min(canvas.width - 1, std::max(x0, std::max(x1, x2)));
  int32_t minY = std::max(0, std::min(y0, std::min(y1, y2)));
  int32_t maxY = std::min(canvas.height - 1, std::max(y0, std::max(y1, y2)));
  if (minY > maxY || minX > maxX) return;
  // An edge value is a sum of two products of coordinate differences. With
  // every coordinate within 2^30 of the origin each product stays below 2^62
  // and 64 bits hold it; vertices out near +-2^31 take 128 bits, exactly the
  // same pixels, only slower.
  const int32_t limit = 1 << 30;
  bool near = true;
  for (int32_t v : {x0, y0, x1, y1, x2, y2}) near = near && v > -limit && v < limit;
  if (near)
    fill_triangle_box<int64_t>(canvas, minX, maxX, minY, maxY, x0, y0, x1, y1, x2, y2);
  else
    fill_triangle_box<__int128>(canvas, minX, maxX, minY, maxY, x0, y0, x1, y1, x2, y2);
}

void fill_circle(Canvas& canvas, float cx, float cy, float r, uint32_t colour) {
  int32_t minX = std::max(0, nearest_int(cx - r));
  int32_t maxX = std::min(canvas.width - 1, nearest_int(cx + r));
  int32_t minY = std::max(0, nearest_int(cy - r));
  int32_t maxY = std::min(canvas.height - 1, nearest_int(cy + r));
  if (minY > maxY || minX > maxX) return;
  float q = 1.0f / r;  // scales the pixel-centre offset to units of the radius
  for (int32_t y = minY; y <= maxY; y++) {
    uint32_t* dst = canvas_row(canvas, y);
    float dy = (float(y) - cy + 0.5f) * q;
    for (int32_t x = minX; x <= maxX; x++) {
      float dx = (float(x) - cx + 0.5f) * q;
      if (dx * dx + dy * dy < 1.0f) dst[x] = colour;
    }
  }
}

void darken(Canvas& canvas, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t k) {
  // Callers pass a rectangle inside the canvas; clipping anyway keeps the border untouched.
  CHECK(k >= 0 && k <= 255);
  PixelRect r;
  if (!clip(canvas, x0, y0, int64_t(x1) - x0, int64_t(y1) - y0, r)) return;
  uint32_t factor = uint32_t(k);
  for (int32_t y = r.y0; y < r.y1; y++) {
    uint32_t* dst = canvas_row(canvas, y);
    for (int32_t x = r.x0; x < r.x1; x++) {
      uint32_t p = dst[x];
      uint32_t rb = (((p & 0x00FF00FFu) * factor) >> 8) & 0x00FF00FFu;
      uint32_t g = (((p & 0x0000FF00u) * factor) >> 8) & 0x0000FF00u;
      dst[x] = (p & 0xFF000000u) | rb | g;
    }
  }
}
