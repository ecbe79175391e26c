// The game window's record on SDL2, for the host's own files (the window, the
// presentation, the debug UI and the event pump); the app sees only window.h.
#pragma once

#include <SDL2/SDL.h>

#include "host/window.h"

struct GameWindow {
  SDL_Window* window;
  bool vsync;          // the driver accepted a swap interval of 1
  bool unpaced;        // unpace_swaps: swaps never wait
  double framePeriod;  // seconds per display refresh, for pacing without vsync
  double nextSwap;     // process clock (seconds) before which a paced swap waits
};
