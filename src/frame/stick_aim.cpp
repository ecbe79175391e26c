#include "frame/stick_aim.h"

#include <algorithm>
#include <cmath>

static const float mouseSensitivity = 0.04f;  // the game's aim units per mouse pixel
static const float pi = 3.14159265f;

StickMotion stick_tick_motion(Vec2 aim, Vec2 stick) {
  float tilt = std::min(length(stick), 1.0f);
  if (!(tilt > 0)) return {0, 0};
  // The aim the tick would see if it were given nothing (the game's own rule).
  aim = aim_after(aim, TickInput{});
  float from = std::atan2(aim.y, aim.x);
  float left = std::atan2(stick.y, stick.x) - from;
  if (left > pi) left -= 2 * pi;
  if (left < -pi) left += 2 * pi;
  float turn = std::fabs(left) * STICK_FOLLOW;
  turn = std::max(turn, STICK_TURN_MIN);
  turn = std::min({turn, STICK_TURN_MAX * tilt, std::fabs(left)});
  float angle = from + std::copysign(turn, left);
  // The length eases out or in the same way, by at least a pixel's worth.
  float len = length(aim), lengthLeft = STICK_AIM_LENGTH - len;
  float grow = std::min(std::max(std::fabs(lengthLeft) * STICK_FOLLOW, mouseSensitivity), std::fabs(lengthLeft));
  len += std::copysign(grow, lengthLeft);
  Vec2 want = {len * std::cos(angle), len * std::sin(angle)};
  float x = (want.x - aim.x) / mouseSensitivity;
  float y = (want.y - aim.y) / mouseSensitivity;
  // Rounding to the nearest pixel moves a motion by at most 0.71 pixels, so
  // one pixel short of the bound is where a long one is cut.
  float pixels = std::sqrt(x * x + y * y), cut = float(STICK_MAX_PIXELS - 1);
  if (pixels > cut) {
    x *= cut / pixels;
    y *= cut / pixels;
  }
  // Nearest pixel: the aim lands as close to the wanted point as motion can put it.
  return {int32_t(std::lround(x)), int32_t(std::lround(y))};
}

void add_stick_motion(FrameTicks& ticks, Vec2 aim, Vec2 stick) {
  for (int32_t i = 0; i < ticks.count; i++) {
    TickInput& input = ticks.inputs[i];
    // The tick's own mouse motion comes first; the stick turns on from there.
    Vec2 after = aim_after(aim, input);
    StickMotion motion = stick_tick_motion(after, stick);
    input.mouseDx += motion.dx;
    input.mouseDy += motion.dy;
    aim = aim_after(aim, input);
  }
}
