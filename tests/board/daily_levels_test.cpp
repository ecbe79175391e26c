// The daily levels a verifier keeps: a table of runs of several days, with an
// open-board run between them, each re-simulated from a kept day's copy and
// from a fresh build, must end alike bit for bit (ticks, hash, distance, the
// first differing checkpoint), including a run whose input was altered so it
// no longer reproduces, a recorded minute that flies far into its level, and
// days dropped and built again when a third level comes.
#include "board/daily_levels.h"

#include <gtest/gtest.h>

#include <cstring>

#include "game/daily_level.h"
#include "replay/replay.h"
#include "scripted_run.h"

namespace {

ScriptFrame aims_up(int32_t frame, const World&) { return {false, false, 0, frame % 6 == 0 && frame > 20 ? -60 : 0}; }
ScriptFrame sweeps(int32_t frame, const World&) {
  if (frame < 90) return {false, false, frame % 2 ? 40 : -25, frame % 3 ? 30 : -20};
  return {false, false, 0, frame % 5 == 0 ? -60 : 0};
}

uint32_t state_of_day(const char* name) {
  Day day;
  EXPECT_TRUE(parse_day(name, day)) << name;
  return daily_state(day);
}

// The recorded minute of play: it flies far past the first section, the only
// part every level shares, so it sees whether its kept level's grid stayed its own.
Replay minute_of_play() {
  Replay replay;
  std::string reason;
  std::string path = std::string(GOLDEN_REPLAYS) + "/minute.replay";
  EXPECT_TRUE(read_replay_file(path.c_str(), replay, reason)) << reason;
  return replay;
}

struct RunCase {
  const char* day;  // "minute": the recorded minute, kept like a day; null: an open-board run of `openSeed`
  uint32_t openSeed;
  Script script;
  bool altered;  // one tick's mouse motion changed after recording: it must not reproduce
};

TEST(DailyLevels, RunsFromAKeptDayEndAsFromAFreshBuild) {
  const RunCase cases[] = {
      {"2026-12-17", 0, aims_up, false},
      {"2026-12-18", 0, sweeps, false},
      {nullptr, 12345, sweeps, false},  // built into the thread's block, between the days
      {"2026-12-17", 0, sweeps, false},  // the first day, kept
      {"2026-12-17", 0, aims_up, true},
      {"minute", 0, nullptr, false},  // a third level: the 18th's makes way
      {nullptr, 777, aims_up, false},  // the thread's block rebuilt again
      {"minute", 0, nullptr, false},
      {"2026-12-19", 0, aims_up, false},  // the 17th's makes way
      {"2026-12-18", 0, aims_up, false},  // built again, over the minute's
      {"2026-12-19", 0, sweeps, false},
  };
  TestLevel level;
  GridBlock freshBlock;
  DailyLevels days;
  int kept = 0;
  for (const RunCase& c : cases) {
    bool daily = c.day != nullptr;
    SCOPED_TRACE(daily ? c.day : "open");
    Replay replay = strcmp(c.day ? c.day : "", "minute") == 0
                        ? minute_of_play()
                        : run_script(daily ? state_of_day(c.day) : c.openSeed, false, c.script, 20000).replay;
    ASSERT_TRUE(replay.ended);
    if (c.altered) replay.inputs[replay.inputs.size() / 2].mouseDx += 200;

    ReplayCheck reused = simulate_board_run(replay, daily, level.sections, level.block, &days);
    ReplayCheck fresh = simulate_replay(replay, level.sections, freshBlock, /*announce=*/false);
    EXPECT_EQ(reused.reproduced, !c.altered);
    EXPECT_EQ(reused.reproduced, fresh.reproduced);
    EXPECT_EQ(reused.ended, fresh.ended);
    EXPECT_EQ(reused.ticks, fresh.ticks);
    EXPECT_EQ(reused.hash, fresh.hash);
    EXPECT_EQ(0, memcmp(&reused.distance, &fresh.distance, sizeof(float)));
    EXPECT_EQ(reused.firstBadTick, fresh.firstBadTick);
    EXPECT_EQ(reused.lastGoodTick, fresh.lastGoodTick);
    if (daily) kept++;
  }
  // Every daily run came from a kept level; the 17th, 18th, the minute's and
  // the 19th were built, and the 18th again after it made way: the rest were copies.
  EXPECT_EQ(days.uses, uint64_t(kept));
  EXPECT_EQ(days.builds, uint64_t(5));
  release_daily_levels(days);
  release_grid_block(freshBlock);
}

}  // namespace
