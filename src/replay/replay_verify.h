// Re-simulates a replay headless, frame by frame exactly like the window, and
// says whether it reproduced the recorded run. Needs the section files (the
// level is rebuilt from the recorded generator state); no SDL, GL or sound.
#pragma once

#include <cstdint>
#include <string>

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

// Builds the world from a generator at replay.seed (build_world, or
// build_world_from(root) when `root` is given) and runs every recorded frame.
// Touches no state outside its own: checks may run side by side.
ReplayCheck simulate_replay(const Replay& replay, const char* root = nullptr);

// The one line --verify-replay prints for the check, without a line feed:
// "replay ok: ..." or "replay diverged: ...".
std::string describe_check(const Replay& replay, const ReplayCheck& check);
