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

// Paints the cells that the camera offset shows, layers 0, 1, 2 in that order,
// each non-empty value as one alpha-tested 16 x 16 tile of the sheet.
void draw_tile_grid(Canvas& canvas, TileGrid& grid, Tileset& sheet, int offsetX, int offsetY);
