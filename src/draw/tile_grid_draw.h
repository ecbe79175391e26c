// Tile grid drawing: the cells of the level that the camera shows, three layers each.
#pragma once

#include <cstdint>

#include "game/tile_grid.h"
#include "pixel.h"

// The cells that offsets (offsetX, offsetY) show on the canvas:
// [firstColumn, endColumn) x [firstRow, endRow), already limited to the grid.
struct CellRange {
  int32_t firstColumn;
  int32_t endColumn;
  int32_t firstRow;
  int32_t endRow;
};
CellRange visible_cell_range(const Canvas& canvas, const TileGrid& grid, int offsetX, int offsetY);

// Paints the cells that the camera offset shows, layers 0, 1, 2 in that order,
// each non-empty value as one alpha-tested 16 x 16 tile of the sheet.
void draw_tile_grid(Canvas& canvas, TileGrid& grid, Tileset& sheet, int offsetX, int offsetY);
