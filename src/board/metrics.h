// The board's counts for its operator: requests by route and status, their
// durations, submissions by outcome, verifications by outcome and reason
// class with their durations, rate-limit refusals and database errors; given
// out in Prometheus's text format (GET /metrics) with the queue's length and
// the age of its oldest run read at that moment.
//
//   BoardMetrics metrics;
//   metrics.record_request("submit", "POST", 202, 0.004);
//   std::string text = metrics.exposition(pendingRuns, oldestPendingSeconds);
//
// Threads: every method may be called from any thread (one mutex; a record
// is a few additions). Errors: none.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

// A route's name for the metrics and the log's readers: the path's shape, not
// the path (ids and days would make a series each). "other" for the rest.
std::string route_of(const std::string& method, const std::string& path);

// The class of a verifier's rejection reason: "diverged", "version", "day",
// "rules" (slow motion, the debug camera, too long...).
std::string reason_class(const std::string& reason);

class BoardMetrics {
 public:
  BoardMetrics();

  void record_request(const std::string& route, const std::string& method, int status, double seconds);
  void record_verification(const std::string& outcome, const std::string& reasonClass, double seconds);
  void record_database_error();

  // The text exposition of every count, with the queue as given.
  std::string exposition(int64_t pendingRuns, double oldestPendingSeconds);

 private:
  struct Histogram {
    std::vector<double> bounds;
    std::vector<uint64_t> counts;  // per bound, not cumulative; one more for +Inf
    double sum = 0;
    uint64_t total = 0;
    void add(double value);
  };
  std::mutex mutex_;
  std::map<std::tuple<std::string, std::string, int>, uint64_t> requests_;  // route, method, status
  std::map<std::string, Histogram> requestSeconds_;                         // by route
  std::map<std::string, uint64_t> submissions_;                             // by outcome
  std::map<std::pair<std::string, std::string>, uint64_t> verifications_;   // outcome, reason class
  Histogram verificationSeconds_;
  uint64_t rateLimited_ = 0, databaseErrors_ = 0;
};

// The submission outcome a POST /api/runs answer stands for: "accepted" (202),
// "refused" (400, 403, 413), "rate_limited" (429), "unavailable" (503), "error".
const char* submission_outcome(int status);

// Counts a database error (the HTTP handlers and verifiers call it on a
// StorageError) in the process's metrics, when main installed them.
void count_database_error();
void install_process_metrics(BoardMetrics* metrics);
