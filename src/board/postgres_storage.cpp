// The board's PostgreSQL engine (storage.h): for a board served by several
// processes on several machines. Each caller takes a connection of its own
// from a pool; every statement is prepared; the verification queue is taken
// with FOR UPDATE SKIP LOCKED, so verifiers anywhere never wait on each other
// and never get the same run; each write is one statement (its own
// transaction), so a submission is acknowledged only after its commit.
#include "board/pg_connection.h"
#include "board/storage.h"

#include <algorithm>
#include <thread>

namespace {

// board_name_key in SQL, for a name read from a row: ASCII only, never the
// server's locale, so every machine agrees.
#define NAME_KEY_SQL(col) "translate(" col ", 'ABCDEFGHIJKLMNOPQRSTUVWXYZ', 'abcdefghijklmnopqrstuvwxyz')"

// Migrations run under this advisory lock: processes starting together on
// one database migrate one after the other.
const char* const MIGRATION_LOCK = "SELECT pg_advisory_lock(7301029)";
const char* const MIGRATION_UNLOCK = "SELECT pg_advisory_unlock(7301029)";

const PgStatement RECORD_MIGRATION = {
    "record_migration", "INSERT INTO schema_migrations (number, name, applied_ms) "
    "VALUES ($1, $2, (extract(epoch FROM clock_timestamp()) * 1000)::bigint)"};
const PgStatement APPLIED_MIGRATIONS = {"applied_migrations", "SELECT number FROM schema_migrations"};

const PgStatement NAME_HOLDER = {"name_holder", "SELECT key_hash FROM players WHERE name_key = $1"};
const PgStatement CLAIM_NAME = {
    "claim_name",
    "INSERT INTO players (name_key, name, key_hash, created_ms) VALUES ($1, $2, $3, $4) "
    "ON CONFLICT (name_key) DO NOTHING RETURNING key_hash"};

// The run and its replay in one statement, so in one transaction.
const PgStatement INSERT_RUN = {
    "insert_run",
    "WITH r AS (INSERT INTO runs (id, key_hash, body_hash, player, board, day, game_version, address, "
    "  status, ticks, distance, submitted_ms) "
    "  VALUES ($1, $2, $3, $4, $5, $6, $7, $8, 'pending', $9, $10, $11) "
    "  ON CONFLICT DO NOTHING RETURNING id), "
    "b AS (INSERT INTO replays (run_id, body) SELECT id, $12 FROM r) "
    "SELECT id FROM r"};
const PgStatement RUN_OF_BODY = {"run_of_body", "SELECT id FROM runs WHERE key_hash = $1 AND body_hash = $2"};

// The oldest free pending run, locked while it is claimed; a row another
// verifier holds locked is skipped, not waited for.
const PgStatement TAKE_PENDING = {
    "take_pending",
    "WITH c AS (SELECT seq FROM runs WHERE status = 'pending' "
    "  AND (claimed_by IS NULL OR claim_until < $2) ORDER BY seq LIMIT 1 FOR UPDATE SKIP LOCKED), "
    "u AS (UPDATE runs SET claimed_by = $1, claim_until = $3 FROM c WHERE runs.seq = c.seq "
    "  RETURNING runs.id, runs.board, runs.day, runs.submitted_ms) "
    "SELECT u.id, u.board, u.day, u.submitted_ms, p.body FROM u JOIN replays p ON p.run_id = u.id"};

// The verdict, the player's best and the board's size in one statement (a
// rejected run keeps its header's ticks and distance). The
// best changes only for a longer run, or as long and submitted earlier; a
// player new to the board (the insert, xmax = 0) grows its size.
const PgStatement FINISH_RUN = {
    "finish_run",
    "WITH f AS (UPDATE runs SET status = $3, reason = $4, finished_ms = $7, "
    "  ticks = CASE WHEN $3 = 'verified' THEN $5 ELSE ticks END, "
    "  distance = CASE WHEN $3 = 'verified' THEN $6 ELSE distance END "
    "  WHERE id = $1 AND status = 'pending' AND claimed_by = $2 "
    "  RETURNING player, board, day, seq), "
    "b AS (INSERT INTO bests (board, day, name_key, player, run_id, run_seq, distance, ticks) "
    "  SELECT f.board, f.day, " NAME_KEY_SQL("f.player") ", f.player, $1, f.seq, $6, $5 FROM f "
    "  WHERE $3 = 'verified' "
    "  ON CONFLICT (board, day, name_key) DO UPDATE SET player = EXCLUDED.player, "
    "    run_id = EXCLUDED.run_id, run_seq = EXCLUDED.run_seq, distance = EXCLUDED.distance, "
    "    ticks = EXCLUDED.ticks "
    "  WHERE EXCLUDED.distance > bests.distance "
    "    OR (EXCLUDED.distance = bests.distance AND EXCLUDED.run_seq < bests.run_seq) "
    "  RETURNING (xmax = 0) AS fresh, board, day), "
    "s AS (INSERT INTO board_sizes (board, day, players) SELECT b.board, b.day, 1 FROM b WHERE b.fresh "
    "  ON CONFLICT (board, day) DO UPDATE SET players = board_sizes.players + 1) "
    "SELECT count(*) FROM f"};

const PgStatement RELEASE_CLAIMS = {
    "release_claims",
    "UPDATE runs SET claimed_by = NULL, claim_until = NULL "
    "WHERE status = 'pending' AND claimed_by IS NOT NULL AND claim_until < $1"};

const PgStatement GET_RUN = {
    "get_run",
    "SELECT id, status, reason, player, board, day, ticks, distance, seq, submitted_ms FROM runs WHERE id = $1"};
const PgStatement GET_REPLAY = {"get_replay", "SELECT body FROM replays WHERE run_id = $1"};

// The size and one page in one statement (one snapshot); a board with no
// entries still gives one row, its size, with NULL entry columns.
const PgStatement BOARD_PAGE = {
    "board_page",
    "SELECT s.players, e.player, e.distance, e.ticks, e.run_id "
    "FROM (SELECT coalesce((SELECT players FROM board_sizes WHERE board = $1 AND day = $2), 0) AS players) s "
    "LEFT JOIN LATERAL (SELECT player, distance, ticks, run_id, run_seq FROM bests "
    "  WHERE board = $1 AND day = $2 ORDER BY distance DESC, run_seq LIMIT $3 OFFSET $4) e ON true "
    "ORDER BY e.distance DESC, e.run_seq"};

// Players ahead: every best ahead of the run, less the player's own; each
// count a range of bests_order (longer, or as long and earlier), so the
// index answers it without the rows. Then the player's own best (b: none,
// or one row) and the bests ahead of it, counted the same way.
const PgStatement PLACE_OF = {
    "place_of",
    "WITH b AS (SELECT run_id, distance, run_seq FROM bests WHERE board = $1 AND day = $2 AND name_key = $3) "
    "SELECT (SELECT count(*) FROM bests WHERE board = $1 AND day = $2 AND distance > $4) "
    "  + (SELECT count(*) FROM bests WHERE board = $1 AND day = $2 AND distance = $4 AND run_seq < $5) "
    "  - (SELECT count(*) FROM b WHERE b.distance > $4 OR (b.distance = $4 AND b.run_seq < $5)), "
    "  coalesce((SELECT players FROM board_sizes WHERE board = $1 AND day = $2), 0), "
    "  EXISTS (SELECT 1 FROM b), "
    "  (SELECT run_id FROM b), "
    "  (SELECT count(*) FROM bests WHERE board = $1 AND day = $2 AND distance > (SELECT distance FROM b)) "
    "  + (SELECT count(*) FROM bests WHERE board = $1 AND day = $2 AND distance = (SELECT distance FROM b) "
    "      AND run_seq < (SELECT run_seq FROM b))"};

const PgStatement PENDING_COUNT = {"pending_count", "SELECT count(*) FROM runs WHERE status = 'pending'"};
const PgStatement PENDING_TICKS = {
    "pending_ticks", "SELECT coalesce(sum(ticks), 0)::bigint FROM runs WHERE status = 'pending' AND seq <= $1"};

// Doubles go to the server and back without losing a bit.
std::string exact(double v) {
  char buf[40];
  snprintf(buf, sizeof buf, "%.17g", v);
  return buf;
}

class PostgresStorage : public BoardStorage {
 public:
  bool open(const std::string& url, std::string& error) {
    url_ = url;
    PgConnection c;
    if (!pg_connect(c, url, error)) return false;
    if (!migrate(c, error)) return false;
    return true;
  }

  const char* engine() const override { return "postgresql"; }

  NameClaim claim_name(const std::string& name, const std::string& keyHash, int64_t nowMs) override {
    auto c = take();
    std::string key = board_name_key(name);
    PgResult held = must(pg_run(*c, NAME_HOLDER, {key}));
    if (held.rows() == 0) {
      PgResult ins = must(pg_run(*c, CLAIM_NAME, {key, name, keyHash, PgParam::integer(nowMs)}));
      if (ins.rows() == 1) return NameClaim::Held;
      held = must(pg_run(*c, NAME_HOLDER, {key}));  // another process claimed it just now
      if (held.rows() == 0) throw StorageError("players: a claimed name vanished");
    }
    return held.text(0, 0) == keyHash ? NameClaim::Held : NameClaim::TakenByOtherKey;
  }

  std::string insert_pending(const NewRun& run, bool& created) override {
    auto c = take();
    PgResult r = must(pg_run(*c, INSERT_RUN,
                             {run.id, run.keyHash, run.bodyHash, run.player, run.board, run.day, run.gameVersion,
                              run.address, PgParam::integer(run.ticks), exact(run.distance),
                              PgParam::integer(run.submittedMs), PgParam::bytes(run.body)}));
    if (r.rows() == 1) {
      created = true;
      return r.text(0, 0);
    }
    created = false;
    PgResult first = must(pg_run(*c, RUN_OF_BODY, {run.keyHash, run.bodyHash}));
    if (first.rows() == 1) return first.text(0, 0);
    // Same id from another key and body cannot happen (the id is made from
    // both); a lost race with its own resend is the only other case.
    throw StorageError("runs: the submission conflicts with a stored run of another key");
  }

  bool take_pending(const std::string& owner, int64_t nowMs, int64_t leaseMs, ClaimedRun& out) override {
    auto c = take();
    PgResult r = must(pg_run(*c, TAKE_PENDING,
                             {owner, PgParam::integer(nowMs), PgParam::integer(nowMs + leaseMs)}));
    if (r.rows() == 0) return false;
    out.id = r.text(0, 0);
    out.board = r.text(0, 1);
    out.day = r.text(0, 2);
    out.submittedMs = r.integer(0, 3);
    out.body = r.bytes(0, 4);
    return true;
  }

  bool finish_run(const std::string& id, const std::string& owner, bool verified, const std::string& reason,
                  uint32_t ticks, double distance, int64_t nowMs) override {
    auto c = take();
    PgResult r = must(pg_run(*c, FINISH_RUN,
                             {id, owner, verified ? "verified" : "rejected", reason, PgParam::integer(ticks),
                              exact(distance), PgParam::integer(nowMs)}));
    return r.integer(0, 0) == 1;
  }

  int64_t release_expired_claims(int64_t nowMs) override {
    auto c = take();
    PgResult r = must(pg_run(*c, RELEASE_CLAIMS, {PgParam::integer(nowMs)}));
    return r.changed();
  }

  bool get_run(const std::string& id, RunRecord& out) override {
    auto c = take();
    PgResult r = must(pg_run(*c, GET_RUN, {id}));
    if (r.rows() == 0) return false;
    out.id = r.text(0, 0);
    out.status = r.text(0, 1);
    out.reason = r.text(0, 2);
    out.player = r.text(0, 3);
    out.board = r.text(0, 4);
    out.day = r.text(0, 5);
    out.ticks = static_cast<uint32_t>(r.integer(0, 6));
    out.distance = r.real(0, 7);
    out.seq = r.integer(0, 8);
    out.submittedMs = r.integer(0, 9);
    return true;
  }

  bool get_replay(const std::string& id, std::string& body) override {
    auto c = take();
    PgResult r = must(pg_run(*c, GET_REPLAY, {id}, /*binaryResult=*/true));
    if (r.rows() == 0) return false;
    body = r.bytes(0, 0);
    return true;
  }

  BoardPage board_page(const std::string& board, const std::string& day, int64_t limit, int64_t offset) override {
    auto c = take();
    PgResult r = must(pg_run(*c, BOARD_PAGE,
                             {board, day, PgParam::integer(std::max<int64_t>(limit, 0)),
                              PgParam::integer(std::max<int64_t>(offset, 0))}));
    BoardPage page;
    page.total = r.rows() ? r.integer(0, 0) : 0;
    for (int i = 0; i < r.rows(); ++i) {
      if (r.is_null(i, 1)) continue;
      BoardEntry e;
      e.rank = std::max<int64_t>(offset, 0) + static_cast<int64_t>(page.entries.size()) + 1;
      e.player = r.text(i, 1);
      e.distance = r.real(i, 2);
      e.ticks = static_cast<uint32_t>(r.integer(i, 3));
      e.run = r.text(i, 4);
      page.entries.push_back(std::move(e));
    }
    return page;
  }

  RunPlace place_of(const RunRecord& run) override {
    auto c = take();
    PgResult r = must(pg_run(*c, PLACE_OF,
                             {run.board, run.day, board_name_key(run.player), exact(run.distance),
                              PgParam::integer(run.seq)}));
    RunPlace p;
    p.rank = 1 + r.integer(0, 0);
    bool listed = r.text(0, 2) == "t";
    p.of = r.integer(0, 1) + (listed ? 0 : 1);
    p.bestRank = listed ? 1 + r.integer(0, 4) : 0;
    p.bestRun = listed ? r.text(0, 3) : "";
    return p;
  }

  int64_t pending_count() override {
    auto c = take();
    return must(pg_run(*c, PENDING_COUNT, {})).integer(0, 0);
  }

  int64_t pending_ticks_through(int64_t seq) override {
    auto c = take();
    return must(pg_run(*c, PENDING_TICKS, {PgParam::integer(seq)})).integer(0, 0);
  }

 private:
  // A connection of its own for this call (the pool opens them as needed).
  PgPool::Lease take() {
    std::string error;
    auto lease = pool_.take(url_, error);
    if (!lease) throw StorageError("postgresql: " + error);
    return std::move(*lease);
  }

  static PgResult must(PgResult r) {
    if (!r.ok()) throw StorageError("postgresql: " + r.error());
    return r;
  }

  // The numbered steps not yet applied, each in a transaction of its own,
  // under an advisory lock held on this connection.
  bool migrate(PgConnection& c, std::string& error) {
    PgResult lock = pg_exec(c, MIGRATION_LOCK);
    if (!lock.ok()) {
      error = "postgresql: " + lock.error();
      return false;
    }
    bool ok = apply_migrations(c, error);
    pg_exec(c, MIGRATION_UNLOCK);
    return ok;
  }

  bool apply_migrations(PgConnection& c, std::string& error) {
    PgResult made = pg_exec(c,
                            "CREATE TABLE IF NOT EXISTS schema_migrations (number INTEGER PRIMARY KEY, "
                            "name TEXT NOT NULL, applied_ms BIGINT NOT NULL)");
    if (!made.ok()) {
      error = "postgresql: schema_migrations: " + made.error();
      return false;
    }
    PgResult applied = pg_run(c, APPLIED_MIGRATIONS, {});
    if (!applied.ok()) {
      error = "postgresql: schema_migrations: " + applied.error();
      return false;
    }
    std::vector<int64_t> done;
    for (int i = 0; i < applied.rows(); ++i) done.push_back(applied.integer(i, 0));
    int64_t newest = done.empty() ? 0 : *std::max_element(done.begin(), done.end());
    const auto& steps = board_migrations();
    int64_t known = steps.empty() ? 0 : steps.back().number;
    if (newest > known) {
      error = "postgresql: the database's schema is step " + std::to_string(newest) +
              ", newer than this server knows (" + std::to_string(known) + "): update the server";
      return false;
    }
    for (const Migration& m : steps) {
      if (std::find(done.begin(), done.end(), m.number) != done.end()) continue;
      PgResult step = pg_exec(c, "BEGIN");
      if (step.ok()) step = pg_exec(c, m.postgresql);
      if (step.ok())
        step = pg_run(c, RECORD_MIGRATION, {PgParam::integer(m.number), m.name});
      if (step.ok()) step = pg_exec(c, "COMMIT");
      if (!step.ok()) {
        pg_exec(c, "ROLLBACK");
        error = "postgresql: migration " + std::to_string(m.number) + " (" + m.name + "): " + step.error();
        return false;
      }
    }
    return true;
  }

  std::string url_;
  PgPool pool_;
};

}  // namespace

std::unique_ptr<BoardStorage> open_postgresql_storage(const std::string& url, std::string& error) {
  auto db = std::make_unique<PostgresStorage>();
  if (!db->open(url, error)) return nullptr;
  return db;
}
