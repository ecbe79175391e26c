// The schema, one numbered step at a time. A step never changes once it has
// shipped: a new need is a new number. Each step's SQL is given for both
// engines side by side and differs only where they must.
#include "board/best_counts.h"
#include "board/storage.h"

namespace {

// The first schema: players and their key hashes, runs with their claims, the
// replay bodies apart (board reads never touch them), each player's best per
// board and the number of players per board (kept, not counted, for speed).
const char* const INIT_SQLITE = R"SQL(
CREATE TABLE players (
  name_key TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  key_hash TEXT NOT NULL,
  created_ms BIGINT NOT NULL
);
CREATE TABLE runs (
  seq INTEGER PRIMARY KEY AUTOINCREMENT,
  id TEXT NOT NULL UNIQUE,
  key_hash TEXT NOT NULL,
  body_hash TEXT NOT NULL,
  player TEXT NOT NULL,
  board TEXT NOT NULL,
  day TEXT NOT NULL,
  game_version TEXT NOT NULL,
  address TEXT NOT NULL,
  status TEXT NOT NULL,
  reason TEXT NOT NULL DEFAULT '',
  ticks BIGINT NOT NULL,
  distance DOUBLE PRECISION NOT NULL,
  submitted_ms BIGINT NOT NULL,
  finished_ms BIGINT,
  claimed_by TEXT,
  claim_until BIGINT,
  UNIQUE (key_hash, body_hash)
);
CREATE INDEX runs_pending ON runs (seq) WHERE status = 'pending';
CREATE TABLE replays (
  run_id TEXT PRIMARY KEY,
  body BLOB NOT NULL
);
CREATE TABLE bests (
  board TEXT NOT NULL,
  day TEXT NOT NULL,
  name_key TEXT NOT NULL,
  player TEXT NOT NULL,
  run_id TEXT NOT NULL,
  run_seq BIGINT NOT NULL,
  distance DOUBLE PRECISION NOT NULL,
  ticks BIGINT NOT NULL,
  PRIMARY KEY (board, day, name_key)
);
CREATE INDEX bests_order ON bests (board, day, distance DESC, run_seq);
CREATE TABLE board_sizes (
  board TEXT NOT NULL,
  day TEXT NOT NULL,
  players BIGINT NOT NULL,
  PRIMARY KEY (board, day)
);
)SQL";

const char* const INIT_POSTGRESQL = R"SQL(
CREATE TABLE players (
  name_key TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  key_hash TEXT NOT NULL,
  created_ms BIGINT NOT NULL
);
CREATE TABLE runs (
  seq BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
  id TEXT NOT NULL UNIQUE,
  key_hash TEXT NOT NULL,
  body_hash TEXT NOT NULL,
  player TEXT NOT NULL,
  board TEXT NOT NULL,
  day TEXT NOT NULL,
  game_version TEXT NOT NULL,
  address TEXT NOT NULL,
  status TEXT NOT NULL,
  reason TEXT NOT NULL DEFAULT '',
  ticks BIGINT NOT NULL,
  distance DOUBLE PRECISION NOT NULL,
  submitted_ms BIGINT NOT NULL,
  finished_ms BIGINT,
  claimed_by TEXT,
  claim_until BIGINT,
  UNIQUE (key_hash, body_hash)
);
CREATE INDEX runs_pending ON runs (seq) WHERE status = 'pending';
CREATE TABLE replays (
  run_id TEXT PRIMARY KEY,
  body BYTEA NOT NULL
);
CREATE TABLE bests (
  board TEXT NOT NULL,
  day TEXT NOT NULL,
  name_key TEXT NOT NULL,
  player TEXT NOT NULL,
  run_id TEXT NOT NULL,
  run_seq BIGINT NOT NULL,
  distance DOUBLE PRECISION NOT NULL,
  ticks BIGINT NOT NULL,
  PRIMARY KEY (board, day, name_key)
);
CREATE INDEX bests_order ON bests (board, day, distance DESC, run_seq);
CREATE TABLE board_sizes (
  board TEXT NOT NULL,
  day TEXT NOT NULL,
  players BIGINT NOT NULL,
  PRIMARY KEY (board, day)
);
)SQL";

// Moderation: the runs a moderator hid with what they were before (so they
// can be shown again), banned keys, names no key may use, and the log of who
// did what and why; runs by key for a ban; finished runs to be played again
// (after a fix of the game), apart from the pending runs so that they wait
// behind new ones and count for no submission's limit. PostgreSQL also keeps the
// submission counts every server shares (unlogged: counts for a minute need
// no crash safety, and skip the write-ahead log on the submission path).
const char* const MODERATION_SQLITE = R"SQL(
CREATE TABLE hidden_runs (
  run_id TEXT PRIMARY KEY,
  prior_status TEXT NOT NULL,
  prior_reason TEXT NOT NULL,
  cause TEXT NOT NULL,
  hidden_ms BIGINT NOT NULL
);
CREATE TABLE bans (
  key_hash TEXT PRIMARY KEY,
  reason TEXT NOT NULL,
  banned_ms BIGINT NOT NULL
);
CREATE TABLE name_blocks (
  name_key TEXT PRIMARY KEY,
  reason TEXT NOT NULL,
  blocked_ms BIGINT NOT NULL
);
CREATE TABLE moderation_log (
  seq INTEGER PRIMARY KEY AUTOINCREMENT,
  at_ms BIGINT NOT NULL,
  by_name TEXT NOT NULL,
  action TEXT NOT NULL,
  target TEXT NOT NULL,
  reason TEXT NOT NULL
);
CREATE INDEX runs_key ON runs (key_hash);
CREATE TABLE reverify_queue (
  run_id TEXT PRIMARY KEY,
  requested_ms BIGINT NOT NULL,
  claimed_by TEXT,
  claim_until BIGINT
);
)SQL";

const char* const MODERATION_POSTGRESQL = R"SQL(
CREATE TABLE hidden_runs (
  run_id TEXT PRIMARY KEY,
  prior_status TEXT NOT NULL,
  prior_reason TEXT NOT NULL,
  cause TEXT NOT NULL,
  hidden_ms BIGINT NOT NULL
);
CREATE TABLE bans (
  key_hash TEXT PRIMARY KEY,
  reason TEXT NOT NULL,
  banned_ms BIGINT NOT NULL
);
CREATE TABLE name_blocks (
  name_key TEXT PRIMARY KEY,
  reason TEXT NOT NULL,
  blocked_ms BIGINT NOT NULL
);
CREATE TABLE moderation_log (
  seq BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
  at_ms BIGINT NOT NULL,
  by_name TEXT NOT NULL,
  action TEXT NOT NULL,
  target TEXT NOT NULL,
  reason TEXT NOT NULL
);
CREATE INDEX runs_key ON runs (key_hash);
CREATE TABLE reverify_queue (
  run_id TEXT PRIMARY KEY,
  requested_ms BIGINT NOT NULL,
  claimed_by TEXT,
  claim_until BIGINT
);
CREATE UNLOGGED TABLE rate_counts (
  who TEXT PRIMARY KEY,
  window_start_ms BIGINT NOT NULL,
  uses BIGINT NOT NULL
);
)SQL";

// Copy prints: each run's index key for finding copies of it (board/copies.h),
// recorded in the order the verifiers reached them; runs with too little
// motion to be a copy have none.
const char* const PRINTS_SQLITE = R"SQL(
CREATE TABLE run_prints (
  seq INTEGER PRIMARY KEY AUTOINCREMENT,
  run_id TEXT NOT NULL UNIQUE,
  board TEXT NOT NULL,
  day TEXT NOT NULL,
  print TEXT NOT NULL
);
CREATE INDEX run_prints_print ON run_prints (board, day, print, seq);
)SQL";

const char* const PRINTS_POSTGRESQL = R"SQL(
CREATE TABLE run_prints (
  seq BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
  run_id TEXT NOT NULL UNIQUE,
  board TEXT NOT NULL,
  day TEXT NOT NULL,
  print TEXT NOT NULL
);
CREATE INDEX run_prints_print ON run_prints (board, day, print, seq);
)SQL";

// The length of the verifiers' queue (runs and their ticks), kept by
// triggers in the same transaction as every change of a run's status, so it
// is read, never counted, and stays right however many processes write. In
// slots: PostgreSQL's writers each add to the slot of their connection, so
// concurrent transactions seldom wait on one row (a hot row would make every
// verdict and every submission commit one after another); the
// length is the sum of the slots. A slot alone may go below zero (a run
// queued through one slot, verified through another). SQLite has one writer
// and one slot.
const char* const QUEUE_LENGTH_SQLITE = R"SQL(
CREATE TABLE queue_length (
  slot INTEGER PRIMARY KEY,
  runs BIGINT NOT NULL,
  ticks BIGINT NOT NULL
);
INSERT INTO queue_length (slot, runs, ticks)
  SELECT 0, count(*), coalesce(sum(ticks), 0) FROM runs WHERE status = 'pending';
CREATE TRIGGER queue_length_insert AFTER INSERT ON runs WHEN NEW.status = 'pending'
BEGIN
  UPDATE queue_length SET runs = runs + 1, ticks = ticks + NEW.ticks WHERE slot = 0;
END;
CREATE TRIGGER queue_length_update AFTER UPDATE OF status, ticks ON runs
  WHEN OLD.status = 'pending' OR NEW.status = 'pending'
BEGIN
  UPDATE queue_length SET
    runs = runs - (OLD.status = 'pending') + (NEW.status = 'pending'),
    ticks = ticks - (CASE WHEN OLD.status = 'pending' THEN OLD.ticks ELSE 0 END)
                  + (CASE WHEN NEW.status = 'pending' THEN NEW.ticks ELSE 0 END)
  WHERE slot = 0;
END;
CREATE TRIGGER queue_length_delete AFTER DELETE ON runs WHEN OLD.status = 'pending'
BEGIN
  UPDATE queue_length SET runs = runs - 1, ticks = ticks - OLD.ticks WHERE slot = 0;
END;
)SQL";

// The runs table is locked while it is counted and the trigger made, so a
// server of the version before, still writing beside this one, is counted
// exactly once: before the count or through the trigger.
const char* const QUEUE_LENGTH_POSTGRESQL = R"SQL(
LOCK TABLE runs IN SHARE ROW EXCLUSIVE MODE;
CREATE TABLE queue_length (
  slot INTEGER PRIMARY KEY,
  runs BIGINT NOT NULL,
  ticks BIGINT NOT NULL
);
INSERT INTO queue_length (slot, runs, ticks) SELECT s, 0, 0 FROM generate_series(0, 63) AS s;
UPDATE queue_length SET
  runs = (SELECT count(*) FROM runs WHERE status = 'pending'),
  ticks = (SELECT coalesce(sum(ticks), 0) FROM runs WHERE status = 'pending')
  WHERE slot = 0;
CREATE FUNCTION queue_length_follow() RETURNS trigger LANGUAGE plpgsql AS $$
DECLARE
  more_runs BIGINT := 0;
  more_ticks BIGINT := 0;
BEGIN
  IF TG_OP <> 'INSERT' THEN
    IF OLD.status = 'pending' THEN
      more_runs := more_runs - 1;
      more_ticks := more_ticks - OLD.ticks;
    END IF;
  END IF;
  IF TG_OP <> 'DELETE' THEN
    IF NEW.status = 'pending' THEN
      more_runs := more_runs + 1;
      more_ticks := more_ticks + NEW.ticks;
    END IF;
  END IF;
  IF more_runs <> 0 OR more_ticks <> 0 THEN
    UPDATE queue_length SET runs = runs + more_runs, ticks = ticks + more_ticks
      WHERE slot = pg_backend_pid() % 64;
  END IF;
  RETURN NULL;
END
$$;
CREATE TRIGGER queue_length_follow AFTER INSERT OR UPDATE OF status, ticks OR DELETE ON runs
  FOR EACH ROW EXECUTE FUNCTION queue_length_follow();
)SQL";

// Places: how many bests each board holds in each band of distance, at ten
// levels of width (board/best_counts.h), filled here from the bests already
// there; kept from now on in the same transaction as the bests; analyzed
// once filled, so that planners know its size. The same text for both engines.
const char* const PLACE_COUNTS = R"SQL(
CREATE TABLE best_counts (
  board TEXT NOT NULL,
  day TEXT NOT NULL,
  level INTEGER NOT NULL,
  bucket BIGINT NOT NULL,
  players BIGINT NOT NULL,
  PRIMARY KEY (board, day, level, bucket)
);
INSERT INTO best_counts (board, day, level, bucket, players)
  SELECT board, day, 0, )SQL" PLACE_BUCKET_SQL("distance") R"SQL(, count(*) FROM bests
  GROUP BY board, day, )SQL" PLACE_BUCKET_SQL("distance") R"SQL(;
INSERT INTO best_counts (board, day, level, bucket, players)
  SELECT board, day, 1, bucket >> 4, sum(players) FROM best_counts WHERE level = 0 GROUP BY board, day, bucket >> 4;
INSERT INTO best_counts (board, day, level, bucket, players)
  SELECT board, day, 2, bucket >> 4, sum(players) FROM best_counts WHERE level = 1 GROUP BY board, day, bucket >> 4;
INSERT INTO best_counts (board, day, level, bucket, players)
  SELECT board, day, 3, bucket >> 4, sum(players) FROM best_counts WHERE level = 2 GROUP BY board, day, bucket >> 4;
INSERT INTO best_counts (board, day, level, bucket, players)
  SELECT board, day, 4, bucket >> 4, sum(players) FROM best_counts WHERE level = 3 GROUP BY board, day, bucket >> 4;
INSERT INTO best_counts (board, day, level, bucket, players)
  SELECT board, day, 5, bucket >> 4, sum(players) FROM best_counts WHERE level = 4 GROUP BY board, day, bucket >> 4;
INSERT INTO best_counts (board, day, level, bucket, players)
  SELECT board, day, 6, bucket >> 4, sum(players) FROM best_counts WHERE level = 5 GROUP BY board, day, bucket >> 4;
INSERT INTO best_counts (board, day, level, bucket, players)
  SELECT board, day, 7, bucket >> 4, sum(players) FROM best_counts WHERE level = 6 GROUP BY board, day, bucket >> 4;
INSERT INTO best_counts (board, day, level, bucket, players)
  SELECT board, day, 8, bucket >> 4, sum(players) FROM best_counts WHERE level = 7 GROUP BY board, day, bucket >> 4;
INSERT INTO best_counts (board, day, level, bucket, players)
  SELECT board, day, 9, bucket >> 4, sum(players) FROM best_counts WHERE level = 8 GROUP BY board, day, bucket >> 4;
ANALYZE best_counts;
)SQL";

// The bests on board $1, day $2 ahead of two distances, each with its
// submission's seq, its fine bucket and the bucket's end (board/best_counts.h):
// the rows after the distance's own among their siblings at every level, then,
// inside its fine bucket, the bests longer than it (a range of bests_order up
// to the bucket's end) and those as long and submitted earlier. Each level is
// a subquery of its own on the counts' key, so that the plan is an index
// range a level whatever the table's statistics say (without any, a join over
// the levels was planned as a scan of the whole table). Part of step 6's
// text, so fixed as the step is: a new need is a new step.
#define COUNTS_AFTER(bucket, level, shift)                                                    \
  "(SELECT coalesce(sum(players), 0) FROM best_counts WHERE board = $1 AND day = $2 AND level = " level \
  " AND bucket > (" bucket " >> " shift ") AND bucket <= ((" bucket " >> " shift ") | 15))"
#define BESTS_AHEAD_SQL(d, s, bucket, end)                                                     \
  "((" \
  COUNTS_AFTER(bucket, "0", "0") " + " \
  COUNTS_AFTER(bucket, "1", "4") " + " \
  COUNTS_AFTER(bucket, "2", "8") " + " \
  COUNTS_AFTER(bucket, "3", "12") " + " \
  COUNTS_AFTER(bucket, "4", "16") " + " \
  COUNTS_AFTER(bucket, "5", "20") " + " \
  COUNTS_AFTER(bucket, "6", "24") " + " \
  COUNTS_AFTER(bucket, "7", "28") " + " \
  COUNTS_AFTER(bucket, "8", "32") " + " \
  COUNTS_AFTER(bucket, "9", "36") \
  ")::bigint "                                                                                  \
  "+ (SELECT count(*) FROM bests WHERE board = $1 AND day = $2 AND distance > " d                 \
  "   AND distance < " end ") "                                                                    \
  "+ (SELECT count(*) FROM bests WHERE board = $1 AND day = $2 AND distance = " d " AND run_seq < " s "))"
static_assert(PLACE_LEVELS == 10, "BESTS_AHEAD_SQL sums one subquery a level");

// A run's place in one round trip and one snapshot (a STABLE function reads
// with its caller's): the player's best (NULLs: none), the board's size, the
// bests ahead of the run ($3 its distance, $4 its seq, $5 its fine bucket, $6
// the bucket's end) and those ahead of the player's best, whose bucket and end
// are worked out here as place_bucket and place_bucket_end do (exact: a bucket
// number below 2^40 converts exactly, and a division by 1024 is exact). A
// function, so that its plan is made once a connection: planned afresh for
// each call's numbers, the 24 small index reads cost more to plan (1-2 ms)
// than to run. Only PostgreSQL keeps plans so; SQLite's statements are
// prepared once already.
const char* const BEST_PLACE_POSTGRESQL =
    "CREATE FUNCTION best_place(text, text, float8, bigint, bigint, float8, text) "
    "RETURNS TABLE (best_run text, best_distance float8, best_seq bigint, board_players bigint, ahead bigint, "
    "  best_ahead bigint) "
    "LANGUAGE plpgsql STABLE SET plan_cache_mode = force_generic_plan AS $body$ "
    "#variable_conflict use_column\n"
    "BEGIN RETURN QUERY "
    "SELECT b.run_id, b.distance, b.run_seq, "
    "  coalesce((SELECT players FROM board_sizes WHERE board = $1 AND day = $2), 0), "
    "  " BESTS_AHEAD_SQL("$3", "$4", "$5", "$6") ", "
    "  CASE WHEN b.run_id IS NULL THEN 0 ELSE " BESTS_AHEAD_SQL("b.distance", "b.run_seq", "k.bucket", "k.bucket_end") " END "
    "FROM (SELECT 1) one "
    "LEFT JOIN bests b ON b.board = $1 AND b.day = $2 AND b.name_key = $7 "
    "LEFT JOIN LATERAL (SELECT f.bucket, CASE WHEN f.bucket >= 1099511627775 THEN 'Infinity'::float8 "
    "    ELSE (f.bucket - 549755813888 + 1)::float8 / 1024 END AS bucket_end "
    "  FROM (SELECT " PLACE_BUCKET_SQL("b.distance") " AS bucket) f) k ON true; "
    "END $body$;";
static_assert(PLACE_BUCKET_ZERO == 549755813888 && PLACE_LAST_BUCKET == 1099511627775,
              "best_place's bucket ends use these numbers");

}  // namespace

// The table that records them is made by the engine before the first step:
//   CREATE TABLE IF NOT EXISTS schema_migrations (number INTEGER PRIMARY KEY, name TEXT NOT NULL, applied_ms BIGINT NOT
//   NULL)
// and each step's row, with the time it ran, is written in the step's own
// transaction (applied_ms 0: a SQLite server of an earlier version ran it
// and noted no time; storage.h).
const std::vector<Migration>& board_migrations() {
  static const std::vector<Migration> steps = {
      {1, "players, runs, replays, bests, board sizes", INIT_SQLITE, INIT_POSTGRESQL},
      {2, "hidden runs, bans, name blocks, moderation log, reverify queue, shared rate counts", MODERATION_SQLITE,
       MODERATION_POSTGRESQL},
      {3, "copy prints", PRINTS_SQLITE, PRINTS_POSTGRESQL},
      {4, "counts of bests by distance, for places", PLACE_COUNTS, PLACE_COUNTS},
      {5, "the queue's length, kept", QUEUE_LENGTH_SQLITE, QUEUE_LENGTH_POSTGRESQL},
      {6, "a run's place in one call", "", BEST_PLACE_POSTGRESQL},
  };
  return steps;
}

std::string newer_schema_refusal(int64_t newest) {
  const auto& steps = board_migrations();
  int64_t known = steps.empty() ? 0 : steps.back().number;
  if (newest <= known) return "";
  return "the database's schema is step " + std::to_string(newest) + ", newer than this server knows (" +
         std::to_string(known) + "): update the server";
}
