/*
 * Steps a HeadlessRun one frame at a time. begin_headless_frame advances the clock and takes the
 * frame's ticks. run_headless_ticks runs them with the mouse motion in the first tick, keeps the
 * shake and records the frame in the replay. finish_headless_frame then adds the camera-jitter
 * draw from the same generator.
 */
#include "autopilot/headless_run.h"

#include "game/sim.h"

int32_t begin_headless_frame(HeadlessRun& run) {
  advance_frame_clock(run.clock, HEADLESS_FRAME_SECONDS);
  return take_ticks(run.clock);
}

bool run_headless_ticks(HeadlessRun& run, int32_t ticks, int32_t mouseDx, int32_t mouseDy) {
  FrameTicks frame = {};
  frame.count = ticks;
  // A frame of no ticks, as in the intro, has no tick to carry the motion, so the motion is
  // dropped.
  if (ticks > 0) {
    frame.inputs[0].mouseDx = mouseDx;
    frame.inputs[0].mouseDy = mouseDy;
  }
  run.events.len = 0;
  FrameStep step = run_frame_ticks(run.world, run.rng, run.debugCam, frame, run.runTicks, run.events);
  apply_tick_shake(run.events, run.shake);  // only the shake matters without a window
  add_replay_frame(run.replay, frame, step);
  // Only the ticks actually run are added, so the count stops at the run's end.
  run.runTicks += step.ticksRun;
  return step.ended;
}

bool finish_headless_frame(HeadlessRun& run, int32_t ticks, int32_t mouseDx, int32_t mouseDy) {
  bool ended = run_headless_ticks(run, ticks, mouseDx, mouseDy);
  draw_camera_jitter(run.rng);  // the composition's, every frame, intro included
  return ended;
}

float headless_seconds(const HeadlessRun& run) { return float(double(run.runTicks) * TICK_PERIOD); }

void free_headless_run(HeadlessRun& run) {
  release_world(run.world);
  list_free(run.events);
}
