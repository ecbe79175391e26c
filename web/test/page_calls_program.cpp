// The game's side of the page's calls (src/app/page_web.cpp), driven under
// Node by web/test/page_calls_test.mjs, which gives the module a recording
// `fromGame` and checks what arrived. main makes each call once, with values
// that catch a lossy crossing: every byte value in a long replay, a NaN record,
// non-ASCII text, numbers past 32 bits, then grows the heap so that a page holding a view into the
// game's memory instead of a copy would see it emptied.
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/page.h"

int main() {
  std::string replay(70000, '\0');
  for (size_t i = 0; i < replay.size(); i++) replay[i] = char((i * 7 + i / 256) & 0xFF);
  page_start_failed("Failed to create window: WebGL 2 \xE2\x80\x94 none");
  page_game_ready();
  page_run_ended(replay, 123.5f, NAN);
  page_run_ended(std::string("OSTRELRP\0\0end", 13), 7.25f, 250.0f);
  page_file_written("/libsdl/ostrel/d\xC3\xA9j\xC3\xA0 vu/out.gif");  // "déjà vu"
  page_replay_refused("shared.replay: truncated \"frames\"\nat byte 9");
  page_replay_ended(true, "replay ended as recorded: distance 1.5 meters");
  page_replay_ended(false, "replay diverged: the watched run did not end with its last frame");
  // Whether the page took the question decides where the name is asked: say it.
  printf("askName taken: %d\n", page_ask_player_name() ? 1 : 0);
  page_board_run("verified", "7f18b0c87e17e16f9f18d95a", "#12 of 340 today", 12, 4000000000LL);
  page_board_run("rejected", "", "The board refused this run: \"it's\" <b>\xC3\xA9</b>", 0, 0);
  // The page's method for this one throws: the game goes on to the next call.
  page_file_written("/libsdl/ostrel/trace.json");
  page_file_written("/libsdl/ostrel/after-the-throw");

  // Grow the heap well past its start (16 MB), touching every page.
  std::vector<char*> blocks;
  for (int i = 0; i < 8; i++) {
    char* block = static_cast<char*>(malloc(16 << 20));
    if (block) memset(block, i + 1, 16 << 20);
    blocks.push_back(block);
  }
  page_file_written("/libsdl/ostrel/after-growth");
  for (char* block : blocks) free(block);
  return 0;
}
