// The schema, one numbered step at a time. A step never changes once it has
// shipped: a new need is a new number. Each step's SQL is given for both
// engines side by side and differs only where they must.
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

}  // namespace

// The table that records them is made by the engine before the first step:
//   CREATE TABLE IF NOT EXISTS schema_migrations (number INTEGER PRIMARY KEY, name TEXT NOT NULL, applied_ms BIGINT NOT
//   NULL)
const std::vector<Migration>& board_migrations() {
  static const std::vector<Migration> steps = {
      {1, "players, runs, replays, bests, board sizes", INIT_SQLITE, INIT_POSTGRESQL},
  };
  return steps;
}
