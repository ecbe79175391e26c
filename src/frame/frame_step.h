// One frame of simulation without a window: the frame's ticks, each with its
// own input, then the two values the frame's composition draws from the run's
// generator for the camera jitter. The game's frame loop runs its ticks
// through run_frame_ticks too, so a headless run (replay verification, golden
// tests, look-ahead) advances exactly like the window does, frame by frame.
//
//   FrameTicks ticks = {count, slow, fast, {inputs...}};
//   FrameStep step = step_frame_headless(world, rng, debugCam, ticks, runTicks, events);
//   runTicks += step.ticksRun;  // events: what the ticks asked for; ignore or play them
//   if (step.ended) ...         // the one report of the run's end, with its hash and distance
#pragma once

#include <cstdint>

#include "frame/frame_clock.h"
#include "game/sim.h"

// State hashes are taken every this many ticks of a run (counted from the
// world's build), so a replay that diverges can say roughly where.
const int32_t CHECKPOINT_TICKS = 250;

// One frame's ticks as the frame loop runs them: all with the same length,
// each with its own input (the first holds the frame's mouse motion and
// key-down edges, the rest usually nothing).
struct FrameTicks {
  int32_t count;  // 0 .. MAX_TICKS_PER_FRAME
  bool slow;      // slow-motion key held: 0.1 game seconds per real second
  bool fast;      // fast-forward key held: 5 times that
  TickInput inputs[MAX_TICKS_PER_FRAME];
};

// Game seconds one of the frame's ticks advances.
float tick_length(const FrameTicks& ticks);

// What a frame's ticks did to the run. The frame loop learns of the run's end
// here and nowhere else.
struct FrameStep {
  int32_t ticksRun;   // ticks of this frame that ran while the run was on (up to its end)
  bool ended;         // the run ended in one of this frame's ticks (world.dead turned true)
  uint64_t endHash;   // run_state_hash right after that tick
  float endDistance;  // the run's distance at its end
  bool checkpoint;    // a tick of this frame was a multiple of CHECKPOINT_TICKS
  uint64_t checkpointHash;
};

// Runs the frame's ticks over the world (all of them, also those after an end,
// as the window does) and appends their events. `runTicks` is how many ticks
// of the run went before this frame, for the checkpoints; ticks after the end
// count for nothing.
FrameStep run_frame_ticks(World& world, Rng& rng, bool& debugCam, const FrameTicks& ticks, int64_t runTicks,
                          TickEvents& events);

// The composition's two draws for the camera's shake, u1 (x) then u2 (y),
// each in [0, 1). Every composed frame takes them, shake or not, so a stepper
// that runs frames without composing them takes them here instead.
struct CameraJitter {
  float u1, u2;
};
CameraJitter draw_camera_jitter(Rng& rng);

// run_frame_ticks, then the composition's two jitter draws: the whole effect
// of one frame on the run, without drawing anything.
FrameStep step_frame_headless(World& world, Rng& rng, bool& debugCam, const FrameTicks& ticks, int64_t runTicks,
                              TickEvents& events);
