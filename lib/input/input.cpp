// What each input event means to the game: the rules that fold it into InputState.
#include "input.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// -32768 / 32767 is slightly below -1, so the max clamps it to -1; 32767 gives exactly 1.
float normalise_axis(int16_t value) { return std::max(float(value) / 32767.0f, -1.0f); }

// Only these four spellings match, in any position of the name.
bool is_x360_name(const char* name) {
  if (!name) return false;
  return strstr(name, "x360") || strstr(name, "X360") || strstr(name, "x 360") || strstr(name, "X 360");
}

// Example: 0.5 becomes 1.5 * 0.5 = 0.75, while -1 and 1 stay where they are.
float x360_curve(float v) { return (2.0f - std::fabs(v)) * v; }

Vec2 radial_dead_zone(float x, float y) {
  const float inner = 0.3f;  // stick length that still counts as centred
  float len = std::sqrt(x * x + y * y);
  // Example: (0.39, 0.52) has length 0.65, so t = 0.35 / 0.7 = 0.5 and the result is (0.3, 0.4).
  float t = (len - inner) / (1.0f - inner);
  t = t < 0 ? 0 : std::min(1.0f, t);
  // The zero-length check comes after t but before the divisions, so a centred stick never divides
  // by zero.
  if (len == 0) return {0, 0};
  return {x / len * t, y / len * t};
}

// Linear search that returns the first match; null for a pad that was never added or has been
// removed.
static Controller* find_controller(InputState& input, int32_t instanceId) {
  for (Controller& c : input.controllers)
    if (c.instanceId == instanceId) return &c;
  return nullptr;
}

static void apply_key(InputState& input, const InputEvent& key, bool uiWantsKeyboard) {
  int k = key.code;
  if (k < 0 || k >= INPUT_KEY_COUNT) return;
  bool down = key.type == InputEventType::KeyDown;
  if (uiWantsKeyboard) {
    // The UI swallows presses, but a release must still land or the key would stay held.
    if (!down) {
      input.held[k] = false;
      input.tick.up[k] = input.frame.up[k] = true;
    }
    return;
  }
  input.held[k] = down;
  if (down) {
    // An auto-repeat sets downRepeat and a typed entry, but never down.
    if (!key.repeat) input.tick.down[k] = input.frame.down[k] = true;
    input.tick.downRepeat[k] = input.frame.downRepeat[k] = true;
    TypedKey typed = {int16_t(k), key.shift};
    // Each scale fills its own typed buffer; once it holds INPUT_TYPED_MAX entries, further
    // presses are dropped from that scale only.
    for (InputEdges* edges : {&input.tick, &input.frame})
      if (edges->typedCount < INPUT_TYPED_MAX) edges->typed[edges->typedCount++] = typed;
  } else {
    input.tick.up[k] = input.frame.up[k] = true;
  }
}

static void apply_mouse_button(InputState& input, int32_t button, bool down) {
  // Member pointers pick the held flag and the edge flag, so a single pair of assignments below
  // serves all three buttons.
  bool InputState::*held;
  bool InputEdges::*edge;
  switch (button) {
    case MOUSE_LEFT:
      held = &InputState::mouseLeft;
      edge = down ? &InputEdges::leftDown : &InputEdges::leftUp;
      break;
    case MOUSE_RIGHT:
      held = &InputState::mouseRight;
      edge = down ? &InputEdges::rightDown : &InputEdges::rightUp;
      break;
    case MOUSE_MIDDLE:
      held = &InputState::mouseMiddle;
      edge = down ? &InputEdges::middleDown : &InputEdges::middleUp;
      break;
    default:
      return;
  }
  input.*held = down;
  input.tick.*edge = input.frame.*edge = true;
}

static void apply_controller_axis(InputState& input, const InputEvent& e) {
  Controller* c = find_controller(input, e.pad);
  if (!c || e.code < 0 || e.code >= CONTROLLER_AXIS_COUNT) return;
  // Clamping before the int16_t cast saturates out-of-range values instead of letting them wrap.
  float v = normalise_axis(int16_t(std::clamp(e.value, -32768, 32767)));
  // Axes 0..3 are the sticks; triggers keep their raw response.
  if (e.code < 4 && c->x360) v = x360_curve(v);
  c->axes[e.code] = v;
}

static void apply_controller_button(InputState& input, const InputEvent& e) {
  Controller* c = find_controller(input, e.pad);
  if (!c || e.code < 0 || e.code >= CONTROLLER_BUTTON_COUNT) return;
  bool down = e.type == InputEventType::PadButtonDown;
  c->buttons[e.code] = down;
  if (down)
    c->tick.down[e.code] = c->frame.down[e.code] = true;
  else
    c->tick.up[e.code] = c->frame.up[e.code] = true;
}

static void add_controller(InputState& input, const InputEvent& e) {
  Controller c = {};
  c.instanceId = e.pad;  // -1 when the host could not open it: never matches
  c.x360 = e.x360;
  list_add(input.controllers, c);
}

// Only the first matching pad is removed; the swap-remove can move another pad into slot 0, which
// changes the next `controller` copy.
static void remove_controller(InputState& input, int32_t instanceId) {
  for (uint32_t i = 0; i < input.controllers.len; i++) {
    if (input.controllers[i].instanceId != instanceId) continue;
    list_remove(input.controllers, i);
    return;
  }
}

bool apply_event(InputState& input, const InputEvent& event, bool uiWantsKeyboard, bool uiWantsMouse) {
  switch (event.type) {
    case InputEventType::None:
      break;
    case InputEventType::Quit:
      // A quit changes no state; the caller decides whether to keep applying events.
      return true;
    case InputEventType::KeyDown:
    case InputEventType::KeyUp:
      apply_key(input, event, uiWantsKeyboard);
      break;
    case InputEventType::MouseMotion:
      // Aiming uses relative motion, so it counts whatever the UI wants.
      input.tick.mouseDx += event.dx;
      input.frame.mouseDx += event.dx;
      input.tick.mouseDy += event.dy;
      input.frame.mouseDy += event.dy;
      break;
    case InputEventType::MouseButtonDown:
      if (!uiWantsMouse) apply_mouse_button(input, event.code, true);
      break;
    case InputEventType::MouseButtonUp:
      // Releases bypass uiWantsMouse so a button pressed before the UI took the mouse cannot stay
      // held.
      apply_mouse_button(input, event.code, false);
      break;
    case InputEventType::MouseWheel:
      if (!uiWantsMouse) {
        input.tick.wheel += event.value;
        input.frame.wheel += event.value;
      }
      break;
    case InputEventType::PadAxis:
      apply_controller_axis(input, event);
      break;
    case InputEventType::PadButtonDown:
    case InputEventType::PadButtonUp:
      apply_controller_button(input, event);
      break;
    case InputEventType::PadAdded:
      add_controller(input, event);
      break;
    case InputEventType::PadRemoved:
      remove_controller(input, event.pad);
      break;
  }
  return false;
}

void finish_events(InputState& input, MousePosition mouse) {
  input.mouseX = mouse.x;
  input.mouseY = mouse.y;
  for (Controller& c : input.controllers) {
    // Sticks are derived only here, so between pumps they reflect the axes as of the last
    // finish_events.
    c.leftStick = radial_dead_zone(c.axes[0], c.axes[1]);
    c.rightStick = radial_dead_zone(c.axes[2], c.axes[3]);
  }
  // This is a copy: writing to `controller` does not reach the list, which is why the resets clear
  // its edges separately.
  input.controller = input.controllers.len > 0 ? input.controllers[0] : Controller{};
}

void reset_tick_edges(InputState& input) {
  // Assigning {} also zeroes typedCount, the motion sums and the wheel.
  input.tick = {};
  for (Controller& c : input.controllers) c.tick = {};
  input.controller.tick = {};
}

void reset_frame_edges(InputState& input) {
  input.frame = {};
  for (Controller& c : input.controllers) c.frame = {};
  input.controller.frame = {};
}
