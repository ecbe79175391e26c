#include "frame/frame_step.h"

#include "game/replay_hash.h"
#include "trace.h"

float tick_length(const FrameTicks& ticks) { return time_scale(ticks.slow, ticks.fast) * TICK_PERIOD; }

FrameStep run_frame_ticks(World& world, bool& debugCam, const FrameTicks& ticks, int64_t runTicks, TickEvents& events) {
  FrameStep step = {};
  float h = tick_length(ticks);
  for (int32_t i = 0; i < ticks.count; i++) {
    TraceScope scope("tick loop");
    bool wasAlive = !world.dead;
    bool ended = run_tick(world, debugCam, ticks.inputs[i], h, events);
    if (!wasAlive) continue;
    step.ticksRun++;
    if (ended) {
      step.ended = true;
      step.endHash = run_state_hash(world);
      step.endDistance = world.pos.x - world.origin.x;
    } else if ((runTicks + step.ticksRun) % CHECKPOINT_TICKS == 0) {
      step.checkpoint = true;
      step.checkpointHash = run_state_hash(world);
    }
  }
  return step;
}

FrameStep step_frame_headless(World& world, bool& debugCam, const FrameTicks& ticks, int64_t runTicks,
                              TickEvents& events) {
  FrameStep step = run_frame_ticks(world, debugCam, ticks, runTicks, events);
  // compose_frame's camera jitter, drawn even when the shake is 0.
  random_unit();
  random_unit();
  return step;
}
