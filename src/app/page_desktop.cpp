// The desktop has no page around the game: nothing to tell it (src/app/page.h).
#include "app/page.h"

void page_game_ready() {}
void page_start_failed(const std::string&) {}
void page_replay_refused(const std::string&) {}
void page_run_ended(const std::string&, float, float) {}
void page_file_written(const std::string&) {}
void page_replay_ended(bool, const std::string&) {}
bool page_ask_player_name() { return false; }
void page_board_run(const std::string&, const std::string&, const std::string&, int64_t, int64_t) {}
void page_attach(App&) {}
