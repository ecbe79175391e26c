// The simulation: one fixed tick of the World. Knows nothing of SDL, GL, files
// or clocks. It reads the World, the generator, the debug-camera flag, the
// tick's input and h, and changes the World, the generator and the flag. What
// it wants of the world outside (sounds, screen shake, the debug-camera log
// line) it does not do itself: it appends them to a list of events
// (tick_events.h), which the app plays after the frame's ticks and a
// look-ahead ignores.
//
//   TickEvents events = {};
//   run_tick(world, rng, debugCam, input, h, events);
//   if (world.dead) ...  // the run ended in this tick or an earlier one
#pragma once

#include <cstdint>

#include "game/rng.h"
#include "game/tick_events.h"
#include "game/world.h"

// What one tick reads of the player's input (gathered since the last tick).
struct TickInput {
  int32_t mouseDx, mouseDy;    // relative mouse motion in pixels
  bool toggleDebugCam;         // F went down and the debug UI does not want the keyboard
  bool up, left, down, right;  // W, A, S, D held (the debug camera)
};

// One tick of h game seconds, in order: aim, player and ground test (while
// alive), ghosts, bullets, walkers, the debug-camera toggle, camera.
//
// The run ends inside the tick in which the player's box first touches the
// ground: world.dead turns true (the one sign of it; the frame step reports it
// with the run's state hash and distance), and the events ask for the gunshot
// and lose sounds and a shake of 20. Ghosts reload and walkers pick their hit
// sound with draws from `rng`. `debugCam` (the camera is flown with W, A, S, D
// instead of following the player) belongs to the caller, so a restart keeps
// it; input.toggleDebugCam flips it and adds a DebugCamToggled event.
//
// Deterministic: the same World, generator state, flag, input and h always
// give the same result, on any thread.
void run_tick(World& world, Rng& rng, bool& debugCam, const TickInput& input, float h, TickEvents& events);
