// World: the state of one run (player, aim, camera, enemies, bullets, level).
// The random generator is not part of it: it outlives the run (rng.h).
// Units: 1 world unit = PIXELS_PER_UNIT canvas pixels = 1 meter; x to the
// right, y downward; one level cell is CELL_UNITS x CELL_UNITS units.
#pragma once

#include <cstdint>

#include "list.h"
#include "game/enemy_index.h"
#include "game/measures.h"
#include "game/tile_grid.h"
#include "vec2.h"

struct Ghost {
  Vec2 pos;         // centre
  float fireTimer;  // seconds; fires when it drops below 0
};

struct Walker {
  Vec2 home;         // spawn point; stays within 12 units of home.x
  Vec2 pos;          // only x changes
  float walkTime;    // seconds walked since it last stood still (walk animation)
  float attackTime;  // seconds left of the attack pose, 0 when not attacking
  bool facingRight;  // direction of the last step
};

struct Bullet {
  Vec2 pos;  // centre
  Vec2 vel;  // units per second
};

struct World {
  Vec2 pos;     // player centre
  Vec2 vel;     // player velocity, units per second
  Vec2 aim;     // player -> aiming cursor; length kept in [1, 5] by the aim update
  bool dead;    // the player touched the ground: the run is over
  Vec2 camera;  // world point shown at the canvas centre
  List<Ghost> ghosts;
  List<Walker> walkers;
  List<Bullet> bullets;
  TileGrid grid;  // 100000 x 50 cells, borrowed from the builder's grid block
  Vec2 origin;    // start point: the distance travelled is pos.x - origin.x
  // Where along x the enemies lie, for the tick's sake (enemy_index.h). The
  // level's builder makes it; a copy that does not copy it is stepped over
  // every enemy, as a world made by hand is.
  EnemyIndex enemyIndex;
};

// Releases the world's lists and enemy index and leaves it all-zero. The grid's cells belong
// to whoever built the world (the level builder's grid block) and stay.
void release_world(World& world);

// Makes `to` a copy of `from` that steps exactly as `from` would: every field,
// the same grid (its cells stay the builder's), and lists and an enemy index
// of its own (the index only when it covers `from`'s lists, as a tick would
// use it). `to` is all-zero or an earlier copy, whose lists' memory is reused:
// a look-ahead copies a world many times a frame. Free it with release_world.
void copy_world(const World& from, World& to);

// The same without the enemies and bullets: `to` gets every other field and
// empty lists (their memory kept) for the caller to fill, and no enemy index.
void copy_world_without_lists(const World& from, World& to);

// Whether the box with corner (minX, minY) and the given size touches a solid
// cell. Cells outside the grid are not solid; a far edge exactly on a cell
// boundary does not reach into the next cell.
bool box_hits_ground(const TileGrid& grid, float minX, float minY, float sizeX, float sizeY);
