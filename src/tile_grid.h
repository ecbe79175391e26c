// TileGrid: the level, three tile indexes per cell, and its drawing.
#pragma once

#include <cstdint>

#include "pixel.h"

// Cells row-major from the top-left; value L of cell (c, r) is
// cells[(r * width + c) * 3 + L] for layers 0, 1, 2; -1 is empty. A cell whose
// layer-2 value is 0 or more is solid ground. One cell is 2 x 2 world units.
struct TileGrid {
  int32_t* cells;
  int32_t width;   // 100000 in the game
  int32_t height;  // 50
};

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
