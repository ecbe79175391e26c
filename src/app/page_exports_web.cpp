// The page's calls into the game (src/app/page.h), exported from the .wasm.
// The page makes them between frames, from its own event handlers.
#include <emscripten.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "app/app.h"
#include "app/daily_shadow.h"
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

// A finger on the canvas, from the page's touch handlers: `down` 1 while it
// touches, at (x, y) in the game's canvas pixels (the letterbox taken off);
// 0 when lifted. Each tick of the following frames turns the aim toward it
// (frame/finger_aim.h); the replay records that as mouse motion.
extern "C" EMSCRIPTEN_KEEPALIVE void ostrel_finger(int32_t down, float x, float y) {
  if (attached) attached->finger = {down != 0, {x, y}};
}

// C, from the page: the intro skipped (as hot_keys.cpp does for the key).
extern "C" EMSCRIPTEN_KEEPALIVE void ostrel_skip_intro() {
  if (attached) attached->clock.introClock = std::max(attached->clock.introClock, INTRO_LENGTH);
}

// T, from the page: today's level / random levels, where the key works (at the
// intro and on the game-over screen of a run of the player's own, as
// app_frame.cpp's compose step has it). 0 when switched, 1 when not now.
extern "C" EMSCRIPTEN_KEEPALIVE int32_t ostrel_switch_level() {
  if (!attached) return 1;
  App& app = *attached;
  if (app.playback.on || !(app.clock.introClock < INTRO_LENGTH || app.world.dead)) return 1;
  switch_level_choice(app);
  return 0;
}

// V, from the page: the shadow of the day's best run on or off.
extern "C" EMSCRIPTEN_KEEPALIVE void ostrel_toggle_shadow() {
  if (attached) toggle_shadow(*attached);
}

// What the page's tap buttons show and offer: bits of PAGE_STATE_* (page.h).
extern "C" EMSCRIPTEN_KEEPALIVE int32_t ostrel_state() {
  if (!attached) return 0;
  const App& app = *attached;
  int32_t state = 0;
  if (app.clock.introClock >= INTRO_LENGTH) state |= PAGE_STATE_INTRO_OVER;
  if (app.levelChoice.daily) state |= PAGE_STATE_DAILY;
  if (app.shadowWanted) state |= PAGE_STATE_SHADOW;
  if (app.owner == RunOwner::Replay) state |= PAGE_STATE_WATCHING;
  if (app.world.dead) state |= PAGE_STATE_RUN_OVER;
  return state;
}

// Where the player stands on the canvas (its pixels, as finger_aim.h has it)
// and the run's ticks so far, into out[0..2]: the page's tests hold a finger
// at places around the player and find those ticks in the run's replay.
extern "C" EMSCRIPTEN_KEEPALIVE void ostrel_player_place(float* out) {
  if (!attached || !out) return;
  Vec2 at = player_on_canvas(attached->world.pos, attached->world.camera);
  out[0] = at.x;
  out[1] = at.y;
  out[2] = float(attached->runTicks);
}
