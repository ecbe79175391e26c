// The event pump on SDL2: SDL events, after the debug UI has seen them, as
// InputEvents folded into InputState.
#include "host/event_pump_sdl.h"

#include "host/debug_ui_imgui.h"
#include "host/event_pump.h"
#include "host/window_sdl.h"
#include "trace.h"

// The game's key codes, buttons and axes are SDL's numbers; the pump hands them on as they come.
static constexpr bool same(int ours, int sdls) { return ours == sdls; }
// input_event_of copies SDL's scancodes, button and axis numbers into InputEvent unchanged, so
// these checks hold the game's constants to SDL's at compile time; for letters and digits the ends
// of each run are checked.
static_assert(SDL_NUM_SCANCODES == INPUT_KEY_COUNT, "key arrays must cover every scancode");
static_assert(SDL_CONTROLLER_AXIS_MAX == CONTROLLER_AXIS_COUNT, "one slot per controller axis");
static_assert(SDL_CONTROLLER_BUTTON_MAX == CONTROLLER_BUTTON_COUNT, "one slot per controller button");
static_assert(same(KEY_A, SDL_SCANCODE_A) && same(KEY_Z, SDL_SCANCODE_Z) && same(KEY_1, SDL_SCANCODE_1) &&
                  same(KEY_0, SDL_SCANCODE_0),
              "letters and digits");
static_assert(same(KEY_RETURN, SDL_SCANCODE_RETURN) && same(KEY_ESCAPE, SDL_SCANCODE_ESCAPE) &&
                  same(KEY_BACKSPACE, SDL_SCANCODE_BACKSPACE) && same(KEY_TAB, SDL_SCANCODE_TAB) &&
                  same(KEY_SPACE, SDL_SCANCODE_SPACE) && same(KEY_MINUS, SDL_SCANCODE_MINUS) &&
                  same(KEY_BACKSLASH, SDL_SCANCODE_BACKSLASH) && same(KEY_PERIOD, SDL_SCANCODE_PERIOD) &&
                  same(KEY_KP_ENTER, SDL_SCANCODE_KP_ENTER),
              "named keys");
static_assert(same(KEY_LCTRL, SDL_SCANCODE_LCTRL) && same(KEY_LSHIFT, SDL_SCANCODE_LSHIFT) &&
                  same(KEY_LALT, SDL_SCANCODE_LALT) && same(KEY_LGUI, SDL_SCANCODE_LGUI) &&
                  same(KEY_RCTRL, SDL_SCANCODE_RCTRL) && same(KEY_RSHIFT, SDL_SCANCODE_RSHIFT) &&
                  same(KEY_RALT, SDL_SCANCODE_RALT) && same(KEY_RGUI, SDL_SCANCODE_RGUI),
              "modifiers");
static_assert(same(PAD_BUTTON_A, SDL_CONTROLLER_BUTTON_A) && same(PAD_BUTTON_B, SDL_CONTROLLER_BUTTON_B) &&
                  same(PAD_BUTTON_X, SDL_CONTROLLER_BUTTON_X) && same(PAD_BUTTON_Y, SDL_CONTROLLER_BUTTON_Y) &&
                  same(PAD_BUTTON_BACK, SDL_CONTROLLER_BUTTON_BACK) &&
                  same(PAD_BUTTON_START, SDL_CONTROLLER_BUTTON_START) &&
                  same(PAD_BUTTON_DPAD_RIGHT, SDL_CONTROLLER_BUTTON_DPAD_RIGHT) &&
                  same(PAD_BUTTON_MISC1, SDL_CONTROLLER_BUTTON_MISC1) &&
                  same(PAD_BUTTON_TOUCHPAD, SDL_CONTROLLER_BUTTON_TOUCHPAD),
              "controller buttons");
static_assert(same(PAD_AXIS_LEFTX, SDL_CONTROLLER_AXIS_LEFTX) && same(PAD_AXIS_RIGHTY, SDL_CONTROLLER_AXIS_RIGHTY) &&
                  same(PAD_AXIS_TRIGGERLEFT, SDL_CONTROLLER_AXIS_TRIGGERLEFT) &&
                  same(PAD_AXIS_TRIGGERRIGHT, SDL_CONTROLLER_AXIS_TRIGGERRIGHT),
              "controller axes");
static_assert(same(MOUSE_LEFT, SDL_BUTTON_LEFT) && same(MOUSE_MIDDLE, SDL_BUTTON_MIDDLE) &&
                  same(MOUSE_RIGHT, SDL_BUTTON_RIGHT),
              "mouse buttons");

// The added event gives a device index, but every later controller event names the pad by instance
// id, so the id is read from the opened joystick and kept with both handles. The pad is listed
// even when an open fails, under id -1.
static InputEvent open_pad(OpenPads& pads, int deviceIndex) {
  OpenPad pad = {};
  pad.joystick = SDL_JoystickOpen(deviceIndex);
  pad.gameController = SDL_GameControllerOpen(deviceIndex);
  pad.instanceId = SDL_JoystickInstanceID(pad.joystick);  // -1 when the open failed
  list_add(pads.pads, pad);
  InputEvent added = {};
  added.type = InputEventType::PadAdded;
  added.pad = pad.instanceId;
  added.x360 = is_x360_name(SDL_GameControllerName(pad.gameController));
  return added;
}

// Closes the controller before its joystick, then drops the entry; removal reorders the list, so
// the loop stops at the first match. An id that was never opened here is ignored.
static void close_pad(OpenPads& pads, SDL_JoystickID instanceId) {
  for (uint32_t i = 0; i < pads.pads.len; i++) {
    OpenPad& pad = pads.pads[i];
    if (pad.instanceId != instanceId) continue;
    SDL_GameControllerClose(pad.gameController);
    SDL_JoystickClose(pad.joystick);
    list_remove(pads.pads, i);
    return;
  }
}

// Fields an event type does not set stay zero from the value-initialised InputEvent, and any SDL
// event not listed comes back with that zero type.
InputEvent input_event_of(const SDL_Event& event, OpenPads& pads) {
  InputEvent e = {};
  switch (event.type) {
    case SDL_QUIT:
      e.type = InputEventType::Quit;
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      e.type = event.type == SDL_KEYDOWN ? InputEventType::KeyDown : InputEventType::KeyUp;
      // The scancode is the key's physical position, not the letter the layout prints on it.
      e.code = event.key.keysym.scancode;
      e.repeat = event.key.repeat != 0;
      e.shift = (event.key.keysym.mod & KMOD_SHIFT) != 0;
      break;
    case SDL_MOUSEMOTION:
      e.type = InputEventType::MouseMotion;
      // Relative motion only; the cursor's position comes from finish_events.
      e.dx = event.motion.xrel;
      e.dy = event.motion.yrel;
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      e.type = event.type == SDL_MOUSEBUTTONDOWN ? InputEventType::MouseButtonDown : InputEventType::MouseButtonUp;
      e.code = event.button.button;
      break;
    case SDL_MOUSEWHEEL:
      e.type = InputEventType::MouseWheel;
      // Only the vertical wheel is read; horizontal scrolling gives a zero value.
      e.value = event.wheel.y;
      break;
    case SDL_CONTROLLERAXISMOTION:
      e.type = InputEventType::PadAxis;
      e.pad = event.caxis.which;
      e.code = event.caxis.axis;
      e.value = event.caxis.value;
      break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      e.type = event.type == SDL_CONTROLLERBUTTONDOWN ? InputEventType::PadButtonDown : InputEventType::PadButtonUp;
      e.pad = event.cbutton.which;
      e.code = event.cbutton.button;
      break;
    case SDL_CONTROLLERDEVICEADDED:
      // The whole event is replaced by the one open_pad builds.
      e = open_pad(pads, event.cdevice.which);  // a device index
      break;
    case SDL_CONTROLLERDEVICEREMOVED:
      close_pad(pads, event.cdevice.which);  // an instance id
      e.type = InputEventType::PadRemoved;
      e.pad = event.cdevice.which;
      break;
  }
  return e;
}

// The quit is latched rather than returned at once, so the rest of the queue still reaches
// `input`; finish_events runs once, after the queue is empty.
bool pump_sdl_events(InputState& input, OpenPads& pads, SDL_Window* window) {
  // The scope keeps the name it has always had in the game's traces.
  TraceScope scope("bool process_events(InputState &, SDL_Window *)");
  bool quit = false;
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    TraceScope iter("event iter");
    // Every event goes to the UI, those the game ignores included, and what it wants is read after
    // that event, so a click that opens a UI window is already the UI's.
    DebugUiWants ui = debug_ui_takes_event(event);
    if (apply_event(input, input_event_of(event, pads), ui.keyboard, ui.mouse)) quit = true;
  }
  finish_events(input, window_mouse_position(window));
  return quit;
}

bool pump_events(InputState& input, GameWindow& window) {
  // The game's pads: the process has one window and one pump, for as long as it runs.
  static OpenPads gamePads;
  return pump_sdl_events(input, gamePads, window.window);
}

void close_pads(OpenPads& pads) {
  for (OpenPad& pad : pads.pads) {
    SDL_GameControllerClose(pad.gameController);
    SDL_JoystickClose(pad.joystick);
  }
  list_free(pads.pads);
}

// Both calls report desktop coordinates, so the difference is window-relative: a cursor at (900,
// 500) over a window at (100, 50) gives (800, 450). The result can be negative or past the
// window's size while the cursor is outside it.
MousePosition window_mouse_position(SDL_Window* window) {
  int globalX = 0, globalY = 0, windowX = 0, windowY = 0;
  SDL_GetGlobalMouseState(&globalX, &globalY);
  SDL_GetWindowPosition(window, &windowX, &windowY);
  return {globalX - windowX, globalY - windowY};
}
