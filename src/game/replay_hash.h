// The run's state hash: 64 bits over everything a replay must reproduce, so a
// playback can tell at a glance whether it reached the same state as the run.
#pragma once

#include <cstdint>

#include "game/rng.h"
#include "game/world.h"

// FNV-1a over 32-bit words: the player (pos, vel, aim, dead), the camera, the
// state of the run's generator, then every ghost, walker and bullet in
// list order, each list led by its length. Floats are taken by their bits, so
// -0 and 0, or two NaNs with different payloads, count as different. The grid
// is left out: it follows from the generator's state before the build.
uint64_t run_state_hash(const World& world, const Rng& rng);
