// The server's settings, from its command line (ostrel-board --help lists them).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "board/run_rules.h"

struct BoardOptions {
  std::string host = "127.0.0.1";
  int port = 8025;
  std::string database = "board-data/board.sqlite";  // a file, or postgresql://...
  std::string root;                                  // the folder holding res/; "" = beside the program
  std::string site;                                  // the browser build served under /play/; "" = none
  int verifiers = -1;                                // -1: one per core
  bool verifyOnly = false;                           // no HTTP: verifier threads alone
  int keyPerMinute = 20;                             // submissions a key may make a minute
  int addressPerMinute = 60;                         // and an address
  std::vector<std::string> trustedProxies;           // addresses whose X-Forwarded-For is believed
  size_t maxBody = size_t(2) << 20;
  int64_t maxPending = 20000;      // more waiting runs: 503
  int timeoutSeconds = 10;         // a client that sends or reads slower is dropped
  int requestSeconds = 20;         // a request's headers and body must all arrive within this
  int maxConnections = 256;        // open at once; more are answered 503
  int maxAddressConnections = 32;  // open at once from one address (trusted proxies: no cap)
  size_t maxHeaders = 64;          // header lines in a request
  size_t maxHeaderBytes = 16384;   // its request line and headers together
  int httpThreads = 8;
  // The addresses (as the limits see them, after trusted proxies) that may read /metrics.
  std::vector<std::string> metricsFrom = {"127.0.0.1", "::1"};
  bool quiet = false;  // no access-log line per request (verifications are still logged)
  BoardPolicy policy;
  bool version = false;  // --version: print the game version this build's verifier is and end
};

// Parses argv[1..]. False with `error` (or with `help` set for --help).
// --help and --version end the parse where they stand.
bool parse_board_options(int argc, char** argv, BoardOptions& options, std::string& error, bool& help);

extern const char BOARD_USAGE[];
