#include "app/runs.h"

#include <cmath>
#include <cstdio>
#include <ctime>

#include "app/app.h"
#include "app/daily_shadow.h"
#include "app/page.h"
#include "app/tick_events_play.h"
#include "level/level.h"

void keep_run_frame(App& app, const FrameTicks& ticks, const FrameStep& step) {
  if (app.owner == RunOwner::Player) add_replay_frame(app.runReplay, ticks, step);
  if (!step.ended) return;
  if (app.owner == RunOwner::Autopilot) raise_record(app.pilotRecord, step.endDistance);
  if (app.owner == RunOwner::Player) {
    Settings& settings = app.settings;
    float before = settings.record;
    raise_record(settings.record, step.endDistance);
    std::string reason;
    if (!settings.save(app.playerFolder, reason)) printf("%s\n", reason.c_str());
    bool raised = std::isnan(before) || settings.record > before;
    std::vector<std::string> names = {"last-run.replay"};
    if (raised) names.push_back("best-run.replay");
    LevelChoice& choice = app.levelChoice;
    if (choice.daily && step.endDistance > choice.bestDistance) {
      names.push_back(best_daily_name(choice.day));
      choice.bestDistance = step.endDistance;
      // The next run's shadow, unless the day's leader flies ahead of it.
      if (!app.dailyBest.ended || step.endDistance > app.dailyBest.endDistance) app.dailyBest = app.runReplay;
    }
    // Encoded once: the files, the board and the page take the same bytes.
    std::string bytes = encode_replay(app.runReplay);
    save_replay_files(app.replaySaver, bytes, app.playerFolder.folder.c_str(), names);
    send_finished_run(app, bytes, raised);
    page_run_ended(bytes, step.endDistance, settings.record);
  }
}

void restart_run(App& app) {
  // The new level is built into the old one's grid block, from the sections
  // read at start-up: no file is read and nothing can stop the game here.
  // The autopilot lets go of the old grid first.
  if (app.owner == RunOwner::Autopilot) autopilot_start(app.pilot, app.line.person, uint32_t(time(nullptr)));
  stop_shadow(app.shadow);  // before its grid is rebuilt
  release_world(app.world);
  forget_last_sent(app);
  prepare_run_generator(app.levelChoice, app.rng, app.debugCam);
  start_replay(app.runReplay, app.rng.state, app.debugCam);
  app.world = build_world(app.sections, app.grid, app.rng);
  start_daily_shadow(app);
  app.runTicks = 0;
  if (app.owner == RunOwner::Replay) app.owner = RunOwner::Player;  // R after (or during) a watched run
  app.playback.on = false;
}

void switch_level_choice(App& app) {
  if (app.levelChoice.daily) {
    choose_random_levels(app.levelChoice, app.rng);
  } else {
    Day day = app.levelChoice.dayFixed ? app.levelChoice.day : daily_day_today(app);
    choose_daily_level(app.levelChoice, app.rng, day);
  }
  printf("level = %s\n", app.levelChoice.daily ? format_day(app.levelChoice.day).c_str() : "random");
  load_best_daily(app);
  race_kept_leader(app);
  restart_run(app);
}
