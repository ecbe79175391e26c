// The shadow: a saved run played again beside the player's, tick for tick, on
// a world of its own that shares the level's grid (the simulation only reads
// it) and copies the level's enemy lists at the build. It has its own world,
// generator and debug-camera flag, so it never touches the player's run: the
// player's run hashes the same with the shadow on or off.
//
//   World world = build_world(sections, block, rng);      // the player's new level
//   ShadowRun shadow = {};
//   start_shadow(shadow, best, seedBeforeBuild, world, rng);  // right after the build, before any tick
//   step_shadow(shadow, runTicks);                         // each frame, after the player's ticks
//   if (shadow.on) ... draw a faint figure at shadow.world.pos
//   stop_shadow(shadow);                                   // before the level's grid is rebuilt
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/frame_step.h"
#include "replay/replay.h"

struct ShadowRun {
  bool on;        // a run is being played
  Replay replay;  // the run played
  World world;    // its lists are the shadow's own, its grid the player's level's
  Rng rng;        // its generator, after the level's build
  bool debugCam;
  size_t nextFrame;   // the replay's next frame
  int64_t ticks;      // ticks its frames have run (also after its end)
  TickEvents events;  // its ticks' events: nobody hears a shadow
};

// Starts playing `replay` beside a level just built from `seedBeforeBuild`
// into `fresh`, with `rngAfterBuild` the generator as the build left it.
// False (and the shadow off) when the replay is of another level or is not a
// complete run, or recorded the debug camera on.
bool start_shadow(ShadowRun& shadow, const Replay& replay, uint32_t seedBeforeBuild, const World& fresh,
                  Rng rngAfterBuild);

// Plays the replay's frames, in order and whole, until the shadow has run at
// least `playerTicks` ticks or its frames are all played.
void step_shadow(ShadowRun& shadow, int64_t playerTicks);

// Frees the shadow's lists; it is off.
void stop_shadow(ShadowRun& shadow);
