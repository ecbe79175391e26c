// Group commit for the board's submissions: every submission is acknowledged
// only after a commit that covers it, yet a commit (an fsync) is paid once
// for all the submissions that arrived while the one before it was under way.
//
//   GroupCommit<Job> group;   // one per storage
//   group.write(job, [&](std::vector<Job*>& jobs) {
//     BEGIN; for each job: SAVEPOINT, its statements, RELEASE (or ROLLBACK TO
//     and set that job's failure); COMMIT;
//   });
//
// Threads. write() is called from the HTTP handlers, many at once. A caller
// queues its job and waits; the first caller to find no writer at work
// becomes the writer: it takes every job waiting (its own among them), hands
// them to `write_all` in one call, marks them done and wakes their callers,
// then returns with its own result. A caller still waiting when the writer
// is done becomes the next writer. So one thread of a process writes at a
// time, with no thread of its own to start or stop.
//
// Errors. A job's own failure (set by write_all on the job) is that job's
// alone. When write_all throws (the commit failed, the database is gone),
// every job of that group that write_all did not mark failed gets the same
// exception: none of them was committed.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <vector>

// What a job carries besides the engine's own fields.
struct GroupJob {
  std::exception_ptr failure;  // set: this job was not stored, and why
  bool done = false;           // guarded by the group's mutex
};

// Job derives from GroupJob. MAX_GROUP bounds a group so that its writer's
// own caller waits at most one bounded transaction more than it must.
template <typename Job, size_t MAX_GROUP = 256>
class GroupCommit {
 public:
  template <typename WriteAll>
  void write(Job& mine, WriteAll&& write_all) {
    std::unique_lock<std::mutex> lock(mutex_);
    waiting_.push_back(&mine);
    while (!mine.done) {
      if (writing_) {
        wake_.wait(lock);
        continue;
      }
      writing_ = true;
      std::vector<Job*> group;
      size_t n = waiting_.size() < MAX_GROUP ? waiting_.size() : MAX_GROUP;
      group.assign(waiting_.begin(), waiting_.begin() + long(n));
      waiting_.erase(waiting_.begin(), waiting_.begin() + long(n));
      lock.unlock();
      try {
        write_all(group);
      } catch (...) {
        for (Job* job : group)
          if (!job->failure) job->failure = std::current_exception();
      }
      lock.lock();
      for (Job* job : group) job->done = true;
      groups_++;
      jobs_ += group.size();
      writing_ = false;
      wake_.notify_all();
    }
    lock.unlock();
    if (mine.failure) std::rethrow_exception(mine.failure);
  }

  // Jobs queued for the next group (for tests that hold a writer).
  size_t waiting() {
    std::lock_guard<std::mutex> lock(mutex_);
    return waiting_.size();
  }

  // Groups written and jobs in them since the start.
  void counts(uint64_t& groups, uint64_t& jobs) {
    std::lock_guard<std::mutex> lock(mutex_);
    groups = groups_;
    jobs = jobs_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<Job*> waiting_;
  bool writing_ = false;
  uint64_t groups_ = 0, jobs_ = 0;
};
