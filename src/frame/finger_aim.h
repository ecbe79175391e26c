// Finger aim: a finger held on a touch screen turned into the mouse motion the
// simulation reads, so a run played with a finger is an ordinary run and its
// replay an ordinary replay. Pure functions; no SDL, no page.
//
// The rule: while a finger is down, the aim points from the player, as the
// canvas shows it, toward the finger. The finger never becomes the cursor (the
// aim stays between 1 and 5 units from the player, the game's own bound): it
// is read as a stick pushed to full tilt in the finger's direction, and turns
// the aim tick by tick as a stick does (frame/stick_aim.h). A finger on the
// player, within FINGER_DEAD_PIXELS, points nowhere and adds nothing; a lifted
// finger adds nothing, so the aim stays where the finger left it.
//
//   Finger finger = {true, {420, 150}};   // canvas pixels, from the page
//   add_finger_motion(ticks, world.aim, finger, world.pos, world.camera);
#pragma once

#include "frame/frame_step.h"
#include "vec2.h"

// A finger within this many canvas pixels of the player's centre has no direction.
const float FINGER_DEAD_PIXELS = 4;

struct Finger {
  bool down;  // a finger touches the picture
  Vec2 at;    // where, in canvas pixels (0..640, 0..360), while `down`
};

// The player's centre on the canvas for the world's `pos` and `camera`: the
// camera point is the canvas centre (the screen's shake left out: it is a
// jolt of a few pixels, not a place to aim from).
Vec2 player_on_canvas(Vec2 pos, Vec2 camera);

// The finger read as a stick: the unit vector from the player toward it, or
// (0, 0) when it is up or on the player.
Vec2 finger_stick(const Finger& finger, Vec2 playerOnCanvas);

// Adds the finger's motion to every tick of the frame (after the tick's own
// mouse motion), aiming from where the player stands at the frame's start;
// `aim` is the world's aim before the frame.
void add_finger_motion(FrameTicks& ticks, Vec2 aim, const Finger& finger, Vec2 pos, Vec2 camera);
