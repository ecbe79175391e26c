// The name field: asked once, at the first run to be sent to a board, typed on
// the canvas in the game's font on the game-over screen (the composition
// draws it there, laid out with the screen's other texts: game_over_layout.h). While it is open
// every key goes to it (the frame's other keys wait): letters (Shift for
// capitals), digits, space, '-', '_', '.', Backspace; Enter keeps a valid name,
// Escape closes it and the run is not sent.
//
//   NameField field = {};
//   open_name_field(field);
//   NameFieldResult result = type_into_name_field(field, input);  // each frame while field.open
#pragma once

#include <string>

#include "input.h"
#include "pixel.h"

struct NameField {
  bool open;
  std::string text;
};

enum class NameFieldResult { Typing, Kept, Skipped };

void open_name_field(NameField& field);

// Reads the frame's key edges; closes the field on Enter (with a valid name) or Escape.
NameFieldResult type_into_name_field(NameField& field, const InputState& input);
