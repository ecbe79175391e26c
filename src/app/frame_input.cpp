#include "app/frame_input.h"

#include "app/app.h"
#include "app/controls.h"
#include "frame/finger_aim.h"
#include "frame/stick_aim.h"

// The player's keys and mouse, and the playing controller. Only the tick-edge
// input changes from one tick to the next, and only by being reset, so the
// whole frame's inputs can be taken up front. The controller's stick turns the
// aim a little in every tick, as mouse motion; a resting stick adds nothing.
// A finger on the page's canvas does the same toward where it touches.
// On the day's level the speed keys and F do nothing (left Ctrl is also
// Ctrl+G's), so every frame of a daily run is one a board accepts.
static void players_hand(FrameTicks& ticks, InputState& input, const FrameActions& actions, Vec2 padAim,
                         const Finger& finger, const World& world, bool uiWantsKeyboard, bool daily) {
  ticks.slow = actions.slow && !daily;
  ticks.fast = actions.fast && !daily;
  for (int i = 0; i < ticks.count; i++) {
    ticks.inputs[i] = read_tick_input(input, uiWantsKeyboard);
    if (daily) ticks.inputs[i].toggleDebugCam = false;
    reset_tick_edges(input);
  }
  add_stick_motion(ticks, world.aim, padAim);
  // Each tick turns on from where its mouse and stick motion leave the aim.
  add_finger_motion(ticks, world.aim, finger, world.pos, world.camera);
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
    players_hand(ticks, app.input, app.actions, app.pad.aim, app.finger, app.world, uiWantsKeyboard,
                 app.levelChoice.daily);
    if (app.owner == RunOwner::Autopilot) pilots_hand(ticks, app.pilot, app.world);
  }
  return ticks;
}
