// The game's side of the board: at start-up the board's address, the player's
// key and the sender's worker (board_client/); at a run's end, whether the run
// is sent; the name field at the first run to send; and what the game-over
// screen says of the run on the board.
//
// Sent: every run of the player's that ends on the day's level, and a run on a
// random level that raised the record and is fair (no speed keys, no debug
// camera). Never the autopilot's, never a watched replay. Without a board
// nothing is sent and nothing is shown.
#pragma once

#include <string>
#include <vector>

#include "app/name_field.h"
#include "board_client/board_sender.h"
#include "board_client/player_identity.h"
#include "game/daily_level.h"
#include "replay/replay.h"

struct App;
struct FrameStep;

struct BoardPlay {
  std::string address;  // "" : no board
  PlayerIdentity player;
  BoardSender sender;
  NameField nameField;
  std::string waitingBytes;  // the run waiting for the player's name
  std::string waitingDay;
  std::string lastSent;               // the outbox name of the run that ended last, for the game-over screen
  std::vector<std::string> standing;  // what that screen says of it (board_lines; none: nothing)
  std::string followed;  // the same, followed for the page until the board has settled it (a new run may start)
  SentRun told;          // what the page was last told of it (page_board_run)
  int dayShift = 0;      // whole days the board's calendar is ahead of this clock's, as it said at start
  Replay leader;         // the day's leader on the board, once fetched (race_day_leader)
  std::string leaderRun;  // its run id
};

// After the player's folder is chosen: the address (--board, OSTREL_BOARD,
// board.txt), a key made once, the worker started (it sends what the outbox
// kept from earlier games).
void start_board_play(App& app);

// The day --daily plays when it names none: the board's, when it answers
// (asked once, at start: its difference from this clock is kept), else
// today's by the clock.
Day daily_day_by_default(App& app);

// Today's level's day from then on (T), without asking the board again: the
// clock's day, moved as the board's was at start.
Day daily_day_today(const App& app);

// On today's level with a board, at start: the day's leader becomes the run
// raced as the shadow, when it is longer than the player's own best of the day.
void race_the_days_leader(App& app);

// The day's leader fetched by someone else (the page, which cannot wait for
// it at start): kept, and raced as race_the_days_leader does whenever today's
// level is played from then on (at once when no tick of the run has gone).
void take_day_leader(App& app, Replay leader, const std::string& runId);

// After the player's own best of the day is loaded (load_best_daily): the
// kept leader instead, when it is of this level and longer (then true).
bool race_kept_leader(App& app);

// At the end of the player's run: `bytes` its complete replay, encoded.
void send_finished_run(App& app, const std::string& bytes, bool raisedRecord);

// Once a frame, before the keys: the sender's turn in a build without threads,
// the page told of the last run's progress, and the keys typed into the open
// name field. True while the field is open.
bool board_play_frame(App& app);

// The name the player gave in the page's own field (page_ask_player_name):
// kept, and the run waiting for it sent. False with the reason when it is not a name.
bool give_player_name(App& app, const std::string& name, std::string& error);

// The player closed the field without a name: the run waiting is not sent.
void skip_player_name(App& app);

// A new run: the game-over screen forgets the last one.
void forget_last_sent(App& app);

void stop_board_play(App& app);
