#include "app/name_field.h"

#include <cstring>

#include "board_client/player_identity.h"

void open_name_field(NameField& field) {
  field.open = true;
  field.text.clear();
}

// The character a key types, or 0.
static char typed_char(int key, bool shift) {
  if (key >= KEY_A && key <= KEY_Z) return char((shift ? 'A' : 'a') + (key - KEY_A));
  if (key >= KEY_1 && key <= KEY_9) return char('1' + (key - KEY_1));
  switch (key) {
    case KEY_0:
      return '0';
    case KEY_SPACE:
      return ' ';
    case KEY_MINUS:
      return shift ? '_' : '-';
    case KEY_PERIOD:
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
      case KEY_ESCAPE:
        field.open = false;
        return NameFieldResult::Skipped;
      case KEY_RETURN:
      case KEY_KP_ENTER:
        if (valid_player_name(field.text)) {
          field.open = false;
          return NameFieldResult::Kept;
        }
        continue;
      case KEY_BACKSPACE:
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
