-- wrk -s bench/board_paced.lua: each connection pauses PAUSE_MS (default 8)
-- between requests, so c connections send at most c * 1000 / PAUSE_MS
-- requests a second (16 connections: 2,000 a second); wrk prints the rate it
-- reached and the latency of each request, the pauses left out.
local pause = tonumber(os.getenv("PAUSE_MS") or "8")
function delay()
  return pause
end
