// Input: one record, InputState, filled once per frame by process_events from
// the SDL event queue (keyboard, mouse, game controllers). The game never sees raw events.
//
//   InputState input = {};                      // all zero is the valid start
//   bool quit = process_events(input, window);  // once per frame, first thing
//   for (each tick) { ...TICK_DOWN(input, SDL_SCANCODE_F)...; reset_tick_edges(input); }
//   if (FRAME_DOWN(input, SDL_SCANCODE_R)) ...; if (input.held[SDL_SCANCODE_LSHIFT]) ...
//   reset_frame_edges(input);                   // once per frame, after every reader of `frame`
//
// Edges come in two scales: `tick` (since the last reset_tick_edges, so a press
// made in a frame that runs no tick is still seen by exactly one later tick) and
// `frame` (since the last reset_frame_edges). Edges are sticky: a press and a
// release within one step leave both `down` and `up` set and `held` false.
//
// process_events needs a Dear ImGui context with its SDL2 backend initialised:
// every event goes to the UI first, and while the UI wants the keyboard (or
// mouse) presses are not recorded, but releases always are, so nothing sticks.
// Scancodes outside 0..511 and controller axes/buttons outside the arrays are
// ignored.
#pragma once

#include <SDL.h>

#include <cstdint>

#include "list.h"
#include "vec2.h"

const int INPUT_KEY_COUNT = 512;         // held/edge slots, indexed by SDL scancode
const int CONTROLLER_AXIS_COUNT = 6;     // left x, left y, right x, right y, left trigger, right trigger
const int CONTROLLER_BUTTON_COUNT = 21;  // SDL game-controller buttons
static_assert(SDL_NUM_SCANCODES == INPUT_KEY_COUNT, "key arrays must cover every scancode");
static_assert(SDL_CONTROLLER_AXIS_MAX == CONTROLLER_AXIS_COUNT, "one slot per controller axis");
static_assert(SDL_CONTROLLER_BUTTON_MAX == CONTROLLER_BUTTON_COUNT, "one slot per controller button");

const int INPUT_TYPED_MAX = 16;  // key presses kept in order per time scale; more in one frame are dropped

// One key press (or auto-repeat) in the order it came, with Shift as it was
// then: a slow frame can hold "Shift down, a, Shift up, d, a", and text fields
// need more than the frame's sets of keys to tell "Ada" from "ADa" or "aAd".
struct TypedKey {
  int16_t scancode;
  bool shift;
};

// Edges of one time scale. Cleared whole by its reset.
struct InputEdges {
  bool down[INPUT_KEY_COUNT];        // key pressed (auto-repeats not counted)
  bool downRepeat[INPUT_KEY_COUNT];  // key pressed or auto-repeated
  bool up[INPUT_KEY_COUNT];          // key released
  TypedKey typed[INPUT_TYPED_MAX];   // presses and auto-repeats, in order
  int32_t typedCount;
  bool leftDown, leftUp;             // SDL button 1
  bool rightDown, rightUp;           // SDL button 3
  bool middleDown, middleUp;         // SDL button 2
  int32_t mouseDx, mouseDy;          // summed relative motion, pixels
  int32_t wheel;                     // summed vertical wheel steps
};

struct ControllerEdges {
  bool down[CONTROLLER_BUTTON_COUNT];  // button pressed
  bool up[CONTROLLER_BUTTON_COUNT];    // button released
};

struct Controller {
  SDL_Joystick* joystick;                 // owned from the added to the removed event
  SDL_GameController* gameController;     // owned likewise
  SDL_JoystickID instanceId;              // events find their controller by this
  float axes[CONTROLLER_AXIS_COUNT];      // -1..1 sticks (X360 curve applied), triggers as sent
  bool buttons[CONTROLLER_BUTTON_COUNT];  // held now
  ControllerEdges tick;
  ControllerEdges frame;
  Vec2 leftStick;   // axes 0, 1 after the radial dead zone
  Vec2 rightStick;  // axes 2, 3 after the radial dead zone
};

struct InputState {
  bool held[INPUT_KEY_COUNT];  // key held now, by scancode
  InputEdges tick;             // since the last reset_tick_edges
  InputEdges frame;            // since the last reset_frame_edges
  bool mouseLeft;              // held now
  bool mouseRight;
  bool mouseMiddle;
  int32_t mouseX;                // cursor, pixels from the window's left edge
  int32_t mouseY;                // cursor, pixels from the window's top edge
  Controller controller;         // copy of controllers[0] at the end of the last pump; zero when none
  List<Controller> controllers;  // open controllers, in opening order except for swap-removals
};

// True when `key` (an SDL scancode) was pressed since the last reset of that scale.
inline bool input_key_set(const bool (&keys)[INPUT_KEY_COUNT], int key) {
  return key >= 0 && key < INPUT_KEY_COUNT && keys[key];
}
#define TICK_DOWN(input, key) input_key_set((input).tick.down, (key))
#define FRAME_DOWN(input, key) input_key_set((input).frame.down, (key))

// Drains the event queue into `input`; true when a quit event arrived. Events
// after the quit event are still applied.
bool process_events(InputState& input, SDL_Window* window);

// Folds one event into `input`, given what the UI wants at that moment; true for
// a quit event. process_events calls it after the UI has seen the event.
bool apply_event(InputState& input, const SDL_Event& event, bool uiWantsKeyboard, bool uiWantsMouse);

void reset_tick_edges(InputState& input);   // after every tick
void reset_frame_edges(InputState& input);  // once per frame, near its end

struct MousePosition {
  int32_t x;  // pixels from the window's left edge
  int32_t y;  // pixels from the window's top edge
};
// The global cursor position relative to the window's top-left corner.
MousePosition window_mouse_position(SDL_Window* window);

// Raw SDL axis value (-32768..32767) to -1..1.
float normalise_axis(int16_t value);
// Whether a controller name marks an X360 pad; no name is not one.
bool is_x360_name(const char* name);
// The X360 stick curve (2 - |v|) * v: slope 2 at the centre, end points kept.
float x360_curve(float v);
// Radial dead zone: lengths up to 0.3 give 0, 1 and more give 1, direction kept.
Vec2 radial_dead_zone(float x, float y);
