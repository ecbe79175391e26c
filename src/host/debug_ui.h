// The debug user interface that runs every frame inside the game window. No
// window of it is opened today, but it sees every event first (lib/input's pump
// hands them to it) and may take the keyboard.
//
//   init_debug_ui(window);                   // once, after the window's GL context
//   bool uiKeys = debug_ui_wants_keyboard(); // each frame, after the pump
//   run_debug_ui_frame(dw, dh);              // each frame, last thing drawn
#pragma once

struct SDL_Window;

void init_debug_ui(SDL_Window* window);
void run_debug_ui_frame(int drawableWidth, int drawableHeight);

// True while the debug UI takes the keyboard: the keys that would fight it
// (F, H) are not acted on.
bool debug_ui_wants_keyboard();
