// The day's shadow: on the day's level, the best run of the day (the
// player's own, kept in the player's folder, or the board's leader when it
// is longer: app/board_play.h) raced beside the player's run.
#pragma once

struct App;

// Reads the distance of the day's best run kept in the player's folder (none:
// negative), when the runs are on the day's level.
void load_best_daily(App& app);

// Right after a build on the day's level: the day's best run, when there is
// one and the shadow is wanted, starts beside the player's.
void start_daily_shadow(App& app);

// V or B: the shadow off at once, or on from the next run.
void toggle_shadow(App& app);
