// Headless frames: what the window's frame loop does to the World, without a
// window. Each frame lasts 1/60 s of real time; the game's frame clock turns it
// into ticks, the frame's mouse motion goes into its first tick (as the event
// pump hands it over), and the frame ends with the two camera-jitter draws the
// composition takes from the shared generator. A run played this way draws
// the same numbers as the game at 60 fps, so it is the same run.
//
//   HeadlessRun run = {};
//   random_seed(seed);
//   run.world = build_world();
//   for (;;) {
//     int32_t ticks = begin_headless_frame(run);
//     ... decide the mouse motion ...
//     finish_headless_frame(run, ticks, dx, dy);
//   }
#pragma once

#include <cstdint>
#include <vector>

#include "frame_clock.h"
#include "world.h"

const float HEADLESS_FRAME_SECONDS = 1.0f / 60;

// One frame's input, kept so a run can be written out and played again.
struct FrameInput {
  int32_t ticks;             // ticks the frame ran
  float timeScale;           // game seconds per real second
  int32_t mouseDx, mouseDy;  // pixels, handed to the frame's first tick
};

struct HeadlessRun {
  World world;
  FrameClock clock;
  float shake;                     // kept only because the tick adds to it
  float record;                    // this run's own best, NaN-free: starts at 0
  int64_t ticksRun;                // ticks since the run began
  std::vector<FrameInput> frames;  // every frame so far, in order
};

// Starts the next frame: advances the clock by one 60 fps frame and returns
// how many ticks the frame runs (none during the intro).
int32_t begin_headless_frame(HeadlessRun& run);

// Runs the frame's ticks at time scale 1 with the mouse motion in the first,
// then the two jitter draws. Returns true when the run ended in this frame.
bool finish_headless_frame(HeadlessRun& run, int32_t ticks, int32_t mouseDx, int32_t mouseDy);

// The two halves of finish_headless_frame, for a caller that composes the
// frame itself (the composition then takes the jitter draws).
bool run_headless_ticks(HeadlessRun& run, int32_t ticks, int32_t mouseDx, int32_t mouseDy);
void skip_camera_jitter();

// Game seconds the run has been played.
float headless_seconds(const HeadlessRun& run);
