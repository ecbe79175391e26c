#include "app/board_play.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "app/app.h"
#include "board_client/board_address.h"
#include "board_client/board_watch.h"
#include "board_client/fair_run.h"
#include "board_client/outbox.h"
#include "platform.h"
#include "player_files.h"

static std::string file_text(const std::string& path) {
  int32_t length = 0;
  char* bytes = try_read_entire_file(path.c_str(), &length);
  if (!bytes) return "";
  std::string text(bytes, size_t(length));
  free(bytes);
  return text;
}

void start_board_play(App& app) {
  BoardPlay& board = app.board;
  const std::string& folder = app.playerFolder.folder;
  std::string error;
  board.address = choose_board_address(app.line.board, getenv("OSTREL_BOARD"),
                                       file_text(player_file_path(app.playerFolder, "board.txt")), error);
  if (!error.empty()) printf("%s\n", error.c_str());
  if (board.address.empty()) return;
  printf("[] board %s\n", board.address.c_str());
  board.player = load_player_identity(folder);
  if (board.player.key.empty() && !make_player_key(board.player, folder, error)) {
    printf("%s\n", error.c_str());
    board.address.clear();  // no key, no runs sent
    return;
  }
  start_board_sender(board.sender, board.address, folder, board.player);
}

Day daily_day_by_default(App& app) {
  Day day;
  std::string boardDay = fetch_board_day(app.board.address);
  if (!boardDay.empty() && parse_day(boardDay.c_str(), day)) return day;
  return today_utc();
}

void race_the_days_leader(App& app) {
  const LevelChoice& choice = app.levelChoice;
  if (app.board.address.empty() || !choice.daily || app.owner != RunOwner::Player) return;
  Replay leader = {};
  std::string runId, error;
  if (!download_day_leader(app.board.address, format_day(choice.day), leader, runId, error)) {
    if (!error.empty()) printf("%s\n", error.c_str());
    return;
  }
  if (!leader.ended || leader.seed != daily_state(choice.day)) return;
  if (app.dailyBest.ended && app.dailyBest.endDistance >= leader.endDistance) return;  // the player leads
  app.dailyBest = std::move(leader);
  printf("shadow = the day's leader, run %s\n", runId.c_str());
}

static void put_in_outbox(App& app, const std::string& bytes, const std::string& day) {
  BoardPlay& board = app.board;
  std::string name, error;
  if (!outbox_add(app.playerFolder.folder, bytes, day, int64_t(time(nullptr)), name, error)) {
    printf("%s\n", error.c_str());
    return;
  }
  board.lastSent = name;
  wake_board_sender(board.sender);
}

void send_finished_run(App& app, bool raisedRecord) {
  BoardPlay& board = app.board;
  if (board.address.empty() || app.owner != RunOwner::Player) return;
  bool daily = app.levelChoice.daily;
  if (!daily && !(raisedRecord && replay_fair_for_board(app.runReplay))) return;
  std::string bytes = encode_replay(app.runReplay);
  std::string day = daily ? format_day(app.levelChoice.day) : "";
  if (board.player.name.empty()) {
    board.waitingBytes = bytes;
    board.waitingDay = day;
    open_name_field(board.nameField);
    return;
  }
  put_in_outbox(app, bytes, day);
}

bool board_play_frame(App& app) {
  BoardPlay& board = app.board;
  if (board.nameField.open) {
    NameFieldResult result = type_into_name_field(board.nameField, app.input);
    std::string error;
    if (result == NameFieldResult::Kept) {
      if (save_player_name(board.player, app.playerFolder.folder, board.nameField.text, error)) {
        set_sender_player(board.sender, board.player);
        put_in_outbox(app, board.waitingBytes, board.waitingDay);
      } else {
        printf("%s\n", error.c_str());
      }
    }
    if (!board.nameField.open) board.waitingBytes.clear();
    if (result != NameFieldResult::Typing) return true;  // this frame's Enter or Escape is the field's
  }
  board.standing.clear();
  if (!board.lastSent.empty() && app.world.dead) board.standing = standing_line(sent_run(board.sender, board.lastSent));
  return board.nameField.open;
}

void forget_last_sent(App& app) {
  app.board.lastSent.clear();
  app.board.standing.clear();
}

void stop_board_play(App& app) { stop_board_sender(app.board.sender); }
