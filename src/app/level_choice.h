// Which level the player's runs are on: a new random level each run, or the
// level of the day, the same for every player on every platform.
//
//   LevelChoice choice = {};
//   choose_daily_level(choice, rng, day);       // --daily, T or X at the intro or the game-over screen
//   prepare_run_generator(choice, rng, debugCam);  // before each build: the day's state on the day's level
//   choose_random_levels(choice, rng);          // back: the process's generator goes on where it stopped
//
// The process's own generator, seeded from the calendar time, makes the random
// levels. While the runs are on the day's level it is set aside untouched, and
// each run's generator starts from the day's state instead, so R replays the
// same level and going back to random levels continues as if no daily run had
// been played. On the day's level the debug camera starts off; the speed keys
// and F do nothing there (the frame's input leaves them out), so every frame
// of a daily run is one a board accepts.
#pragma once

#include <string>

#include "game/daily_level.h"
#include "game/rng.h"

struct LevelChoice {
  bool daily;          // the runs are on `day`'s level
  bool dayFixed;       // the command line named the day: switching back to it keeps it
  Day day;             // the day whose level is played (valid while `daily`)
  Rng randomLevels;    // the process's generator, set aside while `daily`
  float bestDistance;  // the longest run kept as best-daily-<day>.replay; negative: none yet
};

// Sets the process's generator aside (unless it already is) and plays `day`'s
// level from the next build on.
void choose_daily_level(LevelChoice& choice, Rng& rng, const Day& day);

// Gives the process's generator back; the next build is a random level.
void choose_random_levels(LevelChoice& choice, Rng& rng);

// Before a build: on the day's level, the generator starts from the day's state
// and the debug camera is off. Otherwise nothing changes.
void prepare_run_generator(const LevelChoice& choice, Rng& rng, bool& debugCam);

// "best-daily-YYYY-MM-DD.replay".
std::string best_daily_name(const Day& day);

// The UTC day of the process's calendar clock, moved on `shiftDays` whole days
// (a board's calendar ahead of or behind this clock: board_play.h).
Day today_utc(int shiftDays = 0);
