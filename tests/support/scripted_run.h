// Scripted runs: the game's frame loop at a steady 60 frames per second,
// headless, with input from a small script instead of a player. Deterministic,
// so the same seed and script always record the same replay. Used by the
// golden-replay tool and the replay tests.
#pragma once

#include <cstdint>

#include "frame/frame_step.h"
#include "level/level.h"
#include "test_level.h"
#include "replay/replay.h"

// What the script does in one frame: the speed keys, and mouse motion given
// to the frame's first tick (as the frame loop hands it over).
struct ScriptFrame {
  bool slow, fast;
  int32_t mouseDx, mouseDy;
};
using Script = ScriptFrame (*)(int32_t frame, const World& world);

struct ScriptedRun {
  Replay replay;       // complete when the run ended within the limit
  int32_t walkerHits;  // walker strikes heard during the run
  int32_t shieldHits;  // bullets that rebounded off the shield
};

// Seeds the generator, builds the world with `level` (whose block it holds
// until the return), and plays frames until the run ends or `maxTicks` ticks
// have run. With the intro, the first ten seconds of frames run no ticks, as
// after start-up; without it the run starts moving at once, as after R.
inline ScriptedRun run_script_on(TestLevel& level, uint32_t seed, bool withIntro, Script script, int64_t maxTicks) {
  ScriptedRun run = {};
  Rng rng = {seed};
  start_replay(run.replay, seed, false);
  World world = level.build(rng);
  bool debugCam = false;
  FrameClock clock = {withIntro ? 0.0f : INTRO_LENGTH, 0};
  TickEvents events = {};
  int64_t runTicks = 0;
  for (int32_t frame = 0; !run.replay.ended && runTicks < maxTicks; frame++) {
    advance_frame_clock(clock, 1.0f / 60);
    FrameTicks ticks = {};
    ticks.count = take_ticks(clock);
    ScriptFrame s = script(frame, world);
    ticks.slow = s.slow;
    ticks.fast = s.fast;
    if (ticks.count > 0) {
      ticks.inputs[0].mouseDx = s.mouseDx;
      ticks.inputs[0].mouseDy = s.mouseDy;
    }
    events.len = 0;
    FrameStep step = step_frame_headless(world, rng, debugCam, ticks, runTicks, events);
    runTicks += step.ticksRun;
    add_replay_frame(run.replay, ticks, step);
    for (const TickEvent& e : events) {
      if (e.kind != TickEventKind::PlaySound) continue;
      if (e.sound == Sound::WalkerHit1 || e.sound == Sound::WalkerHit2) run.walkerHits++;
      if (e.sound == Sound::HitShield) run.shieldHits++;
    }
  }
  list_free(events);
  release_world(world);
  return run;
}

// run_script_on with a level of its own, read from `root` (null: the game's res/).
inline ScriptedRun run_script(uint32_t seed, bool withIntro, Script script, int64_t maxTicks,
                              const char* root = nullptr) {
  TestLevel level(root);
  return run_script_on(level, seed, withIntro, script, maxTicks);
}
