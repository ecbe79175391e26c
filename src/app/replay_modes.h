// The game's command-line modes around replays:
//   ostrel                         play (every finished run is saved as a replay)
//   ostrel --replay FILE           watch a run again in the window, ending on its game-over screen
//   ostrel --verify-replay FILE    re-simulate without window or sound; exit 0 when it reproduces, 1 when not
//   ostrel --timedemo FILE         play it through the real frame loop unpaced and print the timings
// A replay that cannot be read gets one line naming the file and the fault,
// and exit status 2 before anything is written. The arguments themselves are
// read by parse_command_line (command_line.h).
#pragma once

#include <string>

#include "replay/replay.h"

// --verify-replay on a replay already read: runs it headless, prints its one
// line and returns the exit status (0 reproduced, 1 diverged).
int verify_replay_mode(const Replay& replay);

// A replay being watched in the window (--replay, --timedemo). The frame loop
// takes its ticks from here instead of the clock and the mouse.
struct Playback {
  bool on;        // frames still come from the replay
  bool timedemo;  // unpaced, every frame drawn, timings printed at the end
  Replay replay;
  size_t nextFrame;  // index of the next recorded frame to play
};

// Sets the generator and the debug-camera flag as they were at the recorded
// world's build; call right before building the world.
void begin_playback(Playback& playback, bool timedemo, Rng& rng, bool& debugCam);

// Frames that run no tick before the first one that does (the intro, while
// it was recorded) are only their two jitter draws: --replay takes them from
// `rng` at once, as if the intro had been skipped, so the run starts moving at once.
void skip_still_frames(Playback& playback, Rng& rng);

// The next recorded frame's ticks; the last one turns playback off.
FrameTicks next_playback_frame(Playback& playback);

// After the last recorded frame: a watched run that did not end as recorded
// (another game version, other section maps) says so in one line.
void report_playback_end(const Playback& playback, const FrameStep& lastStep);
