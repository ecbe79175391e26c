// The debug user interface that runs every frame inside the game window. No
// window of it is opened today, but it sees every event first (the host's event
// pump hands them to it) and may take the keyboard. Main thread only.
//
//   init_debug_ui(window);                   // once, after the window's GL context
//   bool uiKeys = debug_ui_wants_keyboard(); // each frame, after the pump
//   run_debug_ui_frame(dw, dh);              // each frame, last thing drawn (the presentation calls it)
#pragma once

struct GameWindow;

void init_debug_ui(GameWindow& window);
void run_debug_ui_frame(int drawableWidth, int drawableHeight);

// True while the debug UI takes the keyboard: the keys that would fight it
// (F, H) are not acted on.
bool debug_ui_wants_keyboard();
