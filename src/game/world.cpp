#include "game/world.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

void release_world(World& world) {
  list_free(world.ghosts);
  list_free(world.walkers);
  list_free(world.bullets);
  release_enemy_index(world.enemyIndex);
  world = {};
}

bool box_hits_ground(const TileGrid& grid, float minX, float minY, float sizeX, float sizeY) {
  // Boxes far outside the level (or not a number) touch nothing; the clamps
  // below keep the float-to-int conversions in range.
  auto cell = [](float v) { return std::max(-1e6f, std::min(v, 1e7f)); };
  const float cellsPerUnit = 1.0f / float(CELL_UNITS);
  if (!(minX == minX && minY == minY && sizeX == sizeX && sizeY == sizeY)) return false;
  int c0 = std::max(int(std::floor(cell(minX * cellsPerUnit))), 0);
  int r0 = std::max(int(std::floor(cell(minY * cellsPerUnit))), 0);
  int c1 = std::min(int(std::ceil(cell((minX + sizeX) * cellsPerUnit))), grid.width);
  int r1 = std::min(int(std::ceil(cell((minY + sizeY) * cellsPerUnit))), grid.height);
  for (int r = r0; r < r1; r++) {
    const int32_t* row = grid.cells + (size_t(r) * grid.width) * 3;
    for (int c = c0; c < c1; c++)
      if (row[c * 3 + 2] >= 0) return true;
  }
  return false;
}
