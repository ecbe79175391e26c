/*
 * Runs a saved replay beside the player on a copy of the freshly built world and generator, with
 * its events discarded. Starting always stops any earlier shadow first, so its copy is freed.
 */
#include "replay/shadow_run.h"

bool start_shadow(ShadowRun& shadow, const Replay& replay, uint32_t seedBeforeBuild, const World& fresh,
                  Rng rngAfterBuild) {
  stop_shadow(shadow);
  if (!replay.ended || replay.seed != seedBeforeBuild || replay.debugCam) return false;
  shadow.replay = replay;
  shadow.world = {};
  copy_world(fresh, shadow.world);  // the grid stays the builder's
  shadow.rng = rngAfterBuild;
  shadow.debugCam = false;
  shadow.nextFrame = 0;
  shadow.ticks = 0;
  shadow.on = true;
  return true;
}

void step_shadow(ShadowRun& shadow, int64_t playerTicks) {
  if (!shadow.on) return;
  // The shadow steps whole frames only, so it can pass playerTicks by part of a frame. Once its
  // frames run out, it stands still.
  while (shadow.ticks < playerTicks && shadow.nextFrame < shadow.replay.frames.size()) {
    FrameTicks ticks = replay_frame_ticks(shadow.replay, shadow.nextFrame++);
    shadow.events.len = 0;
    step_frame_headless(shadow.world, shadow.rng, shadow.debugCam, ticks, shadow.ticks, shadow.events);
    shadow.ticks += ticks.count;
  }
}

void stop_shadow(ShadowRun& shadow) {
  if (shadow.on) release_world(shadow.world);
  list_free(shadow.events);
  shadow.on = false;
  shadow.world = {};
}
