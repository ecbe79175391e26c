#include "game/world.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>

// One spare block for the process, handed to whichever thread builds next.
// It is a plain pointer behind a lock, not a thread_local object with a
// destructor: on Windows such a destructor can run at a thread's end on
// storage the thread-local emulation has already released. A block still
// spare when the process ends stays reachable here and goes with the process.
static std::mutex spareLock;
static int32_t* spareCells;
static size_t spareCount;

int32_t* take_spare_cells(size_t count) {
  std::lock_guard<std::mutex> hold(spareLock);
  if (!spareCells || spareCount != count) return nullptr;
  int32_t* cells = spareCells;
  spareCells = nullptr;
  return cells;
}

void release_world(World& world) {
  list_free(world.ghosts);
  list_free(world.walkers);
  list_free(world.bullets);
  if (world.grid.cells) {
    std::lock_guard<std::mutex> hold(spareLock);
    free(spareCells);
    spareCells = world.grid.cells;
    spareCount = size_t(world.grid.width) * size_t(world.grid.height) * 3;
  }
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
