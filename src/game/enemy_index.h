// EnemyIndex: where along x each run of the enemy lists lies, so that a tick
// visits only the enemies that can act this tick instead of every one of the
// level's thousands. The lists keep their order and the tick still visits the
// ones it does visit in list order: who fires first, who draws from the
// generator first and which bullet is added first stay as they were.
//
// A level is laid out section by section, and each placed section's ghosts
// and walkers are one contiguous run of each list (within a section they go
// row by row, not by x). The level's builder hands the runs over:
//
//   uint32_t ghostEnds[] = {...}, walkerEnds[] = {...};  // list length after each section
//   index_enemies(world, ghostEnds, walkerEnds, sectionCount);
//
// A world without an index (made by hand, or the autopilot's trimmed copies,
// which copy no index) is stepped over every enemy as before; so is a world
// whose lists no longer are the ones indexed, and a tick whose player
// position or tick length is not an ordinary number.
#pragma once

#include <cmath>
#include <cstdint>

#include "list.h"

// One run of each list and the x range its enemies occupy. Walkers move: their
// range is where they stood when indexed, and EnemyIndex::walkerDrift says how
// far any has gone outside its run's range since.
struct EnemySpan {
  uint32_t ghostBegin, ghostEnd;    // ghosts [begin, end)
  uint32_t walkerBegin, walkerEnd;  // walkers [begin, end)
  float ghostMinX, ghostMaxX;       // empty run: +inf, -inf
  float walkerMinX, walkerMaxX;
  // Over the spans before and up to this one (max) and from this one on (min):
  // both only grow along the list, so the first and last span a window of x
  // can touch are found by binary search and a forward walk.
  float ghostMaxUpTo, ghostMinFrom;
  float walkerMaxUpTo, walkerMinFrom;
  uint32_t visitedPass;  // walker_step's pass that last visited this span's walkers
};

// A walker whose attack pose is still decaying, and its span.
struct DecayingWalker {
  uint32_t walker;
  uint32_t span;
};

struct EnemyIndex {
  List<EnemySpan> spans;  // in list order; empty: no index
  // Every walker whose attackTime is anything but +0: the only ones a tick
  // changes while the player is far from them.
  List<DecayingWalker> decaying;
  // What was indexed: a world whose lists are other ones is not indexed.
  const void* ghostData;
  const void* walkerData;
  uint32_t ghostCount, walkerCount;
  float walkerDrift;  // units: the most any walker stood outside its span's range
  uint32_t pass;      // counts walker_step's indexed passes
  bool stale;         // the enemies were stepped without the index: ranges and decaying list to redo
};

struct World;

// Indexes the world's enemies in `count` runs: run k holds the ghosts up to
// ghostEnds[k] and the walkers up to walkerEnds[k] (both non-decreasing, the
// last equal to the lists' lengths). Any index the world had is replaced. A
// world with an enemy at a position that is not a finite number is left
// without an index.
void index_enemies(World& world, const uint32_t* ghostEnds, const uint32_t* walkerEnds, uint32_t count);

// Frees the index and leaves it empty.
void release_enemy_index(EnemyIndex& index);

// Whether the world's index covers its lists as they are now.
bool enemy_index_fits(const World& world);

// Recomputes the ranges and the decaying walkers from the lists as they are
// now (after the enemies were stepped or changed without the index).
void refresh_enemy_index(World& world);

// Gives `to` (a copy of `from`'s lists, already made) an index of its own
// equal to `from`'s, over `to`'s lists; an empty one when `from`'s index does
// not cover its lists. `to`'s index keeps its memory for the next copy.
void copy_enemy_index(const World& from, World& to);

// Leaves the index empty but keeps its memory.
void clear_enemy_index(EnemyIndex& index);

// Whether a walker's attackTime is exactly +0: only then can a tick leave it
// unchanged (any other value, -0 included, is run down by fmax(t - h, 0),
// which gives +0), so only those walkers stay off the decaying list.
inline bool plus_zero(float f) { return f == 0 && !std::signbit(f); }
