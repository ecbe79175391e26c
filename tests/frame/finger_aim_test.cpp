// The finger-to-aim rule, run frame by frame through the game's own aim update:
// a finger held still somewhere on the canvas turns the aim toward it.
#include <gtest/gtest.h>

#include <cmath>

#include "frame/finger_aim.h"

namespace {

const float pi = 3.14159265f;

float angle_of(Vec2 v) { return std::atan2(v.y, v.x); }

float degrees_between(Vec2 a, Vec2 b) {
  float d = std::fmod(std::fabs(angle_of(a) - angle_of(b)), 2 * pi);
  return (d > pi ? 2 * pi - d : d) * 180 / pi;
}

// `frames` frames of `perFrame` ticks each, as the frame loop runs them: the
// finger's motion added to the (empty) mouse input, then the aim update.
Vec2 play(Vec2 aim, const Finger& finger, Vec2 pos, Vec2 camera, int frames, int perFrame) {
  for (int f = 0; f < frames; f++) {
    FrameTicks ticks = {};
    ticks.count = perFrame;
    add_finger_motion(ticks, aim, finger, pos, camera);
    for (int i = 0; i < ticks.count; i++) aim = aim_after(aim, ticks.inputs[i]);
  }
  return aim;
}

TEST(FingerAim, ThePlayerStandsWhereTheCanvasShowsIt) {
  struct Case {
    Vec2 pos, camera, want;
  } cases[] = {
      {{0, 0}, {0, 0}, {320, 180}},         // the camera on the player: the centre
      {{10, 5}, {10, 5}, {320, 180}},       // anywhere in the world
      {{12, 5}, {10, 5}, {336, 180}},       // 2 units right of the camera: 16 pixels
      {{10, 2}, {10, 5}, {320, 156}},       // 3 units above it (+y is down)
      {{-30, 0}, {-10, 0}, {160, 180}},     // off to the left
  };
  for (const Case& c : cases) {
    Vec2 got = player_on_canvas(c.pos, c.camera);
    EXPECT_FLOAT_EQ(got.x, c.want.x) << c.pos.x << "," << c.pos.y;
    EXPECT_FLOAT_EQ(got.y, c.want.y) << c.pos.x << "," << c.pos.y;
  }
}

// A finger held still for half a second at places all around the player, the
// player off the canvas's centre as the camera leaves it: the aim ends within
// two degrees of the finger's direction from the player, between 1 and 5 units.
TEST(FingerAim, AFingerHeldStillTurnsTheAimTowardIt) {
  const Vec2 pos = {40, 12}, camera = {37, 13};  // the player at (344, 172) on the canvas
  const Vec2 player = {344, 172};
  struct Case {
    const char* what;
    Vec2 aimBefore;
    Vec2 finger;  // canvas pixels
    int perFrame;  // ticks in each frame (250 a second; a 60 Hz screen gives 4 or 5)
  } cases[] = {
      {"right of the player, from straight down", {0, 3}, {600, 172}, 4},
      {"up and to the left", {0, 3}, {100, 20}, 4},
      {"straight above", {0, 3}, {344, 5}, 4},
      {"below and to the right", {-3, 0}, {500, 350}, 5},
      {"opposite the aim: left from right", {3, 0}, {10, 172}, 4},
      {"close beside the player, a few pixels out", {0, 3}, {344 - 10, 172 - 6}, 4},
      {"one tick a frame (a fast screen)", {0, 3}, {620, 30}, 1},
      {"from a long aim", {0, 5}, {344, 0}, 4},
      {"from a short aim", {1, 0}, {344, 360}, 4},
      {"from no aim yet (the run's first frame)", {0, 0}, {0, 0}, 4},
  };
  for (const Case& c : cases) {
    Vec2 end = play(c.aimBefore, {true, c.finger}, pos, camera, 125 / c.perFrame, c.perFrame);
    Vec2 want = c.finger - player;
    EXPECT_LT(degrees_between(end, want), 2.0f) << c.what << ": aim " << end.x << "," << end.y;
    EXPECT_GE(length(end), 1.0f - 1e-4f) << c.what;
    EXPECT_LE(length(end), 5.0f + 1e-4f) << c.what;
  }
}

// A finger that points nowhere leaves the aim exactly where it was, tick input untouched.
TEST(FingerAim, NoDirectionNoMotion) {
  const Vec2 pos = {5, 5}, camera = {5, 5};  // the player at the centre
  struct Case {
    const char* what;
    Finger finger;
  } cases[] = {
      {"lifted (its last place kept by the page)", {false, {600, 20}}},
      {"on the player", {true, {320, 180}}},
      {"inside the dead pixels", {true, {322, 182}}},
      {"not a number", {true, {std::nanf(""), 100}}},
  };
  for (const Case& c : cases) {
    const Vec2 aim = {2.2f, -1.3f};
    FrameTicks ticks = {};
    ticks.count = 3;
    ticks.inputs[1].mouseDx = 7;  // the mouse's own motion stays as it was
    add_finger_motion(ticks, aim, c.finger, pos, camera);
    EXPECT_EQ(ticks.inputs[0].mouseDx, 0) << c.what;
    EXPECT_EQ(ticks.inputs[0].mouseDy, 0) << c.what;
    EXPECT_EQ(ticks.inputs[1].mouseDx, 7) << c.what;
    EXPECT_EQ(ticks.inputs[2].mouseDy, 0) << c.what;
  }
}

// The finger turns the aim on from where the tick's own mouse motion leaves it,
// and a lifted finger keeps the aim it gave.
TEST(FingerAim, LiftedTheAimStays) {
  const Vec2 pos = {0, 0}, camera = {0, 0};
  Vec2 turned = play({0, 3}, {true, {600, 180}}, pos, camera, 30, 4);
  EXPECT_LT(degrees_between(turned, {1, 0}), 2.0f);
  Vec2 held = play(turned, {false, {600, 180}}, pos, camera, 200, 4);
  EXPECT_EQ(held.x, turned.x);
  EXPECT_EQ(held.y, turned.y);
}

}  // namespace
