// The runs the window shows: whose run it is, what its end keeps, and the
// restart (R) that starts a new one.
//
//   Player     the player's hands; its frames are taken down as a replay, and its
//              end raises the record in "settings.txt" and saves the replays
//   Autopilot  the game plays itself (--autopilot); it keeps a record of its own
//              and never touches the player's files
//   Replay     a saved run watched again (--replay, --timedemo); after its last
//              frame the world goes on with no input until R
#pragma once

struct App;
struct FrameTicks;
struct FrameStep;

enum class RunOwner { Player, Autopilot, Replay };

// After the frame's ticks: the player's run takes the frame down, and a run
// that ended in it raises its owner's record (the player's is saved, with the
// run's replays).
void keep_run_frame(App& app, const FrameTicks& ticks, const FrameStep& step);

// R: releases the world and builds a new one. The picture of this frame still
// shows the old world. A watched replay gives way to a run of the player's own;
// the autopilot starts over with a new seed. On the day's level the new run
// starts from the day's state again.
void restart_run(App& app);

// Reads the distance of the day's best run kept in the player's folder (none:
// negative), when the runs are on the day's level.
void load_best_daily(App& app);

// Right after a build on the day's level: the day's best run, when there is
// one and the shadow is wanted, starts beside the player's.
void start_daily_shadow(App& app);

// V or B: the shadow off at once, or on from the next run.
void toggle_shadow(App& app);

// T or X at the intro or on the game-over screen: today's level after random
// ones, random ones after today's; then a new run (restart_run).
void switch_level_choice(App& app);
