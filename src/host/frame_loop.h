// Who drives the frame loop. The desktop calls the frame in a loop of its own;
// the browser must return to the page between frames, so it hands the frame to
// the page's animation frames (requestAnimationFrame, which also paces it to
// the display). frame_loop_desktop.cpp or frame_loop_web.cpp provides these
// (CMake picks one).
//
//   if (!app_start(app, argc, argv, exitStatus)) return exitStatus;
//   return run_frame_loop({one_frame, stop, &app});  // one_frame calls app_frame, stop app_stop
#pragma once

struct FrameLoop {
  bool (*frame)(void* state);  // one pass of the loop; false once the loop ends
  int (*stop)(void* state);    // shutdown after the last frame; returns the exit status
  void* state;                 // handed to both
};

// Calls `loop.frame` until it returns false, then `loop.stop`, whose result is
// the exit status. The desktop returns it; in the browser this never returns
// (the page keeps start-up's state, `loop.state` included, alive for the frames).
int run_frame_loop(FrameLoop loop);

// Whether Escape ends the loop. On a page it does not: the browser takes
// Escape to release the mouse, and a page cannot close itself.
extern const bool ESCAPE_ENDS_LOOP;
