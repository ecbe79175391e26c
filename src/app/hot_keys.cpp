#include "app/hot_keys.h"

#include <algorithm>
#include <cstdio>

#include "app/app.h"
#include "app/page.h"
#include "trace.h"

// Held now, or pressed or released during this frame: a quick chord can
// release Ctrl in the same frame as it presses G, and it still means Ctrl+G.
static bool modifier(const InputState& input, SDL_Scancode left, SDL_Scancode right) {
  for (SDL_Scancode key : {left, right})
    if (input.held[key] || FRAME_DOWN(input, key) || input.frame.up[key]) return true;
  return false;
}

void handle_hot_keys(App& app, int gameDisplay) {
  const InputState& input = app.input;
  if (FRAME_DOWN(input, SDL_SCANCODE_RETURN) && modifier(input, SDL_SCANCODE_LALT, SDL_SCANCODE_RALT))
    app.fullscreen = toggle_fullscreen(app.window.window, gameDisplay, app.fullscreen);
  bool ctrl = modifier(input, SDL_SCANCODE_LCTRL, SDL_SCANCODE_RCTRL);
  bool gui = modifier(input, SDL_SCANCODE_LGUI, SDL_SCANCODE_RGUI);
  if ((FRAME_DOWN(input, SDL_SCANCODE_G) && (ctrl || gui)) || app.pad.toggleRecording)
    toggle_gif_capture(app.gif, app.canvas, app.gifPath.c_str());
  if (FRAME_DOWN(input, SDL_SCANCODE_BACKSLASH) && ctrl) {
    if (trace_write(app.tracePath.c_str())) {
      printf("printed profiling trace\n");
      page_file_written(app.tracePath);
    } else
      printf("could not write trace.json\n");
  }
  if (FRAME_DOWN(input, SDL_SCANCODE_C) || app.pad.skipIntro)
    app.clock.introClock = std::max(app.clock.introClock, INTRO_LENGTH);
}
