// Verifier threads: each takes the oldest pending run from the database,
// re-simulates it with a grid block of its own (the sections are shared,
// read-only; each day's level is built once per thread and copied for the
// day's runs, daily_levels.h) and marks it verified or rejected. Several processes may run
// them against one PostgreSQL database; a claim's lease keeps two from
// verifying the same run, and a crashed verifier's runs are taken up again
// once its lease ends.
//
//   VerifierPool pool(storage, sections, policy, 2, now_ms);
//   pool.start();
//   pool.wake();  // after a submission, so an idle thread looks at once
//   pool.stop();  // finishes the runs in hand, then returns
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "board/daily_levels.h"
#include "board/run_rules.h"
#include "board/storage.h"

const int64_t CLAIM_LEASE_MS = int64_t(5) * 60 * 1000;  // far longer than the longest run's re-simulation

// One verification as its verifier saw it, for the access log and the metrics.
struct VerificationReport {
  std::string id;
  bool verified = false;
  std::string reason;  // the rejection's; "" when verified
  double seconds = 0;  // from the claim to the mark
};

class VerifierPool {
 public:
  VerifierPool(BoardStorage& storage, const LevelSections& sections, const BoardPolicy& policy, int threads,
               std::function<int64_t()> nowMs);
  ~VerifierPool() { stop(); }

  void start();
  void stop();
  void wake();

  std::atomic<int64_t> verified{0}, rejected{0}, lost{0};  // lost: another verifier finished it first
  // Called on the verifier's thread after each run it marked (set before start()).
  std::function<void(const VerificationReport&)> onFinished;

 private:
  void run(int index);

  BoardStorage& storage_;
  const LevelSections& sections_;
  BoardPolicy policy_;
  int threadCount_;
  std::function<int64_t()> nowMs_;
  std::string ownerPrefix_;
  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  int64_t wakes_ = 0;
};

// What one verifier does once: claims the oldest pending run for `owner`,
// re-simulates it with `block` and marks it. Idle when none was waiting; Lost
// when the claim was taken over before it was marked.
// `report`, when given, is filled for a Verified or Rejected step.
enum class VerifyStep { Idle, Verified, Rejected, Lost };
// `days`, when given, keeps the daily levels for the next runs (daily_levels.h).
VerifyStep verify_next_run(BoardStorage& storage, const LevelSections& sections, GridBlock& block,
                           const BoardPolicy& policy, const std::string& owner, int64_t nowMs,
                           VerificationReport* report = nullptr, DailyLevels* days = nullptr);

// The copy check before a re-simulation: registers the run's print (see
// board/copies.h) and compares it with the earlier runs of other players that
// share it. "a copy of run ID", or "" when it is none.
const int64_t COPY_CANDIDATES = 16;  // a print is shared by copies only, and barely by chance
std::string copy_refusal(BoardStorage& storage, const std::string& id, const Replay& replay);

// One per core, at least one.
int default_verifier_count();

// Unix milliseconds of the system clock.
int64_t system_now_ms();
