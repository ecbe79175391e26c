-- The end of a viral day, from the database (the one place that reads its
-- tables, so a change of schema is mended here): the acknowledged ids come on
-- standard input, one a line; :day is the board's day. One row:
--   acked     ids acknowledged with 202
--   verified  of them, verified now
--   pending, rejected, hidden   of them, in each other status
--   missing   of them, no run at all (an acknowledgement that was lost)
--   day_verified  verified daily runs of the day in the whole database
--   longest_wait_ms, median_wait_ms  submitted to verified, over the acknowledged
--   psql -qAtX -F ' ' -v day=2026-12-17 -f bench/viral_check.sql URL < acked.txt
CREATE TEMP TABLE acked (id TEXT PRIMARY KEY);
\copy acked FROM pstdin
SELECT
  (SELECT count(*) FROM acked) AS acked,
  count(*) FILTER (WHERE r.status = 'verified') AS verified,
  count(*) FILTER (WHERE r.status = 'pending') AS pending,
  count(*) FILTER (WHERE r.status = 'rejected') AS rejected,
  count(*) FILTER (WHERE r.status = 'hidden') AS hidden,
  (SELECT count(*) FROM acked a WHERE NOT EXISTS (SELECT 1 FROM runs x WHERE x.id = a.id)) AS missing,
  (SELECT count(*) FROM runs WHERE board = 'daily' AND day = :'day' AND status = 'verified') AS day_verified,
  coalesce(max(r.finished_ms - r.submitted_ms) FILTER (WHERE r.status = 'verified'), -1) AS longest_wait_ms,
  coalesce(percentile_disc(0.5) WITHIN GROUP (ORDER BY r.finished_ms - r.submitted_ms)
             FILTER (WHERE r.status = 'verified'), -1) AS median_wait_ms
FROM acked a JOIN runs r ON r.id = a.id;
