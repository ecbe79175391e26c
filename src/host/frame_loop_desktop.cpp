/*
 * Runs frames back to back on the calling thread; Escape ends the loop.
 */
#include "host/frame_loop.h"

const bool ESCAPE_ENDS_LOOP = true;

int run_frame_loop(FrameLoop loop) {
  while (loop.frame(loop.state)) {
  }
  return loop.stop(loop.state);
}
