#include "app/controller_play.h"

static bool resting(Vec2 stick) { return stick.x == 0 && stick.y == 0; }

bool controller_moved(const Controller& c) {
  if (!resting(c.leftStick) || !resting(c.rightStick)) return true;
  if (c.axes[SDL_CONTROLLER_AXIS_TRIGGERLEFT] > TRIGGER_HELD || c.axes[SDL_CONTROLLER_AXIS_TRIGGERRIGHT] > TRIGGER_HELD)
    return true;
  for (bool down : c.frame.down)
    if (down) return true;
  return false;
}

static const Controller* find(const InputState& input, SDL_JoystickID id) {
  for (const Controller& c : input.controllers)
    if (c.instanceId == id) return &c;
  return nullptr;
}

PadFrame read_controller(ControllerPlay& play, const InputState& input, float dt) {
  PadFrame pad = {};
  const Controller* c = play.chosen ? find(input, play.playing) : nullptr;
  if (!c) {
    // Unplugged, or nobody chosen yet: the first to move takes the game.
    play = {};
    for (const Controller& candidate : input.controllers)
      if (controller_moved(candidate)) {
        play.chosen = true;
        play.playing = candidate.instanceId;
        c = &candidate;
        break;
      }
    if (!c) return pad;
  }
  pad.aim = resting(c->rightStick) ? c->leftStick : c->rightStick;
  pad.newRun = c->frame.down[SDL_CONTROLLER_BUTTON_START];
  pad.skipIntro = c->frame.down[SDL_CONTROLLER_BUTTON_A];
  pad.switchLevel = c->frame.down[SDL_CONTROLLER_BUTTON_X];
  pad.toggleShadow = c->frame.down[SDL_CONTROLLER_BUTTON_B];
  pad.slow = c->axes[SDL_CONTROLLER_AXIS_TRIGGERLEFT] > TRIGGER_HELD;
  pad.fast = c->axes[SDL_CONTROLLER_AXIS_TRIGGERRIGHT] > TRIGGER_HELD;
  pad.toggleRecording = c->frame.down[SDL_CONTROLLER_BUTTON_Y] || c->frame.down[SDL_CONTROLLER_BUTTON_MISC1];
  // A hold counts from the press the pump saw; quitting happens once, as it passes the mark.
  float before = play.backHeld;
  play.backHeld = c->buttons[SDL_CONTROLLER_BUTTON_BACK] ? play.backHeld + dt : 0;
  pad.quit = before < QUIT_HOLD_SECONDS && play.backHeld >= QUIT_HOLD_SECONDS;
  return pad;
}
