// The window-level keys the frame loop handles between the ticks and the
// composition, in this order:
//   Alt + Enter        exclusive fullscreen on and off
//   Ctrl or GUI + G    start or stop the GIF capture ("out.gif")
//   Ctrl + Backslash   write the profiling trace ("trace.json")
//   C                  skip the intro
// A modifier counts when it was held at any moment of the frame. R (restart),
// H (hit boxes), Escape (quit) and the keys of the tick have their places elsewhere.
#pragma once

struct App;

// `gameDisplay`: the window's display index, read at the frame's start.
void handle_hot_keys(App& app, int gameDisplay);
