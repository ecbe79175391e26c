// The name field over real key events as the input pump folds them: several
// keys in one slow frame keep their order and the Shift of their own press.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/name_field.h"
#include "board_client/player_identity.h"

namespace {

struct Key {
  SDL_Scancode scancode;
  bool down;
};

// One frame of key events through the input pump; Shift's own events set the
// modifier the later presses carry, as SDL does.
NameFieldResult type_frame(NameField& field, const std::vector<Key>& keys) {
  InputState input = {};
  uint16_t mod = 0;
  for (Key k : keys) {
    if (k.scancode == SDL_SCANCODE_LSHIFT) mod = k.down ? KMOD_LSHIFT : 0;
    SDL_Event event = {};
    event.type = k.down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.keysym.scancode = k.scancode;
    event.key.keysym.mod = mod;
    apply_event(input, event, false, false);
  }
  return type_into_name_field(field, input);
}

Key down(SDL_Scancode s) { return {s, true}; }
Key up(SDL_Scancode s) { return {s, false}; }

TEST(NameField, KeysOfOneFrameAreTypedInOrderWithTheirOwnShift) {
  const SDL_Scancode A = SDL_SCANCODE_A, D = SDL_SCANCODE_D, SHIFT = SDL_SCANCODE_LSHIFT;
  struct Case {
    const char* what;
    std::vector<Key> keys;
    std::string text;
    NameFieldResult result;
  };
  const Case cases[] = {
      {"Shift released before the next letter", {down(SHIFT), down(A), up(A), up(SHIFT), down(D), up(D), down(A)}, "Ada",
       NameFieldResult::Typing},
      {"order kept though the scancodes are not", {down(D), down(A)}, "da", NameFieldResult::Typing},
      {"Backspace where it was pressed", {down(A), down(D), down(SDL_SCANCODE_BACKSPACE), down(A)}, "aa",
       NameFieldResult::Typing},
      {"Enter after the letters keeps them", {down(D), down(A), down(SDL_SCANCODE_RETURN)}, "da",
       NameFieldResult::Kept},
      {"Enter on an empty name keeps the field open", {down(SDL_SCANCODE_RETURN), down(A)}, "a",
       NameFieldResult::Typing},
      {"a leading space is not typed", {down(SDL_SCANCODE_SPACE), down(A), down(SDL_SCANCODE_SPACE)}, "a ",
       NameFieldResult::Typing},
      {"Escape skips sending", {down(A), down(SDL_SCANCODE_ESCAPE), down(D)}, "a", NameFieldResult::Skipped},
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
  for (int i = 0; i < 40; i++) type_frame(field, {down(SDL_SCANCODE_B), up(SDL_SCANCODE_B)});
  EXPECT_EQ(field.text, std::string(PLAYER_NAME_MAX, 'b'));
  EXPECT_EQ(type_frame(field, {down(SDL_SCANCODE_RETURN)}), NameFieldResult::Kept);
}

}  // namespace
