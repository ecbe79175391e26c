/*
 * Turns the frame's input into actions. read_frame_actions ORs each key edge with the matching
 * PadFrame flag, and read_tick_input copies one tick's movement keys and mouse motion.
 * read_pad_frame builds the PadFrame from one controller and carries Back's hold time between
 * frames through the caller's float.
 */
#include "app/controls.h"

#include <initializer_list>

#include "host/frame_loop.h"

// Held now, or pressed or released during this frame: a quick chord can
// release Ctrl in the same frame as it presses G, and it still means Ctrl+G.
static bool modifier(const InputState& input, Key left, Key right) {
  for (Key key : {left, right})
    if (input.held[key] || FRAME_DOWN(input, key) || input.frame.up[key]) return true;
  return false;
}

FrameActions read_frame_actions(const InputState& input, const PadFrame& pad, bool uiWantsKeyboard) {
  const bool* held = input.held;
  bool ctrl = modifier(input, KEY_LCTRL, KEY_RCTRL);
  bool gui = modifier(input, KEY_LGUI, KEY_RGUI);
  FrameActions actions = {};
  // Left Ctrl and left GUI also count as slow motion, so holding Ctrl for Ctrl+G slows the frame
  // too.
  actions.slow = held[KEY_LCTRL] || held[KEY_LGUI] || held[KEY_RSHIFT] || pad.slow;
  actions.fast = held[KEY_LSHIFT] || pad.fast;
  actions.fullscreen = FRAME_DOWN(input, KEY_RETURN) && modifier(input, KEY_LALT, KEY_RALT);
  actions.gifCapture = (FRAME_DOWN(input, KEY_G) && (ctrl || gui)) || pad.toggleRecording;
  actions.writeTrace = FRAME_DOWN(input, KEY_BACKSLASH) && ctrl;
  actions.skipIntro = FRAME_DOWN(input, KEY_C) || pad.skipIntro;
  actions.hitBoxes = FRAME_DOWN(input, KEY_H) && !uiWantsKeyboard;
  actions.newRun = FRAME_DOWN(input, KEY_R) || pad.newRun;
  actions.switchLevel = (FRAME_DOWN(input, KEY_T) && !uiWantsKeyboard) || pad.switchLevel;
  actions.toggleShadow = (FRAME_DOWN(input, KEY_V) && !uiWantsKeyboard) || pad.toggleShadow;
  // Where ESCAPE_ENDS_LOOP is false, only the controller's Back hold can set quit.
  actions.quit = (FRAME_DOWN(input, KEY_ESCAPE) && ESCAPE_ENDS_LOOP) || pad.quit;
  return actions;
}

TickInput read_tick_input(const InputState& input, bool uiWantsKeyboard) {
  TickInput tick = {};
  tick.mouseDx = input.tick.mouseDx;
  tick.mouseDy = input.tick.mouseDy;
  // TICK_DOWN reads the tick's own edge, which the caller resets after each tick, so one press
  // toggles in one tick only.
  tick.toggleDebugCam = TICK_DOWN(input, KEY_F) && !uiWantsKeyboard;
  tick.up = input.held[KEY_W];
  tick.left = input.held[KEY_A];
  tick.down = input.held[KEY_S];
  tick.right = input.held[KEY_D];
  return tick;
}

static bool resting(Vec2 stick) { return stick.x == 0 && stick.y == 0; }

PadFrame read_pad_frame(const Controller& c, float& backHeld, float dt) {
  PadFrame pad = {};
  // The right stick wins whenever it is off rest: right (0,0) with left (0.3,0) aims (0.3,0).
  pad.aim = resting(c.rightStick) ? c.leftStick : c.rightStick;
  pad.newRun = c.frame.down[PAD_BUTTON_START];
  pad.skipIntro = c.frame.down[PAD_BUTTON_A];
  pad.switchLevel = c.frame.down[PAD_BUTTON_X];
  pad.toggleShadow = c.frame.down[PAD_BUTTON_B];
  pad.slow = c.axes[PAD_AXIS_TRIGGERLEFT] > TRIGGER_HELD;
  pad.fast = c.axes[PAD_AXIS_TRIGGERRIGHT] > TRIGGER_HELD;
  pad.toggleRecording = c.frame.down[PAD_BUTTON_Y] || c.frame.down[PAD_BUTTON_MISC1];
  // A hold counts from the press the pump saw; quitting happens once, as it passes the mark.
  float before = backHeld;
  // With dt 0.016, a hold of 0.992 becomes 1.008, so quit is true this frame. The next frame's
  // before is already 1.008, so quit stays false until release resets the hold to 0.
  backHeld = c.buttons[PAD_BUTTON_BACK] ? backHeld + dt : 0;
  pad.quit = before < QUIT_HOLD_SECONDS && backHeld >= QUIT_HOLD_SECONDS;
  return pad;
}
