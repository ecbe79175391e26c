// The debug UI's calls that take SDL's own types, for the host's event pump and
// for the tests that run the UI on a bare SDL window; the app uses debug_ui.h.
#pragma once

#include <SDL2/SDL.h>

// init_debug_ui on an SDL window whose GL context is current.
void init_debug_ui_on(SDL_Window* window);

struct DebugUiWants {
  bool keyboard;  // presses are the UI's
  bool mouse;     // button presses and the wheel are the UI's
};
// Hands one event to the UI before the game reads it; returns what the UI wants after it.
DebugUiWants debug_ui_takes_event(const SDL_Event& event);
