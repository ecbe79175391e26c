// Sending runs to the board, on a worker thread of its own (never the frame).
// The worker sends every run in the outbox (outbox.h), oldest first, with the
// player's name and key, and X-Ostrel-Day for a daily run. A 202 removes the
// file; 400, 403 and 413 keep it aside with the board's reason and it is not
// sent again; anything else (no answer, 429, 503, a server fault) waits and
// tries again, 1 second after the first miss, then twice as long each time up
// to 5 minutes, or as long as a Retry-After asks (at most 5 minutes too). An
// acknowledged run is then asked for (GET /api/runs/{id}) until the board has
// verified or rejected it, for the game-over screen: when the board's
// retry_ms says the verdict is due (ask_wait_ms), at once without one.
//
// A build without threads (the browser) sends on the frame instead, by the
// same rules, never waiting there: tend_board_sender, once a frame, looks at
// the exchange under way, takes its answer when it came, and starts the next
// one when its time has come (board_sender_frame.cpp). Elsewhere it does nothing.
//
//   BoardSender sender;
//   start_board_sender(sender, "http://127.0.0.1:8080", folder, player);  // also sends what an earlier game left
//   outbox_add(folder, bytes, day, now, name, error); wake_board_sender(sender);
//   tend_board_sender(sender, secondsNow);  // each frame: sends in a build without threads
//   SentRun run = sent_run(sender, name);  // each frame of the game-over screen: cheap, never waits on the network
//   stop_board_sender(sender);             // at the end: an exchange under way is cancelled
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "board_client/http_transport.h"
#include "board_client/outbox.h"
#include "board_client/player_identity.h"
#include "threads.h"

const int32_t SEND_RETRY_MAX_SECONDS = 300;

struct SentRun {
  enum Stage { Unknown, Waiting, Pending, Verified, Rejected } stage = Unknown;
  std::string id;            // the board's id once acknowledged
  std::string reason;        // why it was rejected (at most REFUSAL_REASON_MAX characters)
  bool daily = false;        // on a day's board
  int64_t rank = 0, of = 0;  // the place it holds (or would hold as its player's best), among `of` players (Verified)
  int64_t bestRank = 0;      // the player's standing: the place of their best run there; 0: the board did not say
  std::string bestRun;       // that run's id (this run's own when it is the best)
  double distance = 0;       // meters, as the board played it again (Verified)
  bool unreachable = false;  // not acknowledged yet, and the sender's last submission got no answer at all
  int64_t retryMs = -1;      // Pending: when the board expects its verdict (its retry_ms); -1: it did not say
  int pendingAnswers = 0;    // Pending: questions answered "pending" so far
};

const size_t REFUSAL_REASON_MAX = 88;

// "#12 of 340 today" (open board: "#12 of 340 on the open board"): the
// player's standing, which a weaker run leaves where it was; the rejection's
// reason; or "" while there is nothing to say.
std::string standing_line(const SentRun& run);

// What the game-over screen says of the run, one text a line (a long one is
// wrapped where it is drawn): the standing, then "this run: 39 m" when the
// run is not the player's best; the rejection; that the board cannot be
// reached (or is busy) and the run is kept and sent later; nothing while
// there is nothing to say.
std::vector<std::string> board_lines(const SentRun& run);

struct BoardSender {
  std::string address;  // "" : no board, nothing is started
  std::string folder;   // the player's folder
  PlayerIdentity player;
  HttpResponse (*exchange)(const HttpRequest&) = http_exchange;  // tests put a fake board here

  std::thread worker;
  std::mutex lock;  // guards what follows
  std::condition_variable wake;
  bool woken = false;
  std::map<std::string, SentRun> runs;  // by outbox file name
  std::atomic<bool> stopping{false};
  int32_t retrySeconds = 0;  // the wait after the last miss; 0 after a success
  bool unreachable = false;  // the last submission got no answer (guarded by lock)

  // The frame's form: one exchange at a time, started by tend_board_sender.
  bool onFrame = !THREADS_AVAILABLE;  // tests set it to drive the frame's form on the desktop
  void (*startExchange)(const HttpRequest&, HttpPending&) = http_exchange_start;  // tests put a fake board here
  struct Frame {
    bool sending = false;                   // started: a board, a name and a key
    std::unique_ptr<HttpPending> exchange;  // the one under way
    bool posting = false;                   // it is the submission of `entry` (else a question about asking[0])
    OutboxEntry entry;
    std::vector<std::string> asking;       // acknowledged runs still pending, by outbox name
    std::map<std::string, double> askDue;  // when to ask next about each, in the frame clock's seconds
    double nextTry = 0;                    // when the next exchange may start, in the frame clock's seconds
  } frame;
};

// Starts the worker when there is a board and the player has a key and a name.
void start_board_sender(BoardSender& sender, const std::string& address, const std::string& folder,
                        const PlayerIdentity& player);

// The player's name was given later: the worker learns it (and starts, when it had not).
void set_sender_player(BoardSender& sender, const PlayerIdentity& player);

// A new run is in the outbox: send it now, whatever wait was under way.
void wake_board_sender(BoardSender& sender);

// What the board said so far about the run saved in the outbox as `name`.
SentRun sent_run(BoardSender& sender, const std::string& name);

// Ends the worker (an exchange under way is cancelled). The outbox keeps what was not sent.
void stop_board_sender(BoardSender& sender);

// Once a frame, in a build without threads: never waits on the network.
// `now` in seconds of any steady clock. Does nothing where a worker sends.
void tend_board_sender(BoardSender& sender, double now);

// The frame's form's start and end (board_sender_frame.cpp), for start_board_sender and stop_board_sender.
void start_frame_sending(BoardSender& sender);
void stop_frame_sending(BoardSender& sender);

// The wait before the next question about an acknowledged run, in ms, after
// `pendingAnswers` answers that it is still pending: the board's `hintMs`
// (retry_ms) alone at first, so the place shows as soon as the verdict is in;
// from the second pending answer on never less than 1, 2, 4 ... up to 30 s,
// so a hint too short costs at most one more question. Without a hint: at
// once after the acknowledgement, then 1, 2, 4 ... 30 s.
int64_t ask_wait_ms(int pendingAnswers, int64_t hintMs);

// The next wait after a miss: 1, 2, 4, ... seconds up to SEND_RETRY_MAX_SECONDS,
// or the board's Retry-After when it gives one (capped the same).
int32_t next_retry_seconds(int32_t previous, int retryAfter);

// GET /api/today's "day", or "" when the board does not answer (a short wait, for start-up).
std::string fetch_board_day(const std::string& address, HttpResponse (*exchange)(const HttpRequest&) = http_exchange);
