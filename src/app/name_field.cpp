#include "app/name_field.h"

#include <cstring>

#include "board_client/player_identity.h"

static const uint32_t WHITE = 0xFFFFFFFF;

static int32_t text_width(const GlyphFont& font, const char* text) { return font.glyphWidth * int32_t(strlen(text)); }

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
  if (FRAME_DOWN(input, SDL_SCANCODE_ESCAPE)) {
    field.open = false;
    return NameFieldResult::Skipped;
  }
  if (FRAME_DOWN(input, SDL_SCANCODE_RETURN) || FRAME_DOWN(input, SDL_SCANCODE_KP_ENTER)) {
    if (valid_player_name(field.text)) {
      field.open = false;
      return NameFieldResult::Kept;
    }
    return NameFieldResult::Typing;
  }
  // Held now, or pressed or released in this frame: a quick Shift+A can
  // release Shift in the frame it pressed A.
  bool shift = false;
  for (int key : {SDL_SCANCODE_LSHIFT, SDL_SCANCODE_RSHIFT})
    shift = shift || input.held[key] || input.frame.down[key] || input.frame.up[key];
  if (input_key_set(input.frame.downRepeat, SDL_SCANCODE_BACKSPACE) && !field.text.empty()) field.text.pop_back();
  for (int key = 0; key < INPUT_KEY_COUNT; key++) {
    if (!input.frame.down[key]) continue;
    char c = typed_char(key, shift);
    if (c && field.text.size() < PLAYER_NAME_MAX && !(c == ' ' && field.text.empty())) field.text += c;
  }
  return NameFieldResult::Typing;
}

void draw_name_field(Canvas& canvas, const GlyphFont& font, const NameField& field) {
  const int32_t W = canvas.width, H = canvas.height, gh = font.glyphHeight;
  const char* title = "Your name on the board:";
  const char* help = "Enter keeps it, Escape sends nothing.";
  int32_t top = H / 2 - 3 * gh, bottom = H / 2 + 4 * gh;
  darken(canvas, 0, top, W, bottom, 200);
  draw_text(canvas, font, W / 2 - text_width(font, title) / 2, top + gh / 2, WHITE, title);
  std::string shown = field.text + "_";
  draw_text(canvas, font, W / 2 - text_width(font, shown.c_str()) / 2, H / 2, WHITE, shown.c_str());
  draw_text(canvas, font, W / 2 - text_width(font, help) / 2, bottom - 2 * gh, WHITE, help);
}
