// The shadow: a saved run played beside the player's on a world of its own
// that shares the level's grid. Its figure is where its replay puts it, frame
// for frame, and the player's run ends with the same hash with or without it.
#include "replay/shadow_run.h"

#include <gtest/gtest.h>

#include <vector>

#include "game/daily_level.h"
#include "game/replay_hash.h"
#include "replay/replay_verify.h"
#include "scripted_run.h"

namespace {

uint32_t day_seed() {
  Day day;
  parse_day("2026-12-17", day);
  return daily_state(day);
}

// Two players on the day's level: one aims up early, the other sweeps the aim first.
ScriptFrame aims_up(int32_t frame, const World&) { return {false, false, 0, frame % 6 == 0 && frame > 20 ? -60 : 0}; }
ScriptFrame sweeps(int32_t frame, const World&) {
  if (frame < 90) return {false, false, frame % 2 ? 40 : -25, frame % 3 ? 30 : -20};
  return {false, false, 0, frame % 5 == 0 ? -60 : 0};
}

struct Frame {
  Vec2 pos, vel;
  bool dead;
};

TEST(ShadowRun, ItsFigureFollowsItsReplayExactly) {
  uint32_t seed = day_seed();
  ScriptedRun best = run_script(seed, false, sweeps, 20000);
  ASSERT_TRUE(best.replay.ended);
  // The replay played headless on a level of its own: where it puts the figure after each frame.
  std::vector<Frame> expected;
  uint64_t expectedHash = 0;
  {
    TestLevel level;
    Rng rng = {seed};
    World world = level.build(rng);
    bool debugCam = false;
    TickEvents events = {};
    int64_t ticks = 0;
    for (size_t i = 0; i < best.replay.frames.size(); i++) {
      FrameTicks frame = replay_frame_ticks(best.replay, i);
      events.len = 0;
      step_frame_headless(world, rng, debugCam, frame, ticks, events);
      ticks += frame.count;
      expected.push_back({world.pos, world.vel, world.dead});
    }
    expectedHash = run_state_hash(world, rng);
    list_free(events);
    release_world(world);
  }
  // The shadow beside a player's world built from the same state, one frame at a time.
  TestLevel level;
  Rng rng = {seed};
  World player = level.build(rng);
  ShadowRun shadow = {};
  ASSERT_TRUE(start_shadow(shadow, best.replay, seed, player, rng));
  EXPECT_EQ(shadow.world.grid.cells, player.grid.cells);  // shared, not copied
  EXPECT_NE(shadow.world.ghosts.data, player.ghosts.data);
  for (size_t i = 0; i < expected.size(); i++) {
    step_shadow(shadow, shadow.ticks + 1);  // every frame of a run without its intro runs ticks
    ASSERT_EQ(shadow.nextFrame, i + 1);
    EXPECT_EQ(memcmp(&shadow.world.pos, &expected[i].pos, sizeof(Vec2)), 0) << "frame " << i;
    EXPECT_EQ(memcmp(&shadow.world.vel, &expected[i].vel, sizeof(Vec2)), 0) << "frame " << i;
    EXPECT_EQ(shadow.world.dead, expected[i].dead) << "frame " << i;
  }
  EXPECT_EQ(run_state_hash(shadow.world, shadow.rng), expectedHash);
  step_shadow(shadow, shadow.ticks + 1000);  // past its end: nothing more to play
  EXPECT_EQ(shadow.nextFrame, expected.size());
  stop_shadow(shadow);
  release_world(player);
}

TEST(ShadowRun, ThePlayersRunHashesTheSameWithTheShadowOnAndOff) {
  uint32_t seed = day_seed();
  ScriptedRun best = run_script(seed, false, sweeps, 20000);
  ScriptedRun run = run_script(seed, false, aims_up, 20000);  // recorded with no shadow
  ASSERT_TRUE(best.replay.ended);
  ASSERT_TRUE(run.replay.ended);
  TestLevel level;
  Rng rng = {seed};
  World world = level.build(rng);
  ShadowRun shadow = {};
  ASSERT_TRUE(start_shadow(shadow, best.replay, seed, world, rng));
  bool debugCam = false;
  TickEvents events = {};
  int64_t runTicks = 0;
  FrameStep end = {};
  for (size_t i = 0; i < run.replay.frames.size(); i++) {
    FrameTicks frame = replay_frame_ticks(run.replay, i);
    events.len = 0;
    FrameStep step = step_frame_headless(world, rng, debugCam, frame, runTicks, events);
    runTicks += step.ticksRun;
    if (step.ended) end = step;
    step_shadow(shadow, runTicks);
  }
  EXPECT_TRUE(end.ended);
  EXPECT_EQ(end.endHash, run.replay.endHash);
  EXPECT_EQ(end.endDistance, run.replay.endDistance);
  EXPECT_GT(shadow.nextFrame, 0u);
  // And the shadow's own run was not bent by the player's either.
  EXPECT_NE(memcmp(&shadow.world.pos, &world.pos, sizeof(Vec2)), 0);
  stop_shadow(shadow);
  list_free(events);
  release_world(world);
}

TEST(ShadowRun, OnlyACompleteRunOfTheSameLevelWithoutTheDebugCamera) {
  uint32_t seed = day_seed();
  ScriptedRun best = run_script(seed, false, sweeps, 20000);
  TestLevel level;
  Rng rng = {seed};
  World world = level.build(rng);
  ShadowRun shadow = {};
  EXPECT_FALSE(start_shadow(shadow, best.replay, seed + 1, world, rng));
  Replay unfinished = best.replay;
  unfinished.ended = false;
  EXPECT_FALSE(start_shadow(shadow, unfinished, seed, world, rng));
  Replay camera = best.replay;
  camera.debugCam = true;
  EXPECT_FALSE(start_shadow(shadow, camera, seed, world, rng));
  EXPECT_FALSE(shadow.on);
  release_world(world);
}

// A world copied mid-run, into an empty world or over an earlier copy (whose
// memory is reused), steps exactly as the original from there: same state
// after every frame and the replay's own end, with lists and an enemy index of
// its own over the same grid.
TEST(CopyWorld, AMidRunCopyStepsAsTheOriginal) {
  uint32_t seed = day_seed();
  ScriptedRun run = run_script(seed, false, sweeps, 20000);
  ASSERT_TRUE(run.replay.ended);
  size_t half = run.replay.frames.size() / 2;
  for (bool overAnEarlierCopy : {false, true}) {
    SCOPED_TRACE(overAnEarlierCopy ? "over an earlier copy" : "into an empty world");
    TestLevel level;
    Rng rng = {seed};
    World world = level.build(rng);
    World copy = {};
    if (overAnEarlierCopy) copy_world(world, copy);  // at the start: other enemies, other bullets
    bool debugCam = false;
    TickEvents events = {};
    int64_t ticks = 0;
    for (size_t i = 0; i < half; i++) {
      FrameTicks frame = replay_frame_ticks(run.replay, i);
      events.len = 0;
      ticks += step_frame_headless(world, rng, debugCam, frame, ticks, events).ticksRun;
    }
    ASSERT_TRUE(enemy_index_fits(world));
    copy_world(world, copy);
    EXPECT_TRUE(enemy_index_fits(copy));
    EXPECT_EQ(copy.grid.cells, world.grid.cells);
    EXPECT_NE(copy.walkers.data, world.walkers.data);
    EXPECT_NE(copy.enemyIndex.spans.data, world.enemyIndex.spans.data);

    Rng copyRng = rng;
    bool copyCam = false;
    int64_t copyTicks = ticks;
    FrameStep end = {};
    for (size_t i = half; i < run.replay.frames.size(); i++) {
      FrameTicks frame = replay_frame_ticks(run.replay, i);
      events.len = 0;
      ticks += step_frame_headless(world, rng, debugCam, frame, ticks, events).ticksRun;
      events.len = 0;
      FrameStep step = step_frame_headless(copy, copyRng, copyCam, frame, copyTicks, events);
      copyTicks += step.ticksRun;
      if (step.ended) end = step;
      ASSERT_EQ(run_state_hash(copy, copyRng), run_state_hash(world, rng)) << "frame " << i;
    }
    EXPECT_TRUE(end.ended);
    EXPECT_EQ(end.endHash, run.replay.endHash);
    list_free(events);
    release_world(copy);
    release_world(world);
  }
}

TEST(CopyWorld, WithoutListsKeepsEverythingElseAndNoIndex) {
  TestLevel level;
  Rng rng = {day_seed()};
  World world = level.build(rng);
  World copy = {};
  copy_world(world, copy);  // a full copy first: its lists and index must not linger
  copy_world_without_lists(world, copy);
  EXPECT_EQ(memcmp(&copy.pos, &world.pos, sizeof(Vec2)), 0);
  EXPECT_EQ(memcmp(&copy.origin, &world.origin, sizeof(Vec2)), 0);
  EXPECT_EQ(copy.grid.cells, world.grid.cells);
  EXPECT_EQ(copy.ghosts.len + copy.walkers.len + copy.bullets.len, 0u);
  EXPECT_GT(copy.ghosts.cap, 0u);  // its memory kept for the caller to fill
  EXPECT_FALSE(enemy_index_fits(copy));
  EXPECT_EQ(copy.enemyIndex.spans.len, 0u);
  release_world(copy);
  release_world(world);
}

}  // namespace
