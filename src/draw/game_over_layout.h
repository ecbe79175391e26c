// Where the game-over screen's texts go on the canvas: "GAME OVER", the run's
// distance, the personal best, the lines about the run on the board (its
// standing, a refusal, the board being out of reach), the name prompt while
// it is open, and "Press R to try again." Each text is wrapped at words to the
// glyphs a line holds; the blocks are stacked top to bottom, centred, with
// gaps that shrink when everything would not fit, so no two texts overlap
// and every one stays inside the canvas, below the distance panel and its
// label. Without board lines or prompt the texts sit where they always did.
//
//   GameOverTexts texts = {"You made it 39 meters toward freedom...", "Your personal best is 120 meters.",
//                          {"#1 of 5 today", "this run: 39 m"}, false, ""};
//   GameOverLayout layout = lay_out_game_over(texts, 640, 360, 12, 16);
//   for (const PlacedText& t : layout.texts) draw_text(canvas, font, t.x, t.y, WHITE, t.text.c_str());
//
// Pure: no drawing, no state; any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct GameOverTexts {
  std::string run;                 // "You made it ... meters toward freedom..."
  std::string best;                // "Your personal best is ... meters."
  std::vector<std::string> board;  // lines about the run on the board, each wrapped on its own
  bool prompt;                     // the name field is open
  std::string typed;               // what is typed in it so far
};

struct PlacedText {
  int32_t x, y;  // the top left of the text's first glyph
  std::string text;
};

struct GameOverLayout {
  std::vector<PlacedText> texts;    // every line, top to bottom
  int32_t promptTop, promptBottom;  // the band darkened behind the prompt (rows; equal when there is none)
};

// The name prompt's lines: its title, what is typed with the caret, its help.
const char* const NAME_PROMPT_TITLE = "Your name on the board:";
const char* const NAME_PROMPT_HELP = "Enter keeps it, Escape sends nothing.";

GameOverLayout lay_out_game_over(const GameOverTexts& texts, int32_t canvasWidth, int32_t canvasHeight,
                                 int32_t glyphWidth, int32_t glyphHeight);

// The text in lines of at most `columns` characters, broken at spaces (a word
// longer than a line is cut); at least one line, "" for an empty text.
std::vector<std::string> wrap_words(const std::string& text, size_t columns);
