// The board's PostgreSQL engine (storage.h): for a board served by several
// processes on several machines. Each caller takes a connection of its own
// from a pool; every statement is prepared; the verification queue is taken
// with FOR UPDATE SKIP LOCKED, so verifiers anywhere never wait on each other
// and never get the same run; each write is one statement (its own
// transaction), so a submission (its name's claim and its run in one
// statement) is acknowledged only after its commit.
#include "board/best_counts.h"
#include "board/pg_connection.h"
#include "board/storage.h"

#include <algorithm>
#include <atomic>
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
const PgStatement MIGRATION_TIMES = {"migration_times",
                                     "SELECT number, name, applied_ms FROM schema_migrations ORDER BY number"};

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

// A submission in one statement, so in one transaction and one commit: the
// queue's kept length (nothing is stored when $14 runs or more wait), the
// name's claim (kept when new), who holds the name, and the run with its
// replay only when this key holds it; a resend (same key and body) inserts
// nothing, and a run whose id is another key's (which ids made from both
// hashes never are) fails the statement, its claim with it. The holder is NULL only when another transaction claimed the name
// after this statement's snapshot began: the statement is run again, and
// sees it. Gives: room in the queue, the holder, the new run's id (NULL when
// none), the pending ticks before it.
const PgStatement SUBMIT = {
    "submit",
    "WITH q AS (SELECT coalesce(sum(runs), 0) AS runs, coalesce(sum(ticks), 0) AS ticks FROM queue_length), "
    "c AS (INSERT INTO players (name_key, name, key_hash, created_ms) SELECT $13, $4, $2, $11 FROM q "
    "  WHERE q.runs < $14::bigint ON CONFLICT (name_key) DO NOTHING RETURNING key_hash), "
    "h AS (SELECT coalesce((SELECT key_hash FROM c), (SELECT key_hash FROM players WHERE name_key = $13)) AS key_hash), "
    "r AS (INSERT INTO runs (id, key_hash, body_hash, player, board, day, game_version, address, "
    "  status, ticks, distance, submitted_ms) "
    "  SELECT $1, $2, $3, $4, $5, $6, $7, $8, 'pending', $9, $10, $11 FROM h, q "
    "  WHERE h.key_hash = $2 AND q.runs < $14::bigint "
    "  ON CONFLICT (key_hash, body_hash) DO NOTHING RETURNING id), "
    "b AS (INSERT INTO replays (run_id, body) SELECT id, $12 FROM r) "
    "SELECT (SELECT runs FROM q) < $14::bigint, (SELECT key_hash FROM h), (SELECT id FROM r), (SELECT ticks FROM q)"};
const PgStatement QUEUE_LENGTH = {"queue_length",
                                  "SELECT coalesce(sum(runs), 0), coalesce(sum(ticks), 0) FROM queue_length"};

// The oldest free pending run, locked while it is claimed; a row another
// verifier holds locked is skipped, not waited for.
const PgStatement TAKE_PENDING = {
    "take_pending",
    "WITH c AS (SELECT seq FROM runs WHERE status = 'pending' "
    "  AND (claimed_by IS NULL OR claim_until < $2) ORDER BY seq LIMIT 1 FOR UPDATE SKIP LOCKED), "
    "u AS (UPDATE runs SET claimed_by = $1, claim_until = $3 FROM c WHERE runs.seq = c.seq "
    "  RETURNING runs.id, runs.board, runs.day, runs.submitted_ms) "
    "SELECT u.id, u.board, u.day, u.submitted_ms, p.body FROM u JOIN replays p ON p.run_id = u.id"};

// The verdict (a rejected run keeps its header's ticks and distance); a
// verified run is then offered to its player's best (BEST_OFFER), in the same
// transaction.
const PgStatement FINISH_MARK = {
    "finish_mark",
    "UPDATE runs SET status = $3, reason = $4, finished_ms = $7, "
    "  ticks = CASE WHEN $3 = 'verified' THEN $5::bigint ELSE ticks END, "
    "  distance = CASE WHEN $3 = 'verified' THEN $6::float8 ELSE distance END "
    "  WHERE id = $1 AND status = 'pending' AND claimed_by = $2 "
    "  RETURNING player, board, day, seq"};

// A player's best on a board changes under this transaction-long lock on the
// (board, day, player), so that the best read before a change is the one the
// change replaces, even for a player's first best (no row to lock yet); the
// counts then move by exactly that change.
const PgStatement BEST_LOCK = {
    "best_lock", "SELECT pg_advisory_xact_lock(7301030, hashtext($1 || '/' || $2 || '/' || $3))"};

// The run becomes the player's best when there is none, or it is longer, or
// as long and submitted earlier: gives the best's distance before (NULL: none)
// and after (NULL: unchanged).
const PgStatement BEST_OFFER = {
    "best_offer",
    "WITH o AS (SELECT distance FROM bests WHERE board = $1 AND day = $2 AND name_key = $3), "
    "u AS (INSERT INTO bests (board, day, name_key, player, run_id, run_seq, distance, ticks) "
    "  VALUES ($1, $2, $3, $4, $5, $6, $7, $8) "
    "  ON CONFLICT (board, day, name_key) DO UPDATE SET player = EXCLUDED.player, "
    "    run_id = EXCLUDED.run_id, run_seq = EXCLUDED.run_seq, distance = EXCLUDED.distance, "
    "    ticks = EXCLUDED.ticks "
    "  WHERE EXCLUDED.distance > bests.distance "
    "    OR (EXCLUDED.distance = bests.distance AND EXCLUDED.run_seq < bests.run_seq) "
    "  RETURNING distance) "
    "SELECT (SELECT distance FROM o), (SELECT distance FROM u)"};

// A best's move among the counts (board/best_counts.h: rows in the moves'
// order, the same in every writer, so two writers never wait on each other in
// a circle), then the board's size by the move's delta of players.
const PgStatement COUNTS_MOVE = {
    "counts_move",
    "WITH m AS (INSERT INTO best_counts (board, day, level, bucket, players) "
    "  SELECT $1, $2, u.l, u.b, u.d FROM unnest($3::int[], $4::bigint[], $5::bigint[]) WITH ORDINALITY "
    "    AS u(l, b, d, n) ORDER BY u.n "
    "  ON CONFLICT (board, day, level, bucket) DO UPDATE SET players = best_counts.players + EXCLUDED.players) "
    "INSERT INTO board_sizes (board, day, players) SELECT $1, $2, $6::bigint WHERE $6::bigint <> 0 "
    "ON CONFLICT (board, day) DO UPDATE SET players = board_sizes.players + EXCLUDED.players"};

// Prints are recorded one after another under an advisory lock on the print
// (taken in its own statement, so that the statements after it see what the
// transaction it waited for committed).
const PgStatement PRINT_LOCK = {"print_lock", "SELECT pg_advisory_xact_lock(hashtextextended($1, 0))"};
const PgStatement PRINT_ADD = {
    "print_add",
    "INSERT INTO run_prints (run_id, board, day, print) SELECT id, board, day, $2 FROM runs WHERE id = $1 "
    "ON CONFLICT (run_id) DO NOTHING"};
const PgStatement PRINT_EARLIER = {
    "print_earlier",
    "SELECT p.run_id FROM run_prints me JOIN runs mine ON mine.id = me.run_id "
    "JOIN run_prints p ON p.board = me.board AND p.day = me.day AND p.print = me.print AND p.seq < me.seq "
    "JOIN runs x ON x.id = p.run_id JOIN replays r ON r.run_id = p.run_id "
    "WHERE me.run_id = $1 AND x.status <> 'rejected' "
    "AND " NAME_KEY_SQL("x.player") " <> " NAME_KEY_SQL("mine.player") " ORDER BY p.seq LIMIT $2"};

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
const PgStatement RANKING_PAGE = {
    "ranking_page",
    "SELECT s.players, e.player, e.distance, e.ticks, e.run_id "
    "FROM (SELECT coalesce((SELECT players FROM board_sizes WHERE board = $1 AND day = $2), 0) AS players) s "
    "LEFT JOIN LATERAL (SELECT player, distance, ticks, run_id, run_seq FROM bests "
    "  WHERE board = $1 AND day = $2 ORDER BY distance DESC, run_seq LIMIT $3 OFFSET $4) e ON true "
    "ORDER BY e.distance DESC, e.run_seq"};

// A run's place in one round trip (migrations.cpp: best_place): $1 the board,
// $2 the day, $3 the run's distance, $4 its seq, $5 its fine bucket, $6 the
// bucket's end, $7 the player's name key.
const PgStatement PLACE = {"place", "SELECT * FROM best_place($1, $2, $3::float8, $4::bigint, $5::bigint, $6::float8, $7)"};

const PgStatement PENDING_TICKS = {
    "pending_ticks", "SELECT coalesce(sum(ticks), 0)::bigint FROM runs WHERE status = 'pending' AND seq <= $1"};


// Submissions counted where every server sees them (storage.h: count_use).
// Committed without waiting for the log's flush (synchronous_commit off for
// this statement's own transaction): a count lost in a crash of the database
// only lets a caller send its window's uses again, while a flush for each of
// the two counts of every submission would cost more than the submission's
// own durable commit.
// One caller's use (`who`, at `now`, windows `window` long): a window opens
// at a caller's first use; an ended one starts again at this use. Counted once
// for each row of `from` (none: not counted).
#define COUNT_ONE_USE(who, now, window, from)                                                         \
  "INSERT INTO rate_counts (who, window_start_ms, uses) SELECT " who ", " now "::bigint, 1 FROM " from " " \
  "ON CONFLICT (who) DO UPDATE SET "                                                                   \
  "  window_start_ms = CASE WHEN rate_counts.window_start_ms <= " now "::bigint - " window "::bigint "    \
  "    THEN " now "::bigint ELSE rate_counts.window_start_ms END, "                                      \
  "  uses = CASE WHEN rate_counts.window_start_ms <= " now "::bigint - " window "::bigint THEN 1 "        \
  "    ELSE rate_counts.uses + 1 END "                                                                 \
  "RETURNING window_start_ms, uses"
const PgStatement COUNT_USE = {"count_use",
                               "WITH unflushed AS (SELECT set_config('synchronous_commit', 'off', true)) "
                               COUNT_ONE_USE("$1", "$2", "$3", "unflushed")};
// count_submission's one statement: the address's use ($1), then the key's
// ($2) only when the address is within its limit ($5), unflushed as
// COUNT_USE is, and the moderators' refusal of the key's hash ($6) or the name
// ($7), as REFUSAL reads it.
const PgStatement COUNT_SUBMISSION = {
    "count_submission",
    "WITH unflushed AS (SELECT set_config('synchronous_commit', 'off', true)), "
    "address AS (" COUNT_ONE_USE("$1", "$3", "$4", "unflushed") "), "
    "key AS (" COUNT_ONE_USE("$2", "$3", "$4", "address WHERE address.uses <= $5::bigint") ") "
    "SELECT address.window_start_ms, address.uses, key.window_start_ms, key.uses, "
    "  (SELECT reason FROM bans WHERE key_hash = $6), (SELECT reason FROM name_blocks WHERE name_key = $7) "
    "FROM address LEFT JOIN key ON true"};
const PgStatement SWEEP_USES = {"sweep_uses",
                                "DELETE FROM rate_counts WHERE window_start_ms <= $1::bigint - $2::bigint"};

// Moderation (storage.h: moderate), each action in one transaction.
const PgStatement MIGRATIONS_DONE = {"migrations_done", "SELECT count(*) FROM schema_migrations"};
const PgStatement REFUSAL = {
    "refusal",
    "SELECT (SELECT reason FROM bans WHERE key_hash = $1), (SELECT reason FROM name_blocks WHERE name_key = $2)"};
const PgStatement BLOCK_REASON = {"block_reason", "SELECT reason FROM name_blocks WHERE name_key = $1"};
const PgStatement RUN_STATE = {"run_state", "SELECT status, board, day, player FROM runs WHERE id = $1 FOR UPDATE"};
const PgStatement HIDE = {
    "hide",
    "WITH k AS (INSERT INTO hidden_runs (run_id, prior_status, prior_reason, cause, hidden_ms) "
    "  SELECT id, status, reason, $2, $3 FROM runs WHERE id = $1 AND status <> 'hidden' RETURNING run_id) "
    "UPDATE runs SET status = 'hidden', reason = $4, claimed_by = NULL, claim_until = NULL "
    "FROM k WHERE runs.id = k.run_id"};
const PgStatement SHOW = {
    "show",
    "WITH h AS (DELETE FROM hidden_runs WHERE run_id = $1 RETURNING run_id, prior_status, prior_reason) "
    "UPDATE runs SET status = h.prior_status, reason = h.prior_reason FROM h WHERE runs.id = h.run_id"};
const PgStatement RUNS_OF_KEY = {"runs_of_key", "SELECT id FROM runs WHERE key_hash = $1 AND status <> 'hidden'"};
const PgStatement RUNS_OF_NAME = {
    "runs_of_name", "SELECT id FROM runs WHERE " NAME_KEY_SQL("player") " = $1 AND status <> 'hidden'"};
const PgStatement BANNED_RUNS_OF_KEY = {
    "banned_runs_of_key",
    "SELECT h.run_id FROM hidden_runs h JOIN runs r ON r.id = h.run_id WHERE h.cause = 'ban' AND r.key_hash = $1"};
const PgStatement PLAYER_OF_NAME = {"player_of_name", "SELECT name, key_hash FROM players WHERE name_key = $1"};
const PgStatement BAN = {
    "ban",
    "INSERT INTO bans (key_hash, reason, banned_ms) VALUES ($1, $2, $3) "
    "ON CONFLICT (key_hash) DO UPDATE SET reason = EXCLUDED.reason, banned_ms = EXCLUDED.banned_ms"};
const PgStatement UNBAN = {"unban", "DELETE FROM bans WHERE key_hash = $1"};
const PgStatement BLOCK_NAME = {
    "block_name",
    "INSERT INTO name_blocks (name_key, reason, blocked_ms) VALUES ($1, $2, $3) "
    "ON CONFLICT (name_key) DO UPDATE SET reason = EXCLUDED.reason, blocked_ms = EXCLUDED.blocked_ms"};
const PgStatement UNBLOCK_NAME = {"unblock_name", "DELETE FROM name_blocks WHERE name_key = $1"};
const PgStatement PLAYER_DROP = {"player_drop", "DELETE FROM players WHERE name_key = $1"};
const PgStatement PLAYER_ADD = {
    "player_add", "INSERT INTO players (name_key, name, key_hash, created_ms) VALUES ($1, $2, $3, $4)"};
const PgStatement BOARDS_OF_NAME = {
    "boards_of_name", "SELECT DISTINCT board, day FROM runs WHERE " NAME_KEY_SQL("player") " = $1 AND key_hash = $2"};
const PgStatement RENAME_RUNS = {
    "rename_runs", "UPDATE runs SET player = $1 WHERE " NAME_KEY_SQL("player") " = $2 AND key_hash = $3"};
// The player's best on one board made again from their verified runs (after
// BEST_DROP), and the board's size counted again: a hidden best falls back to
// the player's next verified run.
// Each gives the dropped or the new best's distance, for the counts' move.
const PgStatement REBUILD_BEST = {
    "rebuild_best",
    "WITH n AS (SELECT player, id, seq, distance, ticks FROM runs WHERE board = $1 AND day = $2 "
    "  AND " NAME_KEY_SQL("player") " = $3 AND status = 'verified' ORDER BY distance DESC, seq LIMIT 1) "
    "INSERT INTO bests (board, day, name_key, player, run_id, run_seq, distance, ticks) "
    "SELECT $1, $2, $3, player, id, seq, distance, ticks FROM n RETURNING distance"};
const PgStatement BEST_DROP = {
    "best_drop", "DELETE FROM bests WHERE board = $1 AND day = $2 AND name_key = $3 RETURNING distance"};
const PgStatement LOG_ADD = {
    "log_add", "INSERT INTO moderation_log (at_ms, by_name, action, target, reason) VALUES ($1, $2, $3, $4, $5)"};
const PgStatement LOG_NEWEST = {
    "log_newest", "SELECT at_ms, by_name, action, target, reason FROM moderation_log ORDER BY seq DESC LIMIT $1"};
const PgStatement RUNS_WITH_STATUS = {
    "runs_with_status",
    "SELECT id, status, reason, player, board, day, ticks, distance, seq, submitted_ms FROM runs "
    "WHERE status = $1 AND submitted_ms >= $2 AND submitted_ms < $3 ORDER BY seq LIMIT $4"};


// The finished runs outside each past board's top (storage.h: prune_replays).
const PgStatement PRUNE = {
    "prune",
    "DELETE FROM replays WHERE run_id IN ("
    "  SELECT id FROM runs WHERE status <> 'pending' AND ("
    "    (board = 'daily' AND day < $1 AND id NOT IN (SELECT run_id FROM ("
    "      SELECT run_id, row_number() OVER (PARTITION BY day ORDER BY distance DESC, run_seq) AS place "
    "      FROM bests WHERE board = 'daily' AND day < $1) AS ranked WHERE place <= $3)) "
    "    OR (board = 'open' AND submitted_ms < $2 AND id NOT IN ("
    "      SELECT run_id FROM bests WHERE board = 'open' ORDER BY distance DESC, run_seq LIMIT $3))))"};


const PgStatement REVERIFY_QUEUE = {
    "reverify_queue",
    "INSERT INTO reverify_queue (run_id, requested_ms) SELECT id, $1 FROM runs "
    "WHERE status IN ('verified', 'rejected') AND board = $2 AND day = $3 AND ($4 = '' OR game_version = $4) "
    "AND EXISTS (SELECT 1 FROM replays WHERE run_id = runs.id) ON CONFLICT (run_id) DO NOTHING"};
const PgStatement TAKE_REVERIFY = {
    "take_reverify",
    "WITH c AS (SELECT q.run_id FROM reverify_queue q JOIN runs r ON r.id = q.run_id "
    "  WHERE q.claimed_by IS NULL OR q.claim_until < $2 ORDER BY r.seq LIMIT 1 FOR UPDATE OF q SKIP LOCKED), "
    "u AS (UPDATE reverify_queue SET claimed_by = $1, claim_until = $3 FROM c "
    "  WHERE reverify_queue.run_id = c.run_id RETURNING reverify_queue.run_id) "
    "SELECT r.id, r.board, r.day, r.submitted_ms, p.body FROM u JOIN runs r ON r.id = u.run_id "
    "JOIN replays p ON p.run_id = u.run_id"};
const PgStatement REVERIFY_DONE = {"reverify_done",
                                   "DELETE FROM reverify_queue WHERE run_id = $1 AND claimed_by = $2"};
const PgStatement REVERIFIED = {
    "reverified",
    "UPDATE runs SET status = $2, reason = $3, ticks = CASE WHEN $2 = 'verified' THEN $4::bigint ELSE ticks END, "
    "distance = CASE WHEN $2 = 'verified' THEN $5::double precision ELSE distance END, finished_ms = $6 "
    "WHERE id = $1 AND status IN ('verified', 'rejected')"};

// The refusal in columns `from` (a ban's reason) and from+1 (a name block's)
// of a result's first row, as submission_refusal words it.
std::string refusal_of(const PgResult& r, int from, const std::string& name) {
  if (!r.is_null(0, from)) return "this player is banned: " + r.text(0, from);
  if (!r.is_null(0, from + 1)) return "the name " + name + " was withdrawn: " + r.text(0, from + 1);
  return "";
}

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

  // Not one writer here: each submission is its own statement and commit
  // from the caller's own connection, and the server groups the flushes of
  // commits that come together (a commit waiting for the log's flush finds
  // it done by another's; commit_delay widens the group). Measured on two
  // busy cores, one writer taking a process's submissions in turn was slower
  // than this, the flush being cheap beside the statements' own work.
  StoredSubmission store_submission(const NewRun& run, int64_t maxPending) override {
    auto c = take();
    StoredSubmission out;
    std::vector<PgParam> params = {run.id, run.keyHash, run.bodyHash, run.player, run.board, run.day,
                                   run.gameVersion, run.address, PgParam::integer(run.ticks), exact(run.distance),
                                   PgParam::integer(run.submittedMs), PgParam::bytes(run.body),
                                   board_name_key(run.player), PgParam::integer(maxPending)};
    PgResult r = must(pg_run(*c, SUBMIT, params));
    if (r.text(0, 0) != "t") return out;  // QueueFull
    if (r.is_null(0, 1)) r = must(pg_run(*c, SUBMIT, params));  // the name was claimed after the snapshot
    if (r.text(0, 0) != "t") return out;
    if (r.is_null(0, 1)) throw StorageError("players: a claimed name vanished");
    if (r.text(0, 1) != run.keyHash) {
      out.outcome = Stored::NameTaken;
      return out;
    }
    if (!r.is_null(0, 2)) {
      out.outcome = Stored::Created;
      out.id = run.id;
      out.pendingTicks = r.integer(0, 3) + run.ticks;
      return out;
    }
    PgResult first = must(pg_run(*c, RUN_OF_BODY, {run.keyHash, run.bodyHash}));
    if (first.rows() != 1) throw StorageError("runs: the submission conflicts with a stored run of another key");
    out.outcome = Stored::Resent;
    out.id = first.text(0, 0);
    return out;
  }

  // A run claimed for `owner` until nowMs + leaseMs by `statement` (a pending
  // run, or one queued to be played again): id, board, day, submitted, body.
  bool claim(const PgStatement& statement, const std::string& owner, int64_t nowMs, int64_t leaseMs, ClaimedRun& out) {
    auto c = take();
    PgResult r = must(pg_run(*c, statement, {owner, PgParam::integer(nowMs), PgParam::integer(nowMs + leaseMs)}));
    if (r.rows() == 0) return false;
    out.id = r.text(0, 0);
    out.board = r.text(0, 1);
    out.day = r.text(0, 2);
    out.submittedMs = r.integer(0, 3);
    out.body = r.bytes(0, 4);
    return true;
  }

  bool take_pending(const std::string& owner, int64_t nowMs, int64_t leaseMs, ClaimedRun& out) override {
    return claim(TAKE_PENDING, owner, nowMs, leaseMs, out);
  }

  bool finish_run(const std::string& id, const std::string& owner, bool verified, const std::string& reason,
                  uint32_t ticks, double distance, int64_t nowMs) override {
    auto c = take();
    must(pg_exec(*c, "BEGIN"));
    try {
      PgResult r = must(pg_run(*c, FINISH_MARK,
                               {id, owner, verified ? "verified" : "rejected", reason, PgParam::integer(ticks),
                                exact(distance), PgParam::integer(nowMs)}));
      if (r.rows() == 0) {
        pg_exec(*c, "ROLLBACK");
        return false;
      }
      if (verified) {
        std::string player = r.text(0, 0), board = r.text(0, 1), day = r.text(0, 2), key = board_name_key(player);
        must(pg_run(*c, BEST_LOCK, {board, day, key}));
        PgResult offer = must(pg_run(*c, BEST_OFFER,
                                     {board, day, key, player, id, PgParam::integer(r.integer(0, 3)),
                                      exact(distance), PgParam::integer(ticks)}));
        if (!offer.is_null(0, 1)) {
          double before = offer.real(0, 0), after = offer.real(0, 1);
          move_counts(*c, board, day, offer.is_null(0, 0) ? nullptr : &before, &after);
        }
      }
      must(pg_exec(*c, "COMMIT"));
      return true;
    } catch (...) {
      pg_exec(*c, "ROLLBACK");
      throw;
    }
  }

  std::vector<std::string> register_print(const std::string& id, const std::string& print, int64_t limit) override {
    auto c = take();
    std::vector<std::string> out;
    must(pg_exec(*c, "BEGIN"));
    try {
      // Not flushed on its own: the run's verdict, committed after it, flushes
      // the log past it; a print lost before that is recorded again.
      must(pg_exec(*c, "SET LOCAL synchronous_commit = off"));
      must(pg_run(*c, PRINT_LOCK, {print}));
      must(pg_run(*c, PRINT_ADD, {id, print}));
      PgResult r = must(pg_run(*c, PRINT_EARLIER, {id, PgParam::integer(limit)}));
      for (int row = 0; row < r.rows(); row++) out.push_back(r.text(row, 0));
      must(pg_exec(*c, "COMMIT"));
    } catch (...) {
      pg_exec(*c, "ROLLBACK");
      throw;
    }
    return out;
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

  RankingPage ranking_page(const std::string& board, const std::string& day, int64_t limit, int64_t offset) override {
    auto c = take();
    PgResult r = must(pg_run(*c, RANKING_PAGE,
                             {board, day, PgParam::integer(std::max<int64_t>(limit, 0)),
                              PgParam::integer(std::max<int64_t>(offset, 0))}));
    RankingPage page;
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
    int64_t runBucket = place_bucket(run.distance);
    PgResult r = must(pg_run(*c, PLACE,
                             {run.board, run.day, exact(run.distance), PgParam::integer(run.seq),
                              PgParam::integer(runBucket), exact(place_bucket_end(runBucket)),
                              board_name_key(run.player)}));
    bool listed = !r.is_null(0, 0);
    double bestDistance = listed ? r.real(0, 1) : 0;
    int64_t bestSeq = listed ? r.integer(0, 2) : 0;
    RunPlace p;
    // Among the other players: the player's own best leaves the count when it is ahead.
    bool ownAhead = listed && (bestDistance > run.distance || (bestDistance == run.distance && bestSeq < run.seq));
    p.rank = 1 + r.integer(0, 4) - (ownAhead ? 1 : 0);
    p.of = r.integer(0, 3) + (listed ? 0 : 1);
    p.bestRank = listed ? 1 + r.integer(0, 5) : 0;
    p.bestRun = listed ? r.text(0, 0) : "";
    return p;
  }

  int64_t pending_count() override {
    auto c = take();
    return must(pg_run(*c, QUEUE_LENGTH, {})).integer(0, 0);
  }

  int64_t pending_ticks_through(int64_t seq) override {
    auto c = take();
    return must(pg_run(*c, PENDING_TICKS, {PgParam::integer(seq)})).integer(0, 0);
  }

  // Ended windows are dropped every 1024 counts, so the table stays small.
  void sweep_uses_now_and_then(PgConnection& c, int64_t nowMs, int64_t windowMs) {
    if (++uses_ % 1024 == 0) must(pg_run(c, SWEEP_USES, {PgParam::integer(nowMs), PgParam::integer(windowMs)}));
  }

  bool count_use(const std::string& who, int64_t nowMs, int64_t windowMs, int64_t& windowStartMs,
                 int64_t& uses) override {
    auto c = take();
    sweep_uses_now_and_then(*c, nowMs, windowMs);
    PgResult r = must(pg_run(*c, COUNT_USE, {who, PgParam::integer(nowMs), PgParam::integer(windowMs)}));
    windowStartMs = r.integer(0, 0);
    uses = r.integer(0, 1);
    return true;
  }

  std::string submission_refusal(const std::string& name, const std::string& keyHash) override {
    auto c = take();
    PgResult r = must(pg_run(*c, REFUSAL, {keyHash, board_name_key(name)}));
    return refusal_of(r, 0, name);
  }

  SubmissionUses count_submission(const std::string& addressWho, int64_t addressLimit, const std::string& keyWho,
                                  const std::string& name, const std::string& keyHash, int64_t nowMs,
                                  int64_t windowMs) override {
    auto c = take();
    sweep_uses_now_and_then(*c, nowMs, windowMs);
    PgResult r = must(pg_run(*c, COUNT_SUBMISSION,
                             {addressWho, keyWho, PgParam::integer(nowMs), PgParam::integer(windowMs),
                              PgParam::integer(addressLimit), keyHash, board_name_key(name)}));
    SubmissionUses u;
    u.shared = true;
    u.addressWindowStartMs = r.integer(0, 0);
    u.addressUses = r.integer(0, 1);
    u.keyWindowStartMs = r.integer(0, 2);  // 0s: the key was not counted
    u.keyUses = r.integer(0, 3);
    u.refusal = refusal_of(r, 4, name);
    return u;
  }

  std::string moderate(const Moderation& m) override {
    auto c = take();
    must(pg_exec(*c, "BEGIN"));
    try {
      std::string why = apply(*c, m);
      if (!why.empty()) {
        pg_exec(*c, "ROLLBACK");
        return why;
      }
      add_log_line(*c, log_entry_of(m));
      must(pg_exec(*c, "COMMIT"));
    } catch (...) {
      pg_exec(*c, "ROLLBACK");
      throw;
    }
    return "";
  }

  std::vector<ModerationEntry> moderation_log(int64_t limit) override {
    auto c = take();
    PgResult r = must(pg_run(*c, LOG_NEWEST, {PgParam::integer(limit)}));
    std::vector<ModerationEntry> out;
    for (int i = 0; i < r.rows(); ++i)
      out.push_back({r.integer(i, 0), r.text(i, 1), r.text(i, 2), r.text(i, 3), r.text(i, 4)});
    return out;
  }

  std::vector<RunRecord> runs_with_status(const std::string& status, int64_t fromMs, int64_t toMs,
                                          int64_t limit) override {
    auto c = take();
    PgResult r = must(pg_run(*c, RUNS_WITH_STATUS,
                             {status, PgParam::integer(fromMs), PgParam::integer(toMs), PgParam::integer(limit)}));
    std::vector<RunRecord> out;
    for (int i = 0; i < r.rows(); ++i) {
      RunRecord run;
      run.id = r.text(i, 0);
      run.status = r.text(i, 1);
      run.reason = r.text(i, 2);
      run.player = r.text(i, 3);
      run.board = r.text(i, 4);
      run.day = r.text(i, 5);
      run.ticks = static_cast<uint32_t>(r.integer(i, 6));
      run.distance = r.real(i, 7);
      run.seq = r.integer(i, 8);
      run.submittedMs = r.integer(i, 9);
      out.push_back(std::move(run));
    }
    return out;
  }


  int64_t prune_replays(const std::string& beforeDay, int64_t beforeMs, int64_t keepTop,
                        const ModerationEntry& entry) override {
    auto c = take();
    must(pg_exec(*c, "BEGIN"));
    try {
      int64_t dropped =
          must(pg_run(*c, PRUNE, {beforeDay, PgParam::integer(beforeMs), PgParam::integer(keepTop)})).changed();
      ModerationEntry logged = entry;
      logged.reason += " (" + std::to_string(dropped) + " replays dropped)";
      add_log_line(*c, logged);
      must(pg_exec(*c, "COMMIT"));
      return dropped;
    } catch (...) {
      pg_exec(*c, "ROLLBACK");
      throw;
    }
  }

  std::vector<AppliedMigration> applied_migrations() override {
    auto c = take();
    PgResult rows = must(pg_run(*c, MIGRATION_TIMES, {}));
    std::vector<AppliedMigration> applied;
    for (int i = 0; i < rows.rows(); ++i)
      applied.push_back({rows.integer(i, 0), rows.text(i, 1), rows.integer(i, 2)});
    return applied;
  }

  std::string backup_to(const std::string&) override {
    return "a PostgreSQL board is backed up with pg_dump (see the README's recipe)";
  }


  int64_t queue_reverify(const std::string& board, const std::string& day, const std::string& gameVersion,
                         int64_t nowMs, const ModerationEntry& entry) override {
    auto c = take();
    must(pg_exec(*c, "BEGIN"));
    try {
      int64_t queued = must(pg_run(*c, REVERIFY_QUEUE, {PgParam::integer(nowMs), board, day, gameVersion})).changed();
      ModerationEntry logged = entry;
      logged.reason += " (" + std::to_string(queued) + " runs queued)";
      add_log_line(*c, logged);
      must(pg_exec(*c, "COMMIT"));
      return queued;
    } catch (...) {
      pg_exec(*c, "ROLLBACK");
      throw;
    }
  }

  bool take_reverify(const std::string& owner, int64_t nowMs, int64_t leaseMs, ClaimedRun& out) override {
    return claim(TAKE_REVERIFY, owner, nowMs, leaseMs, out);
  }

  bool finish_reverify(const std::string& id, const std::string& owner, bool verified, const std::string& reason,
                       uint32_t ticks, double distance, int64_t nowMs) override {
    auto c = take();
    must(pg_exec(*c, "BEGIN"));
    try {
      if (must(pg_run(*c, REVERIFY_DONE, {id, owner})).changed() == 0) {
        pg_exec(*c, "ROLLBACK");
        return false;
      }
      must(pg_run(*c, REVERIFIED,
                  {id, verified ? "verified" : "rejected", verified ? "" : reason, PgParam::integer(ticks),
                   exact(distance), PgParam::integer(nowMs)}));
      rebuild_best_of_run(*c, id);
      must(pg_exec(*c, "COMMIT"));
      return true;
    } catch (...) {
      pg_exec(*c, "ROLLBACK");
      throw;
    }
  }

  // Connects and checks that the schema is this program's newest; migrates nothing.
  bool open_as_is(const std::string& url, std::string& error) {
    url_ = url;
    PgConnection c;
    if (!pg_connect(c, url, error)) return false;
    PgResult r = pg_run(c, MIGRATIONS_DONE, {});
    int64_t applied = r.ok() ? r.integer(0, 0) : 0;
    PgResult numbers = pg_run(c, APPLIED_MIGRATIONS, {});
    int64_t newest = 0;
    for (int i = 0; numbers.ok() && i < numbers.rows(); ++i) newest = std::max(newest, numbers.integer(i, 0));
    std::string refusal = newer_schema_refusal(newest);
    if (!refusal.empty()) {
      error = "postgresql: " + refusal;
      return false;
    }
    if (applied != int64_t(board_migrations().size())) {
      error = "the database's schema is at step " + std::to_string(applied) + ", this program's at " +
              std::to_string(board_migrations().size()) + ": start this version's server on it once, which migrates it";
      return false;
    }
    return true;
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
    std::string refusal = newer_schema_refusal(newest);
    if (!refusal.empty()) {
      error = "postgresql: " + refusal;
      return false;
    }
    for (const Migration& m : board_migrations()) {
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


  // One moderator's action inside the caller's transaction; "" or why not.
  void add_log_line(PgConnection& c, const ModerationEntry& e) {
    must(pg_run(c, LOG_ADD, {PgParam::integer(e.atMs), e.by, e.action, e.target, e.reason}));
  }

  std::string apply(PgConnection& c, const Moderation& m) {
    if (m.action == "hide-run" || m.action == "show-run") {
      PgResult state = must(pg_run(c, RUN_STATE, {m.target}));
      if (state.rows() == 0) return "no run " + m.target;
      bool hidden = state.text(0, 0) == "hidden";
      if (m.action == "hide-run" && hidden) return "run " + m.target + " is hidden already";
      if (m.action == "show-run" && !hidden) return "run " + m.target + " is not hidden";
      if (m.action == "hide-run")
        hide(c, {m.target}, "run", m.reason, m.nowMs);
      else
        show(c, {m.target});
      return "";
    }
    std::string key = board_name_key(m.target), keyHash;
    PgResult player = must(pg_run(c, PLAYER_OF_NAME, {key}));
    if (player.rows()) keyHash = player.text(0, 1);
    if (m.action == "free-name") {
      bool blocked = must(pg_run(c, BLOCK_REASON, {key})).rows() > 0;
      if (keyHash.empty() && !blocked) return "nobody holds the name " + m.target;
      must(pg_run(c, PLAYER_DROP, {key}));
      must(pg_run(c, UNBLOCK_NAME, {key}));
      hide(c, ids_of(c, RUNS_OF_NAME, key), "free-name", m.reason, m.nowMs);
      return "";
    }
    if (keyHash.empty()) return "nobody holds the name " + m.target;
    if (m.action == "ban-player") {
      must(pg_run(c, BAN, {keyHash, m.reason, PgParam::integer(m.nowMs)}));
      hide(c, ids_of(c, RUNS_OF_KEY, keyHash), "ban", m.reason, m.nowMs);
      return "";
    }
    if (m.action == "unban-player") {
      if (must(pg_run(c, UNBAN, {keyHash})).changed() == 0) return m.target + " is not banned";
      show(c, ids_of(c, BANNED_RUNS_OF_KEY, keyHash));
      return "";
    }
    if (m.action == "rename-player") {
      std::string newKey = board_name_key(m.newName);
      PgResult holder = must(pg_run(c, PLAYER_OF_NAME, {newKey}));
      if (holder.rows() && holder.text(0, 1) != keyHash) return "the name " + m.newName + " belongs to another player";
      if (must(pg_run(c, BLOCK_REASON, {newKey})).rows()) return "the name " + m.newName + " was withdrawn";
      PgResult boards = must(pg_run(c, BOARDS_OF_NAME, {key, keyHash}));
      must(pg_run(c, PLAYER_DROP, {key}));
      must(pg_run(c, PLAYER_DROP, {newKey}));
      must(pg_run(c, PLAYER_ADD, {newKey, m.newName, keyHash, PgParam::integer(m.nowMs)}));
      if (newKey != key) must(pg_run(c, BLOCK_NAME, {key, m.reason, PgParam::integer(m.nowMs)}));
      must(pg_run(c, RENAME_RUNS, {m.newName, key, keyHash}));
      for (int i = 0; i < boards.rows(); ++i) {
        rebuild_best(c, boards.text(i, 0), boards.text(i, 1), key);
        rebuild_best(c, boards.text(i, 0), boards.text(i, 1), newKey);
      }
      return "";
    }
    return "unknown action " + m.action;
  }

  std::vector<std::string> ids_of(PgConnection& c, const PgStatement& s, const std::string& value) {
    PgResult r = must(pg_run(c, s, {value}));
    std::vector<std::string> ids;
    for (int i = 0; i < r.rows(); ++i) ids.push_back(r.text(i, 0));
    return ids;
  }

  void hide(PgConnection& c, const std::vector<std::string>& ids, const char* cause, const std::string& reason,
            int64_t nowMs) {
    for (const std::string& id : ids) {
      must(pg_run(c, HIDE, {id, cause, PgParam::integer(nowMs), reason}));
      rebuild_best_of_run(c, id);
    }
  }

  void show(PgConnection& c, const std::vector<std::string>& ids) {
    for (const std::string& id : ids) {
      must(pg_run(c, SHOW, {id}));
      rebuild_best_of_run(c, id);
    }
  }

  void rebuild_best_of_run(PgConnection& c, const std::string& id) {
    PgResult run = must(pg_run(c, RUN_STATE, {id}));
    if (run.rows()) rebuild_best(c, run.text(0, 1), run.text(0, 2), board_name_key(run.text(0, 3)));
  }

  // The player's best on one board made again from their verified runs (a
  // hidden best falls back to the next), the counts and the board's size
  // moved with it, under the best's lock.
  void rebuild_best(PgConnection& c, const std::string& board, const std::string& day, const std::string& key) {
    must(pg_run(c, BEST_LOCK, {board, day, key}));
    PgResult dropped = must(pg_run(c, BEST_DROP, {board, day, key}));
    PgResult made = must(pg_run(c, REBUILD_BEST, {board, day, key}));
    double before = dropped.rows() ? dropped.real(0, 0) : 0, after = made.rows() ? made.real(0, 0) : 0;
    move_counts(c, board, day, dropped.rows() ? &before : nullptr, made.rows() ? &after : nullptr);
  }

  // A player's best on a board moved from `before` to `after` (null: none),
  // in the caller's transaction: the counts and the board's size follow.
  void move_counts(PgConnection& c, const std::string& board, const std::string& day, const double* before,
                   const double* after) {
    std::vector<PlaceCountMove> moves = place_count_moves(before, after);
    int64_t players = (after ? 1 : 0) - (before ? 1 : 0);
    if (moves.empty() && players == 0) return;
    std::string levels = "{", buckets = "{", deltas = "{";
    for (size_t i = 0; i < moves.size(); ++i) {
      const char* comma = i ? "," : "";
      levels += comma + std::to_string(moves[i].level);
      buckets += comma + std::to_string(moves[i].bucket);
      deltas += comma + std::to_string(moves[i].delta);
    }
    must(pg_run(c, COUNTS_MOVE,
                {board, day, levels + "}", buckets + "}", deltas + "}", PgParam::integer(players)}));
  }

  std::atomic<int64_t> uses_{0};

  std::string url_;
  PgPool pool_;
};

}  // namespace

std::unique_ptr<BoardStorage> open_postgresql_storage(const std::string& url, std::string& error) {
  auto db = std::make_unique<PostgresStorage>();
  if (!db->open(url, error)) return nullptr;
  return db;
}

std::unique_ptr<BoardStorage> open_postgresql_storage_as_is(const std::string& url, std::string& error) {
  auto db = std::make_unique<PostgresStorage>();
  if (!db->open_as_is(url, error)) return nullptr;
  return db;
}
