/*
 * Steps a HeadlessRun one 60 fps frame at a time. begin_headless_frame must come first: it feeds
 * the clock and returns the tick count. finish_headless_frame then runs those ticks, logs them as
 * a FrameInput and closes with two jitter draws from the shared generator.
 */
#include "frame_step.h"

#include "sim.h"

int32_t begin_headless_frame(HeadlessRun& run) {
  advance_frame_clock(run.clock, HEADLESS_FRAME_SECONDS);
  return take_ticks(run.clock);
}

bool run_headless_ticks(HeadlessRun& run, int32_t ticks, int32_t mouseDx, int32_t mouseDy) {
  float scale = time_scale(false, false);
  float h = scale * TICK_PERIOD;
  bool ended = false;
  for (int32_t i = 0; i < ticks; i++) {
    TickInput input = {};
    if (i == 0) {
      input.mouseDx = mouseDx;
      input.mouseDy = mouseDy;
    }
    if (run_tick(run.world, input, h, run.shake, run.record)) ended = true;
    run.ticksRun++;
  }
  // A frame with no ticks logs zero motion, since none of it reached the world.
  run.frames.push_back(FrameInput{ticks, scale, ticks > 0 ? mouseDx : 0, ticks > 0 ? mouseDy : 0});
  return ended;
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
