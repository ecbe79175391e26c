// Sending runs to the board without ever holding up the frame: on a worker
// thread of its own, or on the frame in a build without threads (below).
// The sender sends every run in the outbox (outbox.h), oldest first, with the
// player's name and key, and X-Ostrel-Day for a daily run. A 202 removes the
// file; 400, 403 and 413 keep it aside with the board's reason and it is not
// sent again; anything else (no answer, 429, 503, a server fault) waits and
// tries again, 1 second after the first miss, then twice as long each time up
// to 5 minutes, or as long as a Retry-After asks (at most 5 minutes too). An
// acknowledged run is then asked for (GET /api/runs/{id}) until the board has
// verified or rejected it, for the game-over screen: when the board's
// retry_ms says the verdict is due (ask_wait_ms), at once without one. Those
// rules live in one place, board_sender_steps.h; this file drives them.
//
// A build without threads sends on the frame instead, by the same rules,
// never waiting there: tend_board_sender, once a frame, looks at the exchange
// under way, takes its answer when it came, and starts the next one when its
// time has come. Which of the two runs is decided when the game is compiled,
// and only there: THREADS_AVAILABLE (lib/core/threads.h, false in the browser
// build, which is compiled without threads) picks it in start_board_sender,
// and only that build's transport starts an exchange without waiting
// (http_exchange_start). Tests drive the frame's form on the desktop through
// start_board_sender_on_frame, with a board of their own in startExchange.
//
// Threads: the game calls everything here from its one thread; the worker
// shares only what sent_run reads, under the record's lock. Errors: none are
// returned; what the board answered, or that it did not, is in each run's
// SentRun, and the outbox keeps every run not yet acknowledged.
//
//   BoardSender sender;
//   start_board_sender(sender, "http://127.0.0.1:8080", folder, player);  // also sends what an earlier game left
//   outbox_add(folder, bytes, day, now, name, error); wake_board_sender(sender);
//   tend_board_sender(sender, secondsNow);  // each frame: sends in a build without threads
//   SentRun run = sent_run(sender, name);  // each frame of the game-over screen: cheap, never waits on the network
//   stop_board_sender(sender);             // at the end: an exchange under way is cancelled
#pragma once

#include <string>

#include "board_client/board_sender_steps.h"
#include "board_client/http_transport.h"
#include "board_client/player_identity.h"

// Starts sending when there is a board (the worker, or on the frame in a
// build without threads); nothing goes out before the player has a key and a name.
void start_board_sender(BoardSender& sender, const std::string& address, const std::string& folder,
                        const PlayerIdentity& player);

// The player's name was given later: the sender learns it and sends what waited.
void set_sender_player(BoardSender& sender, const PlayerIdentity& player);

// A new run is in the outbox: send it now, whatever wait was under way.
void wake_board_sender(BoardSender& sender);

// Ends the sending (an exchange under way is cancelled, or abandoned on the frame). The outbox keeps what was not sent.
void stop_board_sender(BoardSender& sender);

// Once a frame: drives the sending when it runs on the frame, never waiting
// on the network. `now` in seconds of any steady clock. Does nothing where a worker sends.
void tend_board_sender(BoardSender& sender, double now);

// The frame's form of start_board_sender, whatever the build: what it starts
// in a build without threads. Where threads exist only tests call it, with
// their own board in sender.startExchange.
void start_board_sender_on_frame(BoardSender& sender, const std::string& address, const std::string& folder,
                                 const PlayerIdentity& player);

// GET /api/today's "day", or "" when the board does not answer (a short wait, for start-up).
std::string fetch_board_day(const std::string& address, HttpResponse (*exchange)(const HttpRequest&) = http_exchange);
