// The simulation: one fixed tick of the World. Knows nothing of SDL, GL or
// files: it reads the World, the debug-camera flag, the tick's input and h,
// draws from the shared generator, and changes the World and the flag. What
// it wants of the world outside (sounds, screen shake, the run's end, the
// debug-camera log line) it does not do itself: it lists it as events, which
// the frame loop plays after the ticks and a look-ahead simulation ignores.
#pragma once

#include <cmath>

#include "list.h"
#include "game/sound.h"
#include "vec2.h"
#include "game/world.h"

// What one tick reads of the player's input (gathered since the last tick).
struct TickInput {
  int32_t mouseDx, mouseDy;    // relative mouse motion in pixels
  bool toggleDebugCam;         // F went down and the debug UI does not want the keyboard
  bool up, left, down, right;  // W, A, S, D held (the debug camera)
};

// The game's flag, passed to run_tick: the camera is flown with W, A, S, D
// instead of following the player. Lives outside the World, so a restart keeps it.
extern bool debugCam;

enum class TickEventKind : uint8_t {
  PlaySound,        // play `sound` at volume `value`
  AddShake,         // shake += value
  SetShake,         // shake = value
  DebugCamToggled,  // the flag was toggled to `value` (1 or 0): log it
  RunEnded,         // the player touched the ground; `value` is the run's distance
};

struct TickEvent {
  TickEventKind kind;
  Sound sound;  // PlaySound only
  float value;
};

// What the ticks asked for, in the order they asked. The caller empties it
// (len = 0) when it likes and keeps it, so the ticks do not allocate once it
// has grown to a frame's worth.
using TickEvents = List<TickEvent>;

// Corners of the shield, in order 0..3 (drawn as triangles 0-1-2 and 0-2-3).
struct Quad {
  Vec2 corner[4];
};
Quad shield_quad(const World& world);

// One tick of h game seconds, in order: aim, player and ground test (while
// alive), ghosts, bullets, walkers, the debug-camera toggle, camera. When the
// player touches the ground the run ends inside the tick: dead is set and the
// events say RunEnded (with the distance), the gunshot and lose sounds and a
// shake of 20. Returns true in that tick, so the caller can raise and save
// the record. Deterministic: the same World, flag, generator state, input and
// h always give the same result, on any thread.
bool run_tick(World& world, bool& debugCam, const TickInput& input, float h, TickEvents& events);

// How ghosts fire, for whoever must foresee it (the autopilot). A ghost
// within GHOST_RANGE of the player counts its timer down by h / slowness per
// tick, fires a bullet from GHOST_MUZZLE_OFFSET out of its centre at
// GHOST_BULLET_SPEED when the timer drops below 0, and reloads to
// GHOST_RELOAD_MAX - GHOST_RELOAD_SPREAD * random_unit().
const float GHOST_RANGE = 100;                // units
const float GHOST_BULLET_SPEED = 40;          // units/s at launch
const float GHOST_MUZZLE_OFFSET = 0.5f;       // units
const float GHOST_RELOAD_MAX = 1.3f;          // timer units
const float GHOST_RELOAD_SPREAD = 0.5307692f;  // reloads fall in (0.77, 1.3]
// 5 times game speed up close, game speed at 25 units, half at 100.
inline float ghost_reload_slowness(float distance) { return std::fmax(std::sqrt(distance) * 0.2f, 0.2f); }

// The frame loop's half of the hand-over: plays the sounds, applies the shake
// changes in order and prints the debug-camera lines.
void play_tick_events(const TickEvents& events, float& shake);

// The personal best after a run of `distance`: a NaN record means no run has
// been saved yet; a shorter run never lowers it.
void raise_record(float& record, float distance);
