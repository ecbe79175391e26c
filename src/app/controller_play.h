// Controller play: which of the open game controllers plays, and what its
// sticks, triggers and buttons ask of this frame. The first controller to move
// (a stick past its dead zone, a trigger pulled, a button pressed) plays and
// keeps playing until it is unplugged; then the next one to move takes over.
// The mouse and keyboard work all the while, so the two can be used in turn.
// Reads the InputState the pump filled; calls nothing of the windowing library.
//
//   ControllerPlay play = {};                          // nobody plays yet
//   PadFrame pad = read_controller(play, input, dt);   // once per frame, after process_events
//   if (pad.newRun) ...                                // beside the keys that do the same
//   add_stick_motion(ticks, world.aim, pad.aim);        // the stick turns the aim (frame/stick_aim.h)
//
// What each stick, trigger and button asks for is in controls.h, beside the keys.
#pragma once

#include "input.h"
#include "vec2.h"

const float TRIGGER_HELD = 0.5f;       // share of a trigger's travel that counts as pulled
const float QUIT_HOLD_SECONDS = 1.0f;  // how long Back must be held to quit

struct ControllerPlay {
  bool chosen;             // a controller plays
  int32_t playing;         // its instance id, while `chosen`
  float backHeld;          // real seconds Back has been held
};

// What the playing controller asks of one frame. All false and zero when none plays.
struct PadFrame {
  Vec2 aim;              // the aiming stick after the dead zone: right, else left; zero when both rest
  bool newRun;           // Start went down this frame
  bool skipIntro;        // A went down this frame
  bool slow, fast;       // left / right trigger pulled
  bool toggleRecording;  // Y or the share button went down this frame
  bool quit;             // Back has just been held for QUIT_HOLD_SECONDS
  bool switchLevel;      // X went down this frame: today's level / random levels
  bool toggleShadow;     // B went down this frame: the shadow on or off
};

// Whether the controller did anything this frame that should give it the game.
bool controller_moved(const Controller& controller);

// Chooses (or keeps) the playing controller and reads it. `dt`: the frame's real seconds.
PadFrame read_controller(ControllerPlay& play, const InputState& input, float dt);
