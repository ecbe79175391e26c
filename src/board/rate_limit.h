// Submissions a minute per key and per address, counted in this process's
// memory (behind several servers each counts its own share). A fixed window
// per minute: cheap, and at worst twice the rate across a window's edge.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

class RateLimiter {
 public:
  explicit RateLimiter(int perMinute) : perMinute_(perMinute) {}

  // Counts one use of `who` at `nowMs`. True when allowed; otherwise false
  // with the seconds until the window ends in `retryAfter`.
  bool allow(const std::string& who, int64_t nowMs, int& retryAfter);

 private:
  struct Window {
    int64_t minute;
    int count;
  };
  int perMinute_;
  std::mutex mutex_;
  std::unordered_map<std::string, Window> windows_;
  int64_t lastSweep_ = 0;
};
