// The browser's frame loop: the page's animation frames call the frame.
#include "host/frame_loop.h"

#include <emscripten.h>

#include <cstdlib>

const bool ESCAPE_ENDS_LOOP = false;

static void one_frame(void* state) {
  const FrameLoop& loop = *static_cast<const FrameLoop*>(state);
  if (loop.frame(loop.state)) return;
  emscripten_cancel_main_loop();
  exit(loop.stop(loop.state));
}

int run_frame_loop(FrameLoop loop) {
  // The page's frames outlive this call, so they get the loop from a static.
  static FrameLoop pageLoop;
  pageLoop = loop;
  // 0 frames per second: paced by requestAnimationFrame. "Simulate an infinite
  // loop": main's stack frame, where the state lives, is never left.
  emscripten_set_main_loop_arg(one_frame, &pageLoop, 0, 1);
  return 0;  // not reached
}
