/*
 * Keeps ranking answers by key, each stamped with a version and the time it was made. find serves
 * an entry only while both still hold; keep replaces it.
 */
#include "board/board_cache.h"

std::shared_ptr<const std::string> BoardCache::find(const std::string& key, int64_t version, int64_t nowMs) {
  if (keepMs_ <= 0) return nullptr;
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = entries_.find(key);
  if (it == entries_.end()) return nullptr;
  const Entry& e = it->second;
  // A clock that stepped back counts as expired, never as fresh for longer.
  if (e.version != version || nowMs < e.madeMs || nowMs - e.madeMs >= keepMs_) return nullptr;
  return e.json;
}

void BoardCache::keep(const std::string& key, int64_t version, int64_t nowMs, std::string json) {
  if (keepMs_ <= 0) return;
  std::lock_guard<std::mutex> lock(mutex_);
  // When the map is full and the key is new, every entry is dropped at once instead of evicting
  // one.
  if (entries_.size() >= capacity_ && !entries_.count(key)) entries_.clear();
  entries_[key] = Entry{version, nowMs, std::make_shared<const std::string>(std::move(json))};
}
