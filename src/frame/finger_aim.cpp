/*
 * Turns a held finger into aim motion: it finds the player's canvas position, takes the unit
 * direction from it to the finger, and passes that to add_stick_motion as a full-tilt stick.
 */
#include "frame/finger_aim.h"

#include "frame/stick_aim.h"
#include "game/measures.h"

Vec2 player_on_canvas(Vec2 pos, Vec2 camera) {
  float ppu = float(PIXELS_PER_UNIT);
  return {ppu * (pos.x - camera.x) + 0.5f * float(CANVAS_WIDTH), ppu * (pos.y - camera.y) + 0.5f * float(CANVAS_HEIGHT)};
}

Vec2 finger_stick(const Finger& finger, Vec2 playerOnCanvas) {
  if (!finger.down) return {0, 0};
  Vec2 toward = finger.at - playerOnCanvas;
  float len = length(toward);
  // Not a number (a page's fault) fails this test too: no direction then.
  if (!(len > FINGER_DEAD_PIXELS)) return {0, 0};
  return toward / len;
}

void add_finger_motion(FrameTicks& ticks, Vec2 aim, const Finger& finger, Vec2 pos, Vec2 camera) {
  Vec2 stick = finger_stick(finger, player_on_canvas(pos, camera));
  // A zero stick, from a lifted finger or one on the player, leaves the ticks untouched.
  if (stick.x == 0 && stick.y == 0) return;
  add_stick_motion(ticks, aim, stick);
}
