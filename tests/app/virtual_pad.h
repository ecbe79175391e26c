// A test hook: a game controller without hardware, built only into the game's
// test variant ostrel_test_pad (ostrel_test_pad.cpp), never into the shipped
// game. With OSTREL_VIRTUAL_PAD set in the environment, that game reads lines from its standard input, without
// waiting, once per frame before the event pump, and plays them on a virtual
// joystick of SDL's own that SDL presents as a game controller:
//   attach              plug a pad in (one at a time)
//   detach              pull it out
//   axis N VALUE        set SDL game-controller axis N to VALUE (-32768..32767)
//   button N 0|1        release or press SDL game-controller button N
// SDL then sends the same events a real pad would, so everything after the
// pump (hot-plug, edges, the dead zone, which pad plays) runs as for hardware.
// A press and a release of one button never land in the same frame (SDL
// would see neither). Each line, once applied, is logged as "virtual pad: LINE" (or "virtual pad:
// LINE failed: REASON"). Without the variable the hook does nothing; it needs
// a POSIX standard input and SDL 2.24 (the test variant is built on Linux only).
//
//   VirtualPad pad = {};
//   virtual_pad_start(pad);   // before SDL_Init
//   each frame: virtual_pad_frame(pad); pump_events(...);
#pragma once

#include <SDL.h>

#include <string>

struct VirtualPad {
  bool on;                 // OSTREL_VIRTUAL_PAD was set
  std::string partLine;    // input read so far without its end of line
  SDL_Joystick* joystick;  // the hook's own handle of the attached pad; null when none
};

void virtual_pad_start(VirtualPad& pad);
void virtual_pad_frame(VirtualPad& pad);
