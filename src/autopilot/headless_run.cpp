#include "autopilot/headless_run.h"

#include "game/sim.h"

int32_t begin_headless_frame(HeadlessRun& run) {
  advance_frame_clock(run.clock, HEADLESS_FRAME_SECONDS);
  return take_ticks(run.clock);
}

bool run_headless_ticks(HeadlessRun& run, int32_t ticks, int32_t mouseDx, int32_t mouseDy) {
  FrameTicks frame = {};
  frame.count = ticks;
  if (ticks > 0) {
    frame.inputs[0].mouseDx = mouseDx;
    frame.inputs[0].mouseDy = mouseDy;
  }
  run.events.len = 0;
  FrameStep step = run_frame_ticks(run.world, run.debugCam, frame, run.ticksRun, run.events);
  // Only the shake matters here; no sound player is installed off the window.
  for (const TickEvent& event : run.events) {
    if (event.kind == TickEventKind::AddShake) run.shake += event.value;
    if (event.kind == TickEventKind::SetShake) run.shake = event.value;
  }
  record_frame(run.replay, frame, step);
  run.ticksRun += step.ticksRun;
  return step.ended;
}

void skip_camera_jitter() {
  // The composition's camera jitter: two draws every frame, intro included.
  random_unit();
  random_unit();
}

bool finish_headless_frame(HeadlessRun& run, int32_t ticks, int32_t mouseDx, int32_t mouseDy) {
  bool ended = run_headless_ticks(run, ticks, mouseDx, mouseDy);
  skip_camera_jitter();
  return ended;
}

float headless_seconds(const HeadlessRun& run) { return float(double(run.ticksRun) * TICK_PERIOD); }

void free_headless_run(HeadlessRun& run) {
  release_world(run.world);
  list_free(run.events);
}
