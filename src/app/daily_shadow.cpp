/*
 * Keeps the day's best replay in App and races it as the shadow. load_best_daily fills
 * app.dailyBest and bestDistance, start_daily_shadow starts the shadow only when every condition
 * holds, and toggle_shadow flips the wish.
 */
#include "app/daily_shadow.h"

#include <cstdio>

#include "app/app.h"
#include "app/run_owner.h"

void load_best_daily(App& app) {
  LevelChoice& choice = app.levelChoice;
  choice.bestDistance = -1;
  app.dailyBest = {};
  if (!choice.daily) return;
  std::string path = path_in_folder(app.playerFolder.folder.c_str(), best_daily_name(choice.day).c_str());
  Replay best = {};
  std::string reason;
  // A file with another seed or an unfinished run is ignored, which leaves the distance at -1.
  if (read_replay_file(path.c_str(), best, reason) && best.ended && best.seed == daily_state(choice.day)) {
    choice.bestDistance = best.endDistance;
    app.dailyBest = std::move(best);
  }
}

void start_daily_shadow(App& app) {
  stop_shadow(app.shadow);
  if (!app.levelChoice.daily || !app.shadowWanted || app.owner != RunOwner::Player || !app.dailyBest.ended) return;
  start_shadow(app.shadow, app.dailyBest, app.runReplay.seed, app.world, app.rng);
}

void toggle_shadow(App& app) {
  app.shadowWanted = !app.shadowWanted;
  if (!app.shadowWanted) stop_shadow(app.shadow);
  printf("shadow = %s\n", app.shadowWanted ? "on" : "off");
}
