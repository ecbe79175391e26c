#include "board/rate_limit.h"

bool RateLimiter::allow(const std::string& who, int64_t nowMs, int& retryAfter) {
  int64_t minute = nowMs / 60000;
  std::lock_guard<std::mutex> lock(mutex_);
  if (minute != lastSweep_) {  // forget last minute's callers, so the table stays small
    for (auto it = windows_.begin(); it != windows_.end();)
      it = it->second.minute < minute ? windows_.erase(it) : std::next(it);
    lastSweep_ = minute;
  }
  Window& w = windows_[who];
  if (w.minute != minute) w = {minute, 0};
  if (w.count >= perMinute_) {
    retryAfter = int((minute + 1) * 60 - nowMs / 1000);
    if (retryAfter < 1) retryAfter = 1;
    return false;
  }
  w.count++;
  return true;
}
