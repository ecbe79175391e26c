// Tile grid drawing: the visible cells of the level, three layers each.
#include "draw/tile_grid_draw.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "check.h"
#include "trace.h"

// One cell is CELL_PIXELS x CELL_PIXELS level pixels (tile_grid.h), one sheet tile.
static const float cellPixels = float(CELL_PIXELS);
static const float cellsPerPixel = 1.0f / float(CELL_PIXELS);

CellRange visible_cell_range(const Canvas& canvas, const TileGrid& grid, int offsetX, int offsetY) {
  // A cell that only touches the far edge is left out (ceil of the edge, in cells).
  float left = float(offsetX), top = float(offsetY);
  float right = float(int64_t(offsetX) + canvas.width), bottom = float(int64_t(offsetY) + canvas.height);
  CellRange range;
  range.firstColumn = std::max(0, int32_t(std::floor(left * cellsPerPixel)));
  range.endColumn = std::min(grid.width, int32_t(std::ceil(right * cellsPerPixel)));
  range.firstRow = std::max(0, int32_t(std::floor(top * cellsPerPixel)));
  range.endRow = std::min(grid.height, int32_t(std::ceil(bottom * cellsPerPixel)));
  return range;
}

void draw_tile_grid(Canvas& canvas, TileGrid& grid, Tileset& sheet, int offsetX, int offsetY) {
  TraceScope scope("void draw_tile_grid(Canvas &, TileGrid &, Tileset &, int, int)");
  CHECK(sheet.tileWidth == CELL_PIXELS && sheet.tileHeight == CELL_PIXELS);

  CellRange range = visible_cell_range(canvas, grid, offsetX, offsetY);
  float left = float(offsetX), top = float(offsetY);
  // Indexes past the sheet would read outside its pixels: such a tile is skipped.
  int64_t tileCount = int64_t(sheet.columns) * sheet.rows;
  const uint32_t* sheetPixels = sheet.image.pixels;
  int32_t sheetStride = sheet.image.width;
  for (int32_t r = range.firstRow; r < range.endRow; r++) {
    int32_t dy = int32_t(float(r) * cellPixels - top);
    const int32_t* cell = grid.cells + (size_t(r) * size_t(grid.width) + size_t(range.firstColumn)) * 3;
    for (int32_t c = range.firstColumn; c < range.endColumn; c++, cell += 3) {
      int32_t dx = int32_t(float(c) * cellPixels - left);
      for (int32_t layer = 0; layer < 3; layer++) {
        int32_t t = cell[layer];
        if (t < 0 || t >= tileCount) continue;
        const uint32_t* tile = sheetPixels + ptrdiff_t(t / sheet.columns) * CELL_PIXELS * sheetStride +
                               ptrdiff_t(t % sheet.columns) * CELL_PIXELS;
        blit_masked(canvas, tile, CELL_PIXELS, CELL_PIXELS, sheetStride, dx, dy);
      }
    }
  }
}
