// The game window: the GL 3.3 core window and context, buffer swaps paced to
// the display, fullscreen, the mouse held for aiming and the window's focus.
// The app sees the window only through these calls; the record itself is the
// backend's (window_sdl.h), so no windowing or GL type reaches the app. The
// debug UI in it is debug_ui.h, its events are the event pump's (event_pump.h),
// the picture in it is present.h's. Main thread only.
#pragma once

#include "fault.h"

struct GameWindow;  // made by open_game_window, lives until the process ends

struct WindowSize {
  int w;  // screen coordinates, not drawable pixels (they differ on high-density displays)
  int h;
};

// Starts the windowing library with audio, video, joystick and game
// controllers, in trace scope "SDL init". Refused: "SDL FAILED TO INIT: ...".
bool init_windowing(Fault& fault);

// Sets the GL attributes, opens the 1280 x 720 "Ostrel" window, makes its
// context current, loads the GL entry points and turns on vsync. Prints
// nothing; null with the fault when it fails: a window the library does not
// open is Refused ("SDL FAILED TO CREATE WINDOW: ..."), so is a GL loader that
// fails ("failed to load GLAD"); a missing GL 3.3 core context is Broken ("context").
GameWindow* open_game_window(Fault& fault);

// From here on, swaps neither wait for the display nor for the pacing below
// (the timedemo measures the loop, not the display).
void unpace_swaps(GameWindow& window);

// Swaps buffers. Where the driver refuses vsync, first waits for the next
// display refresh, so the loop never spins a core at hundreds of frames.
void swap_window(GameWindow& window);

WindowSize window_size(const GameWindow& window);

// The index of the display the window is on.
int window_display(const GameWindow& window);

// Enters or leaves exclusive fullscreen on `gameDisplay` at the desktop's mode;
// returns the new state. A display-mode query that fails is logged and the window stays as it is.
bool toggle_fullscreen(GameWindow& window, int gameDisplay, bool fullscreen);

// Holds the mouse in the window and reports only its motion, for aiming.
void hold_mouse_for_aiming(GameWindow& window);

// Sleeps 30 ms when the window does not have the keyboard focus, so a game in
// the background does not run a core at full speed. Never in the browser,
// which paces the page's frames itself (a sleep there is a busy wait).
void rest_while_unfocused(const GameWindow& window);
