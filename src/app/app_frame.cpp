// One pass of the frame loop: the steps in their fixed order, one call each.
#include <cstdio>

#include "app/app.h"
#include "app/daily_shadow.h"
#include "app/frame_input.h"
#include "app/hot_keys.h"
#include "app/tick_events_play.h"
#include "check.h"
#include "host/audio.h"
#include "host/debug_ui.h"
#include "host/event_pump.h"
#include "host/gl_surface.h"
#include "host/present.h"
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

static void swap_buffers(App& app) {
  TraceScope scope("buffer swap");
  swap_window(*app.window);  // the timedemo's swaps are unpaced (app_start.cpp)
}

bool app_frame(App& app) {
  GameWindow& window = *app.window;
  trace_begin("frame loop");
  double frameStart = trace_elapsed_seconds();
  WindowSize windowSize = window_size(window);
  int gameDisplay = window_display(window);

  if (app.extraInput.frame) app.extraInput.frame(app.extraInput.state);
  bool quit = pump_events(app.input, window);
  hold_mouse_for_aiming(window);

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

  prepare_presentation(*app.presentation, window);
  compose(app, dt, fps);
  double presentationStart = trace_elapsed_seconds();
  present_canvas(*app.presentation, app.canvas, windowSize);
  capture_gif_frame(app.gif, app.canvas);

  reset_frame_edges(app.input);
  if (frame_reads_gl_errors()) check_presentation("after everything");
  if (trace_elapsed_seconds() - frameStart > 0.004) trace_instant("frame >4ms");
  swap_buffers(app);
  app.timing.presentation += trace_elapsed_seconds() - presentationStart;
  fflush(stdout);
  fflush(stderr);
  if (!app.timedemo) rest_while_unfocused(window);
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
