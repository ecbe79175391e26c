#include "board/daily_levels.h"

namespace {

// The kept level built from `seed`: the one already there, or else a build
// into the slot used longest ago (an empty slot first).
DailyLevel& daily_level(DailyLevels& days, const LevelSections& sections, uint32_t seed) {
  for (DailyLevel& day : days.days)
    if (day.built && day.seedBeforeBuild == seed) return day;
  DailyLevel* free = nullptr;
  for (DailyLevel& day : days.days)
    if (!day.built && !free) free = &day;
  DailyLevel* oldest = &days.days[0];
  for (DailyLevel& day : days.days)
    if (day.lastUse < oldest->lastUse) oldest = &day;
  DailyLevel& slot = free ? *free : *oldest;
  release_world(slot.start);  // the block stays: the new day is laid over it
  Rng rng = {seed};
  slot.start = build_world(sections, slot.block, rng, nullptr, /*announce=*/false);
  slot.afterBuild = rng;
  slot.seedBeforeBuild = seed;
  slot.built = true;
  days.builds++;
  return slot;
}

}  // namespace

ReplayCheck simulate_board_run(const Replay& replay, bool daily, const LevelSections& sections, GridBlock& block,
                               DailyLevels* days) {
  if (!daily || !days) return simulate_replay(replay, sections, block, /*announce=*/false);
  DailyLevel& day = daily_level(*days, sections, replay.seed);
  day.lastUse = ++days->uses;
  copy_world(day.start, days->run);
  return play_replay(replay, days->run, day.afterBuild);
}

void release_daily_levels(DailyLevels& days) {
  for (DailyLevel& day : days.days) {
    release_world(day.start);
    release_grid_block(day.block);
    day = DailyLevel();
  }
  release_world(days.run);
  days.uses = days.builds = 0;
}
