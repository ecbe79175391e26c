// The event pump: SDL events to InputState, after the debug UI has seen them.
#include "input.h"

#include <imgui.h>
#include <imgui_impl_sdl.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "trace.h"

float normalise_axis(int16_t value) { return std::max(float(value) / 32767.0f, -1.0f); }

bool is_x360_name(const char* name) {
  if (!name) return false;
  return strstr(name, "x360") || strstr(name, "X360") || strstr(name, "x 360") || strstr(name, "X 360");
}

float x360_curve(float v) { return (2.0f - std::fabs(v)) * v; }

Vec2 radial_dead_zone(float x, float y) {
  const float inner = 0.3f;  // stick length that still counts as centred
  float len = std::sqrt(x * x + y * y);
  float t = (len - inner) / (1.0f - inner);
  t = t < 0 ? 0 : std::min(1.0f, t);
  if (len == 0) return {0, 0};
  return {x / len * t, y / len * t};
}

static Controller* find_controller(InputState& input, SDL_JoystickID instanceId) {
  for (Controller& c : input.controllers)
    if (c.instanceId == instanceId) return &c;
  return nullptr;
}

static void apply_key(InputState& input, const SDL_KeyboardEvent& key, bool uiWantsKeyboard) {
  int k = key.keysym.scancode;
  if (k < 0 || k >= INPUT_KEY_COUNT) return;
  bool down = key.type == SDL_KEYDOWN;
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
    if (key.repeat == 0) input.tick.down[k] = input.frame.down[k] = true;
    input.tick.downRepeat[k] = input.frame.downRepeat[k] = true;
    TypedKey typed = {int16_t(k), (key.keysym.mod & KMOD_SHIFT) != 0};
    for (InputEdges* edges : {&input.tick, &input.frame})
      if (edges->typedCount < INPUT_TYPED_MAX) edges->typed[edges->typedCount++] = typed;
  } else {
    input.tick.up[k] = input.frame.up[k] = true;
  }
}

static void apply_mouse_button(InputState& input, uint8_t button, bool down) {
  bool InputState::*held;
  bool InputEdges::*edge;
  switch (button) {
    case SDL_BUTTON_LEFT:
      held = &InputState::mouseLeft;
      edge = down ? &InputEdges::leftDown : &InputEdges::leftUp;
      break;
    case SDL_BUTTON_RIGHT:
      held = &InputState::mouseRight;
      edge = down ? &InputEdges::rightDown : &InputEdges::rightUp;
      break;
    case SDL_BUTTON_MIDDLE:
      held = &InputState::mouseMiddle;
      edge = down ? &InputEdges::middleDown : &InputEdges::middleUp;
      break;
    default:
      return;
  }
  input.*held = down;
  input.tick.*edge = input.frame.*edge = true;
}

static void apply_controller_axis(InputState& input, const SDL_ControllerAxisEvent& e) {
  Controller* c = find_controller(input, e.which);
  if (!c || e.axis >= CONTROLLER_AXIS_COUNT) return;
  float v = normalise_axis(e.value);
  // Axes 0..3 are the sticks; triggers keep their raw response.
  if (e.axis < 4 && is_x360_name(SDL_GameControllerName(c->gameController))) v = x360_curve(v);
  c->axes[e.axis] = v;
}

static void apply_controller_button(InputState& input, const SDL_ControllerButtonEvent& e) {
  Controller* c = find_controller(input, e.which);
  if (!c || e.button >= CONTROLLER_BUTTON_COUNT) return;
  c->buttons[e.button] = e.state != 0;
  if (e.type == SDL_CONTROLLERBUTTONDOWN)
    c->tick.down[e.button] = c->frame.down[e.button] = true;
  else
    c->tick.up[e.button] = c->frame.up[e.button] = true;
}

static void add_controller(InputState& input, int deviceIndex) {
  Controller c = {};
  c.joystick = SDL_JoystickOpen(deviceIndex);
  c.gameController = SDL_GameControllerOpen(deviceIndex);
  c.instanceId = SDL_JoystickInstanceID(c.joystick);  // -1 when the open failed: never matches
  list_add(input.controllers, c);
}

static void remove_controller(InputState& input, SDL_JoystickID instanceId) {
  for (uint32_t i = 0; i < input.controllers.len; i++) {
    Controller& c = input.controllers[i];
    if (c.instanceId != instanceId) continue;
    SDL_GameControllerClose(c.gameController);
    SDL_JoystickClose(c.joystick);
    list_remove(input.controllers, i);
    return;
  }
}

bool apply_event(InputState& input, const SDL_Event& event, bool uiWantsKeyboard, bool uiWantsMouse) {
  switch (event.type) {
    case SDL_QUIT:
      return true;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      apply_key(input, event.key, uiWantsKeyboard);
      break;
    case SDL_MOUSEMOTION:
      // Aiming uses relative motion, so it counts whatever the UI wants.
      input.tick.mouseDx += event.motion.xrel;
      input.frame.mouseDx += event.motion.xrel;
      input.tick.mouseDy += event.motion.yrel;
      input.frame.mouseDy += event.motion.yrel;
      break;
    case SDL_MOUSEBUTTONDOWN:
      if (!uiWantsMouse) apply_mouse_button(input, event.button.button, true);
      break;
    case SDL_MOUSEBUTTONUP:
      apply_mouse_button(input, event.button.button, false);
      break;
    case SDL_MOUSEWHEEL:
      if (!uiWantsMouse) {
        input.tick.wheel += event.wheel.y;
        input.frame.wheel += event.wheel.y;
      }
      break;
    case SDL_CONTROLLERAXISMOTION:
      apply_controller_axis(input, event.caxis);
      break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      apply_controller_button(input, event.cbutton);
      break;
    case SDL_CONTROLLERDEVICEADDED:
      add_controller(input, event.cdevice.which);  // a device index
      break;
    case SDL_CONTROLLERDEVICEREMOVED:
      remove_controller(input, event.cdevice.which);  // an instance id
      break;
  }
  return false;
}

bool process_events(InputState& input, SDL_Window* window) {
  TraceScope scope("bool process_events(InputState &, SDL_Window *)");
  bool quit = false;
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    TraceScope iter("event iter");
    ImGui_ImplSDL2_ProcessEvent(&event);
    const ImGuiIO& io = ImGui::GetIO();
    if (apply_event(input, event, io.WantCaptureKeyboard, io.WantCaptureMouse)) quit = true;
  }

  MousePosition mouse = window_mouse_position(window);
  input.mouseX = mouse.x;
  input.mouseY = mouse.y;
  for (Controller& c : input.controllers) {
    c.leftStick = radial_dead_zone(c.axes[0], c.axes[1]);
    c.rightStick = radial_dead_zone(c.axes[2], c.axes[3]);
  }
  input.controller = input.controllers.len > 0 ? input.controllers[0] : Controller{};
  return quit;
}

void reset_tick_edges(InputState& input) {
  input.tick = {};
  for (Controller& c : input.controllers) c.tick = {};
  input.controller.tick = {};
}

void reset_frame_edges(InputState& input) {
  input.frame = {};
  for (Controller& c : input.controllers) c.frame = {};
  input.controller.frame = {};
}

MousePosition window_mouse_position(SDL_Window* window) {
  int globalX = 0, globalY = 0, windowX = 0, windowY = 0;
  SDL_GetGlobalMouseState(&globalX, &globalY);
  SDL_GetWindowPosition(window, &windowX, &windowY);
  return {globalX - windowX, globalY - windowY};
}
