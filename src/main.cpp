// Entry point: start-up, the frame loop, shutdown (src/app/app.h).
#include <SDL2/SDL_main.h>  // on Windows, SDL's WinMain calls this main with UTF-8 arguments

#include "app/app.h"

int main(int argc, char** argv) {
  App app = {};  // in the browser this stack frame is never left: the page's frames use `app`
  return run_app(app, argc, argv);
}
