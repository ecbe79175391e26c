// TileGrid: the level, three tile indexes per cell.
#pragma once

#include <cstdint>

// Cells row-major from the top-left; value L of cell (c, r) is
// cells[(r * width + c) * 3 + L] for layers 0, 1, 2; -1 is empty. A cell whose
// layer-2 value is 0 or more is solid ground. One cell is 2 x 2 world units.
struct TileGrid {
  int32_t* cells;
  int32_t width;   // 100000 in the game
  int32_t height;  // 50
};
