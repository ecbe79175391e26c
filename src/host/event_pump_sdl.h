// The event pump's SDL2 side, for the host's own files and the tests that push
// SDL events through it: what each SDL event means as an InputEvent, and the
// game controllers the pump has opened. The app uses event_pump.h.
#pragma once

#include <SDL2/SDL.h>

#include "input.h"
#include "list.h"

// A game controller the pump opened when SDL reported it plugged in.
struct OpenPad {
  SDL_JoystickID instanceId;  // -1 when the open failed: no event names it
  SDL_Joystick* joystick;
  SDL_GameController* gameController;
};

struct OpenPads {
  List<OpenPad> pads;  // in opening order, except for swap-removals
};

// One SDL event in the game's terms; InputEventType::None for the events the
// game does not read. A controller plugged in is opened into `pads` here (the
// event carries its instance id and whether its name marks an X360 pad), one
// pulled out is closed.
InputEvent input_event_of(const SDL_Event& event, OpenPads& pads);

// pump_events on a bare SDL window and a set of pads of the caller's own.
bool pump_sdl_events(InputState& input, OpenPads& pads, SDL_Window* window);

// Closes every pad in `pads` and frees the list.
void close_pads(OpenPads& pads);

// The global cursor position relative to the window's top-left corner.
MousePosition window_mouse_position(SDL_Window* window);
