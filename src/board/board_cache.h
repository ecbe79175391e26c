// Ranking pages (a board's /api/boards/... answers) as last answered, kept a
// moment: a busy board's top 100 is read far more often than it changes, and
// an answer from memory costs a fraction of one from the database
// (bench/board_load.sh).
//
//   BoardCache cache(1000);  // ms an answer is kept at most
//   if (auto json = cache.find(key, version, now)) return *json;
//   cache.keep(key, version, now, json);
//
// `version` is this process's count of verified runs: a run this process
// verifies shows at once. Runs verified by other processes on the same
// database (PostgreSQL) show within `keepMs`. At most `capacity` answers are
// kept (the keys come from the query string); past that the cache starts over.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

class BoardCache {
 public:
  explicit BoardCache(int64_t keepMs, size_t capacity = 512) : keepMs_(keepMs), capacity_(capacity) {}

  std::shared_ptr<const std::string> find(const std::string& key, int64_t version, int64_t nowMs);
  void keep(const std::string& key, int64_t version, int64_t nowMs, std::string json);

 private:
  struct Entry {
    int64_t version;
    int64_t madeMs;
    std::shared_ptr<const std::string> json;
  };
  int64_t keepMs_;
  size_t capacity_;
  std::mutex mutex_;
  std::unordered_map<std::string, Entry> entries_;
};
