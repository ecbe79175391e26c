/*
 * Switches the run generator between the process's own Rng and the day's state, parking the
 * process's Rng in randomLevels while daily.
 */
#include "app/level_choice.h"

#include <ctime>

void choose_daily_level(LevelChoice& choice, Rng& rng, const Day& day) {
  // Only the first switch saves rng, so choosing another day while daily keeps the parked
  // generator.
  if (!choice.daily) choice.randomLevels = rng;
  choice.daily = true;
  choice.day = day;
}

void choose_random_levels(LevelChoice& choice, Rng& rng) {
  if (choice.daily) rng = choice.randomLevels;
  choice.daily = false;
}

void prepare_run_generator(const LevelChoice& choice, Rng& rng, bool& debugCam) {
  if (!choice.daily) return;
  rng = {daily_state(choice.day)};
  debugCam = false;
}

std::string best_daily_name(const Day& day) { return "best-daily-" + format_day(day) + ".replay"; }

Day today_utc(int shiftDays) { return day_of_unix_seconds(int64_t(time(nullptr)) + int64_t(shiftDays) * 86400); }
