// Headless runs: what the window's frame loop does to a World, without a
// window, at a steady 60 frames per second. The game's frame clock turns each
// frame into ticks, the frame's mouse motion goes into its first tick (as the
// event pump hands it over), and the frame ends with the composition's two
// camera-jitter draws, so a run played this way is the run the game would
// play at 60 fps. Every frame is recorded as a replay of the run.
//
//   HeadlessRun run = {};
//   run.rng = {seed};
//   start_replay(run.replay, seed, run.debugCam);
//   run.world = build_world(sections, block, run.rng);
//   for (;;) {
//     int32_t ticks = begin_headless_frame(run);
//     ... decide the mouse motion ...
//     finish_headless_frame(run, ticks, dx, dy);
//   }
#pragma once

#include <cstdint>

#include "frame/frame_clock.h"
#include "frame/frame_step.h"
#include "replay/replay.h"
#include "game/world.h"

const float HEADLESS_FRAME_SECONDS = 1.0f / 60;

struct HeadlessRun {
  World world;
  Rng rng;            // the run's generator: the level's, the ticks' and the jitter's draws
  FrameClock clock;
  float shake;        // what the ticks and the composition make of it
  bool debugCam;      // the run's own flag (never toggled: no keys)
  int64_t runTicks;   // ticks of the run so far (none after its end), as the window counts them
  TickEvents events;  // scratch for the ticks' events
  Replay replay;      // every frame so far
};

// Starts the next frame: advances the clock by one 60 fps frame and returns
// how many ticks the frame runs (none during the intro).
int32_t begin_headless_frame(HeadlessRun& run);

// Runs the frame's ticks at normal speed with the mouse motion in the first,
// then the two jitter draws. Returns true when the run ended in this frame.
bool finish_headless_frame(HeadlessRun& run, int32_t ticks, int32_t mouseDx, int32_t mouseDy);

// The first half of finish_headless_frame, for a caller that composes the
// frame itself with run.rng (the composition then takes the jitter draws).
bool run_headless_ticks(HeadlessRun& run, int32_t ticks, int32_t mouseDx, int32_t mouseDy);

// run_headless_ticks with each tick's input given (a stick's motion, say).
bool run_headless_frame(HeadlessRun& run, const FrameTicks& frame);

// Game seconds the run has been played.
float headless_seconds(const HeadlessRun& run);

// Releases the run's world (see release_world) and its scratch events.
void free_headless_run(HeadlessRun& run);
