-- The counts of bests by distance made again from the bests, as migration 4
-- fills them (src/board/migrations.cpp, src/board/best_counts.h): for a board
-- whose bests were written straight into the database (bench/board_fill.sql)
-- under a schema that already has the counts. psql and sqlite3 both read it.
DELETE FROM best_counts;
INSERT INTO best_counts (board, day, level, bucket, players)
  SELECT board, day, 0, (CASE WHEN distance * 1024 < -549755813888 THEN 0
    WHEN distance * 1024 >= 549755813887 THEN 1099511627775
    ELSE CAST(floor(distance * 1024) AS BIGINT) + 549755813888 END), count(*)
  FROM bests GROUP BY 1, 2, 4;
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
