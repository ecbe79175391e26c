/*
 * Runs the verifier threads that claim submitted runs, play them again, check them for copies and
 * record each verdict in storage. Each VerifierPool thread loops over verify_next_run, which takes
 * a pending run first and a run to play again only when none waits. A thread that finds nothing
 * waits on the pool's condition variable until wake() is called, stop() is called, or a second
 * passes. Thread 0 also frees expired claims every 30 seconds. A StorageError is logged and
 * counted, and the thread then waits before trying again.
 */
#include "board/verifier.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>

#include "board/copies.h"
#include "board/metrics.h"
#include "replay/replay.h"

namespace {

const int IDLE_WAIT_MS = 1000;         // a thread with nothing to do looks again this often (other servers submit too)
const int64_t SWEEP_EVERY_MS = 30000;  // how often thread 0 frees the claims of verifiers that died

// Host, process id and start time make each process's owners distinct, even after a restart on the
// same host; run appends the thread index.
std::string owner_prefix() {
  char host[128] = "";
  // The buffer is zeroed and one byte is held back, so the name stays terminated even when it is
  // cut short.
  gethostname(host, sizeof host - 1);
  return std::string(host) + ":" + std::to_string(getpid()) + ":" + std::to_string(system_now_ms()) + ":";
}

}  // namespace

std::string copy_refusal(BoardStorage& storage, const std::string& id, const Replay& replay) {
  std::string print = copy_print(replay);
  // A replay with no print gets no copy check and no refusal.
  if (print.empty()) return "";
  // Bodies one at a time: the first candidate, the oldest, is the original
  // when there is one.
  for (const std::string& earlier : storage.register_print(id, print, COPY_CANDIDATES)) {
    std::string body, unread;
    Replay other;
    // Skips an earlier run whose replay is no longer kept.
    if (!storage.get_replay(earlier, body)) continue;
    if (!decode_replay(reinterpret_cast<const uint8_t*>(body.data()), body.size(), other, unread))
      continue;  // a run that does not read is rejected, so it is no one's original
    // The first match ends the search, so later candidates' bodies are never read.
    if (runs_are_copies(replay, other)) return "a copy of run " + earlier;
  }
  return "";
}

VerifyStep verify_next_run(BoardStorage& storage, const LevelSections& sections, GridBlock& block,
                           const BoardPolicy& policy, const std::string& owner, int64_t nowMs,
                           VerificationReport* report, DailyLevels* days) {
  ClaimedRun claim;
  // New runs first; runs to play again (after a fix of the game) only when none waits.
  bool again = false;
  if (!storage.take_pending(owner, nowMs, CLAIM_LEASE_MS, claim)) {
    if (!storage.take_reverify(owner, nowMs, CLAIM_LEASE_MS, claim)) return VerifyStep::Idle;
    again = true;
  }
  auto started = std::chrono::steady_clock::now();
  Verdict v = verify_run(claim.body, claim.board, claim.day, claim.submittedMs, policy, sections, block, days,
                         [&](const Replay& replay) { return copy_refusal(storage, claim.id, replay); });
  // The mark's time is the claim's: the verdict does not depend on it.
  bool marked = again ? storage.finish_reverify(claim.id, owner, v.verified, v.reason, v.ticks, v.distance, nowMs)
                      : storage.finish_run(claim.id, owner, v.verified, v.reason, v.ticks, v.distance, nowMs);
  // The claim went to another verifier, so there is no report and the run is not counted as
  // finished here.
  if (!marked) return VerifyStep::Lost;
  if (report)
    *report = {claim.id, v.verified, v.reason,
               std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count()};
  return v.verified ? VerifyStep::Verified : VerifyStep::Rejected;
}

int64_t system_now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

int default_verifier_count() {
  unsigned n = std::thread::hardware_concurrency();
  // hardware_concurrency may answer 0 when it cannot tell; one thread is then used.
  return n > 0 ? int(n) : 1;
}

VerifierPool::VerifierPool(BoardStorage& storage, const LevelSections& sections, const BoardPolicy& policy, int threads,
                           std::function<int64_t()> nowMs)
    : storage_(storage),
      sections_(sections),
      policy_(policy),
      threadCount_(threads),
      nowMs_(std::move(nowMs)),
      ownerPrefix_(owner_prefix()) {}

void VerifierPool::start() {
  for (int i = 0; i < threadCount_; i++) threads_.emplace_back(&VerifierPool::run, this, i);
}

void VerifierPool::stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Setting the flag under the mutex means a thread cannot check its wait predicate between this
    // write and the notify and then sleep through it.
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : threads_) t.join();
  threads_.clear();
}

void VerifierPool::wake() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // A counter rather than a flag: a thread compares it with the value it read before working, so
    // a wake that arrives during its work is not lost.
    wakes_++;
  }
  wake_.notify_one();
}

void VerifierPool::run(int index) {
  GridBlock block;
  DailyLevels days;
  std::string owner = ownerPrefix_ + std::to_string(index);
  // Starting at 0 makes thread 0 sweep on its first pass, since any real clock reading is far past
  // 30 seconds.
  int64_t lastSweep = 0;
  for (;;) {
    int64_t seenWakes;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (stopping_) break;
      seenWakes = wakes_;
    }
    bool worked = false;
    try {
      int64_t now = nowMs_();
      if (index == 0 && now - lastSweep >= SWEEP_EVERY_MS) {
        storage_.release_expired_claims(now);
        lastSweep = now;
      }
      VerificationReport report;
      VerifyStep step = verify_next_run(storage_, sections_, block, policy_, owner, now, &report, &days);
      // A lost claim still counts as work, so the thread looks again at once.
      worked = step != VerifyStep::Idle;
      if ((step == VerifyStep::Verified || step == VerifyStep::Rejected) && onFinished) onFinished(report);
      if (step == VerifyStep::Verified) verified++;
      if (step == VerifyStep::Rejected) rejected++;
      if (step == VerifyStep::Lost) lost++;
    } catch (const StorageError& e) {
      fprintf(stderr, "ostrel-board: verifier %d: %s\n", index, e.what());
      count_database_error();
    }
    // After an idle step or a StorageError, the thread waits up to IDLE_WAIT_MS before the next
    // try.
    if (worked) continue;
    std::unique_lock<std::mutex> lock(mutex_);
    wake_.wait_for(lock, std::chrono::milliseconds(IDLE_WAIT_MS), [&] { return stopping_ || wakes_ != seenWakes; });
  }
  release_daily_levels(days);
  release_grid_block(block);
}
