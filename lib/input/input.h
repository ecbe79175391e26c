// Input: one record, InputState, that says what the keyboard, the mouse and the
// game controllers did, in the game's own terms. The host's event pump
// (src/host/event_pump.h) turns the windowing library's events into InputEvent
// records and folds each in with apply_event; the game never sees raw events,
// and nothing here calls the windowing library.
//
//   InputState input = {};                      // all zero is the valid start
//   bool quit = pump_events(input, window);     // the host, once per frame, first thing
//   for (each tick) { ...TICK_DOWN(input, KEY_F)...; reset_tick_edges(input); }
//   if (FRAME_DOWN(input, KEY_R)) ...; if (input.held[KEY_LSHIFT]) ...
//   reset_frame_edges(input);                   // once per frame, after every reader of `frame`
//
// Edges come in two scales: `tick` (since the last reset_tick_edges, so a press
// made in a frame that runs no tick is still seen by exactly one later tick) and
// `frame` (since the last reset_frame_edges). Edges are sticky: a press and a
// release within one step leave both `down` and `up` set and `held` false.
//
// While the debug UI wants the keyboard (or mouse) presses are not recorded,
// but releases always are, so nothing sticks. Key codes outside 0..511 and
// controller axes/buttons outside the arrays are ignored. No call here fails.
#pragma once

#include <cstdint>

#include "list.h"
#include "vec2.h"

const int INPUT_KEY_COUNT = 512;         // held/edge slots, indexed by Key
const int CONTROLLER_AXIS_COUNT = 6;     // left x, left y, right x, right y, left trigger, right trigger
const int CONTROLLER_BUTTON_COUNT = 21;  // PadButton

// A key by its place on the keyboard, not by the letter it types: the USB HID
// usage number, which the desktop and the browser's windowing library both use
// as its scancode (the host checks that they agree). Only the keys the game
// names are listed; every code below INPUT_KEY_COUNT has its slot.
// The codes stand as the keyboard's rows.
// clang-format off
enum Key : int {
  KEY_A = 4, KEY_B, KEY_C, KEY_D, KEY_E, KEY_F, KEY_G, KEY_H, KEY_I, KEY_J, KEY_K, KEY_L, KEY_M,
  KEY_N, KEY_O, KEY_P, KEY_Q, KEY_R, KEY_S, KEY_T, KEY_U, KEY_V, KEY_W, KEY_X, KEY_Y, KEY_Z,
  KEY_1 = 30, KEY_2, KEY_3, KEY_4, KEY_5, KEY_6, KEY_7, KEY_8, KEY_9, KEY_0,
  KEY_RETURN = 40, KEY_ESCAPE = 41, KEY_BACKSPACE = 42, KEY_TAB = 43, KEY_SPACE = 44, KEY_MINUS = 45,
  KEY_BACKSLASH = 49, KEY_PERIOD = 55, KEY_KP_ENTER = 88,
  KEY_LCTRL = 224, KEY_LSHIFT = 225, KEY_LALT = 226, KEY_LGUI = 227,
  KEY_RCTRL = 228, KEY_RSHIFT = 229, KEY_RALT = 230, KEY_RGUI = 231,
};

// A game controller's buttons and axes in an Xbox layout's places.
enum PadButton : int {
  PAD_BUTTON_A, PAD_BUTTON_B, PAD_BUTTON_X, PAD_BUTTON_Y, PAD_BUTTON_BACK, PAD_BUTTON_GUIDE, PAD_BUTTON_START,
  PAD_BUTTON_LEFTSTICK, PAD_BUTTON_RIGHTSTICK, PAD_BUTTON_LEFTSHOULDER, PAD_BUTTON_RIGHTSHOULDER,
  PAD_BUTTON_DPAD_UP, PAD_BUTTON_DPAD_DOWN, PAD_BUTTON_DPAD_LEFT, PAD_BUTTON_DPAD_RIGHT,
  PAD_BUTTON_MISC1,  // the share button, where the pad has one
  PAD_BUTTON_PADDLE1, PAD_BUTTON_PADDLE2, PAD_BUTTON_PADDLE3, PAD_BUTTON_PADDLE4, PAD_BUTTON_TOUCHPAD,
};
static_assert(PAD_BUTTON_TOUCHPAD + 1 == CONTROLLER_BUTTON_COUNT, "one slot per controller button");
enum PadAxis : int {
  PAD_AXIS_LEFTX, PAD_AXIS_LEFTY, PAD_AXIS_RIGHTX, PAD_AXIS_RIGHTY, PAD_AXIS_TRIGGERLEFT, PAD_AXIS_TRIGGERRIGHT,
};
// clang-format on
static_assert(PAD_AXIS_TRIGGERRIGHT + 1 == CONTROLLER_AXIS_COUNT, "one slot per controller axis");

enum MouseButton : int { MOUSE_LEFT = 1, MOUSE_MIDDLE = 2, MOUSE_RIGHT = 3 };

enum class InputEventType : uint8_t {
  None,             // an event the game does not read
  Quit,             // the window was closed
  KeyDown,          // `code`: Key; `repeat`, `shift`
  KeyUp,            // `code`: Key
  MouseMotion,      // `dx`, `dy`: relative motion, pixels
  MouseButtonDown,  // `code`: MouseButton (others are ignored)
  MouseButtonUp,
  MouseWheel,     // `value`: vertical wheel steps
  PadAxis,        // `pad`, `code`: PadAxis, `value`: raw -32768..32767
  PadButtonDown,  // `pad`, `code`: PadButton
  PadButtonUp,
  PadAdded,    // `pad`: the new pad's id (-1 when the host could not open it), `x360`
  PadRemoved,  // `pad`
};

// One event as the game reads it; the fields the type names are set, the rest are zero.
struct InputEvent {
  InputEventType type;
  int32_t code;
  int32_t value;
  int32_t dx, dy;
  int32_t pad;  // the host's id of the pad, unique while it is plugged in
  bool repeat;  // KeyDown: an auto-repeat
  bool shift;   // KeyDown: a Shift key was held
  bool x360;    // PadAdded: the pad's name marks an X360 pad (is_x360_name)
};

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
  bool leftDown, leftUp;             // MOUSE_LEFT
  bool rightDown, rightUp;           // MOUSE_RIGHT
  bool middleDown, middleUp;         // MOUSE_MIDDLE
  int32_t mouseDx, mouseDy;          // summed relative motion, pixels
  int32_t wheel;                     // summed vertical wheel steps
};

struct ControllerEdges {
  bool down[CONTROLLER_BUTTON_COUNT];  // button pressed
  bool up[CONTROLLER_BUTTON_COUNT];    // button released
};

struct Controller {
  int32_t instanceId;                     // the host's id of the pad; events find their controller by this
  bool x360;                              // its sticks take the X360 curve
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

// True when `key` (a Key) was pressed since the last reset of that scale.
inline bool input_key_set(const bool (&keys)[INPUT_KEY_COUNT], int key) {
  return key >= 0 && key < INPUT_KEY_COUNT && keys[key];
}
#define TICK_DOWN(input, key) input_key_set((input).tick.down, (key))
#define FRAME_DOWN(input, key) input_key_set((input).frame.down, (key))

// Folds one event into `input`, given what the debug UI wants at that moment;
// true for a quit event. The pump calls it after the UI has seen the event, and
// goes on after a quit: the events after it are still applied.
bool apply_event(InputState& input, const InputEvent& event, bool uiWantsKeyboard, bool uiWantsMouse);

void reset_tick_edges(InputState& input);   // after every tick
void reset_frame_edges(InputState& input);  // once per frame, near its end

struct MousePosition {
  int32_t x;  // pixels from the window's left edge
  int32_t y;  // pixels from the window's top edge
};
// Ends one pump, after its last event: the cursor where the host found it, each
// controller's sticks through the dead zone, and `controller` as the first one.
void finish_events(InputState& input, MousePosition mouse);

// Raw axis value (-32768..32767) to -1..1.
float normalise_axis(int16_t value);
// Whether a controller name marks an X360 pad; no name is not one.
bool is_x360_name(const char* name);
// The X360 stick curve (2 - |v|) * v: slope 2 at the centre, end points kept.
float x360_curve(float v);
// Radial dead zone: lengths up to 0.3 give 0, 1 and more give 1, direction kept.
Vec2 radial_dead_zone(float x, float y);
