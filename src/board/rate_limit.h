// Submissions a minute per key and per address, counted in this process's
// memory: the SQLite board, one server per file. (A board on PostgreSQL counts
// in the database instead, so every server behind a balancer sees one count:
// BoardStorage::count_use.)
//
// A caller's window opens at its first counted submission and lasts a
// minute; the limit's refusal names the seconds left in it, which is also
// its Retry-After, so "try again in N seconds" is true to the second.
//
// Threads: allow() may be called from any thread.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

class BoardStorage;

const int64_t RATE_WINDOW_MS = 60 * 1000;

// Seconds from nowMs until a window opened at windowStartMs ends, rounded up
// (at least 1, as Retry-After 0 would invite a retry that is refused again).
int seconds_until_window_ends(int64_t windowStartMs, int64_t nowMs);

class RateLimiter {
 public:
  explicit RateLimiter(int perMinute) : perMinute_(perMinute) {}

  int per_minute() const { return perMinute_; }

  // Counts one use of `who` at `nowMs`. True when allowed; otherwise false
  // with the seconds until its window ends in `retryAfter`.
  bool allow(const std::string& who, int64_t nowMs, int& retryAfter);

 private:
  struct Window {
    int64_t startMs;
    int count;
  };
  int perMinute_;
  std::mutex mutex_;
  std::unordered_map<std::string, Window> windows_;
  int64_t lastSweepMs_ = 0;
};

// Counts one submission of `who` in the storage's shared counts when it keeps
// them (PostgreSQL), else in `local`. True when allowed; otherwise false with
// the seconds left in the caller's window in `retryAfter`.
bool allow_submission(BoardStorage& storage, RateLimiter& local, const std::string& who, int64_t nowMs,
                      int& retryAfter);

// Which limit refused a submission.
enum class SubmissionLimit { None, Address, Key };

// A well-formed submission's two limits, as allow_submission counts each: the
// address's first, then the key's only when the address allowed it. Reads
// the moderators' refusal of the name or the key beside them into `refusal`
// (one statement where the storage keeps the counts).
SubmissionLimit limit_submission(BoardStorage& storage, RateLimiter& addressLocal, RateLimiter& keyLocal,
                                 const std::string& addressWho, const std::string& keyWho, const std::string& name,
                                 const std::string& keyHash, int64_t nowMs, int& retryAfter, std::string& refusal);
