// The board's front door: its own listening socket and accept loop, which
// read each request whole, under limits, before the HTTP library answers it.
//
//   GuardedServer server;                      // an httplib::Server
//   install_board_routes(server, service);
//   int listener = open_listener(host, port, error);   // -1: error says why
//   run_guard(server, listener, guard_limits_of(options), stopRequested);
//
// Why not the library's own loop: its timeout is per read, not per request,
// so a client that trickles a byte every few seconds holds a worker for ever;
// its queue of accepted connections has no bound; it reads chunked bodies and
// any number of headers whole into memory; it accepts ambiguous framing; and
// its listening socket shares the port with a second server (SO_REUSEPORT).
//
// Here every connection has a thread of its own (so a slow client stalls only
// itself), the connections are capped in all and per client address, and a
// request must arrive whole (headers and body) before its deadline, within
// caps on header count, header bytes and body bytes. Only then is it handed
// to the library, rewritten into one plain form: a Content-Length body,
// one X-Forwarded-For, header values exactly as sent, at most one range.
// At most `handlers` requests are answered at once; each answer is built in
// memory and then written by the connection's own thread, so a client that
// does not read holds no handler.
//
// Threads: run_guard blocks on the calling thread until `stop` is set, then
// closes every connection and returns once their threads are done.
// Errors: a refused request gets its status (400, 405, 408, 413, 429, 431,
// 501, 503, 505) with a JSON {"error"} body and the connection is closed.
#pragma once

#include <httplib.h>

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "board/board_options.h"

struct GuardLimits {
  int requestSeconds = 20;   // a request's headers and body, from its first byte
  int stallSeconds = 10;     // the longest a read or write may wait
  int keepAliveSeconds = 5;  // a kept connection waits this long for its next request
  int maxConnections = 256;  // open at once, in all
  int maxPerAddress = 32;    // open at once from one client address
  size_t maxHeaders = 64;
  size_t maxHeaderBytes = 16384;  // the request line and every header
  size_t maxBody = size_t(2) << 20;
  int handlers = 8;                            // requests answered at once
  std::vector<std::string> uncappedAddresses;  // trusted proxies: many clients behind one address
  // Told of each request the guard refuses itself, which the library never
  // sees: the connection's address and the status (for the access log and
  // the metrics). Called on the connection's thread or the accept loop's.
  std::function<void(const std::string& peer, int status)> onRefused;
};

GuardLimits guard_limits_of(const BoardOptions& options);

// The library's server with its request handling reachable by the guard.
class GuardedServer : public httplib::Server {
 public:
  // Answers one whole request read from `in`; the answer is appended to `out`.
  // False when the connection is to be closed after it.
  bool answer(const std::string& in, const std::string& peer, int peerPort, bool closeAfter, std::string& out);
};

// A request's head, as parsed by the guard.
struct RequestHead {
  std::string method, target, version;
  std::vector<std::pair<std::string, std::string>> headers;  // names in lower case
};

struct Refusal {
  int status = 0;  // 0: none
  std::string message;
};

// Parses the head (request line and headers, without the blank line).
Refusal parse_request_head(const std::string& text, const GuardLimits& limits, RequestHead& head);

// The request's framing: true with `chunked` or `length` set, or a refusal.
Refusal request_framing(const RequestHead& head, const GuardLimits& limits, bool& chunked, size_t& length);

// The request as handed to the library: its head rewritten (see above) and
// the body after it with a Content-Length.
std::string handed_on_request(const RequestHead& head, const std::string& body);

// Listens on host:port (no port sharing: a second server gets an error).
int open_listener(const std::string& host, int port, std::string& error);

void run_guard(GuardedServer& server, int listener, const GuardLimits& limits, const std::atomic<bool>& stop);
