#include "app/frame_input.h"

#include "app/app.h"
#include "frame/stick_aim.h"

// On the day's level F does nothing: the debug camera stays off.
static TickInput tick_input(const InputState& input, bool uiWantsKeyboard, bool daily) {
  TickInput tick = {};
  tick.mouseDx = input.tick.mouseDx;
  tick.mouseDy = input.tick.mouseDy;
  tick.toggleDebugCam = TICK_DOWN(input, SDL_SCANCODE_F) && !uiWantsKeyboard && !daily;
  tick.up = input.held[SDL_SCANCODE_W];
  tick.left = input.held[SDL_SCANCODE_A];
  tick.down = input.held[SDL_SCANCODE_S];
  tick.right = input.held[SDL_SCANCODE_D];
  return tick;
}

// The player's keys and mouse, and the playing controller. Only the tick-edge
// input changes from one tick to the next, and only by being reset, so the
// whole frame's inputs can be taken up front. The controller's stick turns the
// aim a little in every tick, as mouse motion; a resting stick adds nothing.
// On the day's level the speed keys do nothing (left Ctrl is also Ctrl+G's),
// nor while the name field takes the keys (Shift types capitals there).
static void players_hand(FrameTicks& ticks, InputState& input, const PadFrame& pad, Vec2 aim, bool uiWantsKeyboard,
                         bool daily) {
  const bool* held = input.held;
  ticks.slow = !daily && (held[SDL_SCANCODE_LCTRL] || held[SDL_SCANCODE_LGUI] || held[SDL_SCANCODE_RSHIFT] || pad.slow);
  ticks.fast = !daily && (held[SDL_SCANCODE_LSHIFT] || pad.fast);
  for (int i = 0; i < ticks.count; i++) {
    ticks.inputs[i] = tick_input(input, uiWantsKeyboard, daily);
    reset_tick_edges(input);
  }
  add_stick_motion(ticks, aim, pad.aim);
}

// The autopilot's hand replaces the mouse, as a player's would.
static void pilots_hand(FrameTicks& ticks, Autopilot& pilot, const World& world) {
  int32_t pilotDx = 0, pilotDy = 0;
  autopilot_frame(pilot, world, ticks.count, tick_length(ticks), pilotDx, pilotDy);
  for (int i = 0; i < ticks.count; i++) {
    ticks.inputs[i].mouseDx = i == 0 ? pilotDx : 0;
    ticks.inputs[i].mouseDy = i == 0 ? pilotDy : 0;
  }
  if (pilot.stick) add_stick_motion(ticks, world.aim, pilot.heldStick);
}

FrameTicks take_frame_ticks(App& app, bool uiWantsKeyboard, bool typing, double frameStart) {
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
    players_hand(ticks, app.input, app.pad, app.world.aim, uiWantsKeyboard, app.levelChoice.daily || typing);
    if (app.owner == RunOwner::Autopilot) pilots_hand(ticks, app.pilot, app.world);
  }
  return ticks;
}
