// Who drives the frame loop. The desktop calls app_frame in a loop of its own;
// the browser must return to the page between frames, so it hands app_frame to
// the page's animation frames (requestAnimationFrame, which also paces it to
// the display). frame_loop_desktop.cpp or frame_loop_web.cpp provides these
// (CMake picks one).
//
//   if (!app_start(app, argc, argv, exitStatus)) return exitStatus;
//   return run_frame_loop(app);
#pragma once

struct App;

// Calls app_frame until it returns false, then app_stop, whose result is the
// exit status. The desktop returns it; in the browser this never returns (the
// page keeps start-up's state, `app` included, alive for the frames).
int run_frame_loop(App& app);

// Whether Escape ends the loop. On a page it does not: the browser takes
// Escape to release the mouse, and a page cannot close itself.
extern const bool ESCAPE_ENDS_LOOP;
