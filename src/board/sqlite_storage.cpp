// The SQLite engine: one file in WAL mode with synchronous=FULL, so a commit
// returns only once the write-ahead log is on disk (NORMAL would let the last
// commits vanish in a power cut, and a run is acknowledged on its commit).
// Connections come from a small pool, each with its statements prepared once;
// writes take the file's one write lock at BEGIN IMMEDIATE, so two writers
// never deadlock upgrading a read lock, and readers go on beside them.
#include <sqlite3.h>

#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>

#include "board/storage.h"

namespace {

const int POOL_SIZE = 8;
const int BUSY_TIMEOUT_MS = 10000;

[[noreturn]] void fail(sqlite3* db, const char* what) {
  throw StorageError(std::string("sqlite: ") + what + ": " + (db ? sqlite3_errmsg(db) : "out of memory"));
}

struct Connection {
  sqlite3* db = nullptr;
  std::map<const char*, sqlite3_stmt*> statements;  // by the SQL text's address: each text is a constant below

  ~Connection() {
    for (auto& entry : statements) sqlite3_finalize(entry.second);
    sqlite3_close(db);
  }

  void exec(const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
      std::string text = message ? message : sqlite3_errmsg(db);
      sqlite3_free(message);
      throw StorageError("sqlite: " + text);
    }
  }
};

// A prepared statement bound and stepped once; reset when it goes.
class Statement {
 public:
  Statement(Connection& c, const char* sql) : db_(c.db) {
    sqlite3_stmt*& slot = c.statements[sql];
    if (!slot && sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &slot, nullptr) != SQLITE_OK)
      fail(db_, "prepare");
    stmt_ = slot;
  }
  ~Statement() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }
  Statement& text(const std::string& value) {
    check(sqlite3_bind_text(stmt_, ++index_, value.data(), int(value.size()), SQLITE_TRANSIENT));
    return *this;
  }
  Statement& blob(const std::string& value) {
    check(sqlite3_bind_blob(stmt_, ++index_, value.data(), int(value.size()), SQLITE_TRANSIENT));
    return *this;
  }
  Statement& integer(int64_t value) {
    check(sqlite3_bind_int64(stmt_, ++index_, value));
    return *this;
  }
  Statement& real(double value) {
    check(sqlite3_bind_double(stmt_, ++index_, value));
    return *this;
  }
  // True while there is a row.
  bool step() {
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    fail(db_, "step");
  }
  void run() {
    while (step()) {
    }
  }
  std::string text_at(int column) {
    const unsigned char* p = sqlite3_column_text(stmt_, column);
    return p ? std::string(reinterpret_cast<const char*>(p), size_t(sqlite3_column_bytes(stmt_, column))) : "";
  }
  std::string blob_at(int column) {
    const void* p = sqlite3_column_blob(stmt_, column);
    return p ? std::string(static_cast<const char*>(p), size_t(sqlite3_column_bytes(stmt_, column))) : "";
  }
  int64_t integer_at(int column) { return sqlite3_column_int64(stmt_, column); }
  double real_at(int column) { return sqlite3_column_double(stmt_, column); }
  bool null_at(int column) { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }
  int changes() { return sqlite3_changes(db_); }

 private:
  void check(int rc) {
    if (rc != SQLITE_OK) fail(db_, "bind");
  }
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
  int index_ = 0;
};

// BEGIN IMMEDIATE (or a deferred read) that rolls back unless committed.
class Transaction {
 public:
  Transaction(Connection& c, bool write) : c_(c) { c_.exec(write ? "BEGIN IMMEDIATE" : "BEGIN"); }
  ~Transaction() {
    if (!done_) sqlite3_exec(c_.db, "ROLLBACK", nullptr, nullptr, nullptr);
  }
  void commit() {
    c_.exec("COMMIT");
    done_ = true;
  }

 private:
  Connection& c_;
  bool done_ = false;
};

const char* const SQL_MIGRATIONS_TABLE =
    "CREATE TABLE IF NOT EXISTS schema_migrations (number INTEGER PRIMARY KEY, name TEXT NOT NULL, applied_ms BIGINT "
    "NOT NULL)";
const char* const SQL_MIGRATION_APPLIED = "SELECT 1 FROM schema_migrations WHERE number = ?";
const char* const SQL_MIGRATION_RECORD = "INSERT INTO schema_migrations (number, name, applied_ms) VALUES (?, ?, ?)";

const char* const SQL_NAME_INSERT =
    "INSERT INTO players (name_key, name, key_hash, created_ms) VALUES (?, ?, ?, ?) ON CONFLICT (name_key) DO NOTHING";
const char* const SQL_NAME_HOLDER = "SELECT key_hash FROM players WHERE name_key = ?";

const char* const SQL_RUN_BY_BODY = "SELECT id FROM runs WHERE key_hash = ? AND body_hash = ?";
const char* const SQL_RUN_INSERT =
    "INSERT INTO runs (id, key_hash, body_hash, player, board, day, game_version, address, status, ticks, distance, "
    "submitted_ms) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 'pending', ?, ?, ?)";
const char* const SQL_REPLAY_INSERT = "INSERT INTO replays (run_id, body) VALUES (?, ?)";

const char* const SQL_NEXT_PENDING =
    "SELECT seq, id, board, day, submitted_ms FROM runs WHERE status = 'pending' "
    "AND (claim_until IS NULL OR claim_until < ?) ORDER BY seq LIMIT 1";
const char* const SQL_CLAIM = "UPDATE runs SET claimed_by = ?, claim_until = ? WHERE seq = ?";
const char* const SQL_REPLAY_BODY = "SELECT body FROM replays WHERE run_id = ?";

const char* const SQL_FINISH_VERIFIED =
    "UPDATE runs SET status = 'verified', ticks = ?, distance = ?, finished_ms = ?, claimed_by = NULL, "
    "claim_until = NULL WHERE id = ? AND status = 'pending' AND claimed_by = ?";
const char* const SQL_FINISH_REJECTED =
    "UPDATE runs SET status = 'rejected', reason = ?, finished_ms = ?, claimed_by = NULL, "
    "claim_until = NULL WHERE id = ? AND status = 'pending' AND claimed_by = ?";
const char* const SQL_RUN_PLACE_FIELDS = "SELECT player, board, day, seq FROM runs WHERE id = ?";
const char* const SQL_BEST_OF = "SELECT run_seq, distance FROM bests WHERE board = ? AND day = ? AND name_key = ?";
const char* const SQL_BEST_INSERT =
    "INSERT INTO bests (board, day, name_key, player, run_id, run_seq, distance, ticks) VALUES (?, ?, ?, ?, ?, ?, ?, "
    "?)";
const char* const SQL_BEST_UPDATE =
    "UPDATE bests SET player = ?, run_id = ?, run_seq = ?, distance = ?, ticks = ? WHERE board = ? AND day = ? AND "
    "name_key = ?";
const char* const SQL_SIZE_GROW =
    "INSERT INTO board_sizes (board, day, players) VALUES (?, ?, 1) "
    "ON CONFLICT (board, day) DO UPDATE SET players = board_sizes.players + 1";

const char* const SQL_RELEASE_EXPIRED =
    "UPDATE runs SET claimed_by = NULL, claim_until = NULL WHERE status = 'pending' AND claim_until < ?";
const char* const SQL_RELEASE_ALL =
    "UPDATE runs SET claimed_by = NULL, claim_until = NULL WHERE status = 'pending' AND claimed_by IS NOT NULL";

const char* const SQL_RUN_GET =
    "SELECT id, status, reason, player, board, day, ticks, distance, seq, submitted_ms FROM runs WHERE id = ?";
const char* const SQL_BOARD_PAGE =
    "SELECT player, distance, ticks, run_id FROM bests WHERE board = ? AND day = ? "
    "ORDER BY distance DESC, run_seq LIMIT ? OFFSET ?";
const char* const SQL_BOARD_SIZE = "SELECT players FROM board_sizes WHERE board = ? AND day = ?";
const char* const SQL_PLACES_ABOVE =
    "SELECT count(*) FROM bests WHERE board = ? AND day = ? AND name_key <> ? "
    "AND (distance > ? OR (distance = ? AND run_seq < ?))";
const char* const SQL_PLAYERS_BEST =
    "SELECT run_id, distance, run_seq FROM bests WHERE board = ? AND day = ? AND name_key = ?";
const char* const SQL_BESTS_AHEAD =
    "SELECT count(*) FROM bests WHERE board = ? AND day = ? AND (distance > ? OR (distance = ? AND run_seq < ?))";
const char* const SQL_PENDING_COUNT = "SELECT count(*) FROM runs WHERE status = 'pending'";
const char* const SQL_PENDING_TICKS = "SELECT coalesce(sum(ticks), 0) FROM runs WHERE status = 'pending' AND seq <= ?";

class SqliteStorage : public BoardStorage {
 public:
  explicit SqliteStorage(std::string path) : path_(std::move(path)) {}

  const char* engine() const override { return "sqlite"; }

  // Opens the first connection, sets the file's journal, runs the migrations
  // and frees every claim (a crashed server's: this file has one server).
  void start() {
    Lease c(*this);
    c->exec(SQL_MIGRATIONS_TABLE);
    for (const Migration& step : board_migrations()) {
      Transaction t(*c, true);
      if (Statement(*c, SQL_MIGRATION_APPLIED).integer(step.number).step()) continue;
      c->exec(step.sqlite);
      Statement(*c, SQL_MIGRATION_RECORD).integer(step.number).text(step.name).integer(0).run();
      t.commit();
    }
    Statement(*c, SQL_RELEASE_ALL).run();
  }

  NameClaim claim_name(const std::string& name, const std::string& keyHash, int64_t nowMs) override {
    Lease c(*this);
    std::string key = board_name_key(name);
    Statement(*c, SQL_NAME_INSERT).text(key).text(name).text(keyHash).integer(nowMs).run();
    Statement holder(*c, SQL_NAME_HOLDER);
    holder.text(key);
    if (!holder.step()) throw StorageError("sqlite: a name vanished after its insert");
    return holder.text_at(0) == keyHash ? NameClaim::Held : NameClaim::TakenByOtherKey;
  }

  std::string insert_pending(const NewRun& run, bool& created) override {
    Lease c(*this);
    Transaction t(*c, true);
    {
      Statement existing(*c, SQL_RUN_BY_BODY);
      existing.text(run.keyHash).text(run.bodyHash);
      if (existing.step()) {
        created = false;
        return existing.text_at(0);
      }
    }
    Statement(*c, SQL_RUN_INSERT)
        .text(run.id)
        .text(run.keyHash)
        .text(run.bodyHash)
        .text(run.player)
        .text(run.board)
        .text(run.day)
        .text(run.gameVersion)
        .text(run.address)
        .integer(run.ticks)
        .real(run.distance)
        .integer(run.submittedMs)
        .run();
    Statement(*c, SQL_REPLAY_INSERT).text(run.id).blob(run.body).run();
    t.commit();
    created = true;
    return run.id;
  }

  bool take_pending(const std::string& owner, int64_t nowMs, int64_t leaseMs, ClaimedRun& out) override {
    Lease c(*this);
    Transaction t(*c, true);
    int64_t seq;
    {
      Statement next(*c, SQL_NEXT_PENDING);
      next.integer(nowMs);
      if (!next.step()) return false;
      seq = next.integer_at(0);
      out.id = next.text_at(1);
      out.board = next.text_at(2);
      out.day = next.text_at(3);
      out.submittedMs = next.integer_at(4);
    }
    Statement(*c, SQL_CLAIM).text(owner).integer(nowMs + leaseMs).integer(seq).run();
    {
      Statement body(*c, SQL_REPLAY_BODY);
      body.text(out.id);
      out.body = body.step() ? body.blob_at(0) : std::string();
    }
    t.commit();
    return true;
  }

  bool finish_run(const std::string& id, const std::string& owner, bool verified, const std::string& reason,
                  uint32_t ticks, double distance, int64_t nowMs) override {
    Lease c(*this);
    Transaction t(*c, true);
    {
      Statement mark(*c, verified ? SQL_FINISH_VERIFIED : SQL_FINISH_REJECTED);
      if (verified)
        mark.integer(ticks).real(distance);
      else
        mark.text(reason);
      mark.integer(nowMs).text(id).text(owner).run();
      if (mark.changes() == 0) return false;
    }
    if (verified) enter_best(*c, id, ticks, distance);
    t.commit();
    return true;
  }

  int64_t release_expired_claims(int64_t nowMs) override {
    Lease c(*this);
    Statement release(*c, SQL_RELEASE_EXPIRED);
    release.integer(nowMs).run();
    return release.changes();
  }

  bool get_run(const std::string& id, RunRecord& out) override {
    Lease c(*this);
    Statement get(*c, SQL_RUN_GET);
    get.text(id);
    if (!get.step()) return false;
    out.id = get.text_at(0);
    out.status = get.text_at(1);
    out.reason = get.text_at(2);
    out.player = get.text_at(3);
    out.board = get.text_at(4);
    out.day = get.text_at(5);
    out.ticks = uint32_t(get.integer_at(6));
    out.distance = get.real_at(7);
    out.seq = get.integer_at(8);
    out.submittedMs = get.integer_at(9);
    return true;
  }

  bool get_replay(const std::string& id, std::string& body) override {
    Lease c(*this);
    Statement get(*c, SQL_REPLAY_BODY);
    get.text(id);
    if (!get.step()) return false;
    body = get.blob_at(0);
    return true;
  }

  BoardPage board_page(const std::string& board, const std::string& day, int64_t limit, int64_t offset) override {
    Lease c(*this);
    Transaction t(*c, false);  // the page and its total from one snapshot
    BoardPage page = {0, {}};
    {
      Statement size(*c, SQL_BOARD_SIZE);
      size.text(board).text(day);
      if (size.step()) page.total = size.integer_at(0);
    }
    Statement rows(*c, SQL_BOARD_PAGE);
    rows.text(board).text(day).integer(limit).integer(offset);
    while (rows.step()) {
      BoardEntry entry = {offset + int64_t(page.entries.size()) + 1, rows.text_at(0), rows.real_at(1),
                          uint32_t(rows.integer_at(2)), rows.text_at(3)};
      page.entries.push_back(entry);
    }
    t.commit();
    return page;
  }

  RunPlace place_of(const RunRecord& run) override {
    Lease c(*this);
    Transaction t(*c, false);
    std::string key = board_name_key(run.player);
    RunPlace place = {1, 0, 0, ""};
    {
      Statement above(*c, SQL_PLACES_ABOVE);
      above.text(run.board).text(run.day).text(key).real(run.distance).real(run.distance).integer(run.seq);
      if (above.step()) place.rank += above.integer_at(0);
    }
    {
      Statement size(*c, SQL_BOARD_SIZE);
      size.text(run.board).text(run.day);
      if (size.step()) place.of = size.integer_at(0);
    }
    double bestDistance = 0;
    int64_t bestSeq = 0;
    {
      Statement best(*c, SQL_PLAYERS_BEST);
      best.text(run.board).text(run.day).text(key);
      if (best.step()) {
        place.bestRun = best.text_at(0);
        bestDistance = best.real_at(1);
        bestSeq = best.integer_at(2);
      } else {
        place.of += 1;
      }
    }
    if (!place.bestRun.empty()) {
      Statement ahead(*c, SQL_BESTS_AHEAD);
      ahead.text(run.board).text(run.day).real(bestDistance).real(bestDistance).integer(bestSeq);
      place.bestRank = 1 + (ahead.step() ? ahead.integer_at(0) : 0);
    }
    t.commit();
    return place;
  }

  int64_t pending_count() override {
    Lease c(*this);
    Statement count(*c, SQL_PENDING_COUNT);
    return count.step() ? count.integer_at(0) : 0;
  }

  int64_t pending_ticks_through(int64_t seq) override {
    Lease c(*this);
    Statement sum(*c, SQL_PENDING_TICKS);
    sum.integer(seq);
    return sum.step() ? sum.integer_at(0) : 0;
  }

 private:
  // A connection taken from the pool for one call, given back after it.
  class Lease {
   public:
    explicit Lease(SqliteStorage& s) : s_(s), c_(s.acquire()) {}
    ~Lease() { s_.give_back(c_); }
    Connection* operator->() { return c_; }
    Connection& operator*() { return *c_; }

   private:
    SqliteStorage& s_;
    Connection* c_;
  };

  Connection* acquire() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (free_.empty() && int(all_.size()) >= POOL_SIZE) wake_.wait(lock);
    if (!free_.empty()) {
      Connection* c = free_.back();
      free_.pop_back();
      return c;
    }
    auto c = std::make_unique<Connection>();
    int rc = sqlite3_open_v2(path_.c_str(), &c->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                             nullptr);
    if (rc != SQLITE_OK) fail(c->db, ("open " + path_).c_str());
    sqlite3_busy_timeout(c->db, BUSY_TIMEOUT_MS);
    c->exec("PRAGMA journal_mode = WAL");
    c->exec("PRAGMA synchronous = FULL");
    all_.push_back(std::move(c));
    return all_.back().get();
  }

  void give_back(Connection* c) {
    std::lock_guard<std::mutex> lock(mutex_);
    free_.push_back(c);
    wake_.notify_one();
  }

  void enter_best(Connection& c, const std::string& id, uint32_t ticks, double distance) {
    std::string player, board, day;
    int64_t seq;
    {
      Statement run(c, SQL_RUN_PLACE_FIELDS);
      run.text(id);
      if (!run.step()) throw StorageError("sqlite: a finished run vanished");
      player = run.text_at(0);
      board = run.text_at(1);
      day = run.text_at(2);
      seq = run.integer_at(3);
    }
    std::string key = board_name_key(player);
    Statement best(c, SQL_BEST_OF);
    best.text(board).text(day).text(key);
    if (!best.step()) {
      Statement(c, SQL_BEST_INSERT)
          .text(board)
          .text(day)
          .text(key)
          .text(player)
          .text(id)
          .integer(seq)
          .real(distance)
          .integer(ticks)
          .run();
      Statement(c, SQL_SIZE_GROW).text(board).text(day).run();
      return;
    }
    int64_t bestSeq = best.integer_at(0);
    double bestDistance = best.real_at(1);
    if (distance > bestDistance || (distance == bestDistance && seq < bestSeq))
      Statement(c, SQL_BEST_UPDATE)
          .text(player)
          .text(id)
          .integer(seq)
          .real(distance)
          .integer(ticks)
          .text(board)
          .text(day)
          .text(key)
          .run();
  }

  std::string path_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<std::unique_ptr<Connection>> all_;
  std::vector<Connection*> free_;
};

}  // namespace

std::unique_ptr<BoardStorage> open_sqlite_storage(const std::string& path, std::string& error) {
  auto storage = std::make_unique<SqliteStorage>(path);
  try {
    storage->start();
  } catch (const StorageError& e) {
    error = e.what();
    return nullptr;
  }
  return storage;
}
