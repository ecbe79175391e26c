// Entry point: start-up, the frame loop, shutdown (src/app/app.h).
#include <SDL2/SDL_main.h>  // on Windows, SDL's WinMain calls this main with UTF-8 arguments

#include "app/app.h"
#include "app/frame_loop.h"

int main(int argc, char** argv) {
  App app = {};
  int exitStatus = 0;
  if (!app_start(app, argc, argv, exitStatus)) return exitStatus;
  return run_frame_loop(app);  // the desktop loops on app_frame; the browser's animation frames call it
}
