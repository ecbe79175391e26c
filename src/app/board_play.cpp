/*
 * Links the game to a board service, with all its state kept in app.board. At start the board's
 * address, the player's key and the sender are set up, and the board may give the daily day and
 * the day's leader replay. When a run ends, send_finished_run decides whether to send it; if the
 * player has no name yet, the run is parked until give_player_name or the canvas name field
 * supplies one, and put_in_outbox writes it and wakes the sender. Each frame, board_play_frame
 * lets the sender work, tells the page about the followed run and feeds keys to the name field.
 */
#include "app/board_play.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "app/app.h"
#include "app/daily_shadow.h"
#include "app/page.h"
#include "app/run_owner.h"
#include "board_client/board_address.h"
#include "board_client/board_watch.h"
#include "board_client/fair_run.h"
#include "board_client/outbox.h"
#include "platform.h"
#include "player_files.h"
#include "trace.h"

// Copies the whole file into a string and frees the buffer with free; when the read returns no
// buffer the result is "", so a missing board.txt counts as an empty one.
static std::string file_text(const std::string& path) {
  int32_t length = 0;
  char* bytes = try_read_entire_file(path.c_str(), &length);
  if (!bytes) return "";
  std::string text(bytes, size_t(length));
  free(bytes);
  return text;
}

// Any error from choosing the address is printed even when an address was still chosen; an empty
// address leaves the sender unstarted, and every later call then treats the game as having no
// board.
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

// The board is asked only here; its day minus the clock's day, in whole days, becomes dayShift, so
// a board one day ahead gives 86400 seconds of difference and a shift of 1. When the board gives
// no day, or one that does not parse, the clock's day is returned and dayShift keeps its value.
Day daily_day_by_default(App& app) {
  Day day;
  std::string boardDay = fetch_board_day(app.board.address);
  if (boardDay.empty() || !parse_day(boardDay.c_str(), day)) return today_utc();
  app.board.dayShift = int((unix_seconds_of_day(day) - unix_seconds_of_day(today_utc())) / 86400);
  return day;
}

// Applies the shift saved at start, so the board is not asked again.
Day daily_day_today(const App& app) { return today_utc(app.board.dayShift); }

// Only the player's own runs on a daily level with a board qualify; an empty error after a failed
// download is treated as nothing to report.
void race_the_days_leader(App& app) {
  const LevelChoice& choice = app.levelChoice;
  if (app.board.address.empty() || !choice.daily || app.owner != RunOwner::Player) return;
  Replay leader = {};
  std::string runId, error;
  if (!download_day_leader(app.board.address, format_day(choice.day), leader, runId, error)) {
    if (!error.empty()) printf("%s\n", error.c_str());
    return;
  }
  app.board.leader = std::move(leader);
  app.board.leaderRun = runId;
  race_kept_leader(app);
}

// The seed check makes sure the kept leader belongs to this day's level. The player's own best
// stays the shadow when it ended at least as far: a best of 500 against a leader's 480 returns
// false, while a leader's 520 replaces dailyBest.
bool race_kept_leader(App& app) {
  const LevelChoice& choice = app.levelChoice;
  const Replay& leader = app.board.leader;
  if (!choice.daily || app.owner != RunOwner::Player) return false;
  if (!leader.ended || leader.seed != daily_state(choice.day)) return false;
  if (app.dailyBest.ended && app.dailyBest.endDistance >= leader.endDistance) return false;  // the player leads
  app.dailyBest = leader;
  printf("shadow = the day's leader, run %s\n", app.board.leaderRun.c_str());
  return true;
}

// The leader is always stored, even when it is not raced now, so a later race_kept_leader can
// still use it; the shadow restarts only before the run's first tick.
void take_day_leader(App& app, Replay leader, const std::string& runId) {
  app.board.leader = std::move(leader);
  app.board.leaderRun = runId;
  if (race_kept_leader(app) && app.runTicks == 0) start_daily_shadow(app);  // the run has not begun: race it now
}

// On failure only the error is printed. On success the name drives both the game-over screen
// (lastSent) and the page (followed), and told is reset so tell_page compares against a fresh
// SentRun rather than the previous run's stages.
static void put_in_outbox(App& app, const std::string& bytes, const std::string& day) {
  BoardPlay& board = app.board;
  std::string name, error;
  if (!outbox_add(app.playerFolder.folder, bytes, day, int64_t(time(nullptr)), name, error)) {
    printf("%s\n", error.c_str());
    return;
  }
  board.lastSent = name;
  board.followed = name;
  board.told = SentRun();
  page_board_run("sending", "", "", 0, 0);
  wake_board_sender(board.sender);
}

// A daily run is always sent; a random-level run only when it raised the record and its replay is
// fair. A nameless player's run waits in waitingBytes, and a later finished run overwrites it.
void send_finished_run(App& app, const std::string& bytes, bool raisedRecord) {
  BoardPlay& board = app.board;
  if (board.address.empty() || app.owner != RunOwner::Player) return;
  bool daily = app.levelChoice.daily;
  if (!daily && !(raisedRecord && replay_fair_for_board(app.runReplay))) return;
  std::string day = daily ? format_day(app.levelChoice.day) : "";
  if (board.player.name.empty()) {
    board.waitingBytes = bytes;
    board.waitingDay = day;
    // The page asks in a field of its own; the window, on its canvas.
    if (!page_ask_player_name()) open_name_field(board.nameField);
    return;
  }
  put_in_outbox(app, bytes, day);
}

// If saving the name fails, false is returned and the waiting run stays parked. Otherwise the
// sender learns the name before the parked run is sent.
bool give_player_name(App& app, const std::string& name, std::string& error) {
  BoardPlay& board = app.board;
  if (!save_player_name(board.player, app.playerFolder.folder, name, error)) return false;
  set_sender_player(board.sender, board.player);
  if (!board.waitingBytes.empty()) put_in_outbox(app, board.waitingBytes, board.waitingDay);
  board.waitingBytes.clear();
  return true;
}

void skip_player_name(App& app) { app.board.waitingBytes.clear(); }

// Any stage not listed reports "sending".
static const char* stage_name(SentRun::Stage stage) {
  switch (stage) {
    case SentRun::Waiting:
      return "waiting";
    case SentRun::Pending:
      return "pending";
    case SentRun::Verified:
      return "verified";
    case SentRun::Rejected:
      return "rejected";
    default:
      return "sending";
  }
}

// The page hears of each step of the last run sent (and keeps the outbox's change in its storage).
static void tell_page(BoardPlay& board) {
  // The page is told only when the stage or the run id changes, so it hears each step once.
  if (board.followed.empty()) return;
  SentRun run = sent_run(board.sender, board.followed);
  if (run.stage == board.told.stage && run.id == board.told.id) return;
  board.told = run;
  page_board_run(stage_name(run.stage), run.id, standing_line(run), run.rank, run.of);
}

// The sender is tended every frame, even while the name field is open.
bool board_play_frame(App& app) {
  BoardPlay& board = app.board;
  tend_board_sender(board.sender, trace_elapsed_seconds());
  tell_page(board);
  if (board.nameField.open) {
    NameFieldResult result = type_into_name_field(board.nameField, app.input);
    std::string error;
    if (result == NameFieldResult::Kept && !give_player_name(app, board.nameField.text, error))
      printf("%s\n", error.c_str());
    // Whenever the field has closed, whether the name was kept, refused or abandoned, the parked
    // run is dropped.
    if (!board.nameField.open) board.waitingBytes.clear();
    if (result != NameFieldResult::Typing) return true;  // this frame's Enter or Escape is the field's
  }
  board.standing.clear();
  // The standing is rebuilt each frame and shown only after the world has died.
  if (!board.lastSent.empty() && app.world.dead) board.standing = board_lines(sent_run(board.sender, board.lastSent));
  return board.nameField.open;
}

// followed is left untouched, so the page keeps hearing about the run until the board settles it.
void forget_last_sent(App& app) {
  app.board.lastSent.clear();
  app.board.standing.clear();
}

void stop_board_play(App& app) { stop_board_sender(app.board.sender); }
