// Who drives the frame loop. The desktop calls the frame function in a loop
// of its own; the browser must return to the page between frames, so it
// hands the function to the page's animation frames (requestAnimationFrame,
// which also paces it to the display). frame_loop_desktop.cpp or
// frame_loop_web.cpp provides these (CMake picks one).
//
//   run_frame_loop([&] { return one_frame(); }, [&] { return shut_down(); });
#pragma once

#include <functional>

// Calls `frame` once per frame until it returns false, then `stop`, whose
// result is the exit status. The desktop returns it; in the browser this
// never returns (the page keeps the start-up's state alive for the frames).
int run_frame_loop(std::function<bool()> frame, std::function<int()> stop);

// Whether Escape ends the loop. On a page it does not: the browser takes
// Escape to release the mouse, and a page cannot close itself.
extern const bool ESCAPE_ENDS_LOOP;
