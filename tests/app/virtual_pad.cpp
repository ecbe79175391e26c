#include "virtual_pad.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Desktop POSIX only: Windows' console and the browser cannot be polled this
// way, and virtual pads need SDL 2.24.
#if !defined(_WIN32) && !defined(__EMSCRIPTEN__) && SDL_VERSION_ATLEAST(2, 24, 0)
#define VIRTUAL_PAD_HOOK 1
#include <poll.h>
#include <unistd.h>
#else
#define VIRTUAL_PAD_HOOK 0
#endif

void virtual_pad_start(VirtualPad& pad) {
  const char* flag = getenv("OSTREL_VIRTUAL_PAD");
  pad.on = VIRTUAL_PAD_HOOK && flag && *flag;
  // A test's window may not have the focus, and SDL drops pad events without it.
  if (pad.on) SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
}

#if VIRTUAL_PAD_HOOK
static int device_of(SDL_Joystick* joystick) {
  SDL_JoystickID id = SDL_JoystickInstanceID(joystick);
  for (int i = 0; i < SDL_NumJoysticks(); i++)
    if (SDL_JoystickGetDeviceInstanceID(i) == id) return i;
  return -1;
}

// The button a line presses or releases, or -1 for other lines.
static int button_of(const char* line) {
  int index = 0, value = 0;
  return sscanf(line, "button %d %d", &index, &value) == 2 ? index : -1;
}

// Applies one line; returns false with a reason when it could not.
static bool apply_line(VirtualPad& pad, const char* line, const char*& reason) {
  int index = 0, value = 0;
  if (strcmp(line, "attach") == 0) {
    if (pad.joystick) return reason = "a pad is attached already", false;
    SDL_VirtualJoystickDesc desc = {};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "Ostrel virtual pad";
    int device = SDL_JoystickAttachVirtualEx(&desc);
    if (device < 0) return reason = SDL_GetError(), false;
    pad.joystick = SDL_JoystickOpen(device);
    if (!pad.joystick) return reason = SDL_GetError(), false;
    return true;
  }
  if (!pad.joystick) return reason = "no pad attached", false;
  if (strcmp(line, "detach") == 0) {
    int device = device_of(pad.joystick);
    SDL_JoystickClose(pad.joystick);
    pad.joystick = nullptr;
    if (device < 0 || SDL_JoystickDetachVirtual(device) != 0) return reason = "not found", false;
    return true;
  }
  if (sscanf(line, "axis %d %d", &index, &value) == 2) {
    if (value < -32768 || value > 32767) return reason = "value out of range", false;
    if (SDL_JoystickSetVirtualAxis(pad.joystick, index, Sint16(value)) != 0) return reason = SDL_GetError(), false;
    return true;
  }
  if (sscanf(line, "button %d %d", &index, &value) == 2) {
    if (SDL_JoystickSetVirtualButton(pad.joystick, index, value ? SDL_PRESSED : SDL_RELEASED) != 0)
      return reason = SDL_GetError(), false;
    return true;
  }
  return reason = "unknown command", false;
}

#endif

void virtual_pad_frame(VirtualPad& pad) {
#if VIRTUAL_PAD_HOOK
  if (!pad.on) return;
  pollfd input = {0, POLLIN, 0};
  while (poll(&input, 1, 0) > 0 && (input.revents & POLLIN)) {
    char bytes[256];
    ssize_t got = read(0, bytes, sizeof bytes);
    if (got <= 0) {
      pad.on = false;  // the test closed its end: nothing more will come
      break;
    }
    pad.partLine.append(bytes, size_t(got));
  }
  // SDL samples a virtual pad once per pump and sends only what changed, so a
  // press and its release in one frame would never be seen: a line that
  // changes a button already changed in this frame waits for the next.
  bool changed[64] = {};
  size_t end;
  while ((end = pad.partLine.find('\n')) != std::string::npos) {
    std::string line = pad.partLine.substr(0, end);
    int button = button_of(line.c_str());
    if (button >= 0 && button < 64) {
      if (changed[button]) break;
      changed[button] = true;
    }
    pad.partLine.erase(0, end + 1);
    const char* reason = "";
    if (apply_line(pad, line.c_str(), reason))
      printf("virtual pad: %s\n", line.c_str());
    else
      printf("virtual pad: %s failed: %s\n", line.c_str(), reason);
  }
#else
  (void)pad;
#endif
}
