#include "replay/shadow_run.h"

#include "game/enemy_index.h"

template <typename T>
static List<T> copy_list(const List<T>& source) {
  List<T> copy = {};
  list_reserve(copy, source.len);
  for (const T& item : source) list_add(copy, item);
  return copy;
}

World copy_world_sharing_grid(const World& world) {
  World copy = world;
  copy.ghosts = copy_list(world.ghosts);
  copy.walkers = copy_list(world.walkers);
  copy.bullets = copy_list(world.bullets);
  // The index describes the source's lists: the copy gets one of its own, over its own lists.
  copy.enemyIndex = {};
  if (enemy_index_fits(world)) {
    copy.enemyIndex = world.enemyIndex;
    copy.enemyIndex.spans = copy_list(world.enemyIndex.spans);
    copy.enemyIndex.decaying = copy_list(world.enemyIndex.decaying);
    copy.enemyIndex.ghostData = copy.ghosts.data;
    copy.enemyIndex.walkerData = copy.walkers.data;
  }
  return copy;
}

bool start_shadow(ShadowRun& shadow, const Replay& replay, uint32_t seedBeforeBuild, const World& fresh,
                  Rng rngAfterBuild) {
  stop_shadow(shadow);
  if (!replay.ended || replay.seed != seedBeforeBuild || replay.debugCam) return false;
  shadow.replay = replay;
  shadow.world = copy_world_sharing_grid(fresh);
  shadow.rng = rngAfterBuild;
  shadow.debugCam = false;
  shadow.nextFrame = 0;
  shadow.ticks = 0;
  shadow.on = true;
  return true;
}

void step_shadow(ShadowRun& shadow, int64_t playerTicks) {
  if (!shadow.on) return;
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
