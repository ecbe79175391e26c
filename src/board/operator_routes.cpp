/*
 * Serves the operator's /healthz and /metrics routes on an httplib server and writes the access
 * log. The pre-routing handler stamps a per-thread start time, and the logger reads it to time
 * each request for the metrics and the log line. /healthz asks the database on a detached thread
 * and waits at most a second. An atomic flag allows one probe at a time, and wait_for_health_probe
 * polls that flag. Every log line goes through log_line under one mutex.
 */
#include "board/operator_routes.h"

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>

namespace {

std::mutex logLock;

// One fwrite and a flush under logLock, so lines from HTTP and verifier threads never interleave
// and reach the journal at once.
void log_line(const std::string& line) {
  std::lock_guard<std::mutex> lock(logLock);
  fwrite(line.data(), 1, line.size(), stdout);
  fflush(stdout);
}

// UTC time with milliseconds: strftime writes the 19 characters up to the seconds, and snprintf
// appends ".mmmZ" after them; for example ms % 1000 = 5 gives ".005Z".
std::string now_text() {
  auto now = std::chrono::system_clock::now();
  int64_t ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
  time_t seconds = time_t(ms / 1000);
  struct tm t;
  gmtime_r(&seconds, &t);
  char text[40];
  size_t n = strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &t);
  snprintf(text + n, sizeof text - n, ".%03dZ", int(ms % 1000));
  return text;
}

// For example 0.01234 seconds gives "12.3ms".
std::string millis(double seconds) {
  char text[32];
  snprintf(text, sizeof text, "%.1fms", seconds * 1000);
  return text;
}

// When this thread's request was routed: httplib serves a request on one
// thread from routing to logging, and gives no start time of its own.
thread_local std::chrono::steady_clock::time_point requestStart;
// False when no start was stamped for this thread's request, so the logger reports 0. The logger
// resets it after each request, so a later request never reuses an earlier start.
thread_local bool requestTimed = false;

// The database asked on a thread of its own, so a stuck one answers 503 in a
// second instead of holding the caller; one probe at a time, so a stuck
// database does not gather threads.
struct Probe {
  std::mutex lock;
  std::condition_variable done;
  bool finished = false;
  std::string error;
};
// Cleared by the probe thread itself, not by the waiter, so a probe that timed out still blocks
// new probes until the database answers.
std::atomic<bool> probing{false};

bool database_answers(BoardStorage& storage, std::string& why) {
  // exchange reads and sets in one step, so two concurrent /healthz calls cannot both start a
  // thread.
  if (probing.exchange(true)) {
    why = "the previous health check is still waiting for the database";
    return false;
  }
  // Shared with the detached thread, which keeps the Probe alive after this call returns on
  // timeout. The thread holds storage by reference.
  auto probe = std::make_shared<Probe>();
  std::thread([probe, &storage] {
    std::string error;
    try {
      storage.pending_count();
    } catch (const std::exception& e) {
      error = e.what();
    }
    probing = false;
    std::lock_guard<std::mutex> lock(probe->lock);
    probe->error = error;
    probe->finished = true;
    probe->done.notify_all();
  }).detach();
  std::unique_lock<std::mutex> lock(probe->lock);
  // The predicate covers spurious wakeups and a probe that finished before the wait began.
  if (!probe->done.wait_for(lock, std::chrono::seconds(1), [&] { return probe->finished; })) {
    why = "the database did not answer within a second";
    return false;
  }
  // An empty error means pending_count returned without throwing.
  why = probe->error;
  return why.empty();
}

// Exact string match against each configured address; an empty list refuses every address.
bool allowed_to_read_metrics(const BoardService& service, const std::string& address) {
  for (const std::string& a : service.options.metricsFrom)
    if (a == address) return true;
  return false;
}

}  // namespace

// Polls every 20 ms until no probe runs or the deadline passes; with seconds = 0 it returns true
// only when no probe is running.
bool wait_for_health_probe(int seconds) {
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (probing) {
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// For example "a b%" becomes "a%20b%25". Each byte outside 0x21..0x7e is escaped on its own, so a
// two-byte UTF-8 letter gives two %XX. hex holds "%XX" and its terminator.
std::string log_safe(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (c > 0x20 && c < 0x7f && c != '"' && c != '\\' && c != '%') {
      out += char(c);
    } else {
      char hex[4];
      snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    }
  }
  return out;
}

// The count is recorded even when quiet; the log line puts "- -" where method and path go, with
// zero time and size.
void log_refusal(BoardService& service, BoardMetrics& metrics, const std::string& peer, int status) {
  metrics.record_request("refused", "-", status, 0);
  if (service.options.quiet) return;
  log_line(now_text() + " " + log_safe(peer) + " - - " + std::to_string(status) + " 0.0ms 0B\n");
}

// A rejected run's reason is counted by its reason_class, a verified run's with "". The reason
// sits between double quotes in the line, so newlines, carriage returns and quotes become single
// quotes.
void log_verification(BoardMetrics& metrics, const VerificationReport& r) {
  metrics.record_verification(r.verified ? "verified" : "rejected", r.verified ? "" : reason_class(r.reason),
                              r.seconds);
  std::string reason = r.reason;
  for (char& c : reason)
    if (c == '\n' || c == '\r' || c == '"') c = '\'';
  log_line(now_text() + " verify " + log_safe(r.id) + " " + (r.verified ? "verified" : "rejected") + " \"" + reason +
           "\" " + millis(r.seconds) + "\n");
}

void install_operator_routes(httplib::Server& server, BoardService& service, BoardMetrics& metrics) {
  // Raw pointers are captured, so service and metrics must outlive the server's handlers.
  BoardService* s = &service;
  BoardMetrics* m = &metrics;
  server.Get("/healthz", [s](const httplib::Request&, httplib::Response& res) {
    std::string why;
    bool ok = database_answers(s->storage, why);
    res.status = ok ? 200 : 503;
    res.set_header("Cache-Control", "no-store");
    res.set_content(ok ? "ok\n" : "unhealthy: " + why + "\n", "text/plain");
  });
  server.Get("/metrics", [s, m](const httplib::Request& req, httplib::Response& res) {
    // The address is resolved with X-Forwarded-For and the trusted proxies, then matched against
    // metricsFrom.
    std::string address =
        client_address(req.remote_addr, req.get_header_value("X-Forwarded-For"), s->options.trustedProxies);
    if (!allowed_to_read_metrics(*s, address)) {
      res.status = 403;
      res.set_content("metrics are served only to the addresses of --metrics-from\n", "text/plain");
      return;
    }
    int64_t pending = 0;
    double oldest = 0;
    try {
      pending = s->storage.pending_count();
      std::vector<RunRecord> first = s->storage.runs_with_status("pending", 0, INT64_MAX, 1);
      // The oldest pending run is the first by seq. Its age is clamped at 0; for example now 10500
      // and submitted 8000 give 2.5 seconds.
      if (!first.empty()) oldest = std::max<double>(0, double(s->nowMs() - first[0].submittedMs) / 1000);
    } catch (const StorageError&) {
      count_database_error();
      // Only StorageError is caught here.
      pending = -1;  // the gauge says the count could not be read
    }
    res.set_header("Cache-Control", "no-store");
    res.set_content(m->exposition(pending, oldest), "text/plain; version=0.0.4; charset=utf-8");
  });
  // Returns Unhandled so routing continues; it only stamps the start.
  server.set_pre_routing_handler([](const httplib::Request&, httplib::Response&) {
    requestStart = std::chrono::steady_clock::now();
    requestTimed = true;
    return httplib::Server::HandlerResponse::Unhandled;
  });
  // Runs on the request's thread after the response. Metrics are recorded before the quiet check,
  // so counts are kept even without log lines.
  server.set_logger([s, m](const httplib::Request& req, const httplib::Response& res) {
    double seconds =
        requestTimed ? std::chrono::duration<double>(std::chrono::steady_clock::now() - requestStart).count() : 0;
    requestTimed = false;
    std::string route = route_of(req.method, req.path);
    m->record_request(route, req.method, res.status, seconds);
    if (s->options.quiet) return;
    std::string address =
        client_address(req.remote_addr, req.get_header_value("X-Forwarded-For"), s->options.trustedProxies);
    log_line(now_text() + " " + log_safe(address) + " " + log_safe(req.method) + " " + log_safe(req.path) + " " +
             std::to_string(res.status) + " " + millis(seconds) + " " + std::to_string(res.body.size()) + "B\n");
  });
}
