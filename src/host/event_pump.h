// The event pump: the window's events, in the game's terms, into InputState.
// Each event goes to the debug UI first (debug_ui.h), then, as lib/input's
// InputEvent, to apply_event with what the UI wants at that moment; after the
// last one, finish_events takes the cursor position and the controllers'
// sticks. A game controller is opened when it is plugged in and closed when
// it is pulled out; the pump keeps the handles, InputState only their ids.
// Main thread only; needs init_debug_ui first.
//
//   bool quit = pump_events(app.input, *app.window);  // once per frame, first thing
#pragma once

#include "input.h"

struct GameWindow;

// Drains the window's event queue into `input`; true when a quit event
// arrived. Events after the quit event are still applied.
bool pump_events(InputState& input, GameWindow& window);
