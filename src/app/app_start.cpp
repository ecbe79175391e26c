// Start-up in its fixed order, and shutdown.
#include <cstdio>
#include <ctime>

#include "app/app.h"
#include "app/daily_shadow.h"
#include "app/page.h"
#include "autopilot/autopilot_report.h"
#include "board_client/board_watch.h"
#include "fault.h"
#include "host/audio.h"
#include "host/debug_ui.h"
#include "host/frame_loop.h"
#include "host/user_folder.h"
#include "level/level.h"
#include "level/level_prep.h"
#include "platform.h"
#include "replay/replay.h"
#include "trace.h"

static void log_time(const char* label) { printf("[] %s: %f seconds\n", label, trace_elapsed_seconds()); }

// The command line, the replay it names, the process set-up, and the modes that
// need no window. False when the process ends here with `exitStatus`.
static bool start_process(App& app, int argc, char** argv, int& exitStatus) {
  use_parent_console();  // before the first line of output
  std::string argumentError;
  if (!parse_command_line(argc, argv, app.line, argumentError)) {
    printf("%s\n%s", argumentError.c_str(), COMMAND_LINE_USAGE);
    fflush(stdout);
    exitStatus = 2;
    return false;
  }
  const CommandLine& line = app.line;
  if (line.help || line.version) {
    printf("%s", line.help ? command_line_help().c_str() : ("ostrel " + std::string(GAME_VERSION) + "\n").c_str());
    fflush(stdout);
    return false;  // status 0
  }
  if (line.dailyState) {
    Day day;
    parse_day(line.dailyState, day);
    printf("%s 0x%08x\n", format_day(day).c_str(), unsigned(daily_state(day)));
    fflush(stdout);
    return false;  // status 0
  }
  trace_start();
  // A replay named on the command line is read before the working directory
  // changes, so its path means what it meant to whoever typed it. A bad one
  // stops here, before anything is written.
  if (line.mode != GameMode::Play && line.mode != GameMode::Watch) {
    std::string reason;
    if (!read_replay_file(line.replayPath, app.playback.replay, reason)) {
      printf("%s\n", reason.c_str());
      page_replay_refused(reason);
      fflush(stdout);
      exitStatus = 2;
      return false;
    }
  }
  std::string saveBest = line.saveBest ? absolute_path(line.saveBest) : std::string();
  if (line.mode == GameMode::Watch) {
    std::string reason;
    if (!download_board_run(line.watchUrl, app.playback.replay, reason)) {
      printf("%s\n", reason.c_str());
      fflush(stdout);
      exitStatus = 2;
      return false;
    }
  }
  app.rng = {uint32_t(time(nullptr))};
  make_dpi_aware();
  std::string programFolder = program_folder();
  if (!programFolder.empty()) set_current_directory(programFolder.c_str());
  if (line.mode == GameMode::VerifyReplay) {
    exitStatus = verify_replay_mode(app.playback.replay);
    return false;
  }
  if (line.report) {
    exitStatus = run_autopilot_report({line.runs, line.firstSeed, line.person, line.stick, line.maxSeconds,
                                       line.saveBest ? saveBest.c_str() : nullptr});
    return false;
  }
  return true;
}

// The windowing library, the window with its GL context, and the debug UI.
static bool open_window(App& app, Fault& fault) {
  if (app.extraInput.start) app.extraInput.start(app.extraInput.state);  // its hints must come before the joysticks start
  if (!init_windowing(fault)) return false;
  log_time("SDL init");
  app.window = open_game_window(fault);
  if (!app.window) return false;
  if (app.timedemo) unpace_swaps(*app.window);  // measure the loop, not the display
  log_time("SDL create window");
  init_debug_ui(*app.window);
  log_time("dear imgui init");
  return true;
}

// What the presentation draws with (Imm and its font, the blit program), the canvas and the pictures.
static bool load_graphics(App& app, Fault& fault) {
  app.presentation = start_presentation(fault);
  if (!app.presentation) return false;
  app.canvas = make_canvas(CANVAS_WIDTH, CANVAS_HEIGHT, 16);
  if (!load_sprites(app.sprites, fault)) return false;
  log_time("graphics init");
  return true;
}

// The player's folder and settings, the replay being watched or the run's own,
// and the first world (read ahead while the window came up).
static void start_first_run(App& app, LevelPrep& levelPrep) {
  app.playerFolder = choose_player_folder(probe_game_folder(SETTINGS_FILE), user_data_folder);
  printf("[] files in %s\n", describe_player_folder(app.playerFolder).c_str());
  app.gifPath = player_file_path(app.playerFolder, "out.gif");
  app.tracePath = player_file_path(app.playerFolder, "trace.json");
  std::string reason;
  if (!app.settings.load(app.playerFolder, reason)) printf("%s\n", reason.c_str());  // the record is only a nicety: play on
  if (app.owner == RunOwner::Replay) begin_playback(app.playback, app.timedemo, app.rng, app.debugCam);
  start_board_play(app);
  if (app.line.daily) {
    Day day = {};
    app.levelChoice.dayFixed = app.line.dailyDay && parse_day(app.line.dailyDay, day);
    if (!app.levelChoice.dayFixed) day = daily_day_by_default(app);
    choose_daily_level(app.levelChoice, app.rng, day);
    printf("level = %s\n", format_day(day).c_str());
  }
  load_best_daily(app);
  race_the_days_leader(app);
  // A run's replay starts from the generator as the level builder found it.
  prepare_run_generator(app.levelChoice, app.rng, app.debugCam);
  start_replay(app.runReplay, app.rng.state, app.debugCam);
  app.world = finish_level_prep(levelPrep, app.rng, app.sections, app.grid);
  start_daily_shadow(app);
  log_time("level init");
}

// The frame loop's state before its first frame.
static void start_loop(App& app) {
  app.prevTime = trace_elapsed_seconds();
  app.input = {};
  app.gif = {};
  check_presentation("program init");
  log_time("done initializing");

  app.clock = {};
  if (app.owner == RunOwner::Replay) {
    app.clock.introClock = INTRO_LENGTH;  // watching a run skips the intro, as C would
    if (!app.playback.timedemo) skip_still_frames(app.playback, app.rng);
  }
  app.shake = 0;
  app.frameCounter = 0;
  app.runTicks = 0;
  app.fullscreen = false;
  app.pilotRecord = 0;
  app.pilot.stick = app.line.stick;
  if (app.owner == RunOwner::Autopilot) autopilot_start(app.pilot, app.line.person, uint32_t(time(nullptr)));
  page_attach(app);
  page_game_ready();
}

bool app_start(App& app, int argc, char** argv, int& exitStatus) {
  exitStatus = 0;
  if (!start_process(app, argc, argv, exitStatus)) return false;
  app.shadowWanted = true;
  app.owner = app.line.mode != GameMode::Play ? RunOwner::Replay
              : app.line.autopilot            ? RunOwner::Autopilot
                                              : RunOwner::Player;
  app.timedemo = app.line.mode == GameMode::Timedemo;
  // The level's files and memory are made ready while the window comes up.
  LevelPrep levelPrep;
  start_level_prep(levelPrep);
  // Only here does a loader's failure become the fatal message and exit status.
  Fault fault;
  if (!open_window(app, fault) || !load_graphics(app, fault)) {
    page_start_failed(fault.reason);  // before report_fault, which may end the process at once
    exitStatus = report_fault(fault);
    return false;
  }
  start_first_run(app, levelPrep);
  init_audio();
  start_loop(app);
  return true;
}

int app_stop(App& app) {
  stop_board_play(app);
  stop_shadow(app.shadow);
  finish_gif_capture(app.gif, app.gifPath.c_str());
  finish_replay_saves(app.replaySaver);
  printf("[] exiting game normally at %f seconds\n", trace_elapsed_seconds());
  fflush(stdout);
  // Stop the mixer before the process tears down what it reads.
  shutdown_audio();
  return 0;
}

static bool one_frame(void* app) { return app_frame(*static_cast<App*>(app)); }
static int stop(void* app) { return app_stop(*static_cast<App*>(app)); }

int run_app(App& app, int argc, char** argv) {
  int exitStatus = 0;
  if (!app_start(app, argc, argv, exitStatus)) return exitStatus;
  return run_frame_loop({one_frame, stop, &app});  // the desktop loops on app_frame; the browser's animation frames call it
}
