-- wrk -s bench/board_paced.lua: each connection pauses PAUSE_MS (default 4)
-- between requests, so c connections send at most c * 1000 / PAUSE_MS
-- requests a second; wrk's timers and the answers' own time make it about
-- half that (16 connections: about 2,000 a second here). wrk prints the rate
-- it reached and the latency of each request, the pauses left out.
local pause = tonumber(os.getenv("PAUSE_MS") or "4")
function delay()
  return pause
end
