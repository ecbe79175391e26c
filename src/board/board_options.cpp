/*
 * Turns the board server's command line into BoardOptions and holds the usage text printed for
 * --help. parse_board_options walks argv once, left to right: bare flags set a field and continue,
 * and every other option takes the next argument as its value. Numbers go through to_int with a
 * range for each option, and comma lists go through split_commas. A repeated option overwrites the
 * earlier value, except --trusted-proxy, which appends. The first error stops the parse with a
 * message, and fields already set stay as they are.
 */
#include "board/board_options.h"

#include <cstdlib>
#include <cstring>

#include "frame/frame_clock.h"

// The parenthesised defaults here are only text; nothing ties them to the initialisers in
// BoardOptions, so changing a default means changing both.
const char BOARD_USAGE[] =
    "usage: ostrel-board [options]\n"
    "       ostrel-board admin ... (moderation: ostrel-board admin --help)\n"
    "  --host ADDRESS          listen on this address (127.0.0.1)\n"
    "  --port N                listen on this port (8025)\n"
    "  --database PATH|URL     a SQLite file (board-data/board.sqlite) or postgresql://...\n"
    "  --root DIR              the folder holding res/ (beside the program)\n"
    "  --site DIR              the browser build served under /play/ (none)\n"
    "  --verifiers N           verifier threads (one per core; 0 for none)\n"
    "  --verify-only           verify runs from the database, serve nothing\n"
    "  --key-rate N            submissions a minute from one key (20)\n"
    "  --address-rate N        submissions a minute from one address (60)\n"
    "  --trusted-proxy ADDR    believe X-Forwarded-For from this address (repeatable)\n"
    "  --accept-versions LIST  game versions whose runs count, comma-separated\n"
    "                          (every version from 0.1.0 to this build's)\n"
    "  --max-minutes N         longest run in minutes of play (30)\n"
    "  --max-pending N         refuse submissions with 503 beyond this many waiting runs (20000)\n"
    "  --timeout SECONDS       drop clients that stall longer (10)\n"
    "  --http-threads N        requests answered at once (8)\n"
    "  --metrics-from LIST     addresses that may read /metrics, comma-separated (127.0.0.1,::1)\n"
    "  --quiet                 no access-log line per request on standard output\n"
    "  --help                  print this and end (also -h)\n"
    "  --version               print the game version whose runs this build plays again, and end\n"
    "limits on every client (a slow or hostile one stalls only itself):\n"
    "  --request-timeout SECONDS  a request's headers and body must arrive within this (20)\n"
    "  --max-connections N     connections open at once; more get 503 (256)\n"
    "  --max-address-connections N  connections open at once from one address;\n"
    "                          more get 429 (32; none for a --trusted-proxy)\n"
    "  --max-headers N         header lines in a request; more get 431 (64)\n"
    "  --max-header-bytes N    bytes of a request's line and headers; more get 431 (16384)\n"
    "  always: bodies (chunked too) at most 2 MB (413); one byte range per request\n"
    "  (more are ignored: the whole file); ambiguous framing 400 and closed;\n"
    "  a kept-alive connection waits 5 s for its next request\n";

namespace {

// Accepts only a whole base-10 number within [low, high]: empty text fails on !*text, and trailing
// characters ("80x", "80 ") fail on *end. strtol skips leading spaces and takes a sign, so " 80"
// and "+80" pass. On failure `out` is left unchanged.
bool to_int(const char* text, long low, long high, long& out) {
  char* end = nullptr;
  long value = strtol(text, &end, 10);
  if (!*text || *end || value < low || value > high) return false;
  out = value;
  return true;
}

// Empty pieces are dropped, so "a,,b," gives {"a","b"} and "" gives {}; spaces are kept ("a, b"
// gives " b"). With "a,b", the first piece ends at 1, the next search starts at 2, and the second
// piece ends at size 3, so start becomes 4 and the loop ends.
std::vector<std::string> split_commas(const std::string& text) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= text.size()) {
    size_t comma = text.find(',', start);
    if (comma == std::string::npos) comma = text.size();
    if (comma > start) parts.push_back(text.substr(start, comma - start));
    start = comma + 1;
  }
  return parts;
}

}  // namespace

// --help returns false with `help` set and `error` untouched, so callers test `help` first.
// --version returns true at once, leaving the arguments after it unread.
bool parse_board_options(int argc, char** argv, BoardOptions& o, std::string& error, bool& help) {
  help = false;
  for (int i = 1; i < argc; i++) {
    std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      help = true;
      return false;
    }
    if (arg == "--version") {
      o.version = true;
      return true;
    }
    if (arg == "--verify-only") {
      o.verifyOnly = true;
      continue;
    }
    if (arg == "--quiet") {
      o.quiet = true;
      continue;
    }
    // Every argument that is not a bare flag takes a value, so an unknown last argument lands
    // here; hence the "(or is unknown)".
    if (i + 1 >= argc) {
      error = arg + " needs a value (or is unknown)";
      return false;
    }
    // The value is taken before the option is matched, so an unknown option followed by anything
    // is reported by name in the else branch below.
    const char* value = argv[++i];
    long n = 0;
    bool ok = true;
    // In the comma expressions the field is assigned even when to_int fails; n is then still 0,
    // but the !ok check below returns false before the options are used.
    if (arg == "--host")
      o.host = value;
    else if (arg == "--port")
      ok = to_int(value, 0, 65535, n), o.port = int(n);
    else if (arg == "--database")
      o.database = value;
    else if (arg == "--root")
      o.root = value;
    else if (arg == "--site")
      o.site = value;
    else if (arg == "--verifiers")
      ok = to_int(value, 0, 256, n), o.verifiers = int(n);
    else if (arg == "--key-rate")
      ok = to_int(value, 1, 1000000, n), o.keyPerMinute = int(n);
    else if (arg == "--address-rate")
      ok = to_int(value, 1, 1000000, n), o.addressPerMinute = int(n);
    else if (arg == "--metrics-from")
      o.metricsFrom = split_commas(value);
    else if (arg == "--trusted-proxy")
      o.trustedProxies.push_back(value);
    else if (arg == "--accept-versions")
      o.policy.acceptedVersions = split_commas(value);
    else if (arg == "--max-minutes")
      ok = to_int(value, 1, 600, n), o.policy.maxTicks = uint32_t(n * 60 * TICKS_PER_SECOND);
    else if (arg == "--max-pending")
      ok = to_int(value, 1, 1L << 40, n), o.maxPending = n;
    else if (arg == "--timeout")
      ok = to_int(value, 1, 3600, n), o.timeoutSeconds = int(n);
    else if (arg == "--request-timeout")
      ok = to_int(value, 1, 3600, n), o.requestSeconds = int(n);
    else if (arg == "--max-connections")
      ok = to_int(value, 1, 100000, n), o.maxConnections = int(n);
    else if (arg == "--max-address-connections")
      ok = to_int(value, 1, 100000, n), o.maxAddressConnections = int(n);
    else if (arg == "--max-headers")
      ok = to_int(value, 1, 10000, n), o.maxHeaders = size_t(n);
    else if (arg == "--max-header-bytes")
      ok = to_int(value, 256, 1 << 24, n), o.maxHeaderBytes = size_t(n);
    else if (arg == "--http-threads")
      ok = to_int(value, 1, 1024, n), o.httpThreads = int(n);
    else {
      error = "unknown option " + arg;
      return false;
    }
    // For example "--port 99999" fails the 0..65535 range and gives "bad value for --port: 99999".
    if (!ok) {
      error = "bad value for " + arg + ": " + value;
      return false;
    }
  }
  return true;
}
