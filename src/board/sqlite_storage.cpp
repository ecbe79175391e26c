// The SQLite engine: one file in WAL mode with synchronous=FULL, so a commit
// returns only once the write-ahead log is on disk (NORMAL would let the last
// commits vanish in a power cut, and a run is acknowledged on its commit).
// Connections come from a small pool, each with its statements prepared once;
// writes take the file's one write lock at BEGIN IMMEDIATE, so two writers
// never deadlock upgrading a read lock, and readers go on beside them.
// Submissions are written in groups (group_commit.h): one fsync for all the
// submissions that came while the commit before them was under way.
#include <sqlite3.h>

#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include <unistd.h>

#include "board/best_counts.h"
#include "board/group_commit.h"
#include "board/storage.h"

namespace {

// Connections are opened on demand up to this many; a call that finds all of them leased waits in
// acquire until one is given back.
const int POOL_SIZE = 8;
// Each connection's busy timeout: a statement that meets the file locked keeps retrying for up to
// ten seconds before the busy error reaches fail and becomes a StorageError.
const int BUSY_TIMEOUT_MS = 10000;

// Every SQLite failure becomes a StorageError carrying SQLite's own message; a null handle means
// the open could not even allocate one, hence the fixed text.
[[noreturn]] void fail(sqlite3* db, const char* what) {
  throw StorageError(std::string("sqlite: ") + what + ": " + (db ? sqlite3_errmsg(db) : "out of memory"));
}

// Owns one open handle and the statements prepared on it. The destructor finalizes each cached
// statement before closing the handle, because SQLite will not close a connection that still has
// unfinalized statements.
struct Connection {
  sqlite3* db = nullptr;
  // Keyed by pointer, not by text: the same SQL passed through two different pointers would be
  // prepared twice, so every caller passes one of the named constants, or a literal used in a
  // single place.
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
  // Prepares on first use per connection and keeps the handle in the connection's map, so later
  // Statements with the same SQL reuse it. Two live Statements with the same SQL on one connection
  // would share one handle and disturb each other's bindings and cursor, which is why callers
  // close each in its own block before using that SQL again.
  Statement(Connection& c, const char* sql) : db_(c.db) {
    sqlite3_stmt*& slot = c.statements[sql];
    if (!slot && sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &slot, nullptr) != SQLITE_OK)
      fail(db_, "prepare");
    stmt_ = slot;
  }
  // Resetting ends any unfinished read of rows, and clearing the bindings leaves the cached handle
  // ready for the next Statement, even when this one ended by an exception.
  ~Statement() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }
  // Parameters are bound in call order from index 1, so each chain must follow the placeholders'
  // order; SQLITE_TRANSIENT makes SQLite copy the value, so a temporary string may go away after
  // binding.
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
  // A NULL column reads as empty text; the byte count is read after the text pointer, as SQLite
  // requires, so the copy has the column's exact length.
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
  // Rows changed by the connection's most recently completed INSERT, UPDATE or DELETE; callers
  // read it right after run(), before another write on the same connection.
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
  // A write transaction takes the write lock at BEGIN, waiting up to the busy timeout; a read
  // transaction holds one snapshot for the statements inside it. Any early return or exception
  // before commit() rolls everything back in the destructor, whose own failure is ignored so it
  // never throws.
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
// coalesce makes an empty table report step 0, so the query always yields a row.
const char* const SQL_NEWEST_MIGRATION = "SELECT coalesce(max(number), 0) FROM schema_migrations";
const char* const SQL_MIGRATION_APPLIED = "SELECT 1 FROM schema_migrations WHERE number = ?";
// The time a step ran, from this machine's clock in SQLite's own terms (the
// julian day of 1970-01-01 is 2440587.5), written in the step's transaction.
const char* const SQL_MIGRATION_RECORD =
    "INSERT INTO schema_migrations (number, name, applied_ms) "
    "VALUES (?, ?, CAST(round((julianday('now') - 2440587.5) * 86400000.0) AS INTEGER))";
const char* const SQL_MIGRATIONS_APPLIED = "SELECT number, name, applied_ms FROM schema_migrations ORDER BY number";

// DO NOTHING keeps the first holder of a name key; callers then read SQL_NAME_HOLDER to learn
// whether that holder is their key.
const char* const SQL_NAME_INSERT =
    "INSERT INTO players (name_key, name, key_hash, created_ms) VALUES (?, ?, ?, ?) ON CONFLICT (name_key) DO NOTHING";
const char* const SQL_NAME_HOLDER = "SELECT key_hash FROM players WHERE name_key = ?";

// A run counts as the same submission when both the key's and the body's hashes match.
const char* const SQL_RUN_BY_BODY = "SELECT id FROM runs WHERE key_hash = ? AND body_hash = ?";
// Every run enters as pending with no claim; seq, which orders the queue, is not bound here.
const char* const SQL_RUN_INSERT =
    "INSERT INTO runs (id, key_hash, body_hash, player, board, day, game_version, address, status, ticks, distance, "
    "submitted_ms) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 'pending', ?, ?, ?)";
const char* const SQL_REPLAY_INSERT = "INSERT INTO replays (run_id, body) VALUES (?, ?)";

// A pending run is free when it was never claimed or its claim has lapsed (claim_until before
// now); the oldest by seq comes first.
const char* const SQL_NEXT_PENDING =
    "SELECT seq, id, board, day, submitted_ms FROM runs WHERE status = 'pending' "
    "AND (claim_until IS NULL OR claim_until < ?) ORDER BY seq LIMIT 1";
const char* const SQL_CLAIM = "UPDATE runs SET claimed_by = ?, claim_until = ? WHERE seq = ?";
const char* const SQL_REPLAY_BODY = "SELECT body FROM replays WHERE run_id = ?";

// The print's board and day are copied from the run itself; a run whose print is already recorded
// keeps its first row, so a run taken up again adds nothing.
const char* const SQL_PRINT_ADD =
    "INSERT INTO run_prints (run_id, board, day, print) SELECT id, board, day, ? FROM runs WHERE id = ? "
    "ON CONFLICT (run_id) DO NOTHING";
// The print's earlier runs of other players (names without case: lower() is
// ASCII's in SQLite, and names are ASCII).
const char* const SQL_PRINT_EARLIER =
    "SELECT p.run_id FROM run_prints me JOIN runs mine ON mine.id = me.run_id "
    "JOIN run_prints p ON p.board = me.board AND p.day = me.day AND p.print = me.print AND p.seq < me.seq "
    "JOIN runs x ON x.id = p.run_id JOIN replays r ON r.run_id = p.run_id "
    "WHERE me.run_id = ? AND x.status <> 'rejected' AND lower(x.player) <> lower(mine.player) "
    "ORDER BY p.seq LIMIT ?";

// Matches only while the run is still pending and claimed by this owner. A worker whose claim
// lapsed and was taken by another, or whose run was hidden meanwhile (which clears the claim),
// changes no row.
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
// A best's move among the counts (board/best_counts.h), and the board's size
// by the same move's delta of players.
const char* const SQL_COUNT_MOVE =
    "INSERT INTO best_counts (board, day, level, bucket, players) VALUES (?, ?, ?, ?, ?) "
    "ON CONFLICT (board, day, level, bucket) DO UPDATE SET players = best_counts.players + excluded.players";
// Adds a delta of players to a board's size, creating the row on first use; a best's removal
// passes -1.
const char* const SQL_SIZE_MOVE =
    "INSERT INTO board_sizes (board, day, players) VALUES (?, ?, ?) "
    "ON CONFLICT (board, day) DO UPDATE SET players = board_sizes.players + excluded.players";

// Frees lapsed claims only; an unexpired claim stays with its worker.
const char* const SQL_RELEASE_EXPIRED =
    "UPDATE runs SET claimed_by = NULL, claim_until = NULL WHERE status = 'pending' AND claim_until < ?";
// Used at start, where every claim left belongs to a server that is no longer running.
const char* const SQL_RELEASE_ALL =
    "UPDATE runs SET claimed_by = NULL, claim_until = NULL WHERE status = 'pending' AND claimed_by IS NOT NULL";

const char* const SQL_RUN_GET =
    "SELECT id, status, reason, player, board, day, ticks, distance, seq, submitted_ms FROM runs WHERE id = ?";
// Longer first and, among equal distances, the earlier submission first; place_of counts with the
// same order, so a page's ranks and a run's place agree.
const char* const SQL_RANKING_PAGE =
    "SELECT player, distance, ticks, run_id FROM bests WHERE board = ? AND day = ? "
    "ORDER BY distance DESC, run_seq LIMIT ? OFFSET ?";
const char* const SQL_BOARD_SIZE = "SELECT players FROM board_sizes WHERE board = ? AND day = ?";
const char* const SQL_PLAYERS_BEST =
    "SELECT run_id, distance, run_seq FROM bests WHERE board = ? AND day = ? AND name_key = ?";
// The bests ahead of a distance ?4 submitted as ?5 (board/best_counts.h):
// the rows after the distance's own among their siblings at every level
// (?3 is its fine bucket), then, inside the fine bucket, the bests longer
// than it (up to the bucket's end, ?6) and those as long and submitted earlier.
static_assert(PLACE_LEVELS == 10, "SQL_BESTS_AHEAD lists the levels");
// Example: a fine bucket ?3 of 0x123 counts the players in buckets 0x124 to 0x12F at level 0, 0x13
// to 0x1F at level 1, 0x2 to 0xF at level 2, and 1 to 15 at each higher level, where the shifted
// value is 0. The two count(*) terms then add the bests inside bucket 0x123 itself.
const char* const SQL_BESTS_AHEAD =
    "WITH lv(l) AS (VALUES (0), (1), (2), (3), (4), (5), (6), (7), (8), (9)) "
    "SELECT (SELECT coalesce(sum(c.players), 0) FROM lv JOIN best_counts c ON c.board = ?1 AND c.day = ?2 "
    "    AND c.level = lv.l AND c.bucket > (?3 >> (4 * lv.l)) AND c.bucket <= ((?3 >> (4 * lv.l)) | 15)) "
    "  + (SELECT count(*) FROM bests WHERE board = ?1 AND day = ?2 AND distance > ?4 AND distance < ?6) "
    "  + (SELECT count(*) FROM bests WHERE board = ?1 AND day = ?2 AND distance = ?4 AND run_seq < ?5)";
// Reads the queue's kept totals from queue_length rather than counting pending runs; both sums are
// 0 when it has no rows.
const char* const SQL_PENDING_COUNT = "SELECT coalesce(sum(runs), 0), coalesce(sum(ticks), 0) FROM queue_length";
// The ticks of every run still pending, up to and including the given seq.
const char* const SQL_PENDING_TICKS = "SELECT coalesce(sum(ticks), 0) FROM runs WHERE status = 'pending' AND seq <= ?";

// Moderation (storage.h: moderate). Names fold with lower(), ASCII only
// without ICU, as board_name_key folds them.
const char* const SQL_MIGRATIONS_DONE = "SELECT count(*) FROM schema_migrations";
const char* const SQL_BAN_REASON = "SELECT reason FROM bans WHERE key_hash = ?";
const char* const SQL_BLOCK_REASON = "SELECT reason FROM name_blocks WHERE name_key = ?";
const char* const SQL_RUN_STATE = "SELECT status, board, day, player FROM runs WHERE id = ?";
// Keeps the run's status and reason before hiding it. A run already hidden matches no row, so its
// first kept state is never overwritten with 'hidden'.
const char* const SQL_HIDE_KEEP =
    "INSERT INTO hidden_runs (run_id, prior_status, prior_reason, cause, hidden_ms) "
    "SELECT id, status, reason, ?, ? FROM runs WHERE id = ? AND status <> 'hidden'";
// Clearing the claim makes a worker's later finish of this run change nothing, since finishing
// requires status pending.
const char* const SQL_HIDE =
    "UPDATE runs SET status = 'hidden', reason = ?, claimed_by = NULL, claim_until = NULL WHERE id = ?";
const char* const SQL_HIDDEN_PRIOR = "SELECT prior_status, prior_reason FROM hidden_runs WHERE run_id = ?";
// Restores the kept status, so a run hidden while pending becomes pending again, unclaimed, and
// SQL_NEXT_PENDING offers it again.
const char* const SQL_SHOW = "UPDATE runs SET status = ?, reason = ? WHERE id = ?";
const char* const SQL_HIDDEN_FORGET = "DELETE FROM hidden_runs WHERE run_id = ?";
// Runs already hidden are left out, so their kept state stays as it was.
const char* const SQL_RUNS_OF_KEY = "SELECT id FROM runs WHERE key_hash = ? AND status <> 'hidden'";
const char* const SQL_RUNS_OF_NAME = "SELECT id FROM runs WHERE lower(player) = ? AND status <> 'hidden'";
// Only runs hidden with cause 'ban': runs hidden one by one or by free-name stay hidden when the
// key is unbanned.
const char* const SQL_BANNED_RUNS_OF_KEY =
    "SELECT h.run_id FROM hidden_runs h JOIN runs r ON r.id = h.run_id WHERE h.cause = 'ban' AND r.key_hash = ?";
const char* const SQL_PLAYER_OF_NAME = "SELECT name, key_hash FROM players WHERE name_key = ?";
// Banning a banned key again replaces its reason and time.
const char* const SQL_BAN = "INSERT OR REPLACE INTO bans (key_hash, reason, banned_ms) VALUES (?, ?, ?)";
const char* const SQL_UNBAN = "DELETE FROM bans WHERE key_hash = ?";
const char* const SQL_BLOCK_NAME = "INSERT OR REPLACE INTO name_blocks (name_key, reason, blocked_ms) VALUES (?, ?, ?)";
const char* const SQL_UNBLOCK_NAME = "DELETE FROM name_blocks WHERE name_key = ?";
const char* const SQL_PLAYER_DROP = "DELETE FROM players WHERE name_key = ?";
const char* const SQL_PLAYER_ADD = "INSERT INTO players (name_key, name, key_hash, created_ms) VALUES (?, ?, ?, ?)";
const char* const SQL_BOARDS_OF_NAME = "SELECT DISTINCT board, day FROM runs WHERE lower(player) = ? AND key_hash = ?";
// Only this key's runs under the old name are renamed; runs another key sent under the same name
// keep theirs.
const char* const SQL_RENAME_RUNS = "UPDATE runs SET player = ? WHERE lower(player) = ? AND key_hash = ?";
const char* const SQL_BEST_DROP = "DELETE FROM bests WHERE board = ? AND day = ? AND name_key = ?";
// The player's longest verified run on the board, the earliest seq on a tie; hidden, pending and
// rejected runs are passed over, and with none left no row is inserted.
const char* const SQL_BEST_REBUILD =
    "INSERT INTO bests (board, day, name_key, player, run_id, run_seq, distance, ticks) "
    "SELECT board, day, ?, player, id, seq, distance, ticks FROM runs "
    "WHERE board = ? AND day = ? AND lower(player) = ? AND status = 'verified' ORDER BY distance DESC, seq LIMIT 1";
const char* const SQL_LOG_ADD =
    "INSERT INTO moderation_log (at_ms, by_name, action, target, reason) VALUES (?, ?, ?, ?, ?)";
const char* const SQL_LOG_NEWEST =
    "SELECT at_ms, by_name, action, target, reason FROM moderation_log ORDER BY seq DESC LIMIT ?";
// Submission times in [fromMs, toMs), oldest first.
const char* const SQL_RUNS_WITH_STATUS =
    "SELECT id, status, reason, player, board, day, ticks, distance, seq, submitted_ms FROM runs "
    "WHERE status = ? AND submitted_ms >= ? AND submitted_ms < ? ORDER BY seq LIMIT ?";

// The finished runs outside each past board's top: daily boards before a day,
// open-board runs submitted before a time outside the open board's top.
const char* const SQL_PRUNE =
    "DELETE FROM replays WHERE run_id IN ("
    "  SELECT id FROM runs WHERE status <> 'pending' AND ("
    "    (board = 'daily' AND day < ?1 AND id NOT IN (SELECT run_id FROM ("
    "      SELECT run_id, row_number() OVER (PARTITION BY day ORDER BY distance DESC, run_seq) AS place "
    "      FROM bests WHERE board = 'daily' AND day < ?1) AS ranked WHERE place <= ?3)) "
    "    OR (board = 'open' AND submitted_ms < ?2 AND id NOT IN ("
    "      SELECT run_id FROM bests WHERE board = 'open' ORDER BY distance DESC, run_seq LIMIT ?3))))";

// An empty version (bound twice, for the test and the comparison) queues every version. Only
// finished runs whose replay is still kept are queued, and a run already queued keeps its entry
// and claim.
const char* const SQL_REVERIFY_QUEUE =
    "INSERT INTO reverify_queue (run_id, requested_ms) SELECT id, ? FROM runs "
    "WHERE status IN ('verified', 'rejected') AND board = ? AND day = ? AND (? = '' OR game_version = ?) "
    "AND EXISTS (SELECT 1 FROM replays WHERE run_id = runs.id) ON CONFLICT (run_id) DO NOTHING";
// Queue rows whose claim is absent or lapsed, in the runs' submission order.
const char* const SQL_NEXT_REVERIFY =
    "SELECT q.run_id, r.board, r.day, r.submitted_ms FROM reverify_queue q JOIN runs r ON r.id = q.run_id "
    "WHERE q.claim_until IS NULL OR q.claim_until < ? ORDER BY r.seq LIMIT 1";
const char* const SQL_CLAIM_REVERIFY = "UPDATE reverify_queue SET claimed_by = ?, claim_until = ? WHERE run_id = ?";
const char* const SQL_REVERIFY_DONE = "DELETE FROM reverify_queue WHERE run_id = ? AND claimed_by = ?";
// The CASE flags take 1 for a pass, so a re-verified run gets the new ticks and distance while a
// rejection keeps the old ones; a run hidden since it was queued matches no row.
const char* const SQL_REVERIFIED =
    "UPDATE runs SET status = ?, reason = ?, ticks = CASE WHEN ? THEN ? ELSE ticks END, "
    "distance = CASE WHEN ? THEN ? ELSE distance END, finished_ms = ? "
    "WHERE id = ? AND status IN ('verified', 'rejected')";

class SqliteStorage : public BoardStorage {
 public:
  // Opens nothing; start() or check_schema() opens the first connection.
  explicit SqliteStorage(std::string path) : path_(std::move(path)) {}

  const char* engine() const override { return "sqlite"; }

  // Opens the first connection, sets the file's journal, runs the migrations
  // and frees every claim (a crashed server's: this file has one server).
  void start() {
    // Each migration step runs in its own write transaction and is re-checked inside it, so its
    // SQL and its record commit together and a step already recorded is skipped; the skipped
    // step's empty transaction rolls back as the loop continues.
    Lease c(*this);
    c->exec(SQL_MIGRATIONS_TABLE);
    refuse_newer_schema(*c);
    for (const Migration& step : board_migrations()) {
      Transaction t(*c, true);
      if (Statement(*c, SQL_MIGRATION_APPLIED).integer(step.number).step()) continue;
      c->exec(step.sqlite);
      Statement(*c, SQL_MIGRATION_RECORD).integer(step.number).text(step.name).run();
      t.commit();
    }
    Statement(*c, SQL_RELEASE_ALL).run();
  }

  NameClaim claim_name(const std::string& name, const std::string& keyHash, int64_t nowMs) override {
    // Without a transaction: the insert does nothing when the name key is held, and the read that
    // follows reports whichever key holds it, this one or another.
    Lease c(*this);
    std::string key = board_name_key(name);
    Statement(*c, SQL_NAME_INSERT).text(key).text(name).text(keyHash).integer(nowMs).run();
    Statement holder(*c, SQL_NAME_HOLDER);
    holder.text(key);
    if (!holder.step()) throw StorageError("sqlite: a name vanished after its insert");
    return holder.text_at(0) == keyHash ? NameClaim::Held : NameClaim::TakenByOtherKey;
  }

  // A resend with the same key and body returns the first run's id with created false; that early
  // return rolls the transaction back.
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
    insert_run(*c, run);
    t.commit();
    created = true;
    return run.id;
  }

  StoredSubmission store_submission(const NewRun& run, int64_t maxPending) override {
    // The job lives on this call's stack and is handed to GroupCommit with the group writer; its
    // result is read once write returns.
    Submission job;
    job.run = &run;
    job.maxPending = maxPending;
    submissions_.write(job, [this](std::vector<Submission*>& group) { write_submissions(group); });
    return job.result;
  }

  // Choosing and claiming happen in one write transaction, so two workers never take the same run.
  // The claim lasts until nowMs + leaseMs, and a missing replay row leaves the body empty.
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

  // Records the run's print, then lists up to limit earlier runs with the same print on the same
  // board and day: from other players, not rejected, with replays still kept, oldest first. The
  // write lock and the print's seq decide which run counts as earlier.
  std::vector<std::string> register_print(const std::string& id, const std::string& print, int64_t limit) override {
    Lease c(*this);
    // Not synced on its own: the run's verdict, committed after it, syncs the
    // log up to and past it; a print lost before that is recorded again when
    // the run is taken up again.
    c->exec("PRAGMA synchronous = NORMAL");
    // Declared before the transaction so it is destroyed after it: the transaction has ended
    // before FULL is restored, and the restore also runs on an exception, so the connection goes
    // back to the pool with full sync.
    struct FullSyncAgain {
      Connection& c;
      ~FullSyncAgain() { sqlite3_exec(c.db, "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr); }
    } again{*c};
    Transaction t(*c, true);  // the write lock orders the prints
    Statement(*c, SQL_PRINT_ADD).text(print).text(id).run();
    std::vector<std::string> out;
    {
      Statement earlier(*c, SQL_PRINT_EARLIER);
      earlier.text(id).integer(limit);
      while (earlier.step()) out.push_back(earlier.text_at(0));
    }
    t.commit();
    return out;
  }

  bool finish_run(const std::string& id, const std::string& owner, bool verified, const std::string& reason,
                  uint32_t ticks, double distance, int64_t nowMs) override {
    // Marking the run and entering its best share one transaction, so a verified run is never left
    // without its best. Zero changed rows means the claim was lost; the return rolls back and the
    // caller gets false.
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

  // Ranks are positions counted from offset: with offset 50 the first row is 51, and ties get
  // successive ranks in seq order. The total is 0 when the board has no size row yet.
  RankingPage ranking_page(const std::string& board, const std::string& day, int64_t limit, int64_t offset) override {
    Lease c(*this);
    Transaction t(*c, false);  // the page and its total from one snapshot
    RankingPage page = {0, {}};
    {
      Statement size(*c, SQL_BOARD_SIZE);
      size.text(board).text(day);
      if (size.step()) page.total = size.integer_at(0);
    }
    Statement rows(*c, SQL_RANKING_PAGE);
    rows.text(board).text(day).integer(limit).integer(offset);
    while (rows.step()) {
      BoardEntry entry = {offset + int64_t(page.entries.size()) + 1, rows.text_at(0), rows.real_at(1),
                          uint32_t(rows.integer_at(2)), rows.text_at(3)};
      page.entries.push_back(entry);
    }
    t.commit();
    return page;
  }

  // The rank is one plus every best ahead of the run, less the player's own best when that is
  // ahead. of is the board's size, plus one when the player has no best yet, since this run would
  // join it. Example: bests of 500, 400 (this player's) and 300, and a run of 350, give two ahead
  // less the player's own, so rank 2 of 3; the player's best ranks 1 + 1 = 2.
  RunPlace place_of(const RunRecord& run) override {
    Lease c(*this);
    Transaction t(*c, false);  // the counts, the bests and the size from one snapshot
    std::string key = board_name_key(run.player);
    RunPlace place = {1, 0, 0, ""};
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
    // The run's place among the other players: every best ahead of it, less
    // the player's own when that is ahead.
    place.rank += bests_ahead(*c, run.board, run.day, run.distance, run.seq);
    bool listed = !place.bestRun.empty();
    if (listed && (bestDistance > run.distance || (bestDistance == run.distance && bestSeq < run.seq)))
      place.rank -= 1;
    if (listed) place.bestRank = 1 + bests_ahead(*c, run.board, run.day, bestDistance, bestSeq);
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

  // The ban is checked before the name's withdrawal, so a banned key hears of its ban; empty text
  // means neither applies.
  std::string submission_refusal(const std::string& name, const std::string& keyHash) override {
    Lease c(*this);
    {
      Statement ban(*c, SQL_BAN_REASON);
      ban.text(keyHash);
      if (ban.step()) return "this player is banned: " + ban.text_at(0);
    }
    Statement block(*c, SQL_BLOCK_REASON);
    block.text(board_name_key(name));
    if (block.step()) return "the name " + name + " was withdrawn: " + block.text_at(0);
    return "";
  }

  std::string moderate(const Moderation& m) override {
    // apply's changes and their log line commit together; a refusal returns before the log, and
    // the transaction rolls back whatever apply had already written.
    Lease c(*this);
    Transaction t(*c, true);
    std::string why = apply(*c, m);
    if (!why.empty()) return why;
    add_log_line(*c, log_entry_of(m));
    t.commit();
    return "";
  }

  std::vector<ModerationEntry> moderation_log(int64_t limit) override {
    Lease c(*this);
    Statement rows(*c, SQL_LOG_NEWEST);
    rows.integer(limit);
    std::vector<ModerationEntry> out;
    while (rows.step())
      out.push_back({rows.integer_at(0), rows.text_at(1), rows.text_at(2), rows.text_at(3), rows.text_at(4)});
    return out;
  }

  std::vector<RunRecord> runs_with_status(const std::string& status, int64_t fromMs, int64_t toMs,
                                          int64_t limit) override {
    Lease c(*this);
    Statement rows(*c, SQL_RUNS_WITH_STATUS);
    rows.text(status).integer(fromMs).integer(toMs).integer(limit);
    std::vector<RunRecord> out;
    while (rows.step()) {
      RunRecord r;
      r.id = rows.text_at(0);
      r.status = rows.text_at(1);
      r.reason = rows.text_at(2);
      r.player = rows.text_at(3);
      r.board = rows.text_at(4);
      r.day = rows.text_at(5);
      r.ticks = uint32_t(rows.integer_at(6));
      r.distance = rows.real_at(7);
      r.seq = rows.integer_at(8);
      r.submittedMs = rows.integer_at(9);
      out.push_back(r);
    }
    return out;
  }

  int64_t prune_replays(const std::string& beforeDay, int64_t beforeMs, int64_t keepTop,
                        const ModerationEntry& entry) override {
    // Replays of pending runs are never dropped. The number of deleted replay rows is added to the
    // log line, and the deletion and its line commit together.
    Lease c(*this);
    Transaction t(*c, true);
    Statement prune(*c, SQL_PRUNE);
    prune.text(beforeDay).integer(beforeMs).integer(keepTop).run();
    int64_t dropped = prune.changes();
    ModerationEntry logged = entry;
    logged.reason += " (" + std::to_string(dropped) + " replays dropped)";
    add_log_line(*c, logged);
    t.commit();
    return dropped;
  }

  std::vector<AppliedMigration> applied_migrations() override {
    Lease c(*this);
    Statement rows(*c, SQL_MIGRATIONS_APPLIED);
    std::vector<AppliedMigration> applied;
    while (rows.step()) applied.push_back({rows.integer_at(0), rows.text_at(1), rows.integer_at(2)});
    return applied;
  }

  std::string backup_to(const std::string& file) override {
    // One pooled connection stays leased for the whole copy. The target file is created when
    // absent; success returns empty text, and a failure returns the target handle's message.
    Lease c(*this);
    sqlite3* copy = nullptr;
    if (sqlite3_open_v2(file.c_str(), &copy, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
      std::string why = "cannot make " + file + ": " + (copy ? sqlite3_errmsg(copy) : "out of memory");
      sqlite3_close(copy);
      return why;
    }
    // All pages in one step: a read transaction on the source, so the copy is
    // one moment's, while writers go on in the write-ahead log beside it.
    sqlite3_backup* backup = sqlite3_backup_init(copy, "main", c->db, "main");
    int rc = backup ? sqlite3_backup_step(backup, -1) : SQLITE_ERROR;
    if (backup) sqlite3_backup_finish(backup);
    std::string why = rc == SQLITE_DONE ? "" : std::string("backup: ") + sqlite3_errmsg(copy);
    sqlite3_close(copy);
    return why;
  }

  int64_t queue_reverify(const std::string& board, const std::string& day, const std::string& gameVersion,
                         int64_t nowMs, const ModerationEntry& entry) override {
    // gameVersion is bound twice to fill both placeholders of the version test; the number of runs
    // queued goes into the log line, written in the same transaction.
    Lease c(*this);
    Transaction t(*c, true);
    Statement queue(*c, SQL_REVERIFY_QUEUE);
    queue.integer(nowMs).text(board).text(day).text(gameVersion).text(gameVersion).run();
    int64_t queued = queue.changes();
    ModerationEntry logged = entry;
    logged.reason += " (" + std::to_string(queued) + " runs queued)";
    add_log_line(*c, logged);
    t.commit();
    return queued;
  }

  bool take_reverify(const std::string& owner, int64_t nowMs, int64_t leaseMs, ClaimedRun& out) override {
    // Same shape as take_pending, but the claim goes on the queue row and the run's own status is
    // left untouched.
    Lease c(*this);
    Transaction t(*c, true);
    {
      Statement next(*c, SQL_NEXT_REVERIFY);
      next.integer(nowMs);
      if (!next.step()) return false;
      out.id = next.text_at(0);
      out.board = next.text_at(1);
      out.day = next.text_at(2);
      out.submittedMs = next.integer_at(3);
    }
    Statement(*c, SQL_CLAIM_REVERIFY).text(owner).integer(nowMs + leaseMs).text(out.id).run();
    {
      Statement body(*c, SQL_REPLAY_BODY);
      body.text(out.id);
      out.body = body.step() ? body.blob_at(0) : std::string();
    }
    t.commit();
    return true;
  }

  bool finish_reverify(const std::string& id, const std::string& owner, bool verified, const std::string& reason,
                       uint32_t ticks, double distance, int64_t nowMs) override {
    // Only the claim's owner may remove the queue row; zero removed rows means the claim lapsed
    // and another worker holds it, and nothing changes. verified binds as 1 or 0 for the CASE
    // tests, and the run's best is rebuilt because its status or distance may have moved.
    Lease c(*this);
    Transaction t(*c, true);
    {
      Statement done(*c, SQL_REVERIFY_DONE);
      done.text(id).text(owner).run();
      if (done.changes() == 0) return false;
    }
    Statement(*c, SQL_REVERIFIED)
        .text(verified ? "verified" : "rejected")
        .text(verified ? "" : reason)
        .integer(verified)
        .integer(ticks)
        .integer(verified)
        .real(distance)
        .integer(nowMs)
        .text(id)
        .run();
    rebuild_best_of_run(*c, id);
    t.commit();
    return true;
  }

  // Refuses a database whose schema is behind this program's (storage.h:
  // open_board_storage_as_is); migrates nothing, frees no claim.
  void check_schema() {
    // A missing schema_migrations table counts as step 0. After a newer schema has been refused,
    // the number of recorded steps must equal the number of steps this program has.
    Lease c(*this);
    Statement done(*c, "SELECT name FROM sqlite_master WHERE type = 'table' AND name = 'schema_migrations'");
    int64_t applied = 0;
    if (done.step()) {
      Statement count(*c, SQL_MIGRATIONS_DONE);
      if (count.step()) applied = count.integer_at(0);
      refuse_newer_schema(*c);
    }
    if (applied != int64_t(board_migrations().size()))
      throw StorageError("the database's schema is at step " + std::to_string(applied) + ", this program's at " +
                         std::to_string(board_migrations().size()) +
                         ": start this version's server on it once, which migrates it");
  }

 private:
  // A newer server's database is not this one's to run (storage.h).
  static void refuse_newer_schema(Connection& c) {
    // The newest recorded step number goes to newer_schema_refusal; a non-empty answer stops the
    // open.
    Statement newest(c, SQL_NEWEST_MIGRATION);
    if (!newest.step()) return;
    std::string refusal = newer_schema_refusal(newest.integer_at(0));
    if (!refusal.empty()) throw StorageError("sqlite: " + refusal);
  }

  // A submission waiting for its group's commit (group_commit.h).
  struct Submission : GroupJob {
    const NewRun* run = nullptr;
    int64_t maxPending = 0;
    StoredSubmission result;
  };

  // One group of submissions in one write transaction, each in a savepoint:
  // a submission whose statements fail is rolled back alone and fails alone;
  // the commit (one fsync of the log) covers all the others.
  void write_submissions(std::vector<Submission*>& group) {
    // ROLLBACK TO undoes a failing submission's statements but keeps the savepoint open, so
    // RELEASE follows in both cases. The exception is kept in the job rather than thrown, and the
    // others' work still commits.
    Lease c(*this);
    Transaction t(*c, true);
    for (Submission* job : group) {
      c->exec("SAVEPOINT submission");
      try {
        job->result = store_one(*c, *job->run, job->maxPending);
      } catch (const StorageError&) {
        job->failure = std::current_exception();
        c->exec("ROLLBACK TO submission");
      }
      c->exec("RELEASE submission");
    }
    t.commit();
  }

  // A submission's statements inside the group's transaction: the queue's
  // kept length, the name's claim, a resend's first run, the run and its replay.
  StoredSubmission store_one(Connection& c, const NewRun& run, int64_t maxPending) {
    // The queue's length is checked first, so a full queue refuses before the name is claimed; out
    // returned untouched is the QueueFull outcome.
    StoredSubmission out;
    int64_t queued = 0, queuedTicks = 0;
    {
      Statement length(c, SQL_PENDING_COUNT);
      if (length.step()) queued = length.integer_at(0), queuedTicks = length.integer_at(1);
    }
    // Example: with maxPending 1000 and 1000 runs counted in the queue, the submission is refused;
    // at 999 it goes on.
    if (queued >= maxPending) return out;  // QueueFull
    std::string key = board_name_key(run.player);
    Statement(c, SQL_NAME_INSERT).text(key).text(run.player).text(run.keyHash).integer(run.submittedMs).run();
    {
      Statement holder(c, SQL_NAME_HOLDER);
      holder.text(key);
      if (!holder.step()) throw StorageError("sqlite: a name vanished after its insert");
      // A name held by another key stops the submission here, before any run row is written; the
      // name row this call tried to insert was not added.
      if (holder.text_at(0) != run.keyHash) {
        out.outcome = Stored::NameTaken;
        return out;
      }
    }
    {
      Statement existing(c, SQL_RUN_BY_BODY);
      existing.text(run.keyHash).text(run.bodyHash);
      // A body this key sent before is not stored twice: the first run's id answers.
      if (existing.step()) {
        out.outcome = Stored::Resent;
        out.id = existing.text_at(0);
        return out;
      }
    }
    insert_run(c, run);
    out.outcome = Stored::Created;
    out.id = run.id;
    out.pendingTicks = queuedTicks + run.ticks;  // every pending run is ahead of this one: seq only grows
    return out;
  }

  void insert_run(Connection& c, const NewRun& run) {
    // The run row and its replay row go in one after the other inside the caller's transaction;
    // the bindings follow SQL_RUN_INSERT's column list.
    Statement(c, SQL_RUN_INSERT)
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
    Statement(c, SQL_REPLAY_INSERT).text(run.id).blob(run.body).run();
  }

  // A connection taken from the pool for one call, given back after it.
  class Lease {
   public:
    // Takes a connection for one method call and gives it back in the destructor, also when the
    // call throws. A method holding a Lease that calls another method taking one holds two
    // connections at once.
    explicit Lease(SqliteStorage& s) : s_(s), c_(s.acquire()) {}
    ~Lease() { s_.give_back(c_); }
    Connection* operator->() { return c_; }
    Connection& operator*() { return *c_; }

   private:
    SqliteStorage& s_;
    Connection* c_;
  };

  Connection* acquire() {
    // Waits while no connection is free and the pool is full. A free connection is reused;
    // otherwise a new one is opened under the pool's lock. A failed open throws, and the
    // unique_ptr closes the partial handle.
    std::unique_lock<std::mutex> lock(mutex_);
    while (free_.empty() && int(all_.size()) >= POOL_SIZE) wake_.wait(lock);
    if (!free_.empty()) {
      Connection* c = free_.back();
      free_.pop_back();
      return c;
    }
    auto c = std::make_unique<Connection>();
    // NOMUTEX drops SQLite's per-connection locking; the pool gives each connection to one thread
    // at a time.
    int rc = sqlite3_open_v2(path_.c_str(), &c->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                             nullptr);
    if (rc != SQLITE_OK) fail(c->db, ("open " + path_).c_str());
    sqlite3_busy_timeout(c->db, BUSY_TIMEOUT_MS);
    // WAL mode stays in the file once set, but synchronous is per connection, so every new
    // connection sets FULL.
    c->exec("PRAGMA journal_mode = WAL");
    c->exec("PRAGMA synchronous = FULL");
    all_.push_back(std::move(c));
    return all_.back().get();
  }

  void give_back(Connection* c) {
    std::lock_guard<std::mutex> lock(mutex_);
    free_.push_back(c);
    // One connection came free, so one waiter is woken.
    wake_.notify_one();
  }

  void enter_best(Connection& c, const std::string& id, uint32_t ticks, double distance) {
    // The run's player, board, day and seq come from its row. With no best yet, the run becomes
    // the best and the board grows by one. Otherwise it replaces the best only when it is longer,
    // or as long and submitted earlier. Workers finish out of order, so a run of 400 m with seq 7
    // that finishes after a best of 400 m with seq 9 takes its place.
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
      move_counts(c, board, day, nullptr, &distance);
      return;
    }
    int64_t bestSeq = best.integer_at(0);
    double bestDistance = best.real_at(1);
    if (distance > bestDistance || (distance == bestDistance && seq < bestSeq)) {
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
      move_counts(c, board, day, &bestDistance, &distance);
    }
  }

  // A player's best on a board moved from `before` to `after` (null: none),
  // in the caller's write transaction: the counts and the board's size follow.
  void move_counts(Connection& c, const std::string& board, const std::string& day, const double* before,
                   const double* after) {
    // place_count_moves gives each count's delta. The board's size moves only when a best appears
    // or disappears: none to a distance is +1, a distance to none is -1, and a distance to another
    // is 0.
    for (const PlaceCountMove& m : place_count_moves(before, after))
      Statement(c, SQL_COUNT_MOVE).text(board).text(day).integer(m.level).integer(m.bucket).integer(m.delta).run();
    int64_t players = (after ? 1 : 0) - (before ? 1 : 0);
    if (players != 0) Statement(c, SQL_SIZE_MOVE).text(board).text(day).integer(players).run();
  }

  // Bests on the board ahead of `distance` submitted as `seq` (longer, or as
  // long and earlier), from the counts (board/best_counts.h).
  int64_t bests_ahead(Connection& c, const std::string& board, const std::string& day, double distance, int64_t seq) {
    // The distance's fine bucket and that bucket's end fill ?3 and ?6 of SQL_BESTS_AHEAD.
    int64_t bucket = place_bucket(distance);
    Statement ahead(c, SQL_BESTS_AHEAD);
    ahead.text(board).text(day).integer(bucket).real(distance).integer(seq).real(place_bucket_end(bucket));
    return ahead.step() ? ahead.integer_at(0) : 0;
  }

  // The player's best on the board now, if any (its distance in `distance`).
  bool best_distance(Connection& c, const std::string& board, const std::string& day, const std::string& key,
                     double& distance) {
    Statement best(c, SQL_BEST_OF);
    best.text(board).text(day).text(key);
    if (!best.step()) return false;
    distance = best.real_at(1);
    return true;
  }

  // One moderator's action inside the caller's transaction; "" or why not.
  void add_log_line(Connection& c, const ModerationEntry& e) {
    // Writes the entry as one moderation_log row inside whatever transaction the caller holds.
    Statement(c, SQL_LOG_ADD).integer(e.atMs).text(e.by).text(e.action).text(e.target).text(e.reason).run();
  }

  std::string apply(Connection& c, const Moderation& m) {
    // Hide and show work on a run id; every other action names a player by name, looked up once.
    // Any returned text is a refusal, and the caller rolls back what was already written.
    std::vector<std::string> runs;
    if (m.action == "hide-run" || m.action == "show-run") {
      bool hidden;
      {
        Statement state(c, SQL_RUN_STATE);  // done before hide/show use it again
        state.text(m.target);
        if (!state.step()) return "no run " + m.target;
        hidden = state.text_at(0) == "hidden";
      }
      if (m.action == "hide-run" && hidden) return "run " + m.target + " is hidden already";
      if (m.action == "show-run" && !hidden) return "run " + m.target + " is not hidden";
      if (m.action == "hide-run")
        hide(c, {m.target}, "run", m.reason, m.nowMs);
      else
        show(c, {m.target});
      return "";
    }
    // name and keyHash stay empty when nobody holds the name.
    std::string key = board_name_key(m.target), name, keyHash;
    {
      Statement player(c, SQL_PLAYER_OF_NAME);
      player.text(key);
      if (player.step()) name = player.text_at(0), keyHash = player.text_at(1);
    }
    if (m.action == "free-name") {
      // Freeing also works on a name that is only withdrawn. The holder's row and the block both
      // go, and the runs under that name are hidden, whatever key sent them.
      bool blocked = Statement(c, SQL_BLOCK_REASON).text(key).step();
      if (keyHash.empty() && !blocked) return "nobody holds the name " + m.target;
      Statement(c, SQL_PLAYER_DROP).text(key).run();
      Statement(c, SQL_UNBLOCK_NAME).text(key).run();
      hide(c, ids_of(c, SQL_RUNS_OF_NAME, key), "free-name", m.reason, m.nowMs);
      return "";
    }
    if (keyHash.empty()) return "nobody holds the name " + m.target;
    if (m.action == "ban-player") {
      // The ban is recorded first. Then every run of the key not yet hidden is hidden with cause
      // 'ban', so an unban can tell them apart.
      Statement(c, SQL_BAN).text(keyHash).text(m.reason).integer(m.nowMs).run();
      hide(c, ids_of(c, SQL_RUNS_OF_KEY, keyHash), "ban", m.reason, m.nowMs);
      return "";
    }
    if (m.action == "unban-player") {
      Statement unban(c, SQL_UNBAN);
      unban.text(keyHash).run();
      // Zero removed rows means no ban existed; the refusal rolls the transaction back.
      if (unban.changes() == 0) return m.target + " is not banned";
      show(c, ids_of(c, SQL_BANNED_RUNS_OF_KEY, keyHash));
      return "";
    }
    if (m.action == "rename-player") {
      // The new name must be neither held by another key nor withdrawn. Boards are collected
      // before the runs are renamed, since afterwards the old name key matches none of them; each
      // board's bests are then rebuilt for both keys.
      std::string newKey = board_name_key(m.newName);
      {
        Statement holder(c, SQL_PLAYER_OF_NAME);
        holder.text(newKey);
        if (holder.step() && holder.text_at(1) != keyHash)
          return "the name " + m.newName + " belongs to another player";
      }
      if (Statement(c, SQL_BLOCK_REASON).text(newKey).step()) return "the name " + m.newName + " was withdrawn";
      std::vector<std::pair<std::string, std::string>> boards;
      {
        Statement rows(c, SQL_BOARDS_OF_NAME);
        rows.text(key).text(keyHash);
        while (rows.step()) boards.push_back({rows.text_at(0), rows.text_at(1)});
      }
      Statement(c, SQL_PLAYER_DROP).text(key).run();
      Statement(c, SQL_PLAYER_DROP).text(newKey).run();
      Statement(c, SQL_PLAYER_ADD).text(newKey).text(m.newName).text(keyHash).integer(m.nowMs).run();
      // The old name is withdrawn so no one else can claim it, unless the rename changed only case
      // and the key stayed the same.
      if (newKey != key) Statement(c, SQL_BLOCK_NAME).text(key).text(m.reason).integer(m.nowMs).run();
      Statement(c, SQL_RENAME_RUNS).text(m.newName).text(key).text(keyHash).run();
      for (const auto& b : boards) {
        rebuild_best(c, b.first, b.second, key);
        rebuild_best(c, b.first, b.second, newKey);
      }
      return "";
    }
    return "unknown action " + m.action;
  }

  std::vector<std::string> ids_of(Connection& c, const char* sql, const std::string& value) {
    // Collects every id before the caller changes those rows.
    Statement rows(c, sql);
    rows.text(value);
    std::vector<std::string> ids;
    while (rows.step()) ids.push_back(rows.text_at(0));
    return ids;
  }

  // Hides runs, keeping what each was; each board they stood on follows.
  void hide(Connection& c, const std::vector<std::string>& ids, const char* cause, const std::string& reason,
            int64_t nowMs) {
    // The prior state is kept before the status is overwritten, and the best is rebuilt
    // afterwards, so a hidden best gives way to the player's next verified run.
    for (const std::string& id : ids) {
      Statement(c, SQL_HIDE_KEEP).text(cause).integer(nowMs).text(id).run();
      Statement(c, SQL_HIDE).text(reason).text(id).run();
      rebuild_best_of_run(c, id);
    }
  }

  // Puts hidden runs back as they were (a pending one goes back in the queue).
  void show(Connection& c, const std::vector<std::string>& ids) {
    for (const std::string& id : ids) {
      std::string status, reason;
      {
        Statement prior(c, SQL_HIDDEN_PRIOR);
        prior.text(id);
        // An id with no kept state is skipped.
        if (!prior.step()) continue;
        status = prior.text_at(0);
        reason = prior.text_at(1);
      }
      Statement(c, SQL_SHOW).text(status).text(reason).text(id).run();
      Statement(c, SQL_HIDDEN_FORGET).text(id).run();
      rebuild_best_of_run(c, id);
    }
  }

  void rebuild_best_of_run(Connection& c, const std::string& id) {
    // Looks up the run's board, day and player and rebuilds that player's best there; a run id
    // with no row changes nothing.
    Statement run(c, SQL_RUN_STATE);
    run.text(id);
    if (run.step()) rebuild_best(c, run.text_at(1), run.text_at(2), board_name_key(run.text_at(3)));
  }

  // The player's best on one board made again from their verified runs (a
  // hidden best falls back to the next), the counts and the board's size
  // moved with it.
  void rebuild_best(Connection& c, const std::string& board, const std::string& day, const std::string& key) {
    // Example: when a best of 500 m is hidden and 400 m is the next verified run, the counts move
    // from 500 to 400 and the size stays. With nothing else verified, the best is gone and the
    // size drops by one.
    double before = 0, after = 0;
    bool had = best_distance(c, board, day, key, before);
    Statement(c, SQL_BEST_DROP).text(board).text(day).text(key).run();
    Statement(c, SQL_BEST_REBUILD).text(key).text(board).text(day).text(key).run();
    bool has = best_distance(c, board, day, key, after);
    move_counts(c, board, day, had ? &before : nullptr, has ? &after : nullptr);
  }

  GroupCommit<Submission> submissions_;
  std::string path_;
  std::mutex mutex_;
  std::condition_variable wake_;
  // all_ owns every connection ever opened; free_ lists those not leased.
  std::vector<std::unique_ptr<Connection>> all_;
  std::vector<Connection*> free_;
};

}  // namespace

std::unique_ptr<BoardStorage> open_sqlite_storage(const std::string& path, std::string& error) {
  // Opens, migrates and frees claims; any StorageError on the way becomes the error text and a
  // null result.
  auto storage = std::make_unique<SqliteStorage>(path);
  try {
    storage->start();
  } catch (const StorageError& e) {
    error = e.what();
    return nullptr;
  }
  return storage;
}

std::unique_ptr<BoardStorage> open_sqlite_storage_as_is(const std::string& path, std::string& error) {
  // The file must already exist, since opening it with SQLITE_OPEN_CREATE would make an empty
  // database; the schema is then checked but not migrated.
  if (access(path.c_str(), F_OK) != 0) {
    error = "no database " + path;
    return nullptr;
  }
  auto storage = std::make_unique<SqliteStorage>(path);
  try {
    storage->check_schema();
  } catch (const StorageError& e) {
    error = e.what();
    return nullptr;
  }
  return storage;
}
