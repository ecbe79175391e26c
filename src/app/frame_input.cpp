#include "app/frame_input.h"

#include "app/app.h"

static TickInput tick_input(const InputState& input, bool uiWantsKeyboard) {
  TickInput tick = {};
  tick.mouseDx = input.tick.mouseDx;
  tick.mouseDy = input.tick.mouseDy;
  tick.toggleDebugCam = TICK_DOWN(input, SDL_SCANCODE_F) && !uiWantsKeyboard;
  tick.up = input.held[SDL_SCANCODE_W];
  tick.left = input.held[SDL_SCANCODE_A];
  tick.down = input.held[SDL_SCANCODE_S];
  tick.right = input.held[SDL_SCANCODE_D];
  return tick;
}

// The player's keys and mouse. Only the tick-edge input changes from one tick
// to the next, and only by being reset, so the whole frame's inputs can be
// taken up front.
static void players_hand(FrameTicks& ticks, InputState& input, bool uiWantsKeyboard) {
  const bool* held = input.held;
  ticks.slow = held[SDL_SCANCODE_LCTRL] || held[SDL_SCANCODE_LGUI] || held[SDL_SCANCODE_RSHIFT];
  ticks.fast = held[SDL_SCANCODE_LSHIFT];
  for (int i = 0; i < ticks.count; i++) {
    ticks.inputs[i] = tick_input(input, uiWantsKeyboard);
    reset_tick_edges(input);
  }
}

// The autopilot's hand replaces the mouse, as a player's would.
static void pilots_hand(FrameTicks& ticks, Autopilot& pilot, const World& world) {
  int32_t pilotDx = 0, pilotDy = 0;
  autopilot_frame(pilot, world, ticks.count, tick_length(ticks), pilotDx, pilotDy);
  for (int i = 0; i < ticks.count; i++) {
    ticks.inputs[i].mouseDx = i == 0 ? pilotDx : 0;
    ticks.inputs[i].mouseDy = i == 0 ? pilotDy : 0;
  }
}

FrameTicks take_frame_ticks(App& app, bool uiWantsKeyboard, double frameStart) {
  FrameTicks ticks = {};
  ticks.count = take_ticks(app.clock);
  if (app.playback.on) {
    // The recorded frame replaces both the clock's ticks and the player's input.
    ticks = next_playback_frame(app.playback);
    count_played_frame(app.timing, frameStart, ticks.count);
    reset_tick_edges(app.input);
  } else if (app.owner == RunOwner::Replay) {
    // After a watched run: the world goes on, the mouse stays out of it.
    for (int i = 0; i < ticks.count; i++) ticks.inputs[i] = {};
    reset_tick_edges(app.input);
  } else if (ticks.count > 0) {
    players_hand(ticks, app.input, uiWantsKeyboard);
    if (app.owner == RunOwner::Autopilot) pilots_hand(ticks, app.pilot, app.world);
  }
  return ticks;
}
