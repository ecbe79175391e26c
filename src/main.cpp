// Entry point: start-up, the frame loop, shutdown (src/app/app.h).
#include "app/app.h"

int main(int argc, char** argv) {
  App app = {};
  int exitStatus = 0;
  if (!app_start(app, argc, argv, exitStatus)) return exitStatus;
  while (app_frame(app)) {
  }
  return app_stop(app);
}
