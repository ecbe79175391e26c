// How ghosts fire, shared by the tick and whoever must foresee it (the
// autopilot). A ghost within GHOST_RANGE of the player counts its timer down by
// h / ghost_reload_slowness(distance) per tick, fires a bullet from
// GHOST_MUZZLE_OFFSET out of its centre at GHOST_BULLET_SPEED when the timer
// drops below 0, and reloads to GHOST_RELOAD_MAX - GHOST_RELOAD_SPREAD * u for
// a fresh random_unit u. A new level's ghost starts at GHOST_FIRST_TIMER_SPREAD * u.
#pragma once

#include <cmath>

const float GHOST_RANGE = 100;                 // units
const float GHOST_BULLET_SPEED = 40;           // units/s at launch
const float GHOST_MUZZLE_OFFSET = 0.5f;        // units
constexpr float GHOST_RELOAD_MAX = 1.3f;         // timer units
const float GHOST_RELOAD_SPREAD = 0.5307692f;  // reloads fall in (0.77, 1.3]
// A new ghost's first shot comes within one shortest reload: 1 / 1.3 = 10/13.
constexpr float GHOST_FIRST_TIMER_SPREAD = 1 / GHOST_RELOAD_MAX;
static_assert(GHOST_FIRST_TIMER_SPREAD == 0.7692308f, "the float nearest 10/13, as the level has always drawn it");

// 5 times game speed up close, game speed at 25 units, half at 100.
inline float ghost_reload_slowness(float distance) { return std::fmax(std::sqrt(distance) * 0.2f, 0.2f); }
