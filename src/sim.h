// The simulation: one fixed tick of the World. Knows nothing of SDL, GL or
// files: it reads the World, the tick's input and h, draws from the shared
// generator, and changes the World, the screen shake and the record.
#pragma once

#include "vec2.h"
#include "world.h"

// What one tick reads of the player's input (gathered since the last tick).
struct TickInput {
  int32_t mouseDx, mouseDy;    // relative mouse motion in pixels
  bool toggleDebugCam;         // F went down and the debug UI does not want the keyboard
  bool up, left, down, right;  // W, A, S, D held (the debug camera)
};

extern bool debugCam;  // the camera is flown with W, A, S, D instead of following the player

// Corners of the shield, in order 0..3 (drawn as triangles 0-1-2 and 0-2-3).
struct Quad {
  Vec2 corner[4];
};
Quad shield_quad(const World& world);

// One tick of h game seconds, in order: aim, player and ground test (while
// alive), ghosts, bullets, walkers, the debug-camera toggle, camera. When the
// player touches the ground the run ends inside the tick: dead is set, the
// record raised to the distance, the shake set to 20 and the gunshot and lose
// sounds played. Returns true in that tick, so the caller can save the record.
bool run_tick(World& world, const TickInput& input, float h, float& shake, float& record);
