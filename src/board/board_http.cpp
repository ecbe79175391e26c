#include "board/board_http.h"

#include <httplib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "board/metrics.h"
#include "board/refusals.h"
#include "board/run_rules.h"
#include "frame/frame_clock.h"
#include "game/daily_level.h"
#include "replay/board_rules.h"
#include "replay/replay.h"

using json = nlohmann::json;

namespace {

std::string dump(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

Answer error_answer(int status, const std::string& message, int retryAfter = 0) {
  return Answer{status, dump(json{{"error", message}}), retryAfter};
}

void send(httplib::Response& res, const Answer& answer) {
  res.status = answer.status;
  if (answer.retryAfter > 0) res.set_header("Retry-After", std::to_string(answer.retryAfter));
  res.set_content(answer.json, "application/json");
}

// When a pending run's verdict is likely to be in, for the client's next
// question: the ticks queued up to it (its own included) re-simulated at
// VERIFY_MS_PER_TICK over this server's verifiers, plus the store and the
// wake-up. The rate is about twice what was measured here (an 18,146-tick run
// checked whole in ~0.1 s, its level's lay-out included), so the question
// comes once, a little late, rather than early and again.
const double VERIFY_MS_PER_TICK = 0.005;
const int64_t RETRY_BASE_MS = 30, RETRY_MAX_MS = 5000;

int64_t retry_ms_of_ticks(BoardService& service, int64_t ticksAhead) {
  double verifiers = std::max(1, service.options.verifiers);
  int64_t ms = RETRY_BASE_MS + int64_t(double(ticksAhead) * VERIFY_MS_PER_TICK / verifiers);
  return std::min(ms, RETRY_MAX_MS);
}

int64_t retry_ms_of(BoardService& service, const RunRecord& run) {
  return retry_ms_of_ticks(service, service.storage.pending_ticks_through(run.seq));
}

json run_json(BoardService& service, const RunRecord& run) {
  json out = {{"id", run.id},
              {"status", run.status},
              {"player", run.player},
              {"distance", run.distance},
              {"seconds", run.ticks * SECONDS_PER_TICK},
              {"board", run.board},
              {"replay", "/api/runs/" + run.id + "/replay"},
              {"watch", "/play/#board-run=" + run.id}};
  if (run.status == "rejected" || run.status == "hidden") out["reason"] = run.reason;
  if (run.status == "pending") out["retry_ms"] = retry_ms_of(service, run);
  if (run.board == "daily") out["day"] = run.day;
  if (run.status == "verified") {
    RunPlace place = service.storage.place_of(run);
    out["rank"] = place.rank;
    out["of"] = place.of;
    if (!place.bestRun.empty()) {
      out["best_rank"] = place.bestRank;
      out["best_run"] = place.bestRun;
    }
  }
  return out;
}

json ranking_json(const RankingPage& page) {
  json entries = json::array();
  for (const BoardEntry& e : page.entries)
    entries.push_back({{"rank", e.rank},
                       {"player", e.player},
                       {"distance", e.distance},
                       {"seconds", e.ticks * SECONDS_PER_TICK},
                       {"run", e.run}});
  return json{{"total", page.total}, {"entries", entries}};
}

bool read_count(const httplib::Request& req, const char* name, int64_t fallback, int64_t low, int64_t high,
                int64_t& out) {
  out = fallback;
  if (!req.has_param(name)) return true;
  std::string text = req.get_param_value(name);
  char* end = nullptr;
  long long value = strtoll(text.c_str(), &end, 10);
  if (text.empty() || *end || value < low) return false;
  out = value > high ? high : value;
  return true;
}

void board_endpoint(BoardService& service, const httplib::Request& req, httplib::Response& res,
                    const std::string& board, const std::string& day) {
  int64_t limit, offset;
  if (!read_count(req, "limit", 50, 1, 100, limit) || !read_count(req, "offset", 0, 0, int64_t(1) << 40, offset))
    return send(res, error_answer(400, "limit is 1 to 100 and offset 0 or more"));
  if (!service.boardsVersion)
    return send(res, Answer{200, dump(ranking_json(service.storage.ranking_page(board, day, limit, offset))), 0});
  std::string key = board + "/" + day + "?" + std::to_string(limit) + "+" + std::to_string(offset);
  int64_t version = service.boardsVersion(), now = service.nowMs();
  if (auto json = service.boardCache.find(key, version, now)) return send(res, Answer{200, *json, 0});
  std::string json = dump(ranking_json(service.storage.ranking_page(board, day, limit, offset)));
  service.boardCache.keep(key, version, now, json);
  send(res, Answer{200, std::move(json), 0});
}

const char* content_type_of(const std::string& path) {
  static const std::pair<const char*, const char*> types[] = {
      {".html", "text/html; charset=utf-8"}, {".js", "text/javascript"}, {".wasm", "application/wasm"},
      {".json", "application/json"},         {".css", "text/css"},       {".png", "image/png"},
      {".data", "application/octet-stream"}, {".ico", "image/x-icon"},   {".svg", "image/svg+xml"}};
  for (const auto& t : types) {
    size_t n = strlen(t.first);
    if (path.size() >= n && path.compare(path.size() - n, n, t.first) == 0) return t.second;
  }
  return "application/octet-stream";
}

// Cross-origin isolation for the site's files: no other origin's window or
// embedding reaches the page. The browser build has no threads and plays the
// same without it (a plain static host sends none of these).
void isolate(httplib::Response& res) {
  res.set_header("Cross-Origin-Opener-Policy", "same-origin");
  res.set_header("Cross-Origin-Embedder-Policy", "require-corp");
  res.set_header("Cache-Control", "no-cache");
}

// A file of the site: the path's parts are plain names (no "..", no hidden
// files, no control characters), and the file, its links followed, lies
// inside the site's folder; so nothing outside it is ever read.
void serve_site_file(BoardService& service, const std::string& relative, httplib::Response& res) {
  isolate(res);
  std::string path = relative.empty() ? "index.html" : relative;
  bool safe = !service.options.site.empty();
  size_t start = 0;
  while (safe && start <= path.size()) {
    size_t slash = path.find('/', start);
    if (slash == std::string::npos) slash = path.size();
    std::string part = path.substr(start, slash - start);
    safe = !part.empty() && part[0] != '.' && part.find('\\') == std::string::npos;
    for (char c : part) safe = safe && static_cast<unsigned char>(c) >= 0x20 && c != 0x7f;
    start = slash + 1;
  }
  std::string full;
  if (safe) {
    char* folder = realpath(service.options.site.c_str(), nullptr);
    char* file = realpath((service.options.site + "/" + path).c_str(), nullptr);
    safe = folder && file && std::string(file).rfind(std::string(folder) + "/", 0) == 0;
    if (safe) full = file;
    free(folder);
    free(file);
  }
  struct stat info;
  if (!safe || stat(full.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
    res.status = 404;
    res.set_content("not found\n", "text/plain");
    return;
  }
  std::ifstream in(full, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  res.set_content(bytes.str(), content_type_of(path));
}

// Every answer is of the type it says; an HTML page is never framed and
// runs no script but its own: the board's pages none at all, the game's
// page its own files and its WebAssembly.
void add_security_headers(const httplib::Request& req, httplib::Response& res) {
  res.set_header("X-Content-Type-Options", "nosniff");
  if (res.get_header_value("Content-Type").rfind("text/html", 0) != 0) return;
  res.set_header("X-Frame-Options", "DENY");
  res.set_header("Referrer-Policy", "same-origin");
  if (req.path.rfind("/play/", 0) == 0)
    res.set_header("Content-Security-Policy",
                   "default-src 'self'; script-src 'self' 'unsafe-inline' 'wasm-unsafe-eval' blob:; "
                   "worker-src 'self' blob:; style-src 'self' 'unsafe-inline'; img-src 'self' data: blob:; "
                   "connect-src 'self' http: https:; object-src 'none'; base-uri 'self'; frame-ancestors 'none'");
  else
    res.set_header("Content-Security-Policy",
                   "default-src 'none'; style-src 'unsafe-inline'; img-src 'self'; base-uri 'none'; "
                   "form-action 'none'; frame-ancestors 'none'");
}

template <typename F>
httplib::Server::Handler guarded(F f) {
  return [f](const httplib::Request& req, httplib::Response& res) {
    try {
      f(req, res);
    } catch (const StorageError& e) {
      fprintf(stderr, "ostrel-board: %s\n", e.what());
      count_database_error();
      send(res, error_answer(503, "the board's database is not answering; try again", 5));
    }
  };
}

}  // namespace

std::string day_of_ms(int64_t ms) { return format_day(day_of_unix_seconds(ms / 1000)); }

std::string client_address(const std::string& peer, const std::string& forwardedFor,
                           const std::vector<std::string>& trustedProxies) {
  auto trusted = [&](const std::string& a) {
    for (const std::string& t : trustedProxies)
      if (t == a) return true;
    return false;
  };
  if (!trusted(peer) || forwardedFor.empty()) return peer;
  // From the right: each trusted proxy appended the address it saw.
  std::string address = peer;
  size_t end = forwardedFor.size();
  for (;;) {
    size_t comma = forwardedFor.rfind(',', end == 0 ? 0 : end - 1);
    size_t from = comma == std::string::npos ? 0 : comma + 1;
    std::string part = forwardedFor.substr(from, end - from);
    size_t a = part.find_first_not_of(" \t"), b = part.find_last_not_of(" \t");
    part = a == std::string::npos ? "" : part.substr(a, b - a + 1);
    if (part.empty()) return address;
    address = part;
    if (!trusted(part) || comma == std::string::npos) return address;
    end = comma;
  }
}

Answer submit_run(BoardService& service, const Submission& s) {
  int64_t now = service.nowMs();
  int retryAfter = 0;
  std::string addressWho = "address " + s.address;
  auto addressRefusal = [&] {
    return error_answer(429, rate_limit_message("address", service.addressLimit.per_minute(), retryAfter), retryAfter);
  };
  // The address is counted first, the name and key checked after, whatever
  // the headers hold; a well-formed submission's counts (and its refusal) are
  // one call.
  std::string why;
  bool nameValid = valid_player_name(s.player, why);
  if (!nameValid || !valid_player_key(s.key)) {
    if (!allow_submission(service.storage, service.addressLimit, addressWho, now, retryAfter)) return addressRefusal();
    if (!nameValid) return error_answer(400, "X-Ostrel-Player: " + why);
    return error_answer(400, "X-Ostrel-Key: the player's key is 32 hex digits");
  }
  std::string key = s.key;
  for (char& c : key) c = char(tolower(static_cast<unsigned char>(c)));
  std::string keyHash = hex_hash(key);
  std::string refusal;
  switch (limit_submission(service.storage, service.addressLimit, service.keyLimit, addressWho, "key " + keyHash,
                           s.player, keyHash, now, retryAfter, refusal)) {
    case SubmissionLimit::Address: return addressRefusal();
    case SubmissionLimit::Key:
      return error_answer(429, rate_limit_message("player", service.keyLimit.per_minute(), retryAfter), retryAfter);
    case SubmissionLimit::None: break;
  }
  Day day;
  if (s.hasDay && !parse_day(s.day.c_str(), day)) return error_answer(400, "X-Ostrel-Day: a day is YYYY-MM-DD");
  if (s.body.size() > service.options.maxBody) return error_answer(413, "a replay is at most 2 MB");
  Replay replay;
  std::string reason;
  if (!decode_replay(reinterpret_cast<const uint8_t*>(s.body.data()), s.body.size(), replay, reason))
    return error_answer(400, "not a replay: " + (reason == "not a replay" ? not_a_replay_reason(s.body) : reason));
  if (!storable_run(replay, reason)) return error_answer(400, "not a replay: " + reason);
  if (!refusal.empty()) return error_answer(403, refusal);
  NewRun run;
  run.keyHash = keyHash;
  run.bodyHash = hex_hash(s.body);
  run.id = run_id_of(run.keyHash, run.bodyHash);
  run.player = s.player;
  run.board = s.hasDay ? "daily" : "open";
  run.day = s.hasDay ? s.day : "";
  run.gameVersion = replay.gameVersion;
  run.address = s.address;
  run.ticks = uint32_t(replay.inputs.size());
  run.distance = replay.endDistance;
  run.submittedMs = now;
  run.body = s.body;
  // The name's claim and the run go in one commit, shared with the
  // submissions arriving beside this one; the queue's length is read there.
  StoredSubmission stored = service.storage.store_submission(run, service.options.maxPending);
  if (stored.outcome == Stored::QueueFull)
    return error_answer(503, "the board has too many runs waiting for verification; try again later", 30);
  if (stored.outcome == Stored::NameTaken)
    return error_answer(403, "the name " + s.player + " belongs to another player");
  json answer = {{"id", stored.id}, {"status", "pending"}};
  if (stored.outcome == Stored::Created) {
    if (service.submitted) service.submitted();
    answer["retry_ms"] = retry_ms_of_ticks(service, stored.pendingTicks);
    return Answer{202, dump(answer), 0};
  }
  RunRecord first;  // a resend: the first run as it stands now
  if (service.storage.get_run(stored.id, first)) answer["status"] = first.status;
  if (answer["status"] == "pending")
    answer["retry_ms"] = first.id.empty() ? RETRY_BASE_MS : retry_ms_of(service, first);
  return Answer{202, dump(answer), 0};
}

namespace {

void today_route(BoardService& s, const httplib::Request&, httplib::Response& res) {
  int64_t now = s.nowMs();
  std::string today = day_of_ms(now);
  Day day;
  parse_day(today.c_str(), day);
  int64_t closes = day_start_ms(today) + DAY_MS + DAILY_GRACE_MS;
  json answer = {{"day", today}, {"state", daily_state(day)}, {"closes", utc_text(closes, "%Y-%m-%dT%H:%M:%SZ")}};
  send(res, Answer{200, dump(answer), 0});
}

void submit_route(BoardService& s, const httplib::Request& req, httplib::Response& res) {
  Submission sub;
  sub.body = req.body;
  sub.player = req.get_header_value("X-Ostrel-Player");
  sub.key = req.get_header_value("X-Ostrel-Key");
  sub.hasDay = req.has_header("X-Ostrel-Day");
  sub.day = req.get_header_value("X-Ostrel-Day");
  sub.address = client_address(req.remote_addr, req.get_header_value("X-Forwarded-For"), s.options.trustedProxies);
  send(res, submit_run(s, sub));
}

void run_route(BoardService& s, const httplib::Request& req, httplib::Response& res) {
  RunRecord run;
  std::string id = req.matches[1];
  if (!valid_run_id(id) || !s.storage.get_run(id, run)) return send(res, error_answer(404, "no such run"));
  send(res, Answer{200, dump(run_json(s, run)), 0});
}

void replay_route(BoardService& s, const httplib::Request& req, httplib::Response& res) {
  std::string id = req.matches[1], body;
  RunRecord run;
  bool known = valid_run_id(id) && s.storage.get_run(id, run);
  if (known && run.status == "hidden") return send(res, error_answer(410, "the run was hidden: " + run.reason));
  if (!known) return send(res, error_answer(404, "no such run"));
  if (!s.storage.get_replay(id, body))
    return send(res, error_answer(410, "the replay was pruned: only each past board's top is kept"));
  res.set_header("Content-Disposition", "attachment; filename=\"ostrel-" + id + ".replay\"");
  res.set_content(body, "application/octet-stream");
}

void daily_board_route(BoardService& s, const httplib::Request& req, httplib::Response& res) {
  std::string day = req.matches[1];
  Day parsed;
  if (!parse_day(day.c_str(), parsed)) return send(res, error_answer(400, "a day is YYYY-MM-DD"));
  board_endpoint(s, req, res, "daily", day);
}

void open_board_route(BoardService& s, const httplib::Request& req, httplib::Response& res) {
  board_endpoint(s, req, res, "open", "");
}

// Pages and scripts of other origins may read the board and submit to it:
// nothing rides on cookies, the key travels in a header the page sets.
void preflight_route(BoardService&, const httplib::Request&, httplib::Response& res) {
  res.set_header("Access-Control-Allow-Methods", "GET, POST");
  res.set_header("Access-Control-Allow-Headers", "Content-Type, X-Ostrel-Player, X-Ostrel-Key, X-Ostrel-Day");
  res.set_header("Access-Control-Max-Age", "86400");
  res.status = 204;
}

void front_page_route(BoardService& s, const httplib::Request& req, httplib::Response& res) {
  bool proxied = std::find(s.options.trustedProxies.begin(), s.options.trustedProxies.end(), req.remote_addr) !=
                 s.options.trustedProxies.end();
  bool https = proxied && req.get_header_value("X-Forwarded-Proto") == "https";
  res.set_content(front_page_html(s, board_address_of(req.get_header_value("Host"), https)),
                  "text/html; charset=utf-8");
}

void run_page_route(BoardService& s, const httplib::Request& req, httplib::Response& res) {
  bool found = false;
  std::string id = req.matches[1];
  std::string page = valid_run_id(id) ? run_page_html(s, id, found) : "";
  if (!found) {
    res.status = 404;
    res.set_content("no such run\n", "text/plain");
    return;
  }
  res.set_content(page, "text/html; charset=utf-8");
}

void play_route(BoardService&, const httplib::Request&, httplib::Response& res) { res.set_redirect("/play/"); }

// Tells the page that a board serves it, and where its API is.
void play_board_route(BoardService&, const httplib::Request&, httplib::Response& res) {
  isolate(res);
  res.set_content(dump(json{{"board", "/"}}), "application/json");
}

void site_file_route(BoardService& s, const httplib::Request& req, httplib::Response& res) {
  serve_site_file(s, req.matches[1], res);
}

enum class Method { Get, Post, Options };

// One route of the board's HTTP contract (docs/board-api.md).
struct BoardRoute {
  Method method;
  const char* path;  // httplib's pattern: a regular expression the whole path matches
  void (*handle)(BoardService& service, const httplib::Request& req, httplib::Response& res);
  // A database that fails inside the handler answers 503 "not answering"
  // (and is counted) rather than the connection dropping. The API's and the
  // pages' routes are; the preflight and the browser game's files never
  // reach the database.
  bool guarded;
};

// Each request's body is at most options.maxBody (only a submission carries
// one) and each submission passes the rate limits (submit_run): both are
// the server's, set before the routes.
const BoardRoute BOARD_ROUTES[] = {
    {Method::Get, "/api/today", today_route, true},
    {Method::Post, "/api/runs", submit_route, true},
    {Method::Get, R"(/api/runs/([^/]+))", run_route, true},
    {Method::Get, R"(/api/runs/([^/]+)/replay)", replay_route, true},
    {Method::Get, R"(/api/boards/daily/([^/]+))", daily_board_route, true},
    {Method::Get, "/api/boards/open", open_board_route, true},
    {Method::Options, R"(/api/.*)", preflight_route, false},
    {Method::Get, "/", front_page_route, true},
    {Method::Get, R"(/runs/([^/]+))", run_page_route, true},
    {Method::Get, "/play", play_route, false},
    {Method::Get, "/play/board.json", play_board_route, false},
    {Method::Get, R"(/play/(.*))", site_file_route, false},
};

}  // namespace

void install_board_routes(httplib::Server& server, BoardService& service) {
  BoardService* s = &service;
  server.set_payload_max_length(service.options.maxBody);
  server.set_read_timeout(service.options.timeoutSeconds, 0);
  server.set_write_timeout(service.options.timeoutSeconds, 0);
  server.set_keep_alive_timeout(std::min(5, service.options.timeoutSeconds));
  // A response goes out in two writes (headers, body): without this, Nagle's
  // wait for the client's delayed ACK held each kept-alive answer ~40 ms.
  server.set_tcp_nodelay(true);
  int threads = service.options.httpThreads;
  server.new_task_queue = [threads] { return new httplib::ThreadPool(size_t(threads)); };

  for (const BoardRoute& route : BOARD_ROUTES) {
    auto handle = route.handle;
    httplib::Server::Handler handler = [s, handle](const httplib::Request& req, httplib::Response& res) {
      handle(*s, req, res);
    };
    if (route.guarded) handler = guarded(handler);
    if (route.method == Method::Get)
      server.Get(route.path, handler);
    else if (route.method == Method::Post)
      server.Post(route.path, handler);
    else
      server.Options(route.path, handler);
  }

  server.set_post_routing_handler([](const httplib::Request& req, httplib::Response& res) {
    add_security_headers(req, res);
    if (req.path.rfind("/api/", 0) == 0) {
      res.set_header("Access-Control-Allow-Origin", "*");
      res.set_header("Cross-Origin-Resource-Policy", "cross-origin");
      res.set_header("Cache-Control", "no-store");
    }
  });
  server.set_error_handler([](const httplib::Request& req, httplib::Response& res) {
    if (req.path.rfind("/api/", 0) != 0 || !res.body.empty()) return;
    const char* message = res.status == 413   ? "a replay is at most 2 MB"
                          : res.status == 404 ? "no such thing"
                                              : "refused";
    res.set_content(dump(json{{"error", message}}), "application/json");
  });
}
