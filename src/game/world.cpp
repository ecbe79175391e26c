#include "game/world.h"

#include <cmath>
#include <cstdlib>

void release_world(World& world) {
  list_free(world.ghosts);
  list_free(world.walkers);
  list_free(world.bullets);
  release_enemy_index(world.enemyIndex);
  world = {};
}

void copy_world_without_lists(const World& from, World& to) {
  List<Ghost> ghosts = to.ghosts;
  List<Walker> walkers = to.walkers;
  List<Bullet> bullets = to.bullets;
  EnemyIndex index = to.enemyIndex;
  to = from;  // every field there is, now and later; the lists are put back below
  to.ghosts = ghosts;
  to.walkers = walkers;
  to.bullets = bullets;
  to.ghosts.len = to.walkers.len = to.bullets.len = 0;
  to.enemyIndex = index;
  clear_enemy_index(to.enemyIndex);
}

void copy_world(const World& from, World& to) {
  copy_world_without_lists(from, to);
  list_copy(to.ghosts, from.ghosts);
  list_copy(to.walkers, from.walkers);
  list_copy(to.bullets, from.bullets);
  copy_enemy_index(from, to);
}

// The first column (or row) a box starting at v cells reaches, and one past
// the last one a box ending at v reaches, within [0, limit]: floor and ceiling
// on the few values that can matter. A range that comes out empty touches
// nothing, whatever its bounds.
static int32_t first_cell(float v, int32_t limit) {
  if (!(v >= 1)) return 0;
  if (v >= float(limit)) return limit;
  return int32_t(v);  // truncation is the floor of a positive value
}
static int32_t end_cell(float v, int32_t limit) {
  if (!(v > 0)) return 0;
  if (v >= float(limit)) return limit;
  int32_t whole = int32_t(v);
  return float(whole) < v ? whole + 1 : whole;
}

bool box_hits_ground(const TileGrid& grid, float minX, float minY, float sizeX, float sizeY) {
  // Boxes not a number touch nothing; far outside the level, the clamps in
  // first_cell and end_cell keep the float-to-int conversions in range.
  const float cellsPerUnit = 1.0f / float(CELL_UNITS);
  if (!(minX == minX && minY == minY && sizeX == sizeX && sizeY == sizeY)) return false;
  int32_t c0 = first_cell(minX * cellsPerUnit, grid.width);
  int32_t r0 = first_cell(minY * cellsPerUnit, grid.height);
  int32_t c1 = end_cell((minX + sizeX) * cellsPerUnit, grid.width);
  int32_t r1 = end_cell((minY + sizeY) * cellsPerUnit, grid.height);
  for (int32_t r = r0; r < r1; r++) {
    const int32_t* row = grid.cells + (size_t(r) * grid.width) * 3;
    for (int32_t c = c0; c < c1; c++)
      if (row[c * 3 + 2] >= 0) return true;
  }
  return false;
}
