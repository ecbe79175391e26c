/*
 * Carries out the frame's window-level actions read from app.actions.
 */
#include "app/hot_keys.h"

#include <algorithm>
#include <cstdio>

#include "app/app.h"
#include "app/page.h"
#include "trace.h"

void handle_hot_keys(App& app, int gameDisplay) {
  const FrameActions& actions = app.actions;
  // The fullscreen state that toggle_fullscreen returns replaces app.fullscreen.
  if (actions.fullscreen) app.fullscreen = toggle_fullscreen(*app.window, gameDisplay, app.fullscreen);
  if (actions.gifCapture) toggle_gif_capture(app.gif, app.canvas, app.gifPath.c_str());
  if (actions.writeTrace) {
    if (trace_write(app.tracePath.c_str())) {
      printf("printed profiling trace\n");
      page_file_written(app.tracePath);
    } else
      printf("could not write trace.json\n");
  }
  // max only moves the intro clock forward, so a clock already past INTRO_LENGTH stays where it
  // is.
  if (actions.skipIntro) app.clock.introClock = std::max(app.clock.introClock, INTRO_LENGTH);
}
