// The board's HTTP contract (docs/board-api.md) on a cpp-httplib server: the
// JSON API, the board's own pages, and the browser build under /play/.
//
//   BoardService service(options, *storage, system_now_ms, [&] { pool.wake(); });
//   httplib::Server server;
//   install_board_routes(server, service);
//   server.listen(options.host.c_str(), options.port);
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "board/board_cache.h"
#include "board/board_options.h"
#include "board/rate_limit.h"
#include "board/storage.h"

namespace httplib {
class Server;
}

struct BoardService {
  BoardService(const BoardOptions& options, BoardStorage& storage, std::function<int64_t()> nowMs,
               std::function<void()> submitted)
      : options(options),
        storage(storage),
        nowMs(std::move(nowMs)),
        submitted(std::move(submitted)),
        keyLimit(options.keyPerMinute),
        addressLimit(options.addressPerMinute) {}

  BoardOptions options;
  BoardStorage& storage;
  std::function<int64_t()> nowMs;   // the clock (tests set their own)
  std::function<void()> submitted;  // after a run is stored: wakes the verifiers
  RateLimiter keyLimit, addressLimit;
  // Ranking pages answered from memory for up to a second, while this returns
  // the same count (main: its verifiers' verified runs). Unset, nothing is
  // kept, so every change shows at once.
  std::function<int64_t()> boardsVersion;
  BoardCache boardCache{1000};
};

// A submission as it arrives, headers already picked out.
struct Submission {
  std::string body;
  std::string player;  // X-Ostrel-Player
  std::string key;     // X-Ostrel-Key
  std::string day;     // X-Ostrel-Day; "" for the open board
  bool hasDay;
  std::string address;  // the client's, after trusted proxies
};

struct Answer {
  int status;
  std::string json;
  int retryAfter;  // seconds, with 429 and 503; 0 otherwise
};

// POST /api/runs without the HTTP: checks, stores and answers. Also the fuzz
// target's way in.
Answer submit_run(BoardService& service, const Submission& submission);

// The client's address: the peer's, or when the peer is a trusted proxy, the
// last address in X-Forwarded-For that is not one.
std::string client_address(const std::string& peer, const std::string& forwardedFor,
                           const std::vector<std::string>& trustedProxies);

// Text made safe inside HTML elements and quoted attributes.
std::string html_escape(const std::string& text);

// The pages: the board (what the game is, how to play on this board, where
// its API is; today's, yesterday's and the open board) and one run's.
// `address`: this board's address as the player reached it ("http://host:port",
// from the request; "" when unknown), for the command line the page shows.
// The browser game's links ("Play in the browser", "watch") only when the
// board serves the site (site_served).
std::string front_page_html(BoardService& service, const std::string& address);
std::string run_page_html(BoardService& service, const std::string& id, bool& found);

// The board serves the browser game: --site names a folder holding index.html.
bool site_served(const BoardService& service);

// "http://HOST" (or https when a trusted proxy says the player came over it)
// from the request's Host header; "" when it is missing or not a plain host[:port].
std::string board_address_of(const std::string& host, bool https);

// "YYYY-MM-DD" of the UTC day holding `ms`.
std::string day_of_ms(int64_t ms);

void install_board_routes(httplib::Server& server, BoardService& service);
