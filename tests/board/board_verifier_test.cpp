// The verifier threads on one database: every run is marked exactly once
// however many threads race for the queue, a run submitted while they wait
// is taken up at once, and stopping the pool leaves nothing claimed.
#include <fstream>
#include <sstream>

#include "board_fixture.h"

namespace {

std::string golden(const char* name) {
  std::ifstream in(std::string(GOLDEN_REPLAYS) + "/" + name + ".replay", std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

NewRun run_of(const std::string& body, int n) {
  NewRun run;
  run.keyHash = hex_hash("key " + std::to_string(n));
  run.bodyHash = hex_hash(body);
  run.id = run_id_of(run.keyHash, run.bodyHash);
  run.player = "p" + std::to_string(n);
  run.board = "open";
  run.gameVersion = "0.1.0";
  run.address = "127.0.0.1";
  run.ticks = 0;
  run.distance = 0;
  run.submittedMs = 1000 + n;
  run.body = body;
  return run;
}

bool wait_for(const std::function<bool()>& done, int seconds) {
  for (int i = 0; i < seconds * 100 && !done(); i++) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return done();
}

TEST(BoardVerifiers, ThreeThreadsMarkEveryRunOnce) {
  std::string error;
  auto storage = open_board_storage(fresh_test_database(), error);
  ASSERT_TRUE(storage) << error;
  const std::string bodies[] = {golden("walkers"), golden("ground"), golden("speeds")};
  const int runs = 9;
  for (int n = 0; n < runs; n++) {
    bool created;
    storage->insert_pending(run_of(bodies[n % 3], n), created);
  }
  VerifierPool pool(*storage, board_test_level().sections, BoardPolicy(), 3, system_now_ms);
  pool.start();
  ASSERT_TRUE(wait_for([&] { return storage->pending_count() == 0; }, 120));
  EXPECT_EQ(pool.verified + pool.rejected, runs);
  EXPECT_EQ(pool.rejected, runs / 3);  // the slow-motion ones
  EXPECT_EQ(pool.lost, 0);
  EXPECT_EQ(storage->ranking_page("open", "", 100, 0).total, 2 * runs / 3);

  // One more while they idle: a wake brings it in well before the idle poll would.
  bool created;
  std::string late = storage->insert_pending(run_of(bodies[0], runs), created);
  pool.wake();
  ASSERT_TRUE(wait_for([&] { return storage->pending_count() == 0; }, 60));
  pool.stop();
  RunRecord record;
  ASSERT_TRUE(storage->get_run(late, record));
  EXPECT_EQ(record.status, "verified");
  ClaimedRun none;
  EXPECT_FALSE(storage->take_pending("after", system_now_ms(), CLAIM_LEASE_MS, none));
}

// The day's runs on two threads, each keeping the day's level and copying it
// for its next runs: every one verifies as it did on its own fresh build.
TEST(BoardVerifiers, DailyRunsVerifyFromTheKeptLevel) {
  std::string error;
  auto storage = open_board_storage(fresh_test_database(), error);
  ASSERT_TRUE(storage) << error;
  const std::string body = golden("daily");  // recorded on the level of 2026-12-17
  const int runs = 6;
  for (int n = 0; n < runs; n++) {
    NewRun run = run_of(body, n);
    run.board = "daily";
    run.day = "2026-12-17";
    run.submittedMs = day_start_ms(run.day) + 1000 + n;
    bool created;
    storage->insert_pending(run, created);
  }
  VerifierPool pool(*storage, board_test_level().sections, BoardPolicy(), 2, system_now_ms);
  pool.start();
  ASSERT_TRUE(wait_for([&] { return storage->pending_count() == 0; }, 120));
  pool.stop();
  EXPECT_EQ(pool.verified, runs);
  EXPECT_EQ(pool.rejected, 0);
  EXPECT_EQ(storage->ranking_page("daily", "2026-12-17", 100, 0).total, runs);
}

}  // namespace
