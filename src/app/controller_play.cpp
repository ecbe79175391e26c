/*
 * Picks the controller that plays and reads it. read_controller keeps the chosen instance id while
 * that controller is still in input.controllers. Otherwise it clears the state and gives the game
 * to the first controller, in list order, that controller_moved reports. It then hands that
 * controller to read_pad_frame with the carried Back-hold time.
 */
#include "app/controller_play.h"

#include "app/controls.h"

static bool resting(Vec2 stick) { return stick.x == 0 && stick.y == 0; }

bool controller_moved(const Controller& c) {
  if (!resting(c.leftStick) || !resting(c.rightStick)) return true;
  if (c.axes[PAD_AXIS_TRIGGERLEFT] > TRIGGER_HELD || c.axes[PAD_AXIS_TRIGGERRIGHT] > TRIGGER_HELD) return true;
  for (bool down : c.frame.down)
    if (down) return true;
  return false;
}

static const Controller* find(const InputState& input, int32_t id) {
  for (const Controller& c : input.controllers)
    if (c.instanceId == id) return &c;
  return nullptr;
}

PadFrame read_controller(ControllerPlay& play, const InputState& input, float dt) {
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
    if (!c) return {};
  }
  return read_pad_frame(*c, play.backHeld, dt);
}
