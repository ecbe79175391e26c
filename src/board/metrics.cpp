/*
 * Counts requests, submissions, verifications and database errors in maps behind one mutex; the
 * record methods only add, and exposition renders everything in Prometheus's text format.
 * Histograms keep per-bucket counts and make them cumulative only when rendered. Request
 * histograms are created per route on first use, while the single verification histogram is sized
 * in the constructor. A process-wide pointer lets count_database_error reach the instance main
 * installed; before install_process_metrics it counts nothing.
 */
#include "board/metrics.h"

#include <atomic>
#include <cstdio>

namespace {

// Atomic so that any thread can read it without the mutex once main stores it.
std::atomic<BoardMetrics*> processMetrics{nullptr};

// In seconds and ascending, which Histogram::add relies on.
const std::vector<double> REQUEST_BOUNDS = {0.001, 0.005, 0.01, 0.025, 0.05, 0.1, 0.25, 0.5, 1, 2.5, 10};
const std::vector<double> VERIFICATION_BOUNDS = {0.05, 0.1, 0.25, 0.5, 1, 2.5, 5, 10, 30, 60, 120};

// Label values are ours (routes, outcomes, classes), but escape as the format asks anyway.
std::string label(const std::string& value) {
  // Escapes backslash and double quote with a backslash and writes a newline as \n, as label
  // values need.
  std::string out;
  for (char c : value) {
    if (c == '\\' || c == '"') out += '\\';
    if (c == '\n') {
      out += "\\n";
      continue;
    }
    out += c;
  }
  return out;
}

// Up to nine significant digits with no trailing zeros: 0.001 gives "0.001", 1 gives "1".
std::string number(double v) {
  char text[40];
  snprintf(text, sizeof text, "%.9g", v);
  return text;
}

bool starts(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

}  // namespace

std::string route_of(const std::string& method, const std::string& path) {
  if (path == "/api/runs") return method == "POST" ? "submit" : "other";
  if (starts(path, "/api/runs/")) {
    // "/api/runs/" is 10 characters, so the search starts after the prefix. "/api/runs/abc" gives
    // run, "/api/runs/abc/replay" gives replay, and "/api/runs/abc/x" gives other.
    size_t slash = path.find('/', 10);
    if (slash == std::string::npos) return "run";
    return path.compare(slash, std::string::npos, "/replay") == 0 ? "replay" : "other";
  }
  if (starts(path, "/api/boards/daily/")) return "daily_board";
  if (path == "/api/boards/open") return "open_board";
  if (path == "/api/today") return "today";
  if (path == "/") return "front_page";
  if (starts(path, "/runs/")) return "run_page";
  // "/playground" is neither "/play" nor under "/play/", so it counts as other.
  if (path == "/play" || starts(path, "/play/")) return "play";
  if (path == "/healthz") return "healthz";
  if (path == "/metrics") return "metrics";
  return "other";
}

std::string reason_class(const std::string& reason) {
  // Tests run in order and the first match wins: a reason holding both "reproduce" and "day" is
  // diverged.
  if (reason.find("reproduce") != std::string::npos) return "diverged";
  if (reason.find("game version") != std::string::npos) return "version";
  if (starts(reason, "sent ") || reason.find("day") != std::string::npos) return "day";
  return "rules";
}

const char* submission_outcome(int status) {
  if (status == 202 || status == 200) return "accepted";
  if (status == 400 || status == 403 || status == 413) return "refused";
  if (status == 429) return "rate_limited";
  if (status == 503) return "unavailable";
  return "error";
}

void BoardMetrics::Histogram::add(double value) {
  size_t i = 0;
  while (i < bounds.size() && value > bounds[i]) i++;
  counts[i]++;
  sum += value;
  total++;
}

BoardMetrics::BoardMetrics() {
  verificationSeconds_.bounds = VERIFICATION_BOUNDS;
  verificationSeconds_.counts.assign(VERIFICATION_BOUNDS.size() + 1, 0);
}

void BoardMetrics::record_request(const std::string& route, const std::string& method, int status, double seconds) {
  std::lock_guard<std::mutex> lock(mutex_);
  requests_[{route, method, status}]++;
  Histogram& h = requestSeconds_[route];
  // Empty bounds mark a route's first request, which sets its bounds and one count per bound plus
  // one.
  if (h.bounds.empty()) {
    h.bounds = REQUEST_BOUNDS;
    h.counts.assign(REQUEST_BOUNDS.size() + 1, 0);
  }
  h.add(seconds);
  if (route == "submit") {
    submissions_[submission_outcome(status)]++;
    // A 429 is counted twice, once under rate_limited in submissions_ and once in rateLimited_.
    if (status == 429) rateLimited_++;
  }
}

void BoardMetrics::record_verification(const std::string& outcome, const std::string& reasonClass, double seconds) {
  std::lock_guard<std::mutex> lock(mutex_);
  verifications_[{outcome, reasonClass}]++;
  verificationSeconds_.add(seconds);
}

void BoardMetrics::record_database_error() {
  std::lock_guard<std::mutex> lock(mutex_);
  databaseErrors_++;
}

std::string BoardMetrics::exposition(int64_t pendingRuns, double oldestPendingSeconds) {
  // The mutex is held for the whole render, so recording waits until the text is built.
  std::lock_guard<std::mutex> lock(mutex_);
  std::string out;
  auto histogram = [&out](const std::string& name, const std::string& labels, const Histogram& h) {
    // Turns per-bucket counts into running sums. The +Inf line is total, which covers the extra
    // slot too: counts {1,2,0,…,3} give le 0.001 → 1, le 0.005 → 3, and +Inf → 6.
    uint64_t cumulative = 0;
    std::string sep = labels.empty() ? "" : ",";
    for (size_t i = 0; i < h.bounds.size(); i++) {
      cumulative += h.counts[i];
      out +=
          name + "_bucket{" + labels + sep + "le=\"" + number(h.bounds[i]) + "\"} " + std::to_string(cumulative) + "\n";
    }
    out += name + "_bucket{" + labels + sep + "le=\"+Inf\"} " + std::to_string(h.total) + "\n";
    std::string braces = labels.empty() ? "" : "{" + labels + "}";
    out += name + "_sum" + braces + " " + number(h.sum) + "\n";
    out += name + "_count" + braces + " " + std::to_string(h.total) + "\n";
  };

  out += "# HELP ostrel_board_http_requests_total HTTP requests answered, by route, method and status.\n";
  out += "# TYPE ostrel_board_http_requests_total counter\n";
  for (const auto& r : requests_)
    out += "ostrel_board_http_requests_total{route=\"" + label(std::get<0>(r.first)) + "\",method=\"" +
           label(std::get<1>(r.first)) + "\",status=\"" + std::to_string(std::get<2>(r.first)) + "\"} " +
           std::to_string(r.second) + "\n";
  out += "# HELP ostrel_board_http_request_duration_seconds Time from a request's routing to its answer written.\n";
  out += "# TYPE ostrel_board_http_request_duration_seconds histogram\n";
  for (const auto& h : requestSeconds_)
    histogram("ostrel_board_http_request_duration_seconds", "route=\"" + label(h.first) + "\"", h.second);

  out += "# HELP ostrel_board_submissions_total Submissions by outcome.\n";
  out += "# TYPE ostrel_board_submissions_total counter\n";
  // A fixed list, so all five outcomes appear with zeros before any submission arrives.
  // Verification series appear only once recorded.
  for (const char* outcome : {"accepted", "refused", "rate_limited", "unavailable", "error"}) {
    auto found = submissions_.find(outcome);
    out += std::string("ostrel_board_submissions_total{outcome=\"") + outcome + "\"} " +
           std::to_string(found == submissions_.end() ? 0 : found->second) + "\n";
  }
  out += "# HELP ostrel_board_rate_limited_total Submissions refused by the per-key or per-address limit.\n";
  out += "# TYPE ostrel_board_rate_limited_total counter\n";
  out += "ostrel_board_rate_limited_total " + std::to_string(rateLimited_) + "\n";

  out += "# HELP ostrel_board_runs_pending Runs waiting for a verifier (the whole database's).\n";
  out += "# TYPE ostrel_board_runs_pending gauge\n";
  out += "ostrel_board_runs_pending " + std::to_string(pendingRuns) + "\n";
  out += "# HELP ostrel_board_oldest_pending_seconds Age of the oldest waiting run; 0 when none waits.\n";
  out += "# TYPE ostrel_board_oldest_pending_seconds gauge\n";
  out += "ostrel_board_oldest_pending_seconds " + number(oldestPendingSeconds) + "\n";

  out += "# HELP ostrel_board_verifications_total Runs this process verified, by outcome and reason class.\n";
  out += "# TYPE ostrel_board_verifications_total counter\n";
  for (const auto& v : verifications_)
    out += "ostrel_board_verifications_total{outcome=\"" + label(v.first.first) + "\",reason=\"" +
           label(v.first.second) + "\"} " + std::to_string(v.second) + "\n";
  out += "# HELP ostrel_board_verification_duration_seconds Time to play a run again and mark it.\n";
  out += "# TYPE ostrel_board_verification_duration_seconds histogram\n";
  histogram("ostrel_board_verification_duration_seconds", "", verificationSeconds_);

  out += "# HELP ostrel_board_database_errors_total Database calls that failed (answered 503, or retried).\n";
  out += "# TYPE ostrel_board_database_errors_total counter\n";
  out += "ostrel_board_database_errors_total " + std::to_string(databaseErrors_) + "\n";
  return out;
}

// Stores the pointer without owning it; the object must outlive every later count_database_error
// call.
void install_process_metrics(BoardMetrics* metrics) { processMetrics = metrics; }

void count_database_error() {
  // Loads the pointer once, so the null check and the call use the same value.
  if (BoardMetrics* m = processMetrics.load()) m->record_database_error();
}
