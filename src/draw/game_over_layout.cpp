#include "draw/game_over_layout.h"

#include <algorithm>

namespace {

const int32_t LINE_GAP = 4;  // between the lines of one text or block

struct Block {
  std::vector<std::string> lines;
  int32_t gapBefore;  // the gap above it when there is room (the first block's is unused)
  bool prompt;
};

int32_t block_height(const Block& b, int32_t gh) {
  int32_t n = int32_t(b.lines.size());
  return n * gh + (n - 1) * LINE_GAP;
}

void add_wrapped(std::vector<std::string>& lines, const std::string& text, size_t columns) {
  for (std::string& line : wrap_words(text, columns)) lines.push_back(std::move(line));
}

}  // namespace

std::vector<std::string> wrap_words(const std::string& text, size_t columns) {
  std::vector<std::string> lines(1);
  if (columns == 0) return lines;
  size_t at = 0;
  while (at < text.size()) {
    if (text[at] == ' ') {
      at++;
      continue;
    }
    size_t end = text.find(' ', at);
    if (end == std::string::npos) end = text.size();
    std::string word = text.substr(at, end - at);
    at = end;
    while (!word.empty()) {
      std::string& line = lines.back();
      size_t room = line.empty() ? columns : (line.size() + 1 < columns ? columns - line.size() - 1 : 0);
      if (word.size() <= room) {
        if (!line.empty()) line += ' ';
        line += word;
        word.clear();
      } else if (line.empty()) {  // longer than a whole line: cut
        line = word.substr(0, columns);
        word.erase(0, columns);
        lines.emplace_back();
      } else {
        lines.emplace_back();
      }
    }
  }
  if (lines.size() > 1 && lines.back().empty()) lines.pop_back();
  return lines;
}

GameOverLayout lay_out_game_over(const GameOverTexts& texts, int32_t W, int32_t H, int32_t gw, int32_t gh) {
  const size_t columns = size_t(std::max(1, W / std::max(1, gw)));
  // Below the distance panel (from row gh - 4, gh + 8 tall) and the level's
  // label under it (gh tall), with a little air; above the canvas's bottom.
  const int32_t top = gh - 4 + gh + 8 + gh + 4 + gh / 2, bottom = H - gh / 2;
  std::vector<Block> blocks;
  blocks.push_back({{"GAME OVER"}, 0, false});
  blocks.push_back({wrap_words(texts.run, columns), 3 * gh, false});
  blocks.push_back({wrap_words(texts.best, columns), 3 * gh, false});
  if (!texts.board.empty()) {
    Block board = {{}, gh, false};
    for (const std::string& text : texts.board) add_wrapped(board.lines, text, columns);
    blocks.push_back(board);
  }
  if (texts.prompt) {
    Block prompt = {{}, 2 * gh, true};
    add_wrapped(prompt.lines, NAME_PROMPT_TITLE, columns);
    add_wrapped(prompt.lines, texts.typed + "_", columns);
    add_wrapped(prompt.lines, NAME_PROMPT_HELP, columns);
    blocks.push_back(prompt);
  }
  blocks.push_back({{"Press R to try again."}, 3 * gh, false});

  int32_t heights = 0, gaps = 0;
  for (size_t i = 0; i < blocks.size(); i++) {
    heights += block_height(blocks[i], gh);
    if (i > 0) gaps += blocks[i].gapBefore;
  }
  // Centred a half line below the middle, as the screen always was; when that
  // leaves the room between top and bottom, the gaps shrink alike.
  int32_t room = bottom - top;
  if (heights + gaps > room && gaps > 0) {
    int32_t fit = std::max(0, room - heights), shrunk = 0;
    for (size_t i = 1; i < blocks.size(); i++) {
      blocks[i].gapBefore = std::max(LINE_GAP, int32_t(int64_t(blocks[i].gapBefore) * fit / gaps));
      shrunk += blocks[i].gapBefore;
    }
    gaps = shrunk;
  }
  int32_t total = heights + gaps;
  int32_t y = std::max(top, std::min((H + gh - total) / 2, bottom - total));

  GameOverLayout layout = {{}, 0, 0};
  for (size_t i = 0; i < blocks.size(); i++) {
    const Block& b = blocks[i];
    if (i > 0) y += b.gapBefore;
    if (b.prompt) {
      // The band reaches half way into the gaps around it, never to a neighbour.
      int32_t above = std::min(gh / 2, b.gapBefore / 2);
      int32_t below = i + 1 < blocks.size() ? std::min(gh / 2, blocks[i + 1].gapBefore / 2) : gh / 2;
      layout.promptTop = y - above;
      layout.promptBottom = y + block_height(b, gh) + below;
    }
    for (const std::string& line : b.lines) {
      layout.texts.push_back({W / 2 - gw * int32_t(line.size()) / 2, y, line});
      y += gh + LINE_GAP;
    }
    y -= LINE_GAP;
  }
  return layout;
}
