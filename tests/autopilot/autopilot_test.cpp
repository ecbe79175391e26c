// The autopilot: what it may read, its hand, and the command line that starts it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "autopilot/autopilot.h"
#include "app/command_line.h"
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

// What a tamperer changes before the autopilot looks: the game's generator
// and, when asked, the ghosts' fire timers.
struct Tamper {
  bool generator;
  bool fireTimers;
};

// Plays `frames` frames of four ticks in the cave with the autopilot's hand.
// Before each decision a copy of the world may be tampered with; the game
// itself always goes on from the untouched world and generator.
std::vector<int32_t> play(bool person, Tamper tamper, int32_t frames, float startX = 80) {
  Cave cave;
  cave.world.pos.x = startX;
  Autopilot pilot = {};
  autopilot_start(pilot, person, 99);
  random_seed(1234);
  std::vector<int32_t> moves;
  bool debugCamera = false;
  TickEvents events = {};  // what the ticks ask for: not needed here
  for (int32_t f = 0; f < frames && !cave.world.dead; f++) {
    uint32_t gameState = random_state();
    List<Ghost> realGhosts = cave.world.ghosts;
    List<Ghost> shown = {};
    if (tamper.fireTimers) {
      for (Ghost g : realGhosts) list_add(shown, Ghost{g.pos, g.fireTimer + 0.37f * float(f % 3)});
      cave.world.ghosts = shown;
    }
    if (tamper.generator) random_seed(gameState * 2891336453u + 77u);
    int32_t dx = 0, dy = 0;
    autopilot_frame(pilot, cave.world, 4, TICK_PERIOD, dx, dy);
    // Whatever it was shown, the autopilot hands back the game's generator as it found it.
    EXPECT_EQ(random_state(), tamper.generator ? gameState * 2891336453u + 77u : gameState);
    cave.world.ghosts = realGhosts;
    list_free(shown);
    random_seed(gameState);
    moves.push_back(dx);
    moves.push_back(dy);
    for (int32_t t = 0; t < 4; t++) {
      TickInput input = {};
      if (t == 0) input = TickInput{dx, dy, false, false, false, false, false};
      events.len = 0;
      run_tick(cave.world, debugCamera, input, TICK_PERIOD, events);
    }
  }
  autopilot_free(pilot);
  list_free(events);
  return moves;
}

TEST(Autopilot, ForbiddenInputChangesNothingItDecides) {
  struct Case {
    const char* name;
    bool person;
    Tamper tamper;
  } cases[] = {
      {"full mode, game generator changed", false, {true, false}},
      {"person mode, game generator changed", true, {true, false}},
      {"person mode, fire timers changed", true, {false, true}},
      {"person mode, both changed", true, {true, true}},
  };
  const int32_t frames = 40;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<int32_t> honest = play(c.person, {false, false}, frames);
    std::vector<int32_t> tampered = play(c.person, c.tamper, frames);
    EXPECT_EQ(honest, tampered);
  }
}

TEST(Autopilot, DecisionsFollowWhatItMaySee) {
  // The comparison above means something only if the moves depend on the
  // world at all: the same cave seen from another start is flown otherwise.
  for (bool person : {false, true}) {
    SCOPED_TRACE(person ? "person" : "full");
    std::vector<int32_t> here = play(person, {false, false}, 40, 80);
    std::vector<int32_t> elsewhere = play(person, {false, false}, 40, 130);
    EXPECT_NE(here, elsewhere);
    bool moved = false;
    for (int32_t m : here) moved = moved || m != 0;
    EXPECT_TRUE(moved);
  }
}

TEST(Autopilot, FullModeReadsTheFireTimers) {
  // Without the person's limits the timers are fair input, and the moves show it.
  std::vector<int32_t> honest = play(false, {false, false}, 60);
  std::vector<int32_t> tampered = play(false, {false, true}, 60);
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
  bool debugCamera = false;
  TickEvents events = {};  // what the ticks ask for: not needed here
  for (int32_t f = 0; f < 90 && !cave.world.dead; f++) {
    int32_t dx = 0, dy = 0;
    autopilot_frame(pilot, cave.world, 4, TICK_PERIOD, dx, dy);
    ASSERT_LE(dx * dx + dy * dy, PERSON_MAX_PIXELS * PERSON_MAX_PIXELS) << "frame " << f;
    for (int32_t t = 0; t < 4; t++)
      run_tick(cave.world, debugCamera, TickInput{t == 0 ? dx : 0, t == 0 ? dy : 0, false, false, false, false, false},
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
  random_seed(4321);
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
      run_tick(cave.world, debugCamera, TickInput{t == 0 ? dx : 0, t == 0 ? dy : 0, false, false, false, false, false},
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
  random_seed(42);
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
  EXPECT_EQ(random_state(), expected);
  EXPECT_EQ(run.world.aim.x, 0.0f);  // no tick, so no mouse motion reached the aim
  EXPECT_GE(introFrames, 598);
  EXPECT_LE(introFrames, 600);
  for (int32_t f = 0; f < 120; f++) finish_headless_frame(run, begin_headless_frame(run), 0, 0);
  EXPECT_NEAR(double(run.ticksRun), 2 * 250.0, 6.0);
  EXPECT_EQ(run.replay.frames.size(), size_t(introFrames + 120));
  EXPECT_FALSE(run.replay.frames.back().slow || run.replay.frames.back().fast);
  list_free(run.events);
  list_free(run.world.ghosts);
  list_free(run.world.walkers);
  list_free(run.world.bullets);
}

TEST(CommandLine, ReadsTheModesAndRefusesMistakes) {
  struct Case {
    std::vector<const char*> args;
    bool ok;
    bool autopilot, report, person;
    int32_t runs;
    uint32_t firstSeed;
    float maxSeconds;
  } cases[] = {
      {{}, true, false, false, false, 0, 1, 120},
      {{"--autopilot"}, true, true, false, false, 0, 1, 120},
      {{"--autopilot", "--person"}, true, true, false, true, 0, 1, 120},
      {{"--autopilot-report", "30", "--person", "--max-seconds", "120"}, true, false, true, true, 30, 1, 120},
      {{"--autopilot-report", "2", "--first-seed", "4294967295", "--max-seconds", "2.5"},
       true,
       false,
       true,
       false,
       2,
       4294967295u,
       2.5f},
      {{"--autopilot-report"}, false, false, false, false, 0, 0, 0},
      {{"--autopilot-report", "0"}, false, false, false, false, 0, 0, 0},
      {{"--autopilot-report", "3x"}, false, false, false, false, 0, 0, 0},
      {{"--autopilot-report", "3", "--first-seed", "-1"}, false, false, false, false, 0, 0, 0},
      {{"--autopilot-report", "3", "--max-seconds", "0"}, false, false, false, false, 0, 0, 0},
      {{"--autopilot-report", "3", "--max-seconds", "nan"}, false, false, false, false, 0, 0, 0},
      {{"--autopilot", "--autopilot-report", "3"}, false, false, false, false, 0, 0, 0},
      {{"--first-seed", "3"}, false, false, false, false, 0, 0, 0},
      {{"--person"}, false, false, false, false, 0, 0, 0},
      {{"--fly"}, false, false, false, false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    std::vector<char*> argv = {const_cast<char*>("ostrel")};
    std::string shown;
    for (const char* a : c.args) {
      argv.push_back(const_cast<char*>(a));
      shown += std::string(" ") + a;
    }
    SCOPED_TRACE(shown);
    CommandLine line;
    std::string error;
    bool ok = parse_command_line(int(argv.size()), argv.data(), line, error);
    ASSERT_EQ(ok, c.ok) << error;
    if (!ok) {
      EXPECT_FALSE(error.empty());
      continue;
    }
    EXPECT_EQ(line.autopilot, c.autopilot);
    EXPECT_EQ(line.report, c.report);
    EXPECT_EQ(line.person, c.person);
    EXPECT_EQ(line.runs, c.runs);
    EXPECT_EQ(line.firstSeed, c.firstSeed);
    EXPECT_EQ(line.maxSeconds, c.maxSeconds);
  }
}

}  // namespace
