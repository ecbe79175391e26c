// Re-simulates a replay headless, frame by frame exactly like the window, and
// says whether it reproduced the recorded run. Needs the section files (the
// level is rebuilt from the recorded generator state); no SDL, GL or sound.
#pragma once

#include <cstdint>
#include <string>

#include "level/level.h"
#include "replay/replay.h"

struct ReplayCheck {
  bool reproduced;       // same end tick, state hash and distance as recorded
  bool ended;            // the re-simulated run ended within the replay's ticks
  uint32_t ticks;        // ticks the re-simulated run lasted (the replay's count when it did not end)
  uint64_t hash;         // run_state_hash at that tick
  float distance;        // meters at that tick
  int64_t firstBadTick;  // first checkpoint tick whose state differs; -1 when none did
  int64_t lastGoodTick;  // last checkpoint tick that agreed; 0 when none did
};

// Builds the level from the sections into `block` with a generator at
// replay.seed and runs every recorded frame. Touches no state outside its
// own and the block: checks may run side by side, sharing the sections, each
// with its own block. `announce` false keeps the level's "sectionCount" line
// out of a server's log.
ReplayCheck simulate_replay(const Replay& replay, const LevelSections& sections, GridBlock& block,
                            bool announce = true);

// The same on a world already at the run's start, `rng` the generator's
// state as that world's build left it (a copy of a level built once, say).
// Steps `world` in place; the caller still owns and frees it. Touches
// nothing else: bit for bit what simulate_replay gives on a fresh build.
ReplayCheck play_replay(const Replay& replay, World& world, Rng rng);

// The one line --verify-replay prints for the check, without a line feed:
// "replay ok: ..." or "replay diverged: ...".
std::string describe_check(const Replay& replay, const ReplayCheck& check);
