// The one map of keys to actions: what each key, chord and held modifier asks
// of a frame and of a tick, over hand-filled InputStates; the debug UI taking
// the keyboard; and the playing pad's actions joining the keys'.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/controls.h"
#include "host/frame_loop.h"

namespace {

// Joins the names of the set FrameActions flags with single spaces, in the order of the fields
// below, so each case's expected string must list its actions in that order: slow and gifCapture
// set give "slow gifCapture", nothing set gives "".
std::string describe(const FrameActions& a) {
  std::string s;
  const std::pair<const char*, bool> fields[] = {{"slow", a.slow},
                                                 {"fast", a.fast},
                                                 {"fullscreen", a.fullscreen},
                                                 {"gifCapture", a.gifCapture},
                                                 {"writeTrace", a.writeTrace},
                                                 {"skipIntro", a.skipIntro},
                                                 {"hitBoxes", a.hitBoxes},
                                                 {"newRun", a.newRun},
                                                 {"switchLevel", a.switchLevel},
                                                 {"toggleShadow", a.toggleShadow},
                                                 {"quit", a.quit}};
  // The s.empty() check puts a space only between names, never before the first.
  for (const auto& field : fields)
    if (field.second) s += std::string(s.empty() ? "" : " ") + field.first;
  return s;
}

// Sets both the frame's down edge and the held state, so the key reads as pressed in this frame
// and still down at its end.
void press(InputState& input, Key key) {
  input.frame.down[key] = true;
  input.held[key] = true;
}

// Each case touches a fresh InputState and states whether the debug UI has the keyboard; R still
// asks for a new run then, while H, T and V do not.
TEST(ReadFrameActions, EveryKeyAndChord) {
  struct Case {
    const char* what;
    std::function<void(InputState&)> touch;
    bool uiWantsKeyboard;
    std::string want;  // the actions asked for, in FrameActions' order
  } cases[] = {
      {"nothing", [](InputState&) {}, false, ""},
      {"R: new level", [](InputState& in) { press(in, KEY_R); }, false, "newRun"},
      {"R also while the debug UI has the keyboard", [](InputState& in) { press(in, KEY_R); }, true, "newRun"},
      {"H: hit boxes", [](InputState& in) { press(in, KEY_H); }, false, "hitBoxes"},
      {"H not while the debug UI has the keyboard", [](InputState& in) { press(in, KEY_H); }, true, ""},
      {"C: skip the intro", [](InputState& in) { press(in, KEY_C); }, false, "skipIntro"},
      {"T: today's level or random ones", [](InputState& in) { press(in, KEY_T); }, false, "switchLevel"},
      {"T not while the debug UI has the keyboard", [](InputState& in) { press(in, KEY_T); }, true, ""},
      {"V: the shadow", [](InputState& in) { press(in, KEY_V); }, false, "toggleShadow"},
      {"V not while the debug UI has the keyboard", [](InputState& in) { press(in, KEY_V); }, true, ""},
      {"G alone does nothing", [](InputState& in) { press(in, KEY_G); }, false, ""},
      {"Ctrl+G: GIF capture (Ctrl held also slows)",
       [](InputState& in) {
         // Left Ctrl held makes G a chord, and the held Ctrl on its own also asks for slow, so
         // "slow" comes first in the expected string.
         in.held[KEY_LCTRL] = true;
         press(in, KEY_G);
       },
       false, "slow gifCapture"},
      {"right Ctrl released in the frame it pressed G",
       [](InputState& in) {
         // Right Ctrl pressed and released within the frame, never held: the G chord still counts,
         // and no slow is expected because held stays false.
         in.frame.down[KEY_RCTRL] = in.frame.up[KEY_RCTRL] = true;
         press(in, KEY_G);
       },
       false, "gifCapture"},
      {"right GUI + G",
       [](InputState& in) {
         // A GUI key works as G's modifier like Ctrl does, but asks for no slow of its own.
         in.held[KEY_RGUI] = true;
         press(in, KEY_G);
       },
       false, "gifCapture"},
      {"GUI + Backslash is no trace",
       [](InputState& in) {
         // The trace chord takes Ctrl only: GUI with Backslash asks for nothing.
         in.held[KEY_RGUI] = true;
         press(in, KEY_BACKSLASH);
       },
       false, ""},
      {"Ctrl + Backslash: trace",
       [](InputState& in) {
         in.held[KEY_RCTRL] = true;
         press(in, KEY_BACKSLASH);
       },
       false, "writeTrace"},
      {"Enter alone does nothing", [](InputState& in) { press(in, KEY_RETURN); }, false, ""},
      {"Alt + Enter: fullscreen",
       [](InputState& in) {
         in.held[KEY_RALT] = true;
         press(in, KEY_RETURN);
       },
       false, "fullscreen"},
      {"held left GUI and right Shift slow, left Shift speeds up",
       [](InputState& in) { in.held[KEY_LGUI] = in.held[KEY_RSHIFT] = in.held[KEY_LSHIFT] = true; }, false,
       "slow fast"},
      {"a key released before the frame asks for nothing", [](InputState& in) { in.frame.up[KEY_R] = true; }, false,
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InputState input = {};
    c.touch(input);
    // An empty PadFrame keeps the pad out, so only the keys decide the actions.
    EXPECT_EQ(describe(read_frame_actions(input, PadFrame{}, c.uiWantsKeyboard)), c.want);
  }
}

TEST(ReadFrameActions, EscapeQuitsWhereTheLoopLetsIt) {
  InputState input = {};
  press(input, KEY_ESCAPE);
  // The expected value is ESCAPE_ENDS_LOOP itself, so the test holds whichever way the frame loop
  // sets it.
  EXPECT_EQ(read_frame_actions(input, PadFrame{}, false).quit, ESCAPE_ENDS_LOOP);
}

TEST(ReadFrameActions, ThePlayingPadJoinsTheKeys) {
  struct Case {
    const char* what;
    PadFrame pad;
    std::string want;
  } cases[] = {
      {"Start", {{0, 0}, true, false, false, false, false, false, false, false}, "newRun"},
      {"A", {{0, 0}, false, true, false, false, false, false, false, false}, "skipIntro"},
      {"left trigger", {{0, 0}, false, false, true, false, false, false, false, false}, "slow"},
      {"right trigger", {{0, 0}, false, false, false, true, false, false, false, false}, "fast"},
      {"Y or Share", {{0, 0}, false, false, false, false, true, false, false, false}, "gifCapture"},
      {"Back held", {{0, 0}, false, false, false, false, false, true, false, false}, "quit"},
      {"X", {{0, 0}, false, false, false, false, false, false, true, false}, "switchLevel"},
      {"B", {{0, 0}, false, false, false, false, false, false, false, true}, "toggleShadow"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // No keys and uiWantsKeyboard true: the pad's actions still come through while the debug UI
    // has the keyboard, so X asks for switchLevel where T would be refused.
    EXPECT_EQ(describe(read_frame_actions(InputState{}, c.pad, true)), c.want);
  }
}

TEST(ReadTickInput, DebugCameraKeysAndTheMouse) {
  InputState input = {};
  // Held W and D read as up and right in every tick, and F's tick down edge toggles the debug
  // camera.
  input.held[KEY_W] = input.held[KEY_D] = true;
  input.tick.down[KEY_F] = true;
  input.tick.mouseDx = 3;
  input.tick.mouseDy = -2;
  TickInput tick = read_tick_input(input, false);
  EXPECT_TRUE(tick.up);
  EXPECT_TRUE(tick.right);
  EXPECT_FALSE(tick.left);
  EXPECT_FALSE(tick.down);
  EXPECT_TRUE(tick.toggleDebugCam);
  EXPECT_EQ(tick.mouseDx, 3);
  EXPECT_EQ(tick.mouseDy, -2);
  EXPECT_FALSE(read_tick_input(input, true).toggleDebugCam) << "F is the debug UI's while it has the keyboard";
  // F's press moves from the tick's edges to the frame's: the toggle reads tick edges only, so a
  // frame edge alone does nothing.
  input.frame.down[KEY_F] = true;
  input.tick.down[KEY_F] = false;
  EXPECT_FALSE(read_tick_input(input, false).toggleDebugCam) << "F counts per tick, not per frame";
}

}  // namespace
