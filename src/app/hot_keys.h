// The window-level actions the frame loop takes between the ticks and the
// composition, in this order (the keys and buttons that ask for them are in
// controls.h):
//   fullscreen     exclusive fullscreen on and off
//   gifCapture     start or stop the GIF capture ("out.gif")
//   writeTrace     write the profiling trace ("trace.json")
//   skipIntro      skip the intro
// The new level, the hit boxes, quitting and the tick's own input have their
// places elsewhere in the frame (app_frame.cpp, frame_input.cpp).
#pragma once

struct App;

// `gameDisplay`: the window's display index, read at the frame's start.
void handle_hot_keys(App& app, int gameDisplay);
