// TileGrid: the level, three tile indexes per cell.
#pragma once

#include <cstdint>

#include "world_scale.h"

// One cell is CELL_UNITS x CELL_UNITS world units, one 16 x 16 tile of the sheet.
const int32_t CELL_UNITS = 2;
const int32_t CELL_PIXELS = CELL_UNITS * PIXELS_PER_UNIT;

// Cells row-major from the top-left; value L of cell (c, r) is
// cells[(r * width + c) * 3 + L] for layers 0, 1, 2; -1 is empty. A cell whose
// layer-2 value is 0 or more is solid ground.
struct TileGrid {
  int32_t* cells;
  int32_t width;   // 100000 in the game
  int32_t height;  // 50
};
