// Where a frame's ticks and their input come from, by whose run it is: the
// fixed-step clock and the player's keys, mouse and game controller (its stick
// as mouse motion, frame/stick_aim.h) and a finger on the page's canvas
// (frame/finger_aim.h); the same with the
// autopilot's hand in place of the mouse; or a watched replay's recorded frame
// in place of both. After a watched run's last frame the world goes on with no
// input.
#pragma once

#include "frame/frame_step.h"

struct App;

// This frame's ticks with their inputs. Takes the clock's ticks (also when a
// replay replaces them) and resets the tick-edge input once per tick taken from
// the keyboard, or once when none is. `frameStart`: the frame's start on the
// process clock, for the timedemo's timings.
FrameTicks take_frame_ticks(App& app, bool uiWantsKeyboard, double frameStart);
