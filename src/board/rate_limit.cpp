/*
 * Decides whether a submission fits its per-minute limits, counting either in this process's
 * RateLimiter windows or in counts the storage keeps and reports. limit_submission asks the
 * storage to count first; when the storage keeps no shared counts, the address limiter decides,
 * then the key limiter, and the moderators' refusal is read last. allow_submission does the same
 * for one limit.
 */
#include "board/rate_limit.h"

#include "board/storage.h"

// Example: a window opened at 0, with now at 15200, leaves 44800 ms, which rounds up to 45
// seconds; a window already past its end gives zero or less, raised to 1.
int seconds_until_window_ends(int64_t windowStartMs, int64_t nowMs) {
  int64_t left = windowStartMs + RATE_WINDOW_MS - nowMs;
  int64_t seconds = (left + 999) / 1000;
  return seconds < 1 ? 1 : int(seconds);
}

bool RateLimiter::allow(const std::string& who, int64_t nowMs, int& retryAfter) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (nowMs - lastSweepMs_ >= RATE_WINDOW_MS) {  // forget ended windows, so the table stays small
    for (auto it = windows_.begin(); it != windows_.end();)
      it = nowMs - it->second.startMs >= RATE_WINDOW_MS ? windows_.erase(it) : std::next(it);
    lastSweepMs_ = nowMs;
  }
  auto found = windows_.find(who);
  if (found == windows_.end() || nowMs - found->second.startMs >= RATE_WINDOW_MS)
    found = windows_.insert_or_assign(who, Window{nowMs, 0}).first;
  Window& w = found->second;
  // A refused call is not counted, so the window still ends a minute after its first use. With
  // perMinute_ 3, the fourth and later calls in one window are refused; perMinute_ 0 refuses every
  // call.
  if (w.count >= perMinute_) {
    retryAfter = seconds_until_window_ends(w.startMs, nowMs);
    return false;
  }
  w.count++;
  return true;
}

SubmissionLimit limit_submission(BoardStorage& storage, RateLimiter& addressLocal, RateLimiter& keyLocal,
                                 const std::string& addressWho, const std::string& keyWho, const std::string& name,
                                 const std::string& keyHash, int64_t nowMs, int& retryAfter, std::string& refusal) {
  SubmissionUses u = storage.count_submission(addressWho, addressLocal.per_minute(), keyWho, name, keyHash, nowMs,
                                              RATE_WINDOW_MS);
  if (!u.shared) {  // counted in memory; the refusal read only for what the limits let through
    // The key is counted only when the address allowed the submission; an address use counted
    // before the key refuses stays counted.
    if (!addressLocal.allow(addressWho, nowMs, retryAfter)) return SubmissionLimit::Address;
    if (!keyLocal.allow(keyWho, nowMs, retryAfter)) return SubmissionLimit::Key;
    refusal = storage.submission_refusal(name, keyHash);
    return SubmissionLimit::None;
  }
  refusal = u.refusal;
  // The storage's counts include this submission, so with a limit of 10 the eleventh use in the
  // window is the first refused.
  if (u.addressUses > addressLocal.per_minute()) {
    retryAfter = seconds_until_window_ends(u.addressWindowStartMs, nowMs);
    return SubmissionLimit::Address;
  }
  if (u.keyUses > keyLocal.per_minute()) {
    retryAfter = seconds_until_window_ends(u.keyWindowStartMs, nowMs);
    return SubmissionLimit::Key;
  }
  return SubmissionLimit::None;
}

bool allow_submission(BoardStorage& storage, RateLimiter& local, const std::string& who, int64_t nowMs,
                      int& retryAfter) {
  int64_t windowStartMs = 0, uses = 0;
  if (!storage.count_use(who, nowMs, RATE_WINDOW_MS, windowStartMs, uses)) return local.allow(who, nowMs, retryAfter);
  if (uses <= local.per_minute()) return true;
  retryAfter = seconds_until_window_ends(windowStartMs, nowMs);
  return false;
}
