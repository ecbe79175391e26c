#include "app/name_field.h"

#include <cstring>

#include "board_client/player_identity.h"

void open_name_field(NameField& field) {
  field.open = true;
  field.text.clear();
}

// The character a key types, or 0.
static char typed_char(int key, bool shift) {
  if (key >= SDL_SCANCODE_A && key <= SDL_SCANCODE_Z) return char((shift ? 'A' : 'a') + (key - SDL_SCANCODE_A));
  if (key >= SDL_SCANCODE_1 && key <= SDL_SCANCODE_9) return char('1' + (key - SDL_SCANCODE_1));
  switch (key) {
    case SDL_SCANCODE_0:
      return '0';
    case SDL_SCANCODE_SPACE:
      return ' ';
    case SDL_SCANCODE_MINUS:
      return shift ? '_' : '-';
    case SDL_SCANCODE_PERIOD:
      return '.';
    default:
      return 0;
  }
}

NameFieldResult type_into_name_field(NameField& field, const InputState& input) {
  if (!field.open) return NameFieldResult::Skipped;
  // In the order typed, each with Shift as it was at its press: a slow frame
  // can hold several keys, Shift released between them, and Enter after them.
  for (int32_t i = 0; i < input.frame.typedCount; i++) {
    TypedKey key = input.frame.typed[i];
    switch (key.scancode) {
      case SDL_SCANCODE_ESCAPE:
        field.open = false;
        return NameFieldResult::Skipped;
      case SDL_SCANCODE_RETURN:
      case SDL_SCANCODE_KP_ENTER:
        if (valid_player_name(field.text)) {
          field.open = false;
          return NameFieldResult::Kept;
        }
        continue;
      case SDL_SCANCODE_BACKSPACE:
        if (!field.text.empty()) field.text.pop_back();
        continue;
      default:
        break;
    }
    char c = typed_char(key.scancode, key.shift);
    if (c && field.text.size() < PLAYER_NAME_MAX && !(c == ' ' && field.text.empty())) field.text += c;
  }
  return NameFieldResult::Typing;
}
