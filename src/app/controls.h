// Controls: every key and game-controller button the game answers, and the
// action each asks for, in this one file. The frame's steps act on the actions
// where the frame's order puts them (app_frame.cpp); no other file reads a key
// or a button.
//
// Keyboard (a modifier counts when it was held at any moment of the frame):
//   W, A, S, D          fly the debug camera           per tick
//   F                   debug camera on and off        per tick, not while the debug UI has the keyboard
//   left Ctrl, GUI or right Shift held   slow motion
//   left Shift held     fast forward
//   Alt + Enter         exclusive fullscreen on and off
//   Ctrl or GUI + G     start or stop the GIF capture ("out.gif")
//   Ctrl + Backslash    write the profiling trace ("trace.json")
//   C                   skip the intro
//   H                   hit boxes on and off           not while the debug UI has the keyboard
//   R                   new level (restart); on today's level, today's level again
//   T                   today's level / random levels, at the intro and the game-over screen
//   V                   the shadow of the day's best run on and off
//   Escape              quit, where the frame loop lets it (not on a page)
// The mouse aims, as the playing controller's stick does, and on a touch screen
// a finger held on the page's picture (frame/finger_aim.h; the page's tap
// buttons stand in for C, R, T and V there, page.h). On today's level the
// speed keys and F do nothing (frame_input.cpp). While the name field for the
// board is open (name_field.h) it takes every key and no action is read.
//
// Game controller (the one that plays, controller_play.h; input.h's button
// names, an Xbox layout's places):
//   right stick, or left stick   aim           Start         new level (R)
//   A                            skip intro (C)   Y or Share    GIF capture (Ctrl+G)
//   left trigger                 slow motion   right trigger fast forward
//   X                            today's level / random levels (T)   B   the shadow on and off (V)
//   Back held for a second       quit (Escape); a tap does nothing, so no accident ends the game
#pragma once

#include "app/controller_play.h"
#include "frame/frame_step.h"
#include "input.h"

// What the keys and the playing controller ask of one frame.
struct FrameActions {
  bool slow, fast;      // the frame's ticks run slower / faster
  bool fullscreen;      // exclusive fullscreen on or off
  bool gifCapture;      // start or stop the GIF capture
  bool writeTrace;      // write the profiling trace
  bool skipIntro;
  bool hitBoxes;        // hit boxes on or off
  bool newRun;          // a new level
  bool switchLevel;     // today's level / random levels
  bool toggleShadow;    // the shadow on or off
  bool quit;            // end the frame loop
};

// The frame's actions from its keys and the playing controller's frame.
// `uiWantsKeyboard`: the debug UI has the keyboard this frame.
FrameActions read_frame_actions(const InputState& input, const PadFrame& pad, bool uiWantsKeyboard);

// One tick's keys and mouse motion, read before that tick's edges are reset.
TickInput read_tick_input(const InputState& input, bool uiWantsKeyboard);

// What the playing controller `c` asks of one frame. `backHeld`: the real
// seconds Back has been held, carried from frame to frame; `dt`: this frame's.
PadFrame read_pad_frame(const Controller& c, float& backHeld, float dt);
