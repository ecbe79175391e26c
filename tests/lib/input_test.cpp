// What each input event means to the game, without a window: events as the
// host's pump hands them on, folded in by apply_event and finished by
// finish_events. (The pump itself, with real SDL events, is
// tests/host/event_pump_test.cpp's.)
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "input.h"

namespace {

// Every builder below starts from this zeroed event, so any field a builder leaves unset reaches
// apply_event as zero.
InputEvent of(InputEventType type) {
  InputEvent e = {};
  e.type = type;
  return e;
}

// A repeat marks an auto-repeat. The cases below show that it is typed but never counted as a
// press.
InputEvent key(InputEventType type, int code, bool repeat = false, bool shift = false) {
  InputEvent e = of(type);
  e.code = code;
  e.repeat = repeat;
  e.shift = shift;
  return e;
}

// The pad value is the instance id that apply_event matches against added pads. The code is a
// button or axis index, and the value is the raw axis reading.
InputEvent pad_event(InputEventType type, int32_t pad, int code = 0, int value = 0) {
  InputEvent e = of(type);
  e.pad = pad;
  e.code = code;
  e.value = value;
  return e;
}

// The x360 flag decides whether that pad's stick axes go through x360_curve.
InputEvent added(int32_t pad, bool x360) {
  InputEvent e = pad_event(InputEventType::PadAdded, pad);
  e.x360 = x360;
  return e;
}

InputEvent mouse(InputEventType type, int code, int value = 0) {
  InputEvent e = of(type);
  e.code = code;
  e.value = value;
  return e;
}

// Key codes the host cannot send and the arrays have no slot for.
TEST(InputEvents, KeyCodesOutsideTheArraysAreIgnored) {
  // Starting from zero and comparing the whole struct with memcmp proves that no field was
  // touched, the controller list included, for any of the three codes under either keyboard-focus
  // setting.
  InputState input = {};
  for (int code : {INPUT_KEY_COUNT, 1023, -1}) {
    for (bool uiWantsKeyboard : {false, true}) {
      apply_event(input, key(InputEventType::KeyDown, code), uiWantsKeyboard, false);
      apply_event(input, key(InputEventType::KeyUp, code), uiWantsKeyboard, false);
    }
  }
  InputState zero = {};
  EXPECT_EQ(memcmp(&input, &zero, sizeof input), 0);
  // The macros must also answer false for codes outside the arrays.
  EXPECT_FALSE(TICK_DOWN(input, INPUT_KEY_COUNT));
  EXPECT_FALSE(FRAME_DOWN(input, -1));
}

TEST(InputEvents, WhatEachEventMeans) {
  struct Case {
    const char* what;
    std::vector<InputEvent> events;
    bool uiWantsKeyboard, uiWantsMouse;
    bool quit;  // what apply_event returned for any of them
    std::function<void(const InputState&)> check;
  };
  // Each case starts from a zeroed state, applies its events with its own UI flags, and then calls
  // finish_events at mouse position (12, 34).
  const Case cases[] = {
      {"a press with Shift is typed with it, an auto-repeat is typed but no press",
       {key(InputEventType::KeyDown, KEY_A, false, true), key(InputEventType::KeyDown, KEY_A, true, false)},
       false,
       false,
       false,
       [](const InputState& in) {
         EXPECT_TRUE(in.frame.down[KEY_A]);
         EXPECT_TRUE(in.held[KEY_A]);
         // Two entries: the press and the auto-repeat each add one typed entry.
         ASSERT_EQ(in.frame.typedCount, 2);
         EXPECT_TRUE(in.frame.typed[0].shift);
         EXPECT_FALSE(in.frame.typed[1].shift);
         // The tick record gets the same typed entries as the frame record.
         EXPECT_EQ(in.tick.typed[1].scancode, KEY_A);
       }},
      {"more presses than the typed list holds keep the first ones",
       std::vector<InputEvent>(INPUT_TYPED_MAX + 3, key(InputEventType::KeyDown, KEY_D, true)), false, false, false,
       [](const InputState& in) {
         // INPUT_TYPED_MAX + 3 events arrive; the last three are dropped, not the first.
         EXPECT_EQ(in.frame.typedCount, INPUT_TYPED_MAX);
         EXPECT_FALSE(in.frame.down[KEY_D]) << "auto-repeats are no press";
       }},
      {"the UI's keyboard swallows the press, not the release",
       {key(InputEventType::KeyDown, KEY_W), key(InputEventType::KeyUp, KEY_S)},
       true,
       false,
       false,
       [](const InputState& in) {
         // With the UI holding the keyboard, the press of W sets neither held nor typed. The
         // release of S still lands, so a key let go while the UI has focus is still seen as up.
         EXPECT_FALSE(in.held[KEY_W]);
         EXPECT_EQ(in.frame.typedCount, 0);
         EXPECT_TRUE(in.tick.up[KEY_S]);
       }},
      {"mouse buttons other than left, middle and right are ignored",
       {mouse(InputEventType::MouseButtonDown, 4), mouse(InputEventType::MouseButtonDown, 0)},
       false,
       false,
       false,
       [](const InputState& in) {
         // Codes 4 and 0 match none of MOUSE_LEFT, MOUSE_MIDDLE or MOUSE_RIGHT.
         EXPECT_FALSE(in.mouseLeft || in.mouseMiddle || in.mouseRight);
         EXPECT_FALSE(in.frame.leftDown || in.frame.middleDown || in.frame.rightDown);
       }},
      {"the UI's mouse takes the press and the wheel, not the release",
       {mouse(InputEventType::MouseButtonDown, MOUSE_LEFT), mouse(InputEventType::MouseWheel, 0, 3),
        mouse(InputEventType::MouseButtonUp, MOUSE_RIGHT)},
       false,
       true,
       false,
       [](const InputState& in) {
         // The left press and the wheel of 3 are swallowed, but the right release is still
         // recorded.
         EXPECT_FALSE(in.mouseLeft);
         EXPECT_EQ(in.tick.wheel, 0);
         EXPECT_TRUE(in.frame.rightUp);
       }},
      {"a quit among other events is reported, and the others still land",
       {of(InputEventType::Quit), key(InputEventType::KeyDown, KEY_ESCAPE), of(InputEventType::None)},
       false,
       false,
       true,
       [](const InputState& in) { EXPECT_TRUE(FRAME_DOWN(in, KEY_ESCAPE)); }},
      {"an X360 pad curves its sticks, not its triggers; another pad's axis is as sent",
       {added(7, true), added(8, false), pad_event(InputEventType::PadAxis, 7, PAD_AXIS_LEFTX, 16384),
        pad_event(InputEventType::PadAxis, 7, PAD_AXIS_TRIGGERLEFT, 16384),
        pad_event(InputEventType::PadAxis, 8, PAD_AXIS_RIGHTY, 16384)},
       false,
       false,
       false,
       [](const InputState& in) {
         // 16384 / 32767 is about 0.50002. Only pad 7's stick is curved; its trigger and pad 8's
         // stick keep the linear value.
         float half = 16384 / 32767.0f;
         // Controllers are listed in the order they were added.
         ASSERT_EQ(in.controllers.len, 2u);
         EXPECT_FLOAT_EQ(in.controllers[0].axes[PAD_AXIS_LEFTX], x360_curve(half));
         EXPECT_FLOAT_EQ(in.controllers[0].axes[PAD_AXIS_TRIGGERLEFT], half);
         EXPECT_FLOAT_EQ(in.controllers[1].axes[PAD_AXIS_RIGHTY], half);
       }},
      {"a pad that failed to open is listed at rest; events of a pad never added, or out of range, are ignored",
       {added(-1, false), added(3, false), pad_event(InputEventType::PadButtonDown, 9, PAD_BUTTON_A),
        pad_event(InputEventType::PadButtonDown, 3, CONTROLLER_BUTTON_COUNT),
        pad_event(InputEventType::PadButtonDown, 3, -1),
        pad_event(InputEventType::PadAxis, 3, CONTROLLER_AXIS_COUNT, 9), pad_event(InputEventType::PadAxis, 3, -1, 9)},
       false,
       false,
       false,
       [](const InputState& in) {
         // Pad -1 (failed to open) and pad 3 are both listed. Pad 9 was never added, and button or
         // axis codes of -1 or the COUNT constants are out of range, so nothing may move.
         ASSERT_EQ(in.controllers.len, 2u);
         for (const Controller& c : in.controllers) {
           for (float axis : c.axes) EXPECT_EQ(axis, 0.0f) << "pad " << c.instanceId;
           for (int b = 0; b < CONTROLLER_BUTTON_COUNT; b++) {
             EXPECT_FALSE(c.buttons[b] || c.tick.down[b] || c.frame.down[b])
                 << "pad " << c.instanceId << " button " << b;
           }
         }
       }},
      {"removing the first pad moves the last into its place; the copy follows",
       {added(1, false), added(2, false), added(3, false), pad_event(InputEventType::PadButtonDown, 3, PAD_BUTTON_B),
        pad_event(InputEventType::PadRemoved, 1), pad_event(InputEventType::PadRemoved, 42)},
       false,
       false,
       false,
       [](const InputState& in) {
         // The list after adding 1, 2, 3 is [1, 2, 3]. Removing 1 moves the last entry into index
         // 0, giving [3, 2]. Removing 42, which is not listed, changes nothing.
         ASSERT_EQ(in.controllers.len, 2u);
         EXPECT_EQ(in.controllers[0].instanceId, 3);
         EXPECT_EQ(in.controllers[1].instanceId, 2);
         // After finish_events, controller is a copy of controllers[0], here pad 3 with its B
         // press.
         EXPECT_EQ(in.controller.instanceId, 3);
         EXPECT_TRUE(in.controller.frame.down[PAD_BUTTON_B]);
         EXPECT_TRUE(in.controller.buttons[PAD_BUTTON_B]);
       }},
      {"a button's release keeps its press until the reset, and the sticks pass the dead zone",
       {added(5, false), pad_event(InputEventType::PadButtonDown, 5, PAD_BUTTON_START),
        pad_event(InputEventType::PadButtonUp, 5, PAD_BUTTON_START),
        pad_event(InputEventType::PadAxis, 5, PAD_AXIS_RIGHTX, -32768),
        pad_event(InputEventType::PadAxis, 5, PAD_AXIS_LEFTY, 6000)},
       false,
       false,
       false,
       [](const InputState& in) {
         // A press and a release within one tick leave buttons false, while tick.down and tick.up
         // both stay true until reset.
         EXPECT_FALSE(in.controller.buttons[PAD_BUTTON_START]);
         EXPECT_TRUE(in.controller.tick.down[PAD_BUTTON_START]);
         EXPECT_TRUE(in.controller.tick.up[PAD_BUTTON_START]);
         // -32768 normalises to exactly -1, a full deflection of length 1, which the dead zone
         // passes unchanged.
         EXPECT_FLOAT_EQ(in.controller.rightStick.x, -1.0f);
         // 6000 / 32767 is about 0.183.
         EXPECT_EQ(in.controller.leftStick.y, 0.0f) << "0.18 of the travel is inside the dead zone";
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InputState input = {};
    bool quit = false;
    // Quit results are ORed, so a Quit anywhere in the list is reported while later events are
    // still applied.
    for (const InputEvent& e : c.events) quit |= apply_event(input, e, c.uiWantsKeyboard, c.uiWantsMouse);
    finish_events(input, {12, 34});
    EXPECT_EQ(quit, c.quit);
    EXPECT_EQ(input.mouseX, 12);
    EXPECT_EQ(input.mouseY, 34);
    c.check(input);
    // The controller list is not freed with the state, so each case frees it itself.
    list_free(input.controllers);
  }
}

// Once the last pad is removed, the copy made by finish_events must become all zero rather than
// keep pad 4 and its X press.
TEST(InputEvents, TheCopyOfTheFirstControllerIsZeroWhenNoneIsLeft) {
  InputState input = {};
  apply_event(input, added(4, false), false, false);
  apply_event(input, pad_event(InputEventType::PadButtonDown, 4, PAD_BUTTON_X), false, false);
  finish_events(input, {0, 0});
  EXPECT_EQ(input.controller.instanceId, 4);
  apply_event(input, pad_event(InputEventType::PadRemoved, 4), false, false);
  finish_events(input, {0, 0});
  Controller zero = {};
  EXPECT_EQ(memcmp(&input.controller, &zero, sizeof zero), 0);
  list_free(input.controllers);
}

TEST(ControllerResponse, AxisNormalisation) {
  // Both ends of the asymmetric 16-bit range land exactly on ±1.
  EXPECT_EQ(normalise_axis(-32768), -1.0f);
  EXPECT_EQ(normalise_axis(32767), 1.0f);
  EXPECT_EQ(normalise_axis(0), 0.0f);
}

TEST(ControllerResponse, X360CurveKeepsEndPointsAndSteepensTheCentre) {
  struct Case {
    float in, out;
  } cases[] = {{-1, -1}, {-0.5f, -0.75f}, {0, 0}, {0.5f, 0.75f}, {1, 1}};
  for (const Case& c : cases) EXPECT_FLOAT_EQ(x360_curve(c.in), c.out) << "v = " << c.in;
}

TEST(ControllerResponse, X360Names) {
  struct Case {
    const char* name;
    bool x360;
  } cases[] = {
      {"X360 Controller", true},
      {"Afterglow x360 pad", true},
      {"Xbox 360 Controller", true},
      {"PS4 Controller", false},
      {"X-360", false},
      {nullptr, false},
  };
  // Matching accepts "X360" in any case and "Xbox 360", but not "X-360". A null name answers false
  // rather than crashing.
  for (const Case& c : cases) EXPECT_EQ(is_x360_name(c.name), c.x360) << (c.name ? c.name : "(no name)");
}

TEST(ControllerResponse, RadialDeadZone) {
  struct Case {
    // The cases agree with a radius of 0.3 and a linear rescale: 0.65 gives (0.65 - 0.3) / (1 -
    // 0.3) = 0.5. The point (0.2, 0.2) has length 0.28 and falls inside. Lengths above 1, such as
    // that of (1, 1), are scaled back to 1 along their direction.
    float x, y, wantX, wantY;
  } cases[] = {
      {0.2f, 0.2f, 0, 0}, {0.65f, 0, 0.5f, 0}, {1, 1, 0.70710678f, 0.70710678f},
      {0, -0.3f, 0, 0},   {0, 0, 0, 0},        {-0.6f, 0.8f, -0.6f, 0.8f},
  };
  for (const Case& c : cases) {
    Vec2 got = radial_dead_zone(c.x, c.y);
    // EXPECT_NEAR allows for float rounding in the length and rescale.
    EXPECT_NEAR(got.x, c.wantX, 1e-5f) << "stick (" << c.x << ", " << c.y << ")";
    EXPECT_NEAR(got.y, c.wantY, 1e-5f) << "stick (" << c.x << ", " << c.y << ")";
  }
}

}  // namespace
