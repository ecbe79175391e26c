// The sender's record and the one set of rules it sends by, whichever drives
// it: the worker thread, or the frame in a build without threads (both in
// board_sender.cpp, which is what the game calls). One step at a time: the
// driver asks next_exchange for the request that is due (the oldest run in
// the outbox, else the question about an acknowledged run whose time has
// come), carries it to the board its own way, and hands the answer to
// take_exchange_answer, which settles the outbox, the run's stage and when
// the next step is due (sendAt). So the outbox is scanned in one place and
// the waits are reckoned in one place.
//
// Threads: the driver alone calls next_exchange and take_exchange_answer and
// touches the schedule; `lock` guards what the game's thread reads or sets
// meanwhile (the player, the runs, woken). Errors are the board's answers,
// kept in the runs (sent_run); nothing here fails otherwise.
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
#include "board_client/sent_run.h"

const int32_t SEND_RETRY_MAX_SECONDS = 300;

struct BoardSender {
  std::string address;                                           // "" : no board, nothing is started
  std::string folder;                                            // the player's folder
  HttpResponse (*exchange)(const HttpRequest&) = http_exchange;  // the worker's; tests put a fake board here
  // The frame's, in a build without threads; null: the platform's (http_exchange_start). Tests put a fake board here.
  void (*startExchange)(const HttpRequest&, HttpPending&) = nullptr;

  std::mutex lock;  // guards player, runs, unreachable and woken
  PlayerIdentity player;
  std::map<std::string, SentRun> runs;  // by outbox file name
  bool unreachable = false;             // the last submission got no answer
  bool woken = false;                   // a run was added: the next step is due at once
  std::atomic<bool> stopping{false};

  // The schedule, the driver's alone. Times in seconds of the driver's steady clock.
  int32_t retrySeconds = 0;  // the wait after the last miss; 0 after a success
  double sendAt = 0;         // when the next step may start
  bool posting = false;      // the exchange under way is the submission of `entry` (else a question about asking[0])
  OutboxEntry entry;
  std::vector<std::string> asking;       // acknowledged runs still pending, by outbox name
  std::map<std::string, double> askDue;  // when to ask next about each

  // The drivers (board_sender.cpp): at most one of them runs.
  std::thread worker;
  std::condition_variable wake;
  bool onFrame = false;                  // started on the frame: tend_board_sender drives it
  std::unique_ptr<HttpPending> pending;  // the frame's exchange under way
};

// What the board said so far about the run saved in the outbox as `name`.
SentRun sent_run(BoardSender& sender, const std::string& name);

// The request due at `now`, or false when none is (sendAt then says when the
// next one will be, unless a run is added and wakes the sender first).
bool next_exchange(BoardSender& sender, double now, HttpRequest& request);

// The answer to the request next_exchange gave last, received at `now`.
void take_exchange_answer(BoardSender& sender, const HttpResponse& response, double now);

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

// The run's stage from the board's answer to GET /api/runs/{id}. True once it
// is final (its stage set): verified, or any other status but "pending"
// (rejected, hidden, ...); false while pending or unanswered.
bool take_result_answer(BoardSender& sender, const std::string& name, const HttpResponse& response);
