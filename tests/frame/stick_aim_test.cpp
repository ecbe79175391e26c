// The stick-to-aim rule, run tick by tick through the game's own aim update.
#include <gtest/gtest.h>

#include <cmath>

#include "frame/stick_aim.h"

namespace {

const float pi = 3.14159265f;

float angle_of(Vec2 v) { return std::atan2(v.y, v.x); }

float angle_between(float a, float b) {
  float d = std::fmod(std::fabs(a - b), 2 * pi);
  return d > pi ? 2 * pi - d : d;
}

Vec2 at(float degrees, float len) {
  float a = degrees * pi / 180;
  return {len * std::cos(a), len * std::sin(a)};
}

// One tick as the game runs it: the stick's motion, then the aim update.
Vec2 tick(Vec2 aim, Vec2 stick) {
  StickMotion m = stick_tick_motion(aim, stick);
  return aim_after(aim, TickInput{m.dx, m.dy, false, false, false, false, false});
}

Vec2 ticks(Vec2 aim, Vec2 stick, int n) {
  for (int i = 0; i < n; i++) aim = tick(aim, stick);
  return aim;
}

// Ticks until the aim points within `degrees` of the stick (or -1 after a second).
int ticks_to_reach(Vec2 aim, Vec2 stick, float degrees) {
  for (int i = 0; i < 250; i++) {
    if (angle_between(angle_of(aim), angle_of(stick)) <= degrees * pi / 180) return i;
    aim = tick(aim, stick);
  }
  return -1;
}

TEST(StickAim, WhereTheAimEndsUp) {
  struct Case {
    const char* what;
    Vec2 aim, stick;
    int ticks;          // 250 ticks are a second
    float wantDegrees;  // where the aim points after them
    float wantLength;
  } cases[] = {
      {"centred stick (inside the dead zone): nothing moves", at(90, 3), {0, 0}, 250, 90, 3},
      {"centred stick leaves a long aim long", at(30, 5), {0, 0}, 250, 30, 5},
      {"full tilt right from straight down, in a fifth of a second", at(90, 3), {1, 0}, 50, 0, 3},
      {"full tilt up from straight down", at(90, 3), {0, -1}, 75, -90, 3},
      {"opposite: left from right, in 0.3 s", at(0, 3), {-1, 0}, 75, 180, 3},
      {"opposite the other way: right from left", at(180, 3), {1, 0}, 75, 0, 3},
      {"full tilt on the diagonal", at(0, 3), {0.70710678f, 0.70710678f}, 50, 45, 3},
      {"raw diagonal past the rim counts as full tilt", at(0, 3), {1, 1}, 50, 45, 3},
      {"half tilt still arrives, later", at(90, 3), {0.5f, 0}, 125, 0, 3},
      {"a short aim eases out to the stick's length", at(0, 1), {1, 0}, 100, 0, 3},
      {"a long aim eases in", at(0, 5), {0, 1}, 100, 90, 3},
      {"before the first tick the aim is (0, 0)", {0, 0}, {1, 0}, 60, 0, 3},
  };
  for (const Case& c : cases) {
    Vec2 end = ticks(c.aim, c.stick, c.ticks);
    EXPECT_LT(angle_between(angle_of(end), c.wantDegrees * pi / 180), 1.0f * pi / 180)
        << c.what << ": points at " << angle_of(end) * 180 / pi << " degrees";
    EXPECT_NEAR(length(end), c.wantLength, 0.05f) << c.what;
  }
}

TEST(StickAim, ReleasedTheAimStaysExactlyWhereItWas) {
  Vec2 turned = ticks(at(90, 3), {0.3f, -0.9f}, 20);  // let go halfway through a turn
  Vec2 held = ticks(turned, {0, 0}, 1000);
  EXPECT_EQ(held.x, turned.x);
  EXPECT_EQ(held.y, turned.y);
  StickMotion none = stick_tick_motion(turned, {0, 0});
  EXPECT_EQ(none.dx, 0);
  EXPECT_EQ(none.dy, 0);
}

TEST(StickAim, HeldOnTargetTheAimSettlesAndStays) {
  Vec2 settled = ticks(at(90, 3), {0.6f, 0.8f}, 250);
  Vec2 later = ticks(settled, {0.6f, 0.8f}, 250);
  EXPECT_EQ(later.x, settled.x);
  EXPECT_EQ(later.y, settled.y);
}

// Flipping to the opposite side turns round the player; it never drags the
// cursor through the player (where the aim update would snap it).
TEST(StickAim, OppositeStickTurnsRoundWithoutCollapsing) {
  struct Case {
    Vec2 aim, stick;
  } cases[] = {
      {at(0, 3), {-1, 0}}, {at(90, 3), {0, -1}}, {at(-135, 5), {0.7071f, 0.7071f}}, {at(45, 1), {-0.5f, -0.5f}}};
  for (const Case& c : cases) {
    Vec2 aim = c.aim;
    for (int i = 0; i < 100; i++) {
      Vec2 next = tick(aim, c.stick);
      EXPECT_GT(length(next), 0.99f) << "tick " << i;
      EXPECT_LE(angle_between(angle_of(next), angle_of(aim)), STICK_TURN_MAX + 0.02f) << "tick " << i;
      aim = next;
    }
    EXPECT_LT(angle_between(angle_of(aim), angle_of(c.stick)), 0.02f);
  }
}

TEST(StickAim, TheDiagonalIsAsQuickAsAnAxis) {
  int axis = ticks_to_reach(at(-90, 3), {1, 0}, 2);
  int diagonal = ticks_to_reach(at(-45, 3), {0.70710678f, 0.70710678f}, 2);
  EXPECT_GT(axis, 0);
  EXPECT_NEAR(diagonal, axis, 1);
  // A light push turns slower than full tilt: the tilt sets the speed.
  EXPECT_GT(ticks_to_reach(at(-90, 3), {0.3f, 0}, 2), axis + 10);
}

TEST(StickAim, NoTickMovesFurtherThanTheRuleAllows) {
  int worst = 0;
  float worstTurn = 0;
  for (int a = 0; a < 360; a += 7) {
    for (float len : {1.0f, 2.2f, 3.0f, 4.1f, 5.0f}) {
      for (int s = 0; s < 360; s += 11) {
        for (float tilt : {0.05f, 0.4f, 1.0f, 1.4142f}) {
          Vec2 aim = at(float(a), len), stick = at(float(s), tilt);
          StickMotion m = stick_tick_motion(aim, stick);
          int pixels = int(std::ceil(std::sqrt(float(m.dx * m.dx + m.dy * m.dy))));
          worst = std::max(worst, pixels);
          Vec2 next = aim_after(aim, TickInput{m.dx, m.dy, false, false, false, false, false});
          float allowed = STICK_TURN_MAX * std::min(tilt, 1.0f) + 0.02f / 1.0f;  // one pixel of rounding
          float turn = angle_between(angle_of(next), angle_of(aim));
          worstTurn = std::max(worstTurn, turn);
          EXPECT_LE(turn, allowed) << "aim " << a << " deg, " << len << " long; stick " << s << " deg, tilt " << tilt;
        }
      }
    }
  }
  EXPECT_LE(worst, STICK_MAX_PIXELS);
  EXPECT_GT(worstTurn, 0.5f * STICK_TURN_MAX) << "full tilt turns at speed";
}

// A frame's ticks each get their share: the mouse motion already in a tick
// counts first, and a frame with the stick centred is left exactly as it was.
TEST(StickAim, FrameMotionMatchesTickByTickAndLeavesMousePlayAlone) {
  FrameTicks frame = {};
  frame.count = 4;
  frame.inputs[0].mouseDx = 30;
  frame.inputs[0].mouseDy = -12;
  FrameTicks untouched = frame;
  add_stick_motion(untouched, at(90, 3), {0, 0});
  for (int i = 0; i < 4; i++) {
    EXPECT_EQ(untouched.inputs[i].mouseDx, frame.inputs[i].mouseDx);
    EXPECT_EQ(untouched.inputs[i].mouseDy, frame.inputs[i].mouseDy);
  }

  Vec2 stick = {-1, 0};
  add_stick_motion(frame, at(90, 3), stick);
  Vec2 aim = at(90, 3);
  for (int i = 0; i < 4; i++) {
    TickInput mouse = {};
    mouse.mouseDx = i == 0 ? 30 : 0;
    mouse.mouseDy = i == 0 ? -12 : 0;
    StickMotion m = stick_tick_motion(aim_after(aim, mouse), stick);
    EXPECT_EQ(frame.inputs[i].mouseDx, mouse.mouseDx + m.dx) << "tick " << i;
    EXPECT_EQ(frame.inputs[i].mouseDy, mouse.mouseDy + m.dy) << "tick " << i;
    EXPECT_NE(m.dx | m.dy, 0) << "every tick of the frame turns, tick " << i;
    aim = aim_after(aim, frame.inputs[i]);
  }
}

}  // namespace
