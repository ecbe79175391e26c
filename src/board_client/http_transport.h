// One HTTP exchange with a board, blocking: on the sender's worker thread, and
// at start-up before the first frame (the board's day, the day's leader, a
// --watch run); never during a frame. One file per platform: libcurl on
// Linux, WinHTTP on Windows (a system library, no DLL shipped), fetch in the
// browser.
// Certificates are checked whenever the address is https.
#pragma once

#include <atomic>
#include <string>
#include <utility>
#include <vector>

struct HttpRequest {
  std::string method;  // "GET" or "POST"
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  int timeoutSeconds = 15;                    // the whole exchange
  const std::atomic<bool>* cancel = nullptr;  // set: the exchange gives up soon
};

struct HttpResponse {
  int status = 0;  // 0: no answer (unreachable, timed out, cancelled)
  std::string body;
  int retryAfterSeconds = -1;  // the Retry-After header in seconds; -1 without one
  std::string error;           // why there was no answer
};

HttpResponse http_exchange(const HttpRequest& request);

// An exchange started without waiting, for the build without threads (the
// browser), whose frame must never wait: `done` turns true between frames,
// `response` then filled. Only that build's transport defines these two
// calls; where threads exist the sender waits on a worker thread instead
// (board_sender.h), and its callers name them under `if constexpr
// (!THREADS_AVAILABLE)` only.
struct HttpPending {
  bool done = false;
  HttpResponse response;
  void* handle = nullptr;  // the transport's own
};

// `pending` must stay where it is until it is done or abandoned.
void http_exchange_start(const HttpRequest& request, HttpPending& pending);

// Gives up waiting: its answer, when it comes, is dropped; `pending` may go at once.
void http_exchange_abandon(HttpPending& pending);
