// Places against a plain count, on both engines: after every step of a table
// of cases (ties at one distance, a player improving, hidden runs shown again,
// a ban, a rename, two boards, two days, distances at the edges of the counts'
// buckets) and after many random runs, place_of of every run the test made
// must equal what a plain count over the runs' own rows gives: the player's
// best on a board is their longest verified run (as long: the earlier), and a
// run's place is 1 + the other players whose best is longer or as long and
// earlier. The board's size (a page's total) must equal the players counted.
// Also: migration 4 fills the counts of a database made before it, and
// verifiers finishing runs of the same players at once leave them exact.
//
// SQLite always; PostgreSQL under ctest's throwaway server
// (OSTREL_BOARD_PG_URL_FILE), skipped without it.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "board/best_counts.h"
#include "board/storage.h"
#ifdef OSTREL_BOARD_POSTGRESQL
#include <libpq-fe.h>

#include "pg_test_database.h"
#endif

namespace {

// One engine's database for one test, and plain SQL on it from outside the
// storage (to take a database back to before migration 4).
class TestDatabase {
 public:
  explicit TestDatabase(const std::string& engine) {
    if (engine == "sqlite") {
      char folder[] = "/tmp/ostrel-places-test-XXXXXX";
      if (mkdtemp(folder)) url_ = std::string(folder) + "/board.sqlite";
      return;
    }
#ifdef OSTREL_BOARD_POSTGRESQL
    pg_ = std::make_unique<PgTestDatabase>();
    if (pg_->failed())
      failure_ = pg_->why();
    else if (!pg_->available())
      skip_ = pg_->why();
    else
      url_ = pg_->url();
#else
    skip_ = "this build has no PostgreSQL engine";
#endif
  }
  const std::string& url() const { return url_; }
  const std::string& skip() const { return skip_; }
  const std::string& failure() const { return failure_; }

  // "" when done, else the engine's message.
  std::string exec(const std::string& sql) {
#ifdef OSTREL_BOARD_POSTGRESQL
    if (pg_) {
      PGconn* c = PQconnectdb(url_.c_str());
      PGresult* r = PQexec(c, sql.c_str());
      std::string why =
          PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK ? "" : PQerrorMessage(c);
      PQclear(r);
      PQfinish(c);
      return why;
    }
#endif
    sqlite3* db = nullptr;
    sqlite3_open(url_.c_str(), &db);
    char* message = nullptr;
    std::string why;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) why = message ? message : "failed";
    sqlite3_free(message);
    sqlite3_close(db);
    return why;
  }

 private:
  std::string url_, skip_, failure_;
#ifdef OSTREL_BOARD_POSTGRESQL
  std::unique_ptr<PgTestDatabase> pg_;
#endif
};

// What a step of a case does.
enum class Do { Submit, Reject, Hide, Show, Ban, Unban, Rename };

struct Step {
  Do what;
  std::string player;  // Submit/Reject: who; Ban/Unban/Rename: whom
  double distance = 0;
  std::string board = "open", day = "";
  int run = -1;              // Hide/Show: the case's run, by its order of submission
  std::string newName = "";  // Rename
};

Step submit(const std::string& player, double distance, const std::string& board = "open",
            const std::string& day = "") {
  return {Do::Submit, player, distance, board, day};
}
Step reject(const std::string& player, double distance) { return {Do::Reject, player, distance}; }
Step hide(int run) { return {Do::Hide, "", 0, "open", "", run}; }
Step show(int run) { return {Do::Show, "", 0, "open", "", run}; }
Step ban(const std::string& player) { return {Do::Ban, player}; }
Step unban(const std::string& player) { return {Do::Unban, player}; }
Step rename(const std::string& player, const std::string& to) { return {Do::Rename, player, 0, "open", "", -1, to}; }

class Places : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    db = std::make_unique<TestDatabase>(GetParam());
    if (!db->failure().empty()) FAIL() << db->failure();
    if (!db->skip().empty()) GTEST_SKIP() << db->skip();
    ASSERT_FALSE(db->url().empty());
    reopen();
  }

  void reopen() {
    storage.reset();
    std::string error;
    storage = open_board_storage(db->url(), error);
    ASSERT_TRUE(storage) << error;
  }

  // A run stored, claimed and marked as a verifier would: verified at
  // `distance`, or rejected.
  std::string add_run(const std::string& player, double distance, bool verified, const std::string& board = "open",
                      const std::string& day = "") {
    int n = made++;
    NewRun r;
    r.id = "run" + std::to_string(n);
    std::string& key = keys[board_name_key(player)];
    if (key.empty()) key = "key-" + board_name_key(player);
    r.keyHash = key;
    r.bodyHash = "body" + std::to_string(n);
    r.player = player;
    r.board = board;
    r.day = day;
    r.gameVersion = "0.1.0";
    r.address = "127.0.0.1";
    r.ticks = 1000;
    r.distance = distance;
    r.submittedMs = now;
    r.body = "replay " + std::to_string(n);
    storage->claim_name(player, r.keyHash, now);
    bool created = false;
    storage->insert_pending(r, created);
    EXPECT_TRUE(created);
    ClaimedRun claim;
    EXPECT_TRUE(storage->take_pending("tester", now, 60000, claim));
    EXPECT_EQ(claim.id, r.id);
    EXPECT_TRUE(storage->finish_run(r.id, "tester", verified, verified ? "" : "no", 1000, distance, now));
    ids.push_back(r.id);
    now += 10;
    return r.id;
  }

  void moderate(const std::string& action, const std::string& target, const std::string& newName = "") {
    Moderation m;
    m.action = action;
    m.target = target;
    m.newName = newName;
    m.by = "tester";
    m.reason = "a test";
    m.nowMs = now;
    EXPECT_EQ(storage->moderate(m), "") << action << " " << target;
  }

  void apply(const Step& s) {
    switch (s.what) {
      case Do::Submit:
        add_run(s.player, s.distance, true, s.board, s.day);
        break;
      case Do::Reject:
        add_run(s.player, s.distance, false);
        break;
      case Do::Hide:
        moderate("hide-run", ids.at(size_t(s.run)));
        break;
      case Do::Show:
        moderate("show-run", ids.at(size_t(s.run)));
        break;
      case Do::Ban:
        moderate("ban-player", s.player);
        break;
      case Do::Unban:
        moderate("unban-player", s.player);
        break;
      case Do::Rename:
        moderate("rename-player", s.player, s.newName);
        keys[board_name_key(s.newName)] = keys[board_name_key(s.player)];  // the player keeps their key
        break;
    }
  }

  // Every run the test made, as stored now.
  std::vector<RunRecord> runs() {
    std::vector<RunRecord> out;
    for (const std::string& id : ids) {
      RunRecord r;
      EXPECT_TRUE(storage->get_run(id, r)) << id;
      out.push_back(r);
    }
    return out;
  }

  // place_of of every run against the plain count over the runs' rows; the
  // boards' sizes against the players counted. `when` names the moment.
  void expect_places(const std::string& when) {
    std::vector<RunRecord> all = runs();
    auto ahead = [](const RunRecord& a, const RunRecord& b) {  // a ahead of b
      return a.distance > b.distance || (a.distance == b.distance && a.seq < b.seq);
    };
    // Each player's best on each board: board + "/" + day -> name key -> run.
    std::map<std::string, std::map<std::string, RunRecord>> bests;
    for (const RunRecord& r : all) {
      if (r.status != "verified") continue;
      auto& mine = bests[r.board + "/" + r.day];
      std::string key = board_name_key(r.player);
      if (!mine.count(key) || ahead(r, mine[key])) mine[key] = r;
    }
    for (const RunRecord& r : all) {
      const auto& board = bests[r.board + "/" + r.day];
      std::string key = board_name_key(r.player);
      RunPlace want = {1, int64_t(board.size()), 0, ""};
      for (const auto& [other, best] : board)
        if (other != key && ahead(best, r)) want.rank++;
      auto own = board.find(key);
      if (own == board.end()) {
        want.of++;
      } else {
        want.bestRun = own->second.id;
        want.bestRank = 1;
        for (const auto& [other, best] : board)
          if (ahead(best, own->second)) want.bestRank++;
      }
      RunPlace got = storage->place_of(r);
      std::string what = when + ": run " + r.id + " of " + r.player + " (" + r.status + ", " +
                         std::to_string(r.distance) + " m on " + r.board + " " + r.day + ")";
      EXPECT_EQ(got.rank, want.rank) << what;
      EXPECT_EQ(got.of, want.of) << what;
      EXPECT_EQ(got.bestRank, want.bestRank) << what;
      EXPECT_EQ(got.bestRun, want.bestRun) << what;
    }
    for (const auto& [name, board] : bests) {
      std::string kind = name.substr(0, name.find('/')), day = name.substr(name.find('/') + 1);
      EXPECT_EQ(storage->ranking_page(kind, day, 1, 0).total, int64_t(board.size())) << when << ": the size of " << name;
    }
  }

  std::unique_ptr<TestDatabase> db;
  std::unique_ptr<BoardStorage> storage;
  std::vector<std::string> ids;             // the runs of this case, in their order
  int made = 0;                             // runs made by the test (their ids and bodies)
  std::map<std::string, std::string> keys;  // a name (as held) -> its player's key
  int64_t now = 1790000000000;
};

const double BUCKET = 1.0 / 1024;  // the width of the counts' finest bucket

struct Case {
  const char* name;
  std::vector<Step> steps;
};

const Case CASES[] = {
    {"ties at one distance go to the earlier submission",
     {submit("Ada", 100), submit("Bob", 100), submit("Cy", 100), submit("Dee", 50), submit("Eve", 100.5),
      submit("Fay", 100)}},
    {"a player improving, matching their best, falling short",
     {submit("Ada", 10), submit("Bob", 20), submit("Ada", 30), submit("ada", 30), submit("Ada", 5), submit("Bob", 30),
      submit("Cy", 30), submit("BOB", 31)}},
    {"rejected runs count for nothing",
     {submit("Ada", 10), reject("Bob", 50), reject("Ada", 99), submit("Cy", 5), reject("Dee", 1)}},
    {"hidden runs leave the counts and come back when shown",
     {submit("Ada", 50), submit("Bob", 60), submit("Cy", 70), hide(2), hide(1), show(2), submit("Ada", 80), hide(3),
      show(1), hide(0), show(3), show(0)}},
    {"a banned player's runs leave every board until the ban is lifted",
     {submit("Ada", 40), submit("Bob", 30), submit("Bob", 45, "daily", "2026-12-17"),
      submit("Ada", 20, "daily", "2026-12-17"), ban("Bob"), submit("Cy", 35), unban("Bob")}},
    {"a renamed player keeps their standing under the new name",
     {submit("Ada", 40), submit("Bob", 30), submit("Ada", 20), rename("Ada", "Zed"), submit("Zed", 35),
      submit("Cy", 40)}},
    {"two boards and two days are counted apart",
     {submit("Ada", 10), submit("Ada", 20, "daily", "2026-12-16"), submit("Bob", 30, "daily", "2026-12-16"),
      submit("Bob", 5, "daily", "2026-12-17"), submit("Cy", 40, "daily", "2026-12-17"), submit("Cy", 1),
      submit("Dee", 25, "daily", "2026-12-16"), submit("Dee", 25, "daily", "2026-12-17")}},
    {"distances at the edges of the counts' buckets",
     {submit("a", 0),
      submit("b", -0.0),
      submit("c", BUCKET),
      submit("d", std::nextafter(BUCKET, 0.0)),
      submit("e", -BUCKET),
      submit("f", std::nextafter(-BUCKET, 0.0)),
      submit("g", 16 * BUCKET),
      submit("h", std::nextafter(16 * BUCKET, 0.0)),
      submit("i", 256 * BUCKET),
      submit("j", -71.25),
      submit("k", 1e12),
      submit("l", 2e12),
      submit("m", -1e12),
      submit("n", -3e12),
      submit("o", 536870912.0),
      submit("p", std::nextafter(536870912.0, 0.0)),
      submit("q", -536870912.0),
      submit("r", std::nextafter(-536870912.0, 0.0)),
      submit("s", 1e12),
      submit("t", BUCKET)}},
};

TEST_P(Places, EveryStepOfEveryCaseMatchesThePlainCount) {
  for (const Case& c : CASES) {
    SCOPED_TRACE(c.name);
    ids.clear();
    reopen();
    // Each case on boards of its own: a day no other case uses.
    std::string caseDay = "case-" + std::to_string(&c - CASES);
    for (size_t i = 0; i < c.steps.size(); ++i) {
      Step s = c.steps[i];
      // Open-board steps go to a daily board of the case's own, so cases never mix.
      if (s.board == "open")
        s.board = "daily", s.day = caseDay;
      else
        s.day = caseDay + "-" + s.day;
      if (s.what == Do::Submit || s.what == Do::Reject) s.player = s.player + "-" + std::to_string(&c - CASES);
      if (s.what == Do::Ban || s.what == Do::Unban || s.what == Do::Rename) {
        s.player = s.player + "-" + std::to_string(&c - CASES);
        s.newName = s.newName.empty() ? "" : s.newName + "-" + std::to_string(&c - CASES);
      }
      if (s.what == Do::Submit)
        add_run(s.player, s.distance, true, s.board, s.day);
      else if (s.what == Do::Reject)
        add_run(s.player, s.distance, false, s.board, s.day);
      else
        apply(s);
      expect_places(std::string(c.name) + ", after step " + std::to_string(i + 1));
      if (HasFailure()) return;
    }
  }
}

// Many random runs of a few players on two boards, some rejected, some
// hidden and shown again: every place checked at the end, and along the way.
TEST_P(Places, ManyRandomRunsMatchThePlainCount) {
  std::mt19937 random(20261217);
  // Distances from a short list (many ties), and from the whole range.
  const double some[] = {0, 12.5, 12.5 + BUCKET, 100, 100.0009765625, 512, -3, 4096.5};
  std::uniform_real_distribution<double> wide(-200, 20000);
  for (int i = 0; i < 240; ++i) {
    std::string player = "p" + std::to_string(random() % 40);
    double distance = random() % 2 ? some[random() % 8] : std::round(wide(random) * 10) / 10;
    const char* day = random() % 3 ? "2026-12-17" : "2026-12-16";
    int roll = int(random() % 20);
    if (roll == 0 && !ids.empty()) {
      std::string id = ids[random() % ids.size()];
      RunRecord r;
      storage->get_run(id, r);
      moderate(r.status == "hidden" ? "show-run" : "hide-run", id);
    } else {
      add_run(player, distance, roll != 1, "daily", day);
    }
    if (i % 60 == 59) expect_places("after " + std::to_string(i + 1) + " random steps");
    if (HasFailure()) return;
  }
}

// A database made before the counts existed (migration 4 undone by hand):
// opening it fills them from its bests, and places stay exact as runs come.
TEST_P(Places, TheMigrationFillsTheCountsOfAnExistingBoard) {
  std::mt19937 random(17);
  for (int i = 0; i < 60; ++i)
    add_run("p" + std::to_string(random() % 25), double(random() % 400) / 4 - 10, true, "daily",
            i % 2 ? "2026-12-17" : "2026-12-16");
  moderate("hide-run", ids[3]);
  storage.reset();
  ASSERT_EQ(db->exec("DROP TABLE best_counts; DELETE FROM schema_migrations WHERE number = 4"), "");
  reopen();
  expect_places("after migration 4 on an existing board");
  for (int i = 0; i < 20; ++i)
    add_run("p" + std::to_string(random() % 30), double(random() % 400) / 4 - 10, true, "daily", "2026-12-17");
  moderate("show-run", ids[3]);
  expect_places("after new runs on the migrated board");
}

// Verifiers finishing runs of the same players at once (a player's first
// best among them): the counts move by exactly each change.
TEST_P(Places, VerifiersAtOnceLeaveThePlacesExact) {
  const int RUNS = 160;
  for (int i = 0; i < RUNS; ++i) {
    NewRun r;
    r.id = "run" + std::to_string(i);
    r.player = "p" + std::to_string(i % 12);
    r.keyHash = "key-" + r.player;
    r.bodyHash = "body" + std::to_string(i);
    r.board = "daily";
    r.day = "2026-12-17";
    r.gameVersion = "0.1.0";
    r.address = "127.0.0.1";
    r.ticks = 1000;
    r.distance = double((i * 37) % 50);
    r.submittedMs = now + i;
    r.body = "replay";
    bool created = false;
    storage->insert_pending(r, created);
    ids.push_back(r.id);
  }
  std::vector<std::thread> verifiers;
  for (int v = 0; v < 4; ++v)
    verifiers.emplace_back([this, v] {
      std::string owner = "verifier" + std::to_string(v);
      ClaimedRun claim;
      while (storage->take_pending(owner, now, 600000, claim)) {
        RunRecord r;
        storage->get_run(claim.id, r);
        storage->finish_run(claim.id, owner, true, "", r.ticks, r.distance, now);
      }
    });
  for (auto& t : verifiers) t.join();
  for (const RunRecord& r : runs()) ASSERT_EQ(r.status, "verified") << r.id;
  expect_places("after four verifiers at once");
}

INSTANTIATE_TEST_SUITE_P(Engines, Places, ::testing::Values("sqlite", "postgresql"),
                         [](const ::testing::TestParamInfo<std::string>& p) { return p.param; });

// The buckets as the counts need them: in the order of the distances, exact
// at their bounds.
TEST(PlaceBuckets, FollowTheDistancesAndTheirBounds) {
  struct Pair {
    double lower, higher;
  } ordered[] = {
      {-1e300, -3e12},
      {-536870912.0, std::nextafter(-536870912.0, 0.0)},
      {-BUCKET, std::nextafter(-BUCKET, 0.0)},
      {-BUCKET, -0.0},
      {std::nextafter(BUCKET, 0.0), BUCKET},
      {0.0, BUCKET},
      {99.9, 100},
      {std::nextafter(536870912.0, 0.0), 536870912.0},
      {1e12, 1e300},
  };
  for (const Pair& p : ordered) {
    EXPECT_LE(place_bucket(p.lower), place_bucket(p.higher)) << p.lower << " " << p.higher;
    int64_t b = place_bucket(p.lower);
    EXPECT_LT(p.lower, place_bucket_end(b)) << p.lower;
    if (place_bucket(p.higher) > b) {
      EXPECT_GE(p.higher, place_bucket_end(b)) << p.lower << " " << p.higher;
    }
  }
  EXPECT_EQ(place_bucket(0.0), place_bucket(-0.0));
  EXPECT_EQ(place_bucket(BUCKET), place_bucket(0.0) + 1);
  EXPECT_EQ(place_bucket_end(place_bucket(0.0)), BUCKET);
  EXPECT_EQ(place_bucket(1e300), PLACE_LAST_BUCKET);
  EXPECT_EQ(place_bucket(-1e300), 0);
}

}  // namespace
