/*
 * Runs a frame's ticks at one length and reports the run's end or a checkpoint. It then takes the
 * two jitter draws, so a headless frame advances the generator like a composed one.
 */
#include "frame/frame_step.h"

#include "game/replay_hash.h"
#include "trace.h"

float tick_length(const FrameTicks& ticks) { return time_scale(ticks.slow, ticks.fast) * TICK_PERIOD; }

FrameStep run_frame_ticks(World& world, Rng& rng, bool& debugCam, const FrameTicks& ticks, int64_t runTicks,
                          TickEvents& events) {
  FrameStep step = {};
  float h = tick_length(ticks);
  for (int32_t i = 0; i < ticks.count; i++) {
    TraceScope scope("tick loop");
    bool wasAlive = !world.dead;
    run_tick(world, rng, debugCam, ticks.inputs[i], h, events);
    // A tick begun with the world dead is not counted or checked, so the end is reported once.
    if (!wasAlive) continue;
    step.ticksRun++;
    if (world.dead) {
      step.ended = true;
      step.endHash = run_state_hash(world, rng);
      step.endDistance = world.pos.x - world.origin.x;
    } else if ((runTicks + step.ticksRun) % CHECKPOINT_TICKS == 0) {
      step.checkpoint = true;
      step.checkpointHash = run_state_hash(world, rng);
    }
  }
  return step;
}

CameraJitter draw_camera_jitter(Rng& rng) {
  CameraJitter jitter;
  jitter.u1 = random_unit(rng);
  jitter.u2 = random_unit(rng);
  return jitter;
}

FrameStep step_frame_headless(World& world, Rng& rng, bool& debugCam, const FrameTicks& ticks, int64_t runTicks,
                              TickEvents& events) {
  FrameStep step = run_frame_ticks(world, rng, debugCam, ticks, runTicks, events);
  // The values are discarded; only the generator's advance matters.
  draw_camera_jitter(rng);
  return step;
}
