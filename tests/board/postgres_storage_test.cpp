// The PostgreSQL engine where it differs from the embedded one: several
// processes (here: several engines, each with its own connections) on one
// database at once. Migrations run once however many start together; the
// verification queue gives each run to exactly one verifier; a lapsed claim
// moves on and the old holder can no longer mark the run; the first key to
// claim a name holds it against racing keys; replay bytes come back exact.
#include "board/storage.h"
#include "pg_test_database.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <thread>

namespace {

// Each test gets its own database through `db`, which is built before SetUp runs. `failed()` is
// checked first because a failed database also reports itself unavailable. Checking `available()`
// first would turn a server that did not answer into a skip instead of a failure.
struct PgStorageTest : ::testing::Test {
  PgTestDatabase db;
  void SetUp() override {
    if (db.failed()) FAIL() << db.why();
    if (!db.available()) GTEST_SKIP() << db.why();
  }
  // Each call opens a separate engine with its own connections, so several calls act as several
  // servers on one database. On failure the error is recorded and a null pointer is returned, so
  // callers still ASSERT on the result.
  std::unique_ptr<BoardStorage> open() {
    std::string error;
    auto s = open_postgresql_storage(db.url(), error);
    EXPECT_TRUE(s) << error;
    return s;
  }
};

// The body is "replay of " followed by the id, so a verifier can check that the body it claimed
// belongs to the run. The key hash comes from the player name, so runs of one player share a key.
// `ticks` is 1000, which is the header value a rejected run keeps.
NewRun run_of(const std::string& id, const std::string& player, double distance, int64_t ms,
              const std::string& board = "open", const std::string& day = "") {
  NewRun r;
  r.id = id;
  r.keyHash = "key-" + player;
  r.bodyHash = "body-" + id;
  r.player = player;
  r.board = board;
  r.day = day;
  r.gameVersion = "0.1.0";
  r.address = "127.0.0.1";
  r.ticks = 1000;
  r.distance = distance;
  r.submittedMs = ms;
  r.body = "replay of " + id;
  return r;
}

// Every insert in these tests must create a row. The returned id is the one storage chose, which
// differs from `r.id` when the body was sent before.
std::string insert(BoardStorage& s, const NewRun& r) {
  bool created = false;
  std::string id = s.insert_pending(r, created);
  EXPECT_TRUE(created) << r.id;
  return id;
}

// Six threads open engines at once on an empty database, and each must open without an error.
// Afterwards the migrations table must hold every known migration number exactly once.
TEST_F(PgStorageTest, MigrationsRunOnceWhenSeveralServersStartTogether) {
  std::vector<std::thread> starters;
  std::atomic<int> opened{0};
  std::vector<std::string> errors(6);
  for (int i = 0; i < 6; ++i)
    starters.emplace_back([&, i] {
      auto s = open_postgresql_storage(db.url(), errors[i]);
      if (s) ++opened;
    });
  for (auto& t : starters) t.join();
  for (auto& e : errors) EXPECT_EQ(e, "");
  EXPECT_EQ(opened, 6);

  // A raw libpq connection reads the table directly, so the check does not depend on the engine.
  // libpq returns every value as text, so the count is compared as the string "1".
  PGconn* c = PQconnectdb(db.url().c_str());
  PGresult* r = PQexec(c, "SELECT number, count(*) FROM schema_migrations GROUP BY number ORDER BY number");
  ASSERT_EQ(PQresultStatus(r), PGRES_TUPLES_OK);
  // There is one row per known migration, in ascending order, matched index by index against
  // `board_migrations()`.
  ASSERT_EQ(PQntuples(r), static_cast<int>(board_migrations().size()));
  for (int i = 0; i < PQntuples(r); ++i) {
    EXPECT_EQ(std::atoi(PQgetvalue(r, i, 0)), board_migrations()[i].number);
    EXPECT_STREQ(PQgetvalue(r, i, 1), "1");
  }
  PQclear(r);
  PQfinish(c);
}

// After one normal open, a migration number beyond any known one is inserted. The next open must
// then refuse the database and say why.
TEST_F(PgStorageTest, RefusesADatabaseMigratedByANewerServer) {
  ASSERT_TRUE(open());
  PGconn* c = PQconnectdb(db.url().c_str());
  PQclear(PQexec(c, "INSERT INTO schema_migrations VALUES (999, 'from the future', 0)"));
  PQfinish(c);
  std::string error;
  EXPECT_FALSE(open_postgresql_storage(db.url(), error));
  EXPECT_NE(error.find("newer than this server knows"), std::string::npos) << error;
}

// The 120 runs belong to players p0 to p6 (i % 7), each with distance i and submitted at i ms.
TEST_F(PgStorageTest, EachRunIsVerifiedExactlyOnceBySeveralVerifiersOnSeveralServers) {
  auto writer = open();
  ASSERT_TRUE(writer);
  const int runs = 120;
  for (int i = 0; i < runs; ++i) insert(*writer, run_of("r" + std::to_string(i), "p" + std::to_string(i % 7), i, i));

  // Three "machines", each its own engine and connections, two verifier threads each.
  std::vector<std::unique_ptr<BoardStorage>> machines;
  for (int m = 0; m < 3; ++m) machines.push_back(open());
  std::mutex mutex;
  std::map<std::string, int> finishedBy;
  std::vector<std::thread> verifiers;
  for (int m = 0; m < 3; ++m)
    for (int t = 0; t < 2; ++t)
      verifiers.emplace_back([&, m, t] {
        std::string owner = "machine" + std::to_string(m) + "/" + std::to_string(t);
        int idle = 0;
        // A verifier stops after three empty takes in a row, 20 ms apart. Any successful take
        // resets the count, so no thread quits while runs remain.
        while (idle < 3) {
          ClaimedRun c;
          // All takes use time 1000 with a 60 000 ms lease, so no claim can lapse during the test.
          if (!machines[m]->take_pending(owner, 1000, 60000, c)) {
            ++idle;  // a row skipped under a racing claim can show an empty queue once
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            continue;
          }
          idle = 0;
          EXPECT_EQ(c.body, "replay of " + c.id);
          // Each run is verified with distance 1 + submittedMs, which is 1 + i. That makes every
          // player's best run predictable.
          bool marked = machines[m]->finish_run(c.id, owner, true, "", 900, 1.0 + c.submittedMs, 2000);
          // The mutex guards `finishedBy` and the expectations written from several threads.
          std::lock_guard<std::mutex> lock(mutex);
          EXPECT_TRUE(marked) << c.id;
          ++finishedBy[c.id];
        }
      });
  for (auto& t : verifiers) t.join();

  // Every run must have been finished, and none more than once.
  EXPECT_EQ(static_cast<int>(finishedBy.size()), runs);
  for (auto& [id, n] : finishedBy) EXPECT_EQ(n, 1) << id;
  EXPECT_EQ(writer->pending_count(), 0);
  RankingPage page = writer->ranking_page("open", "", 100, 0);
  // There are seven players, so seven entries. Each best is the player's largest i: p0 has 119
  // (distance 120), p6 has 118 (119), and so on down to p1 with 113 (114), which comes last.
  EXPECT_EQ(page.total, 7);
  ASSERT_EQ(page.entries.size(), 7u);
  // Each player's best is their last run: distance 1 + i, and i = 119 is p0's.
  EXPECT_EQ(page.entries[0].player, "p0");
  EXPECT_DOUBLE_EQ(page.entries[0].distance, 120.0);
  EXPECT_EQ(page.entries[6].player, "p1");
  // `ticks` holds the 900 that finish_run recorded, not the 1000 from the header.
  EXPECT_EQ(page.entries[0].ticks, 900u);
}

// a's claim at 1000 with a 500 ms lease runs until 1500. At 1400 b cannot take the run and nothing
// is released. At 1600 one claim is released and b takes it. From then on only b's mark counts,
// and only once.
TEST_F(PgStorageTest, ALapsedClaimMovesOnAndItsOldHolderCannotMarkTheRun) {
  auto a = open(), b = open();
  ASSERT_TRUE(a && b);
  std::string id = insert(*a, run_of("only", "ada", 50, 1));
  ClaimedRun first, second;
  ASSERT_TRUE(a->take_pending("a", 1000, 500, first));
  EXPECT_FALSE(b->take_pending("b", 1400, 500, second)) << "taken while the lease runs";
  EXPECT_EQ(b->release_expired_claims(1400), 0);
  EXPECT_EQ(b->release_expired_claims(1600), 1);
  ASSERT_TRUE(b->take_pending("b", 1600, 500, second));
  EXPECT_EQ(second.id, id);
  EXPECT_FALSE(a->finish_run(id, "a", true, "", 10, 50, 1700));
  EXPECT_TRUE(b->finish_run(id, "b", false, "hash differs", 10, 50, 1700));
  EXPECT_FALSE(b->finish_run(id, "b", true, "", 10, 50, 1800)) << "marked twice";
  RunRecord r;
  ASSERT_TRUE(a->get_run(id, r));
  EXPECT_EQ(r.status, "rejected");
  EXPECT_EQ(r.reason, "hash differs");
  // A rejected run keeps its submitted ticks and distance (1000 and 50), not the 10 and 50 given
  // to finish_run.
  EXPECT_EQ(r.ticks, 1000u) << "a rejected run keeps its header's ticks";
  EXPECT_DOUBLE_EQ(r.distance, 50.0);
  EXPECT_EQ(a->ranking_page("open", "", 10, 0).total, 0);
}

// Eight threads on four engines claim the same name, spelled "Ada" or "aDA", each with a different
// key. Exactly one claim may come back Held, so the spellings must count as one name.
TEST_F(PgStorageTest, TheFirstOfRacingKeysHoldsAName) {
  std::vector<std::unique_ptr<BoardStorage>> machines;
  for (int m = 0; m < 4; ++m) machines.push_back(open());
  std::atomic<int> held{0};
  std::vector<std::thread> racers;
  for (int i = 0; i < 8; ++i)
    racers.emplace_back([&, i] {
      std::string name = i % 2 ? "Ada" : "aDA";  // one name, any case
      if (machines[i % 4]->claim_name(name, "key" + std::to_string(i), 1) == NameClaim::Held) ++held;
    });
  for (auto& t : racers) t.join();
  EXPECT_EQ(held, 1);
}

// 4096 bytes of i·37 mod 256. Since 37 is odd, every 256-byte stretch holds every byte value once.
// That means a NUL appears wherever i is a multiple of 256, sixteen times in all.
TEST_F(PgStorageTest, AResentBodyGetsItsFirstIdAndReplayBytesComeBackExact) {
  auto s = open();
  ASSERT_TRUE(s);
  NewRun r = run_of("bytes", "ada", 10, 1);
  r.body.clear();
  for (int i = 0; i < 4096; ++i) r.body.push_back(static_cast<char>(i * 37 % 256));  // NULs included
  std::string id = insert(*s, r);
  // The copy keeps `r`'s key hash, body hash and body, and changes only the id. Storage must
  // return the first id and report that nothing was created.
  NewRun again = r;
  again.id = "another id";
  bool created = true;
  EXPECT_EQ(s->insert_pending(again, created), id);
  EXPECT_FALSE(created);
  std::string body;
  ASSERT_TRUE(s->get_replay(id, body));
  EXPECT_EQ(body, r.body);
  ClaimedRun c;
  // A verifier's claim must also carry the exact bytes, not only `get_replay`.
  ASSERT_TRUE(s->take_pending("v", 1, 100, c));
  EXPECT_EQ(c.body, r.body);
  EXPECT_FALSE(s->get_replay("missing", body));
}

// Tracing the table: ada's 200 (stored as "ADA") replaces her 100, while her later 150 does not.
// Bob's rejected 900 never counts. di's 300 ties bob's but was submitted later, so it ranks
// second. That leaves four players.
TEST_F(PgStorageTest, BoardsKeepEachPlayersBestLongestFirstTiesToTheEarlier) {
  auto s = open();
  ASSERT_TRUE(s);
  struct Case {
    const char* id;
    const char* player;
    double distance;
    bool verified;
  };
  const Case cases[] = {
      {"a1", "ada", 100, true}, {"b1", "bob", 300, true},  {"a2", "ADA", 200, true},   // ada improves
      {"c1", "cy", 200, true},  {"b2", "bob", 900, false}, {"a3", "ada", 150, true},   // worse: ignored
      {"d1", "di", 300, true},                                                         // ties bob, later
  };
  // `ms` rises by one per run, so submission time breaks distance ties.
  int64_t ms = 0;
  for (const Case& k : cases) {
    insert(*s, run_of(k.id, k.player, k.distance, ++ms));
    ClaimedRun c;
    // Each run is claimed and finished before the next is inserted, so the only pending run is
    // always the one just added.
    ASSERT_TRUE(s->take_pending("v", ms, 1000, c));
    ASSERT_TRUE(s->finish_run(c.id, "v", k.verified, k.verified ? "" : "no", 5, k.distance, ms));
  }
  // This daily run is inserted but never claimed, so it stays pending.
  insert(*s, run_of("daily", "eve", 5000, ++ms, "daily", "2026-12-17"));  // another board

  RankingPage page = s->ranking_page("open", "", 100, 0);
  EXPECT_EQ(page.total, 4);
  std::vector<std::string> order;
  for (auto& e : page.entries) order.push_back(e.player + ":" + e.run + ":" + std::to_string(e.rank));
  EXPECT_EQ(order, (std::vector<std::string>{"bob:b1:1", "di:d1:2", "ADA:a2:3", "cy:c1:4"}));

  // With a limit of 2 and an offset of 2, the page holds ranks 3 and 4. Ranks are counted over the
  // whole board, and `total` stays 4.
  RankingPage second = s->ranking_page("open", "", 2, 2);
  EXPECT_EQ(second.total, 4);
  ASSERT_EQ(second.entries.size(), 2u);
  EXPECT_EQ(second.entries[0].rank, 3);
  EXPECT_EQ(second.entries[0].run, "a2");
  EXPECT_EQ(s->ranking_page("daily", "2026-12-17", 10, 0).total, 0) << "pending runs are on no board";

  RunRecord worse, rejected, newcomer;
  ASSERT_TRUE(s->get_run("a3", worse));
  // a3 (150) is placed against the other players' bests. bob and di (300) and cy (200) come first,
  // giving rank 4. `of` stays 4 because ada is already on the board.
  RunPlace p = s->place_of(worse);
  EXPECT_EQ(p.rank, 4);  // bob, di, cy are longer or as long and earlier; ada's own best is not counted
  EXPECT_EQ(p.of, 4);
  ASSERT_TRUE(s->get_run("b2", rejected));
  // The rejected 900 is placed as though it counted, ahead of everyone.
  EXPECT_EQ(s->place_of(rejected).rank, 1);
  ASSERT_TRUE(s->get_run("daily", newcomer));
  // On the empty daily board, the pending run is placed first, and `of` counts the run itself.
  p = s->place_of(newcomer);
  EXPECT_EQ(p.rank, 1);
  EXPECT_EQ(p.of, 1);
}

}  // namespace
