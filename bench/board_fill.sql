-- RUNS verified runs, one player each, on the open board: the board's tables
-- as a busy board leaves them, written straight into the database (psql and
-- sqlite3 both read this; :runs is replaced by bench/board_load.sh).
-- Distances repeat (0.0 to 9999.9 m), so ties are ordered by submission.
INSERT INTO runs (id, key_hash, body_hash, player, board, day, game_version, address, status, ticks, distance,
                  submitted_ms, finished_ms)
WITH RECURSIVE g(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM g WHERE n < :runs)
SELECT 'r' || n, 'k' || n, 'b' || n, 'p' || n, 'open', '', '0.1.0', '127.0.0.1', 'verified',
       1000 + n % 5000, ((n * 2654435761) % 100000) / 10.0, 1700000000000 + n, 1700000000000 + n
FROM g;
INSERT INTO players (name_key, name, key_hash, created_ms)
SELECT player, player, key_hash, submitted_ms FROM runs;
INSERT INTO bests (board, day, name_key, player, run_id, run_seq, distance, ticks)
SELECT board, day, player, player, id, seq, distance, ticks FROM runs;
INSERT INTO board_sizes (board, day, players) SELECT 'open', '', count(*) FROM bests;
