#include "app/runs.h"

#include <cmath>
#include <cstdio>
#include <ctime>

#include "app/app.h"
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
    save_run_replays(app.replaySaver, app.runReplay, raised, app.playerFolder.folder.c_str());
    page_run_ended(encode_replay(app.runReplay), step.endDistance, settings.record);
  }
}

void restart_run(App& app) {
  // The new level is built into the old one's grid block, from the sections
  // read at start-up: no file is read and nothing can stop the game here.
  // The autopilot lets go of the old grid first.
  if (app.owner == RunOwner::Autopilot) autopilot_start(app.pilot, app.line.person, uint32_t(time(nullptr)));
  release_world(app.world);
  start_replay(app.runReplay, app.rng.state, app.debugCam);
  app.world = build_world(app.sections, app.grid, app.rng);
  app.runTicks = 0;
  if (app.owner == RunOwner::Replay) app.owner = RunOwner::Player;  // R after (or during) a watched run
  app.playback.on = false;
}
