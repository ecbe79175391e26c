// Tile grid drawing: the visible range, layer order with the alpha test,
// clipping at the canvas edges, and tile indexes the sheet does not have.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

#include "pixel_testing.h"
#include "draw/tile_grid_draw.h"
#include "trace.h"

namespace {

// A 128 x 32 sheet: 8 x 2 tiles of 16 x 16, 16 tiles. Tiles 0-7 are opaque;
// tiles 8-11 cycle alpha 127, 128, 255 along the diagonals; tiles 12-15 are a
// checkerboard of alpha 0 and 200. Colour: R = 16i + j, G = 8t + 1, B = 0x55.
struct TestSheet {
  std::vector<uint32_t> pixels = std::vector<uint32_t>(128 * 32);
  Tileset sheet;
  TestSheet() {
    for (int32_t y = 0; y < 32; y++)
      for (int32_t x = 0; x < 128; x++) {
        uint32_t t = uint32_t(y / 16 * 8 + x / 16), i = x % 16, j = y % 16;
        uint32_t alpha = 255;
        if (t >= 8 && t < 12) alpha = (i + j) % 3 == 0 ? 127 : (i + j) % 3 == 1 ? 128 : 255;
        if (t >= 12) alpha = (i + j) % 2 ? 0 : 200;
        pixels[size_t(y) * 128 + x] = (16 * i + j) | (8 * t + 1) << 8 | 0x55u << 16 | alpha << 24;
      }
    sheet = make_tileset(Image{pixels.data(), 128, 32}, 16, 16);
  }
  uint32_t tile_pixel(int32_t t, int32_t i, int32_t j) const {
    return pixels[size_t(t / 8 * 16 + j) * 128 + t % 8 * 16 + i];
  }
};

struct TestGrid {
  std::vector<int32_t> cells;
  TileGrid grid;
  TestGrid(int32_t width, int32_t height) : cells(size_t(width) * height * 3, -1) {
    grid = TileGrid{cells.data(), width, height};
  }
  int32_t& at(int32_t c, int32_t r, int32_t layer) { return cells[(size_t(r) * grid.width + c) * 3 + layer]; }
};

// What level pixel (lx, ly) should show over a cleared canvas, worked out pixel
// by pixel: the last layer whose tile pixel passes the alpha test wins.
uint32_t expected_pixel(TestGrid& grid, const TestSheet& sheet, int64_t lx, int64_t ly) {
  if (lx < 0 || ly < 0 || lx >= grid.grid.width * 16 || ly >= grid.grid.height * 16) return 0xFF000000u;
  uint32_t colour = 0xFF000000u;
  for (int32_t layer = 0; layer < 3; layer++) {
    int32_t t = grid.at(int32_t(lx / 16), int32_t(ly / 16), layer);
    if (t < 0 || t >= 16) continue;
    uint32_t s = sheet.tile_pixel(t, int32_t(lx % 16), int32_t(ly % 16));
    if ((s >> 24) >= 128) colour = s;
  }
  return colour;
}

TEST(VisibleCellRange, FortyOrFortyOneColumnsTwentyThreeOrTwentyFourRows) {
  OwnedCanvas owned(640, 360);
  TileGrid grid{nullptr, 100000, 50};
  struct Case {
    int offsetX, offsetY;
    CellRange expected;
  };
  const Case cases[] = {
      {0, 0, {0, 40, 0, 23}},  // a cell only touching the far edge is left out
      {1, 0, {0, 41, 0, 23}},    {16, 8, {1, 41, 0, 23}},
      {15, 9, {0, 41, 0, 24}},   {33, 24, {2, 43, 1, 24}},
      {-20, -5, {0, 39, 0, 23}}, {-16, -16, {0, 39, 0, 22}},
      {-17, 0, {0, 39, 0, 23}},  {100000 * 16 - 100, 50 * 16 - 100, {99993, 100000, 43, 50}},
  };
  for (const Case& test : cases) {
    CellRange range = visible_cell_range(owned.canvas, grid, test.offsetX, test.offsetY);
    EXPECT_EQ(range.firstColumn, test.expected.firstColumn) << test.offsetX << "," << test.offsetY;
    EXPECT_EQ(range.endColumn, test.expected.endColumn) << test.offsetX << "," << test.offsetY;
    EXPECT_EQ(range.firstRow, test.expected.firstRow) << test.offsetX << "," << test.offsetY;
    EXPECT_EQ(range.endRow, test.expected.endRow) << test.offsetX << "," << test.offsetY;
  }
  // far above and left: nothing to walk
  CellRange away = visible_cell_range(owned.canvas, grid, -1000, -1000);
  EXPECT_LE(away.endColumn, away.firstColumn);
  EXPECT_LE(away.endRow, away.firstRow);
}

TEST(DrawTileGrid, EveryPixelMatchesTheLayersForManyOffsets) {
  trace_start();
  TestSheet sheet;
  TestGrid grid(50, 30);
  uint32_t state = 12345;
  auto next = [&](uint32_t n) {
    state = state * 1664525u + 1013904223u;
    return (state >> 8) % n;
  };
  for (int32_t r = 0; r < 30; r++)
    for (int32_t c = 0; c < 50; c++) {
      grid.at(c, r, 0) = next(4) == 0 ? -1 : int32_t(next(8));
      grid.at(c, r, 1) = next(2) == 0 ? -1 : int32_t(8 + next(4));
      uint32_t pick = next(12);
      // indexes the sheet does not have (16 tiles) are skipped
      grid.at(c, r, 2) = pick < 5     ? -1
                         : pick < 9   ? int32_t(12 + pick - 5)
                         : pick == 9  ? 16
                         : pick == 10 ? 1000
                                      : INT_MAX;
    }
  const std::pair<int, int> offsets[] = {{0, 0},     {1, 9},    {16, 8},    {-20, -5},
                                         {-700, 0},  {7, -400}, {200, 120}, {50 * 16 - 600, 30 * 16 - 300},
                                         {12345, 0}, {-3, 479}};
  OwnedCanvas owned(640, 360);
  Canvas& canvas = owned.canvas;
  for (auto [ox, oy] : offsets) {
    clear_canvas(canvas);
    draw_tile_grid(canvas, grid.grid, sheet.sheet, ox, oy);
    int32_t wrong = 0;
    for (int32_t y = 0; y < 360; y++)
      for (int32_t x = 0; x < 640; x++)
        wrong += pixel_at(canvas, x, y) != expected_pixel(grid, sheet, int64_t(x) + ox, int64_t(y) + oy);
    EXPECT_EQ(wrong, 0) << "offset " << ox << "," << oy;
    EXPECT_EQ(dirty_border_pixels(canvas), 0) << "offset " << ox << "," << oy;
  }
  // the whole call is one trace scope
  const char* name = "void draw_tile_grid(Canvas &, TileGrid &, Tileset &, int, int)";
  ASSERT_GT(endEvents.cursor, endEvents.start);
  EXPECT_STREQ(endEvents.cursor[-1].name, name);
  EXPECT_STREQ(beginEvents.cursor[-1].name, name);
}

TEST(DrawTileGrid, LayersAreAlphaTestedInOrder) {
  trace_start();
  TestSheet sheet;
  TestGrid grid(2, 1);
  grid.at(0, 0, 0) = 3;   // opaque
  grid.at(0, 0, 1) = 8;   // alpha 127 at (0, 0), 128 at (1, 0), 255 at (2, 0)
  grid.at(1, 0, 1) = 16;  // one past the sheet: skipped, not read
  grid.at(1, 0, 2) = 12;  // alpha 200 at (0, 0), 0 at (1, 0), over an empty cell
  OwnedCanvas owned(32, 16);
  clear_canvas(owned.canvas);
  draw_tile_grid(owned.canvas, grid.grid, sheet.sheet, 0, 0);
  EXPECT_EQ(pixel_at(owned.canvas, 0, 0), sheet.tile_pixel(3, 0, 0));
  EXPECT_EQ(pixel_at(owned.canvas, 1, 0), sheet.tile_pixel(8, 1, 0));
  EXPECT_EQ(pixel_at(owned.canvas, 1, 0) >> 24, 128u);  // alpha written as it is
  EXPECT_EQ(pixel_at(owned.canvas, 2, 0), sheet.tile_pixel(8, 2, 0));
  EXPECT_EQ(pixel_at(owned.canvas, 16, 0), sheet.tile_pixel(12, 0, 0));
  EXPECT_EQ(pixel_at(owned.canvas, 17, 0), 0xFF000000u);
}

}  // namespace
