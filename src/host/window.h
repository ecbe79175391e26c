// The game window: the GL 3.3 core window and context, buffer swaps paced to
// the display, and fullscreen (SDL2; the debug UI in it is debug_ui.h).
#pragma once

#include <SDL2/SDL.h>

#include "fault.h"

struct GameWindow {
  SDL_Window* window;
  bool vsync;          // the driver accepted a swap interval of 1
  double framePeriod;  // seconds per display refresh, for pacing without vsync
  double nextSwap;     // process clock (seconds) before which a paced swap waits
};

// Starts the windowing library with audio, video, joystick and game
// controllers, in trace scope "SDL init". Refused: "SDL FAILED TO INIT: ...".
bool init_sdl(Fault& fault);

// Sets the GL attributes, opens the 1280 x 720 "Ostrel" window, makes its
// context current, loads the GL entry points and turns on vsync. Prints
// nothing: a window the library does not open is Refused ("SDL FAILED TO CREATE
// WINDOW: ..."), so is a GL loader that fails ("failed to load GLAD"); a missing
// GL 3.3 core context is Broken ("context").
bool open_game_window(GameWindow& game, Fault& fault);

// Swaps buffers. Where the driver refuses vsync, first waits for the next
// display refresh, so the loop never spins a core at hundreds of frames.
void swap_window(GameWindow& game);

// Enters or leaves exclusive fullscreen at the desktop's mode; returns the new
// state. A display-mode query that fails is logged and the window stays as it is.
bool toggle_fullscreen(SDL_Window* window, int gameDisplay, bool fullscreen);
