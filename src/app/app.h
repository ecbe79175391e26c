// The desktop game as one App struct and three calls: start-up, one pass of the
// frame loop, shutdown. The desktop loops on app_frame; the browser calls it
// from its own main loop, so app_frame holds no loop of its own. Its only waits
// are the frame loop's: the paced swap where the driver refuses vsync, and 30 ms
// while the window has no focus.
//
//   App app;
//   int status = 0;
//   if (!app_start(app, argc, argv, status)) return status;  // a windowless mode, or a start-up failure
//   while (app_frame(app)) {}
//   return app_stop(app);
// (run_app does this, with the host's frame loop in place of the `while`.)
//
// Start-up (app_start.cpp) brings the game up in its fixed order and alone turns
// a loader's failure into the fatal message and exit status. One frame
// (app_frame.cpp) runs the frame loop's steps in their fixed order; each block of
// it lives in a file named for its job: where the frame's input comes from
// (frame_input), what a run keeps when it ends and the restart (runs), the frame
// rate (fps_meter), the window-level actions (hot_keys), the timedemo's timings
// (timedemo_timing), GIF capture (gif_capture). Every key and controller button
// is mapped to its action in one file (controls.h); the window, the event pump,
// the presentation, the audio, the frame loop's driver and the user folder are
// the host's (src/host/), behind interfaces that carry no windowing or GL type.
#pragma once

#include <string>

#include "app/board_play.h"
#include "app/command_line.h"
#include "app/controller_play.h"
#include "app/controls.h"
#include "app/fps_meter.h"
#include "app/gif_capture.h"
#include "app/level_choice.h"
#include "app/replay_modes.h"
#include "app/runs.h"
#include "app/settings.h"
#include "app/timedemo_timing.h"
#include "host/present.h"
#include "host/window.h"
#include "autopilot/autopilot.h"
#include "draw/compose.h"
#include "frame/finger_aim.h"
#include "frame/frame_clock.h"
#include "level/level.h"
#include "input.h"
#include "pixel.h"
#include "player_files.h"
#include "replay/replay_save.h"
#include "replay/shadow_run.h"

// Input that a test variant of the game feeds to the windowing library itself
// (ostrel_test_pad's virtual pad, tests/app/virtual_pad.h). The shipped game
// has none: both calls are null.
struct ExtraInput {
  void (*start)(void* state);  // before the windowing library starts
  void (*frame)(void* state);  // every frame, before the event pump
  void* state;
};

struct App {
  CommandLine line;  // the arguments as parsed
  RunOwner owner;    // whose run the window shows: the player's, the autopilot's or a replay's
  bool timedemo;     // --timedemo: unpaced swaps, timings printed when the replay ends

  // What start-up made; lives until the process ends.
  GameWindow* window;
  Presentation* presentation;  // the canvas's blit, the Imm renderer and its font
  Canvas canvas;
  Sprites sprites;
  std::string gifPath;    // "out.gif" in the player's folder
  std::string tracePath;  // "trace.json" in the player's folder

  // The player's state: where the player's files go (chosen at start-up) and
  // what "settings.txt" holds (read at start-up, saved when a run raises the record).
  PlayerFolder playerFolder;
  Settings settings;

  // The run.
  Rng rng;            // the run's generator: the process's own (seeded once from the calendar time, never
                      // reseeded) on random levels, the day's state at each build on the day's level
  LevelChoice levelChoice;  // random levels or the day's (T, X)
  Replay dailyBest;         // the day's best run (best-daily-<day>.replay), when there is one
  ShadowRun shadow;         // on the day's level: that run played beside the player's
  bool shadowWanted;        // V or B: the shadow on or off (from the next run when turned on)
  LevelSections sections;  // read and checked once at start-up; every level is built from them
  GridBlock grid;          // the level grid's memory, reused by every level
  World world;             // its grid borrowed from `grid`
  int64_t runTicks;   // ticks of the current run, from its world's build
  Replay runReplay;   // the player's run as it goes, saved when it ends
  ReplaySaver replaySaver;
  Playback playback;  // the watched replay (--replay, --timedemo)
  Autopilot pilot;
  float pilotRecord;  // the autopilot's best distance, meters: its runs never touch the player's
  BoardPlay board;    // runs sent to a board, the name field, the run's standing there

  // The frame loop's state.
  InputState input;
  ControllerPlay controllerPlay;  // which game controller plays
  PadFrame pad;                   // what it asks of this frame (read after the pump)
  FrameActions actions;           // what the keys and the pad ask of this frame (controls.h)
  ExtraInput extraInput;          // a test variant's own input source; none in the shipped game
  Finger finger;                  // a finger on the page's canvas (ostrel_finger); never down on the desktop
  FrameClock clock;
  TickEvents tickEvents;  // the frame's ticks' events, played after them
  float shake;            // screen-shake amplitude, pixels
  double prevTime;        // process clock at the previous frame, seconds
  int32_t frameCounter;   // frames completed
  bool fullscreen;
  bool debugCam;   // the camera is flown with W, A, S, D (F); outlives restarts
  bool debugDraw;  // hit boxes are drawn (H)
  FpsMeter fpsMeter;
  GifCapture gif;
  TimedemoTiming timing;
};

// The whole game: app_start, then the host's frame loop on app_frame, then
// app_stop; returns the exit status (in the browser it never returns). Both
// executables' main is this call on an App that lives in main's stack frame.
int run_app(App& app, int argc, char** argv);

// Brings the game up in its fixed order. False when the process is to end at
// once with `exitStatus`: a command-line mistake (2), an unreadable replay (2),
// a windowless mode that has run (--verify-replay, --autopilot-report), or a
// start-up failure (its message already printed; the README lists the statuses).
bool app_start(App& app, int argc, char** argv, int& exitStatus);

// One pass of the frame loop, its steps in their fixed order. False once the
// loop ends: a quit request or Escape, or a timedemo's last frame.
bool app_frame(App& app);

// Shutdown after the loop: writes a running GIF capture, waits for replay
// saves, logs the closing line and stops the audio. Returns the exit status.
int app_stop(App& app);
