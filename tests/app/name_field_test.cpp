// The name field over real key events as the input pump folds them: several
// keys in one slow frame keep their order and the Shift of their own press.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/name_field.h"
#include "board_client/player_identity.h"

namespace {

struct KeyStroke {
  Key key;
  bool down;
};

// One frame of key events folded in as the pump folds them; Shift's own events
// set the Shift the later presses carry, as the windowing library does.
NameFieldResult type_frame(NameField& field, const std::vector<KeyStroke>& keys) {
  InputState input = {};
  bool shift = false;
  for (KeyStroke k : keys) {
    if (k.key == KEY_LSHIFT) shift = k.down;
    InputEvent event = {};
    event.type = k.down ? InputEventType::KeyDown : InputEventType::KeyUp;
    event.code = k.key;
    event.shift = shift;
    apply_event(input, event, false, false);
  }
  return type_into_name_field(field, input);
}

KeyStroke down(Key k) { return {k, true}; }
KeyStroke up(Key k) { return {k, false}; }

TEST(NameField, KeysOfOneFrameAreTypedInOrderWithTheirOwnShift) {
  const Key A = KEY_A, D = KEY_D, SHIFT = KEY_LSHIFT;
  struct Case {
    const char* what;
    std::vector<KeyStroke> keys;
    std::string text;
    NameFieldResult result;
  };
  const Case cases[] = {
      {"Shift released before the next letter",
       {down(SHIFT), down(A), up(A), up(SHIFT), down(D), up(D), down(A)},
       "Ada",
       NameFieldResult::Typing},
      {"order kept though the scancodes are not", {down(D), down(A)}, "da", NameFieldResult::Typing},
      {"Backspace where it was pressed",
       {down(A), down(D), down(KEY_BACKSPACE), down(A)},
       "aa",
       NameFieldResult::Typing},
      {"Enter after the letters keeps them", {down(D), down(A), down(KEY_RETURN)}, "da", NameFieldResult::Kept},
      {"Enter on an empty name keeps the field open", {down(KEY_RETURN), down(A)}, "a", NameFieldResult::Typing},
      {"a leading space is not typed", {down(KEY_SPACE), down(A), down(KEY_SPACE)}, "a ", NameFieldResult::Typing},
      {"Escape skips sending", {down(A), down(KEY_ESCAPE), down(D)}, "a", NameFieldResult::Skipped},
  };
  for (const Case& c : cases) {
    NameField field = {};
    open_name_field(field);
    EXPECT_EQ(type_frame(field, c.keys), c.result) << c.what;
    EXPECT_EQ(field.text, c.text) << c.what;
    EXPECT_EQ(field.open, c.result == NameFieldResult::Typing) << c.what;
  }
}

TEST(NameField, TypingGoesOnOverFramesAndStopsAtTheLongestName) {
  NameField field = {};
  open_name_field(field);
  for (int i = 0; i < 40; i++) type_frame(field, {down(KEY_B), up(KEY_B)});
  EXPECT_EQ(field.text, std::string(PLAYER_NAME_MAX, 'b'));
  EXPECT_EQ(type_frame(field, {down(KEY_RETURN)}), NameFieldResult::Kept);
}

}  // namespace
