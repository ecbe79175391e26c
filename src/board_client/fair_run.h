// Which finished runs a board would take as honest play: no frame that ran
// ticks held slow motion or fast forward, and the debug camera was off at the
// build and never toggled. A random-level run that fails this is practice and
// is not sent; a run on the day's level passes by construction (the game
// leaves the speed keys and F out there).
#pragma once

#include "replay/replay.h"

bool replay_fair_for_board(const Replay& replay);
