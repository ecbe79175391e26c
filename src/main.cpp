// Entry point: start-up, the frame loop, shutdown (src/app/app.h), the loop
// driven by the host (src/host/frame_loop.h).
#include <SDL2/SDL_main.h>  // on Windows, SDL's WinMain calls this main with UTF-8 arguments

#include "app/app.h"
#include "host/frame_loop.h"

static bool one_frame(void* app) { return app_frame(*static_cast<App*>(app)); }
static int stop(void* app) { return app_stop(*static_cast<App*>(app)); }

int main(int argc, char** argv) {
  App app = {};
  int exitStatus = 0;
  if (!app_start(app, argc, argv, exitStatus)) return exitStatus;
  return run_frame_loop({one_frame, stop, &app});  // the desktop loops on app_frame; the browser's animation frames call it
}
