-- wrk -s bench/board_places.lua: each request asks for a run picked at random
-- among the RUNS runs bench/board_fill.sql made (ids r1 .. rRUNS), so the
-- places asked for spread over the whole board.
local runs = tonumber(os.getenv("RUNS") or "1000000")
function init(args)
  math.randomseed(os.time() + math.floor(os.clock() * 1000000))
end
function request()
  return wrk.format("GET", "/api/runs/r" .. math.random(1, runs))
end
