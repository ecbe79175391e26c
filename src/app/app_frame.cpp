// One pass of the frame loop: the steps in their fixed order, one call each.
#include <glad/gl.h>

#include <cstdio>

#include "app/app.h"
#include "app/frame_input.h"
#include "app/hot_keys.h"
#include "app/tick_events_play.h"
#include "check.h"
#include "host/audio.h"
#include "host/debug_ui.h"
#include "host/present.h"
#include "shader.h"
#include "trace.h"

// Advances the run by the frame's ticks, plays what they asked for and keeps
// what the run's owner keeps of them.
static void run_the_ticks(App& app, bool uiWantsKeyboard, double frameStart) {
  bool playbackFrame = app.playback.on;
  FrameTicks ticks = take_frame_ticks(app, uiWantsKeyboard, frameStart);
  app.tickEvents.len = 0;
  double simulationStart = trace_elapsed_seconds();
  FrameStep step = run_frame_ticks(app.world, app.rng, app.debugCam, ticks, app.runTicks, app.tickEvents);
  app.timing.simulation += trace_elapsed_seconds() - simulationStart;
  app.runTicks += step.ticksRun;
  step_shadow(app.shadow, app.runTicks);
  if (playbackFrame && !app.playback.on) report_playback_end(app.playback, step);
  play_tick_events(app.tickEvents, app.shake);
  keep_run_frame(app, ticks, step);
}

// The hit boxes' toggle, the frame's picture into the canvas (the name field
// on the game-over screen while it is open), then the shadow's toggle, the new level and the
// level switch (the picture still shows the old world).
static void compose(App& app, float dt, float fps) {
  bool autopilot = app.owner == RunOwner::Autopilot;
  if (app.actions.hitBoxes) toggle_debug_flag("debugDraw", app.debugDraw);
  GameOverBoard board = {app.board.standing, app.board.nameField.open, app.board.nameField.text};
  bool boardTexts = !board.lines.empty() || board.prompt;
  FrameInfo frame = {app.clock.introClock,
                     dt,
                     fps,
                     autopilot ? app.pilotRecord : app.settings.record,
                     app.gif.capturing,
                     app.debugDraw,
                     app.owner == RunOwner::Replay,
                     autopilot,
                     app.levelChoice.daily && app.owner != RunOwner::Replay ? "TODAY" : nullptr,
                     boardTexts ? &board : nullptr,
                     app.shadow.on ? &app.shadow.world : nullptr};
  double compositionStart = trace_elapsed_seconds();
  FrameCues cues = compose_frame(app.canvas, app.world, app.rng, app.sprites, frame, app.shake);
  app.timing.composition += trace_elapsed_seconds() - compositionStart;
  play_frame_cues(cues);
  if (app.actions.toggleShadow) toggle_shadow(app);
  if (app.actions.newRun) {
    restart_run(app);
  } else if (app.actions.switchLevel && !app.playback.on && (app.clock.introClock < INTRO_LENGTH || app.world.dead)) {
    switch_level_choice(app);
  }
}

// The canvas into the window, then the Imm renderer's and the debug UI's frames.
static void present(App& app, DrawableSize drawable, int windowWidth, int windowHeight) {
  draw_canvas(app.canvas, app.blitProgram, drawable.w, drawable.h);
  check_gl_error("draw_canvas()");
  glClear(GL_DEPTH_BUFFER_BIT);
  app.imm.begin(windowWidth, windowHeight);
  app.imm.flush();
  glEnable(GL_CULL_FACE);
  run_debug_ui_frame(drawable.w, drawable.h);
}

static void swap_buffers(App& app) {
  TraceScope scope("buffer swap");
  if (app.timedemo)
    SDL_GL_SwapWindow(app.window.window);  // measure the loop, not the display
  else
    swap_window(app.window);
}

bool app_frame(App& app) {
  SDL_Window* window = app.window.window;
  trace_begin("frame loop");
  double frameStart = trace_elapsed_seconds();
  int windowWidth, windowHeight;
  SDL_GetWindowSize(window, &windowWidth, &windowHeight);
  int gameDisplay = SDL_GetWindowDisplayIndex(window);

  if (app.extraInput.frame) app.extraInput.frame(app.extraInput.state);
  bool quit = process_events(app.input, window);
  SDL_SetRelativeMouseMode(SDL_TRUE);

  double now = trace_elapsed_seconds();
  float dt = float(now - app.prevTime);
  CHECK(dt > 0);
  advance_frame_clock(app.clock, dt);
  app.pad = read_controller(app.controllerPlay, app.input, dt);

  // The name field for the board takes every key while it is open: no action then.
  bool typing = board_play_frame(app);
  bool uiWantsKeyboard = debug_ui_wants_keyboard() || typing;
  app.actions = typing ? FrameActions{} : read_frame_actions(app.input, app.pad, uiWantsKeyboard);
  run_the_ticks(app, uiWantsKeyboard, frameStart);
  advance_gif_timer(app.gif, dt);
  float fps = measure_frame_rate(app.fpsMeter, dt, app.frameCounter);
  handle_hot_keys(app, gameDisplay);

  DrawableSize drawable = prepare_window(window);
  compose(app, dt, fps);
  double presentationStart = trace_elapsed_seconds();
  present(app, drawable, windowWidth, windowHeight);
  capture_gif_frame(app.gif, app.canvas);

  reset_frame_edges(app.input);
  check_gl_error("after everything");
  if (trace_elapsed_seconds() - frameStart > 0.004) trace_instant("frame >4ms");
  swap_buffers(app);
  app.timing.presentation += trace_elapsed_seconds() - presentationStart;
  fflush(stdout);
  fflush(stderr);
  if (!app.timedemo && !(SDL_GetWindowFlags(window) & SDL_WINDOW_INPUT_FOCUS)) SDL_Delay(30);
  trace_end("frame loop");
  app.prevTime = now;
  app.frameCounter++;
  // From the second frame on: the browser shows a frame when its call returns.
  if (app.frameCounter > 1) finish_audio_loading();

  if (app.timedemo && !app.playback.on) {
    printf("%s\n", timedemo_line(app.timing, trace_elapsed_seconds()).c_str());
    return false;
  }
  return !(quit || app.actions.quit);
}
