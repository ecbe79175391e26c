// Stick aim: a controller's stick turned into the mouse motion the simulation
// reads, so a run played with a stick is an ordinary run and its replay an
// ordinary replay. Pure functions; no SDL.
//
// The rule (twin-stick): the stick's direction is where the aim should point.
// Pushed past the dead zone, each tick turns the aim toward that direction by
// a share of the angle left (smooth at the end), never faster than the
// stick's tilt allows (a light push turns slowly, full tilt quickly), and
// eases the aim's length toward STICK_AIM_LENGTH. Released (inside the dead
// zone, so the stick reads (0, 0)), the motion is nothing: the aim stays.
//
//   Vec2 stick = controller.rightStick;  // after the radial dead zone
//   add_stick_motion(ticks, world.aim, stick);  // every tick of the frame turns a little
#pragma once

#include <cstdint>

#include "frame/frame_step.h"
#include "vec2.h"

const float STICK_AIM_LENGTH = 3;     // units from the player the stick holds the cursor
const float STICK_FOLLOW = 0.2f;      // share of the angle left that one tick turns
const float STICK_TURN_MAX = 0.1f;    // radians one tick turns at most, at full tilt (25 rad/s)
const float STICK_TURN_MIN = 0.01f;   // radians one tick turns at least, so the aim arrives
const int32_t STICK_MAX_PIXELS = 16;  // the longest motion one tick is given

struct StickMotion {
  int32_t dx, dy;  // mouse pixels
};

// The motion of one tick for `stick` (after the dead zone; length 0..1) when
// the aim stands at `aim`.
StickMotion stick_tick_motion(Vec2 aim, Vec2 stick);

// Adds the stick's motion to every tick of the frame, each computed from the
// aim as the ticks before it (their mouse motion included) leave it; `aim` is
// the world's aim before the frame.
void add_stick_motion(FrameTicks& ticks, Vec2 aim, Vec2 stick);
