// Submissions stored in groups: the group-commit queue on its own (who waits,
// who writes, whose failure is whose), and both engines' store_submission
// with many submissions at once (SQLite's writer groups them; PostgreSQL
// commits each beside the others): a name's claim goes with its run or not
// at all, one submission's failure leaves the others stored, and the queue's
// kept length agrees with the runs, before and after the verifier.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "board/group_commit.h"
#include "board_fixture.h"

namespace {

struct CountJob : GroupJob {
  int number = 0;
  int written = 0;  // set by the writer
};

// A writer that holds its first group until `release`, so that the jobs
// sent meanwhile are known to wait together.
struct HeldWriter {
  std::mutex mutex;
  std::condition_variable changed;
  bool holding = true;
  bool inFirst = false;
  std::vector<std::vector<int>> groups;  // the jobs' numbers, group by group

  void operator()(std::vector<CountJob*>& jobs) {
    std::unique_lock<std::mutex> lock(mutex);
    std::vector<int> numbers;
    for (CountJob* job : jobs) numbers.push_back(job->number);
    groups.push_back(numbers);
    if (groups.size() == 1) {
      inFirst = true;
      changed.notify_all();
      changed.wait(lock, [&] { return !holding; });
    }
    for (CountJob* job : jobs) {
      if (job->number == 3) job->failure = std::make_exception_ptr(StorageError("job 3 fails alone"));
      job->written = int(groups.size());
    }
  }
};

TEST(GroupCommit, JobsArrivingDuringACommitGoTogetherInTheNextAndFailAlone) {
  GroupCommit<CountJob> group;
  HeldWriter writer;
  const int N = 6;
  std::vector<CountJob> jobs(N);
  std::vector<std::string> failures(N);
  std::vector<std::thread> threads;
  auto send = [&](int i) {
    jobs[i].number = i;
    try {
      group.write(jobs[i], [&](std::vector<CountJob*>& g) { writer(g); });
    } catch (const StorageError& e) {
      failures[i] = e.what();
    }
  };
  threads.emplace_back(send, 0);
  {
    std::unique_lock<std::mutex> lock(writer.mutex);
    writer.changed.wait(lock, [&] { return writer.inFirst; });
  }
  for (int i = 1; i < N; i++) threads.emplace_back(send, i);
  while (group.waiting() < size_t(N - 1)) std::this_thread::yield();
  {
    std::lock_guard<std::mutex> lock(writer.mutex);
    writer.holding = false;
    writer.changed.notify_all();
  }
  for (std::thread& t : threads) t.join();

  ASSERT_EQ(writer.groups.size(), 2u);
  EXPECT_EQ(writer.groups[0], std::vector<int>{0});
  EXPECT_EQ(std::set<int>(writer.groups[1].begin(), writer.groups[1].end()), (std::set<int>{1, 2, 3, 4, 5}));
  for (int i = 0; i < N; i++) {
    EXPECT_EQ(jobs[i].written, i == 0 ? 1 : 2) << i;
    EXPECT_EQ(failures[i], i == 3 ? "job 3 fails alone" : "") << i;
  }
  uint64_t groups = 0, written = 0;
  group.counts(groups, written);
  EXPECT_EQ(groups, 2u);
  EXPECT_EQ(written, uint64_t(N));
}

TEST(GroupCommit, AFailedCommitFailsEveryJobOfItsGroupAndNoneAfter) {
  GroupCommit<CountJob> group;
  int calls = 0;
  auto write_all = [&](std::vector<CountJob*>& jobs) {
    if (++calls == 1) throw StorageError("the disk is full");
    for (CountJob* job : jobs) job->written = calls;
  };
  CountJob first, second;
  EXPECT_THROW(group.write(first, write_all), StorageError);
  EXPECT_NO_THROW(group.write(second, write_all));
  EXPECT_EQ(first.written, 0);
  EXPECT_EQ(second.written, 2);
}

const char* const BODY_A = "body a";
const char* const BODY_B = "body b";

NewRun new_run(const std::string& player, const std::string& keyHash, const std::string& body, int64_t nowMs) {
  NewRun run;
  run.keyHash = keyHash;
  run.bodyHash = "hash of " + body;
  run.id = keyHash.substr(0, 6) + "-" + body;
  run.player = player;
  run.board = "open";
  run.day = "";
  run.gameVersion = "0.1.0";
  run.address = "127.0.0.1";
  run.ticks = 100 + uint32_t(body.size());
  run.distance = 10;
  run.submittedMs = nowMs;
  run.body = body;
  return run;
}

// One submission of a case: who sends it, what comes of it.
struct Send {
  const char* player;
  const char* key;
  const char* body;
  const char* id;  // "" for the id new_run makes; else this id (another key's: the insert fails)
  Stored expected;
  bool fails;  // the storage throws for this one (and stores nothing of it)
};

struct GroupCase {
  const char* name;
  std::vector<Send> before;    // stored one at a time first
  std::vector<Send> together;  // then sent at once from threads of their own
  int64_t maxPending;
  std::vector<std::pair<const char*, const char*>> holders;  // name -> key hash holding it after ("" none)
};

const GroupCase GROUP_CASES[] = {
    {"new players each get their name and their run",
     {},
     {{"Ada", "ka", BODY_A, "", Stored::Created, false},
      {"Bo", "kb", BODY_A, "", Stored::Created, false},
      {"Cy", "kc", BODY_A, "", Stored::Created, false},
      {"Di", "kd", BODY_B, "", Stored::Created, false}},
     100,
     {{"ada", "ka"}, {"bo", "kb"}, {"cy", "kc"}, {"di", "kd"}}},
    {"a name held by another key is refused, whatever its case, and stores nothing",
     {{"Ada", "ka", BODY_A, "", Stored::Created, false}},
     {{"ADA", "kx", BODY_B, "", Stored::NameTaken, false},
      {"ada", "ky", BODY_A, "", Stored::NameTaken, false},
      {"Bo", "kb", BODY_A, "", Stored::Created, false}},
     100,
     {{"ada", "ka"}, {"bo", "kb"}}},
    {"a resend gets its first run's id beside new runs",
     {{"Ada", "ka", BODY_A, "", Stored::Created, false}},
     {{"Ada", "ka", BODY_A, "", Stored::Resent, false},
      {"Ada", "ka", BODY_B, "", Stored::Created, false},
      {"Bo", "kb", BODY_B, "", Stored::Created, false}},
     100,
     {{"ada", "ka"}, {"bo", "kb"}}},
    {"a full queue refuses the run and its name's claim",
     {{"Ada", "ka", BODY_A, "", Stored::Created, false}, {"Bo", "kb", BODY_A, "", Stored::Created, false}},
     {{"Cy", "kc", BODY_A, "", Stored::QueueFull, false}, {"Ada", "ka", BODY_B, "", Stored::QueueFull, false}},
     2,
     {{"ada", "ka"}, {"bo", "kb"}, {"cy", ""}}},
    {"a submission whose insert fails fails alone, its name's claim undone with it",
     {{"Ada", "ka", BODY_A, "", Stored::Created, false}},
     {{"Eve", "ke", BODY_B, "ka-body a", Stored::Created, true},
      {"Bo", "kb", BODY_A, "", Stored::Created, false},
      {"Cy", "kc", BODY_B, "", Stored::Created, false}},
     100,
     {{"ada", "ka"}, {"eve", ""}, {"bo", "kb"}, {"cy", "kc"}}},
};

void PrintTo(const GroupCase& c, std::ostream* out) { *out << c.name; }

class GroupedSubmissions : public ::testing::TestWithParam<GroupCase> {};

TEST_P(GroupedSubmissions, EachGetsItsOwnAnswerAndTheQueueAgrees) {
  const GroupCase& c = GetParam();
  TestBoard board;
  BoardStorage& storage = *board.storage;
  int64_t now = 1'800'000'000'000;
  auto store = [&](const Send& s, StoredSubmission& out, std::string& failure) {
    NewRun run = new_run(s.player, s.key, s.body, now);
    if (*s.id) run.id = s.id;
    try {
      out = storage.store_submission(run, c.maxPending);
    } catch (const StorageError& e) {
      failure = e.what();
    }
  };
  for (const Send& s : c.before) {
    StoredSubmission out;
    std::string failure;
    store(s, out, failure);
    ASSERT_EQ(failure, "");
    ASSERT_EQ(out.outcome, s.expected) << s.player;
  }
  std::vector<StoredSubmission> outs(c.together.size());
  std::vector<std::string> failures(c.together.size());
  std::vector<std::thread> threads;
  for (size_t i = 0; i < c.together.size(); i++)
    threads.emplace_back([&, i] { store(c.together[i], outs[i], failures[i]); });
  for (std::thread& t : threads) t.join();

  int64_t created = 0, ticks = 0;
  for (const Send& s : c.before)
    if (s.expected == Stored::Created) created++, ticks += 100 + int64_t(strlen(s.body));
  for (size_t i = 0; i < c.together.size(); i++) {
    const Send& s = c.together[i];
    SCOPED_TRACE(std::string(s.player) + " " + s.key + " " + s.body);
    if (s.fails) {
      EXPECT_NE(failures[i], "");
      continue;
    }
    EXPECT_EQ(failures[i], "");
    EXPECT_EQ(outs[i].outcome, s.expected);
    std::string firstId = std::string(s.key) + "-" + s.body;
    if (s.expected == Stored::Created || s.expected == Stored::Resent) {
      EXPECT_EQ(outs[i].id, firstId);
    }
    if (s.expected == Stored::Created) {
      created++, ticks += 100 + int64_t(strlen(s.body));
      RunRecord stored;
      ASSERT_TRUE(storage.get_run(firstId, stored));
      EXPECT_EQ(stored.status, "pending");
      // The ticks ahead of it and its own: exact with SQLite's one writer; on
      // PostgreSQL those committed before its statement began (runs
      // committing beside it are not seen), so at most the exact figure.
      int64_t through = storage.pending_ticks_through(stored.seq);
      if (std::string(storage.engine()) == "sqlite") {
        EXPECT_EQ(outs[i].pendingTicks, through);
      }
      EXPECT_LE(outs[i].pendingTicks, through);
      EXPECT_GE(outs[i].pendingTicks, 100 + int64_t(strlen(s.body)));
    }
  }
  // Each name held by the key that stored a run under it, or by nobody.
  for (const auto& [name, key] : c.holders) {
    SCOPED_TRACE(name);
    std::string body = std::string("probe ") + name;
    NewRun probe = new_run(name, "probe-key", body, now);
    StoredSubmission s = storage.store_submission(probe, 1000);
    if (*key) {
      EXPECT_EQ(s.outcome, Stored::NameTaken);
      EXPECT_EQ(storage.claim_name(name, key, now), NameClaim::Held);
    } else {
      EXPECT_EQ(s.outcome, Stored::Created);  // the name was free: the probe took it
      created++, ticks += 100 + int64_t(body.size());
    }
  }
  // The kept length against the runs themselves, and after the verifier.
  std::vector<RunRecord> pending = storage.runs_with_status("pending", 0, INT64_MAX, 1000);
  EXPECT_EQ(int64_t(pending.size()), created);
  EXPECT_EQ(storage.pending_count(), created);
  int64_t pendingTicks = 0;
  for (const RunRecord& r : pending) pendingTicks += r.ticks;
  EXPECT_EQ(pendingTicks, ticks);
  ClaimedRun claimed;
  int64_t finished = 0;
  while (storage.take_pending("v", now, 60'000, claimed)) {
    ASSERT_TRUE(storage.finish_run(claimed.id, "v", false, "not a replay", 0, 0, now));
    finished++;
  }
  EXPECT_EQ(finished, created);
  EXPECT_EQ(storage.pending_count(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, GroupedSubmissions, ::testing::ValuesIn(GROUP_CASES),
                         [](const ::testing::TestParamInfo<GroupCase>& info) {
                           return "case" + std::to_string(info.index);
                         });

}  // namespace
