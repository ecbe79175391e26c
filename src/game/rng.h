// Rng: the game's random generator as a value. One 32-bit state stepped by
// state = state * RNG_MULTIPLIER + RNG_INCREMENT (modulo 2^32); whoever owns a
// state owns its sequence, so two values never disturb each other.
//
//   Rng rng = {seed};
//   World world = build_world(sections, block, rng);  // the level's draws
//   run_tick(world, rng, ...);            // ghost reloads, walker sounds
//   compose_frame(canvas, world, rng, ...)  // two camera-jitter draws a frame
//
// The game keeps one Rng for the whole process (seeded from the calendar time,
// never reseeded on restart); a replay records its state before the world's
// build; the autopilot's look-ahead steps a value of its own.
#pragma once

#include <cstdint>

const uint32_t RNG_MULTIPLIER = 3678575133u;  // 0xDB429A1D
const uint32_t RNG_INCREMENT = 1;

struct Rng {
  uint32_t state;
};

// Advances the state and returns the new one. Bit 0 alternates from step to step.
inline uint32_t random_step(Rng& rng) {
  rng.state = rng.state * RNG_MULTIPLIER + RNG_INCREMENT;
  return rng.state;
}

// The low 24 bits of a step as a float in [0, 1): never 1.0.
inline float random_unit(Rng& rng) { return float(random_step(rng) & 0xFFFFFF) / 16777216.0f; }
