// The runs the window shows: what a run's end keeps, and the restart (R) that
// starts a new one. Whose run it is: app/run_owner.h; the day's shadow beside
// it: app/daily_shadow.h.
#pragma once

#include "app/run_owner.h"

struct App;
struct FrameTicks;
struct FrameStep;

// After the frame's ticks: the player's run takes the frame down, and a run
// that ended in it raises its owner's record (the player's is saved, with the
// run's replays).
void keep_run_frame(App& app, const FrameTicks& ticks, const FrameStep& step);

// R: releases the world and builds a new one. The picture of this frame still
// shows the old world. A watched replay gives way to a run of the player's own;
// the autopilot starts over with a new seed. On the day's level the new run
// starts from the day's state again.
void restart_run(App& app);

// T or X at the intro or on the game-over screen: today's level after random
// ones, random ones after today's; then a new run (restart_run).
void switch_level_choice(App& app);
