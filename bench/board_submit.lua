-- wrk -s bench/board_submit.lua: every request a new submission of the replay
-- in REPLAY, from a new player with a new key, so each one is a stored run
-- (no resend): a name claim and a durable insert, acknowledged with 202.
-- Each request also comes from an address of its own as a proxy would name
-- it (X-Forwarded-For), which a board believes only with --trusted-proxy
-- 127.0.0.1: then the limits per key and per address stay at their defaults,
-- on, and no request hits them (each key and address sends once).
local threads = 0
local nonce = os.time() % 65536

function setup(thread)
  threads = threads + 1
  thread:set("tid", threads)
end

function init(args)
  local f = assert(io.open(os.getenv("REPLAY"), "rb"))
  body = f:read("*a")
  f:close()
  counter = 0
end

function request()
  counter = counter + 1
  local key = string.format("%08x%08x%016x", nonce, tid, counter)
  local name = string.format("%x.%x.%x", nonce, tid, counter)
  local address = string.format("10.%d.%d.%d", tid % 256, math.floor(counter / 256) % 256, counter % 256)
  return wrk.format("POST", "/api/runs",
    {["X-Ostrel-Player"] = name, ["X-Ostrel-Key"] = key, ["X-Forwarded-For"] = address,
     ["Content-Type"] = "application/octet-stream"}, body)
end

function done(summary, latency, requests)
  io.write(string.format("submissions answered: %d, not 2xx: %d, seconds: %.2f\n", summary.requests,
    summary.errors.status, summary.duration / 1e6))
end
