// The page's calls into the game (src/app/page.h), exported from the .wasm.
// The page makes them between frames, from its own event handlers.
#include <emscripten.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "app/app.h"
#include "app/page.h"

static App* attached = nullptr;  // the running game; null before start-up is over

void page_attach(App& app) { attached = &app; }

// The replay's run in place of the current one, set up as start-up sets up
// --replay: its generator and debug camera, a new world, the intro skipped.
extern "C" EMSCRIPTEN_KEEPALIVE int32_t ostrel_watch_replay(const uint8_t* bytes, int32_t size) {
  std::string reason;
  Replay replay;
  if (!attached || !bytes || size < 0)
    reason = "the game is not ready for a replay";
  else
    decode_replay(bytes, size_t(size), replay, reason);
  if (!reason.empty()) {
    page_replay_refused(reason);
    return 1;
  }
  App& app = *attached;
  app.owner = RunOwner::Replay;
  app.playback.replay = std::move(replay);
  begin_playback(app.playback, false, app.rng, app.debugCam);
  release_world(app.world);
  start_replay(app.runReplay, app.rng.state, app.debugCam);
  app.world = build_world(app.sections, app.grid, app.rng);
  app.runTicks = 0;
  app.shake = 0;
  app.clock.introClock = std::max(app.clock.introClock, INTRO_LENGTH);
  app.clock.tickAccumulator = 0;
  skip_still_frames(app.playback, app.rng);
  return 0;
}

// The day's leader, fetched by the page from its board (the desktop asks at
// start; the page cannot wait): raced on today's level when it is ahead.
// 0, or 1 when the bytes are not a replay.
extern "C" EMSCRIPTEN_KEEPALIVE int32_t ostrel_day_leader(const uint8_t* bytes, int32_t size, const char* runId) {
  std::string reason;
  Replay leader;
  if (!attached || !bytes || size < 0 || !runId || !decode_replay(bytes, size_t(size), leader, reason)) return 1;
  take_day_leader(*attached, std::move(leader), runId);
  return 0;
}

// R, from the page.
extern "C" EMSCRIPTEN_KEEPALIVE void ostrel_new_run() {
  if (attached) restart_run(*attached);
}

// The name typed in the page's field (fromGame.askName).
extern "C" EMSCRIPTEN_KEEPALIVE int32_t ostrel_player_name(const char* name) {
  std::string error;
  if (!attached || !name || !give_player_name(*attached, name, error)) {
    if (!error.empty()) printf("%s\n", error.c_str());
    return 1;
  }
  return 0;
}

extern "C" EMSCRIPTEN_KEEPALIVE void ostrel_skip_player_name() {
  if (attached) skip_player_name(*attached);
}
