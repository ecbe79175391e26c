// The browser's frame loop: the page's animation frames call the frame function.
#include "app/frame_loop.h"

#include <emscripten.h>

#include <cstdlib>

const bool ESCAPE_ENDS_LOOP = false;

namespace {

struct Loop {
  std::function<bool()> frame;
  std::function<int()> stop;
};

void one_frame(void* state) {
  Loop& loop = *static_cast<Loop*>(state);
  if (loop.frame()) return;
  emscripten_cancel_main_loop();
  exit(loop.stop());
}

}  // namespace

int run_frame_loop(std::function<bool()> frame, std::function<int()> stop) {
  static Loop loop;
  loop = Loop{std::move(frame), std::move(stop)};
  // 0 frames per second: paced by requestAnimationFrame. "Simulate an infinite
  // loop": start-up's stack frame is never left, so what the frame function
  // refers to stays where it is.
  emscripten_set_main_loop_arg(one_frame, &loop, 0, 1);
  return 0;  // not reached
}
