// The browser's frame loop: the page's animation frames call app_frame.
#include "app/frame_loop.h"

#include <emscripten.h>

#include <cstdlib>

#include "app/app.h"

const bool ESCAPE_ENDS_LOOP = false;

static void one_frame(void* state) {
  App& app = *static_cast<App*>(state);
  if (app_frame(app)) return;
  emscripten_cancel_main_loop();
  exit(app_stop(app));
}

int run_frame_loop(App& app) {
  // 0 frames per second: paced by requestAnimationFrame. "Simulate an infinite
  // loop": main's stack frame, where `app` lives, is never left.
  emscripten_set_main_loop_arg(one_frame, &app, 0, 1);
  return 0;  // not reached
}
