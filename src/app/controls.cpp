#include "app/controls.h"

#include <initializer_list>

#include "host/frame_loop.h"

// Held now, or pressed or released during this frame: a quick chord can
// release Ctrl in the same frame as it presses G, and it still means Ctrl+G.
static bool modifier(const InputState& input, SDL_Scancode left, SDL_Scancode right) {
  for (SDL_Scancode key : {left, right})
    if (input.held[key] || FRAME_DOWN(input, key) || input.frame.up[key]) return true;
  return false;
}

FrameActions read_frame_actions(const InputState& input, const PadFrame& pad, bool uiWantsKeyboard) {
  const bool* held = input.held;
  bool ctrl = modifier(input, SDL_SCANCODE_LCTRL, SDL_SCANCODE_RCTRL);
  bool gui = modifier(input, SDL_SCANCODE_LGUI, SDL_SCANCODE_RGUI);
  FrameActions actions = {};
  actions.slow = held[SDL_SCANCODE_LCTRL] || held[SDL_SCANCODE_LGUI] || held[SDL_SCANCODE_RSHIFT] || pad.slow;
  actions.fast = held[SDL_SCANCODE_LSHIFT] || pad.fast;
  actions.fullscreen = FRAME_DOWN(input, SDL_SCANCODE_RETURN) && modifier(input, SDL_SCANCODE_LALT, SDL_SCANCODE_RALT);
  actions.gifCapture = (FRAME_DOWN(input, SDL_SCANCODE_G) && (ctrl || gui)) || pad.toggleRecording;
  actions.writeTrace = FRAME_DOWN(input, SDL_SCANCODE_BACKSLASH) && ctrl;
  actions.skipIntro = FRAME_DOWN(input, SDL_SCANCODE_C) || pad.skipIntro;
  actions.hitBoxes = FRAME_DOWN(input, SDL_SCANCODE_H) && !uiWantsKeyboard;
  actions.newRun = FRAME_DOWN(input, SDL_SCANCODE_R) || pad.newRun;
  actions.switchLevel = (FRAME_DOWN(input, SDL_SCANCODE_T) && !uiWantsKeyboard) || pad.switchLevel;
  actions.toggleShadow = (FRAME_DOWN(input, SDL_SCANCODE_V) && !uiWantsKeyboard) || pad.toggleShadow;
  actions.quit = (FRAME_DOWN(input, SDL_SCANCODE_ESCAPE) && ESCAPE_ENDS_LOOP) || pad.quit;
  return actions;
}

TickInput read_tick_input(const InputState& input, bool uiWantsKeyboard) {
  TickInput tick = {};
  tick.mouseDx = input.tick.mouseDx;
  tick.mouseDy = input.tick.mouseDy;
  tick.toggleDebugCam = TICK_DOWN(input, SDL_SCANCODE_F) && !uiWantsKeyboard;
  tick.up = input.held[SDL_SCANCODE_W];
  tick.left = input.held[SDL_SCANCODE_A];
  tick.down = input.held[SDL_SCANCODE_S];
  tick.right = input.held[SDL_SCANCODE_D];
  return tick;
}

static bool resting(Vec2 stick) { return stick.x == 0 && stick.y == 0; }

PadFrame read_pad_frame(const Controller& c, float& backHeld, float dt) {
  PadFrame pad = {};
  pad.aim = resting(c.rightStick) ? c.leftStick : c.rightStick;
  pad.newRun = c.frame.down[SDL_CONTROLLER_BUTTON_START];
  pad.skipIntro = c.frame.down[SDL_CONTROLLER_BUTTON_A];
  pad.switchLevel = c.frame.down[SDL_CONTROLLER_BUTTON_X];
  pad.toggleShadow = c.frame.down[SDL_CONTROLLER_BUTTON_B];
  pad.slow = c.axes[SDL_CONTROLLER_AXIS_TRIGGERLEFT] > TRIGGER_HELD;
  pad.fast = c.axes[SDL_CONTROLLER_AXIS_TRIGGERRIGHT] > TRIGGER_HELD;
  pad.toggleRecording = c.frame.down[SDL_CONTROLLER_BUTTON_Y] || c.frame.down[SDL_CONTROLLER_BUTTON_MISC1];
  // A hold counts from the press the pump saw; quitting happens once, as it passes the mark.
  float before = backHeld;
  backHeld = c.buttons[SDL_CONTROLLER_BUTTON_BACK] ? backHeld + dt : 0;
  pad.quit = before < QUIT_HOLD_SECONDS && backHeld >= QUIT_HOLD_SECONDS;
  return pad;
}
