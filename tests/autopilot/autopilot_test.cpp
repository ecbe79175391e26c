// The autopilot: what it may read, its hand, and the command line that starts it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "autopilot/autopilot.h"
#include "frame/frame_clock.h"
#include "autopilot/headless_run.h"
#include "game/sim.h"

namespace {

// A 200 x 50 cell cave: floor from row 44, ceiling above row 6, a rock
// column on the way, ghosts below and beside the flight line, one walker.
struct Cave {
  std::vector<int32_t> cells;
  World world = {};

  Cave() {
    const int32_t width = 200, height = 50;
    cells.assign(size_t(width) * height * 3, -1);
    auto solid = [&](int32_t c, int32_t r) { cells[(size_t(r) * width + c) * 3 + 2] = 0; };
    for (int32_t c = 0; c < width; c++) {
      for (int32_t r = 44; r < height; r++) solid(c, r);
      for (int32_t r = 0; r < 6; r++) solid(c, r);
    }
    for (int32_t r = 30; r < 44; r++)
      for (int32_t c = 70; c < 74; c++) solid(c, r);
    world.grid = {cells.data(), width, height};
    world.pos = world.camera = world.origin = {80, 60};
    for (Vec2 at : {Vec2{70, 75}, Vec2{95, 68}, Vec2{120, 80}, Vec2{150, 62}, Vec2{180, 78}})
      list_add(world.ghosts, Ghost{at, 0.5f});
    list_add(world.walkers, Walker{{110, 86}, {110, 86}, 0, 0, false});
  }
  ~Cave() {
    list_free(world.ghosts);
    list_free(world.walkers);
    list_free(world.bullets);
  }
};

// Plays `frames` frames of four ticks in the cave with the autopilot's hand.
// Before each decision the ghosts' fire timers the autopilot is shown may be
// tampered with; the game itself always goes on from the untouched world. (The
// game's generator is not shown at all: autopilot_frame takes none.)
std::vector<int32_t> play(bool person, bool tamperFireTimers, int32_t frames, float startX = 80) {
  Cave cave;
  cave.world.pos.x = startX;
  Autopilot pilot = {};
  autopilot_start(pilot, person, 99);
  Rng rng = {1234};
  std::vector<int32_t> moves;
  bool debugCamera = false;
  TickEvents events = {};  // what the ticks ask for: not needed here
  for (int32_t f = 0; f < frames && !cave.world.dead; f++) {
    List<Ghost> realGhosts = cave.world.ghosts;
    List<Ghost> shown = {};
    if (tamperFireTimers) {
      for (Ghost g : realGhosts) list_add(shown, Ghost{g.pos, g.fireTimer + 0.37f * float(f % 3)});
      cave.world.ghosts = shown;
    }
    int32_t dx = 0, dy = 0;
    autopilot_frame(pilot, cave.world, 4, TICK_PERIOD, dx, dy);
    cave.world.ghosts = realGhosts;
    list_free(shown);
    moves.push_back(dx);
    moves.push_back(dy);
    for (int32_t t = 0; t < 4; t++) {
      TickInput input = {};
      if (t == 0) input = TickInput{dx, dy, false, false, false, false, false};
      events.len = 0;
      run_tick(cave.world, rng, debugCamera, input, TICK_PERIOD, events);
    }
  }
  autopilot_free(pilot);
  list_free(events);
  return moves;
}

TEST(Autopilot, ForbiddenInputChangesNothingItDecides) {
  // A person never reads the fire timers.
  const int32_t frames = 40;
  std::vector<int32_t> honest = play(true, false, frames);
  std::vector<int32_t> tampered = play(true, true, frames);
  EXPECT_EQ(honest, tampered);
}

TEST(Autopilot, DecisionsFollowWhatItMaySee) {
  // The comparison above means something only if the moves depend on the
  // world at all: the same cave seen from another start is flown otherwise.
  for (bool person : {false, true}) {
    SCOPED_TRACE(person ? "person" : "full");
    std::vector<int32_t> here = play(person, false, 40, 80);
    std::vector<int32_t> elsewhere = play(person, false, 40, 130);
    EXPECT_NE(here, elsewhere);
    bool moved = false;
    for (int32_t m : here) moved = moved || m != 0;
    EXPECT_TRUE(moved);
  }
}

TEST(Autopilot, FullModeReadsTheFireTimers) {
  // Without the person's limits the timers are fair input, and the moves show it.
  std::vector<int32_t> honest = play(false, false, 60);
  std::vector<int32_t> tampered = play(false, true, 60);
  EXPECT_NE(honest, tampered);
}

TEST(Autopilot, HandMovesTowardTheAimWithinAPersonsReach) {
  struct Case {
    Vec2 aim;
    float angle;
  } cases[] = {
      {{0, 1}, 0.0f}, {{3, 0}, 3.14159f}, {{0, -5}, 1.5708f}, {{2, 2}, 0.7854f}, {{-1, 0.2f}, -2.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "aim " << c.aim.x << "," << c.aim.y << " angle " << c.angle);
    Vec2 target = {3 * std::cos(c.angle), 3 * std::sin(c.angle)};
    int32_t dx, dy;
    hand_motion(c.aim, c.angle, true, dx, dy);
    EXPECT_LE(dx * dx + dy * dy, PERSON_MAX_PIXELS * PERSON_MAX_PIXELS);
    Vec2 moved = c.aim + 0.04f * Vec2{float(dx), float(dy)};
    EXPECT_LT(length(moved - target), length(c.aim - target));
    hand_motion(c.aim, c.angle, false, dx, dy);
    moved = c.aim + 0.04f * Vec2{float(dx), float(dy)};
    EXPECT_LT(length(moved - target), 0.06f);  // one frame, to the nearest pixel
  }
}

TEST(Autopilot, PersonModeNeverMovesMoreThanAPersonCould) {
  Cave cave;
  Autopilot pilot = {};
  autopilot_start(pilot, true, 5);
  Rng rng = {1};
  bool debugCamera = false;
  TickEvents events = {};  // what the ticks ask for: not needed here
  for (int32_t f = 0; f < 90 && !cave.world.dead; f++) {
    int32_t dx = 0, dy = 0;
    autopilot_frame(pilot, cave.world, 4, TICK_PERIOD, dx, dy);
    ASSERT_LE(dx * dx + dy * dy, PERSON_MAX_PIXELS * PERSON_MAX_PIXELS) << "frame " << f;
    for (int32_t t = 0; t < 4; t++)
      run_tick(cave.world, rng, debugCamera,
               TickInput{t == 0 ? dx : 0, t == 0 ? dy : 0, false, false, false, false, false},
               TICK_PERIOD, events);
  }
  autopilot_free(pilot);
  list_free(events);
}

TEST(Autopilot, PersonCountsEachGhostsReloadFromTheShotsItSees) {
  // A person never reads the timers, but a ghost that was seen firing is due
  // again after a reload, and the count it keeps stays within a reload's
  // spread of the real timer (at the player's distance the ghosts drain fast).
  Cave cave;
  Autopilot pilot = {};
  autopilot_start(pilot, true, 17);
  Rng rng = {4321};
  bool debugCamera = false;
  TickEvents events = {};
  int32_t checked = 0;
  for (int32_t f = 0; f < 100 && !cave.world.dead; f++) {
    int32_t dx = 0, dy = 0;
    autopilot_frame(pilot, cave.world, 4, TICK_PERIOD, dx, dy);
    for (uint32_t i = 0; i < cave.world.ghosts.len && i < pilot.dueIn.size(); i++) {
      if (std::isnan(pilot.dueIn[i])) continue;
      // The count is taken at the start of the frame, before the last frame's drain.
      EXPECT_NEAR(pilot.dueIn[i], cave.world.ghosts[i].fireTimer, 0.3f) << "ghost " << i << ", frame " << f;
      checked++;
    }
    for (int32_t t = 0; t < 4; t++)
      run_tick(cave.world, rng, debugCamera,
               TickInput{t == 0 ? dx : 0, t == 0 ? dy : 0, false, false, false, false, false},
               TICK_PERIOD, events);
  }
  EXPECT_GT(checked, 50);  // the ghosts near the player fired and were counted
  autopilot_free(pilot);
  list_free(events);
}

TEST(HeadlessFrames, DrawAndTickLikeTheFrameLoopAt60Fps) {
  // The intro runs no ticks but each of its frames still takes the two jitter
  // draws; afterwards a second of frames runs 250 ticks of the game.
  Cave cave;
  HeadlessRun run = {};
  run.world = cave.world;
  cave.world = {};  // the run owns the lists now
  run.rng = {42};
  uint32_t expected = 42;
  int32_t introFrames = 0;
  while (run.clock.introClock + HEADLESS_FRAME_SECONDS <= INTRO_LENGTH) {
    int32_t ticks = begin_headless_frame(run);
    ASSERT_EQ(ticks, 0);
    finish_headless_frame(run, ticks, 5, 5);
    expected = expected * 3678575133u + 1u;
    expected = expected * 3678575133u + 1u;
    introFrames++;
  }
  EXPECT_EQ(run.rng.state, expected);
  EXPECT_EQ(run.world.aim.x, 0.0f);  // no tick, so no mouse motion reached the aim
  EXPECT_GE(introFrames, 598);
  EXPECT_LE(introFrames, 600);
  for (int32_t f = 0; f < 120; f++) finish_headless_frame(run, begin_headless_frame(run), 0, 0);
  EXPECT_NEAR(double(run.runTicks), 2 * 250.0, 6.0);
  EXPECT_EQ(run.replay.frames.size(), size_t(introFrames + 120));
  EXPECT_FALSE(run.replay.frames.back().slow || run.replay.frames.back().fast);
  list_free(run.events);
  list_free(run.world.ghosts);
  list_free(run.world.walkers);
  list_free(run.world.bullets);
}

}  // namespace
