#include "app/frame_loop.h"

const bool ESCAPE_ENDS_LOOP = true;

int run_frame_loop(std::function<bool()> frame, std::function<int()> stop) {
  while (frame()) {
  }
  return stop();
}
