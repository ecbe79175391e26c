/*
 * Desktop driver: loops on app_frame, then returns app_stop's status.
 */
#include "app/frame_loop.h"

#include "app/app.h"

const bool ESCAPE_ENDS_LOOP = true;

int run_frame_loop(App& app) {
  while (app_frame(app)) {
  }
  return app_stop(app);
}
