// The game-over screen's layout: every combination of its texts at their
// longest keeps each inside the canvas, below the distance panel, with no two
// overlapping; long texts wrap at words; without board texts the screen is
// laid out as it always was.
#include <gtest/gtest.h>

#include "draw/game_over_layout.h"

namespace {

const int32_t W = 640, H = 360, GW = 12, GH = 16;  // the canvas and the game's font (res/font-16-white.png)
const int32_t HUD_BOTTOM = GH - 4 + GH + 8 + GH;   // the distance panel and the level's label under it

struct Box {
  int32_t x0, y0, x1, y1;
};

Box box_of(const PlacedText& t) { return {t.x, t.y, t.x + GW * int32_t(t.text.size()), t.y + GH}; }

bool overlap(const Box& a, const Box& b) { return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1; }

std::string joined(const std::vector<PlacedText>& texts, size_t from, size_t count) {
  std::string all;
  for (size_t i = from; i < from + count; i++) all += (all.empty() ? "" : " ") + texts[i].text;
  return all;
}

}  // namespace

TEST(GameOverLayout, EveryCombinationOfTheLongestTextsFitsWithoutOverlap) {
  // The longest each text runs to: a distance in the thousands of km, a
  // board of a million players, the board's longest reason (88 characters),
  // a full name of the widest glyphs.
  const std::string run = "You made it 9999999 meters toward freedom...";
  const std::string best = "Your personal best is 9999999 meters.";
  const std::string place = "#1000000 of 1000000 on the open board";
  const std::string thisRun = "this run: 9999999 m";
  const std::string refusal = "The board refused this run: " + std::string(40, 'x') + " " + std::string(47, 'y');
  const std::string offline = "board not reachable: this run is kept and sent later";
  ASSERT_EQ(refusal.size() - 28, 88u);
  for (int mask = 0; mask < 16; mask++) {
    GameOverTexts texts = {run, best, {}, false, ""};
    if (mask & 1) texts.prompt = true, texts.typed = std::string(16, 'W');
    if (mask & 2) texts.board.push_back(place), texts.board.push_back(thisRun);
    if (mask & 4) texts.board.push_back(refusal);
    if (mask & 8) texts.board.push_back(offline);
    GameOverLayout layout = lay_out_game_over(texts, W, H, GW, GH);
    size_t expected = 4 + (mask & 1 ? 3 : 0) + (mask & 2 ? 2 : 0) + (mask & 4 ? 3 : 0) + (mask & 8 ? 1 : 0);
    ASSERT_EQ(layout.texts.size(), expected) << "combination " << mask;
    for (size_t i = 0; i < layout.texts.size(); i++) {
      Box a = box_of(layout.texts[i]);
      EXPECT_GE(a.x0, 0) << mask << ": " << layout.texts[i].text;
      EXPECT_LE(a.x1, W) << mask << ": " << layout.texts[i].text;
      EXPECT_GE(a.y0, HUD_BOTTOM) << mask << ": " << layout.texts[i].text;
      EXPECT_LE(a.y1, H) << mask << ": " << layout.texts[i].text;
      for (size_t j = i + 1; j < layout.texts.size(); j++)
        EXPECT_FALSE(overlap(a, box_of(layout.texts[j])))
            << mask << ": \"" << layout.texts[i].text << "\" and \"" << layout.texts[j].text << "\"";
    }
    // In reading order: top to bottom, the prompt just above "Press R".
    for (size_t i = 1; i < layout.texts.size(); i++) EXPECT_LT(layout.texts[i - 1].y, layout.texts[i].y) << mask;
    EXPECT_EQ(layout.texts.front().text, "GAME OVER");
    EXPECT_EQ(layout.texts.back().text, "Press R to try again.");
    if (mask & 1) {
      size_t n = layout.texts.size();
      EXPECT_EQ(layout.texts[n - 4].text, NAME_PROMPT_TITLE) << mask;
      EXPECT_EQ(layout.texts[n - 3].text, std::string(16, 'W') + "_") << mask;
      EXPECT_EQ(layout.texts[n - 2].text, NAME_PROMPT_HELP) << mask;
      // The darker band holds the prompt and reaches no other text.
      for (size_t i = 0; i < n; i++) {
        Box b = box_of(layout.texts[i]);
        bool inside = layout.promptTop <= b.y0 && b.y1 <= layout.promptBottom;
        bool apart = b.y1 <= layout.promptTop || layout.promptBottom <= b.y0;
        EXPECT_TRUE(i >= n - 4 && i < n - 1 ? inside : apart) << mask << ": " << layout.texts[i].text;
      }
    } else {
      EXPECT_EQ(layout.promptTop, layout.promptBottom) << mask;
    }
    if (mask & 4) {  // the refusal in three lines, nothing of it lost
      size_t at = 3 + (mask & 2 ? 2 : 0);
      EXPECT_EQ(joined(layout.texts, at, 3), refusal) << mask;
    }
  }
}

TEST(GameOverLayout, WithoutBoardTextsTheScreenIsAsItWas) {
  GameOverLayout layout = lay_out_game_over(
      {"You made it 120 meters toward freedom...", "Your personal best is 120 meters.", {}, false, ""}, W, H, GW, GH);
  ASSERT_EQ(layout.texts.size(), 4u);
  const int32_t rows[] = {H / 2 - 6 * GH, H / 2 - 2 * GH, H / 2 + 2 * GH, H / 2 + 6 * GH};
  for (size_t i = 0; i < 4; i++) {
    EXPECT_EQ(layout.texts[i].y, rows[i]) << layout.texts[i].text;
    EXPECT_EQ(layout.texts[i].x, W / 2 - GW * int32_t(layout.texts[i].text.size()) / 2) << layout.texts[i].text;
  }
}

TEST(GameOverLayout, WrapsAtWordsAndCutsWhatNoLineHolds) {
  struct Case {
    const char* text;
    size_t columns;
    std::vector<std::string> lines;
  } cases[] = {
      {"", 10, {""}},
      {"short", 10, {"short"}},
      {"exactly ten", 11, {"exactly ten"}},
      {"exactly ten", 10, {"exactly", "ten"}},
      {"a  b   c", 3, {"a b", "c"}},
      {"abcdefghijklm no", 5, {"abcde", "fghij", "klm", "no"}},
      {"The board refused this run: the name Ada belongs to another player",
       53,
       {"The board refused this run: the name Ada belongs to", "another player"}},
  };
  for (const Case& c : cases) EXPECT_EQ(wrap_words(c.text, c.columns), c.lines) << c.text;
}
