// Daily levels kept for a verifier thread: every run of a day plays the same
// level (its build depends on the day alone), so a verifier builds each day's
// level once and gives every later run of that day a copy of the built world
// and of the generator's state after the build. A copy costs the enemy lists
// and index, not the 60 MB grid: ticks only read the grid, so all the day's
// runs share it. Results are bit for bit those of a fresh build.
//
//   DailyLevels days;  // one per verifier thread, with the thread's own GridBlock
//   ReplayCheck c = simulate_board_run(replay, /*daily=*/true, sections, block, &days);
//   ...
//   release_daily_levels(days);  // when the thread ends
//
// Memory: each kept day has a grid block of its own (GRID_BYTES, about 60 MB),
// two at most: during the hour after midnight runs of yesterday and today
// both arrive. A third day takes over the block of the one used longest ago.
// Open-board runs (a level from any state) are built fresh into the caller's
// block, as before, and never disturb a kept day.
//
// Threads: a DailyLevels belongs to one thread; the sections are shared,
// read-only. Errors: none beyond the build's (no memory for a grid stops the
// program, as for any build).
#pragma once

#include <cstdint>

#include "game/rng.h"
#include "game/world.h"
#include "level/level.h"
#include "replay/replay.h"
#include "replay/replay_verify.h"

const int KEPT_DAILY_LEVELS = 2;

// One day's level as built, never stepped.
struct DailyLevel {
  bool built = false;
  uint32_t seedBeforeBuild = 0;  // the day's generator state (daily_state), which alone decides the level
  Rng afterBuild = {};           // the state the build left, where every run of the day goes on from
  GridBlock block;               // the level's grid: this day's alone
  World start = {};              // the world the build made, borrowing `block`
  uint64_t lastUse = 0;          // DailyLevels::uses when a run last took it
};

struct DailyLevels {
  DailyLevel days[KEPT_DAILY_LEVELS];
  World run = {};     // the copy a run plays; its lists' memory is reused run after run
  uint64_t uses = 0;  // runs played from a kept day
  uint64_t builds = 0;  // days built (the rest of `uses` were copies)
};

// Re-simulates `replay` as simulate_replay does. A daily run (`daily` true,
// `days` given) plays a copy of its day's kept level, built first when the day
// is not kept yet; any other run builds its level into `block`. The level of a
// daily run is the one of its replay's state before the build, which the board
// checked is the day's.
ReplayCheck simulate_board_run(const Replay& replay, bool daily, const LevelSections& sections, GridBlock& block,
                               DailyLevels* days);

// Frees the kept worlds, their grid blocks and the run's copy.
void release_daily_levels(DailyLevels& days);
