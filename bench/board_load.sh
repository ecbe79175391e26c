#!/usr/bin/env bash
# The board under load on loopback, both engines and Redis side by side in one
# run (the machine is noisy: compare within a run, not across runs):
#   1. top-100 reads of a board of RUNS players (1,000,000 by default) as fast
#      as 8 connections go: ostrel-board on SQLite, on PostgreSQL, and Redis's
#      ZREVRANGE board 0 99 WITHSCORES over the same entries (redis-benchmark);
#   2. top-100 reads paced to about 2,000 a second: p50/p99;
#   3. submissions acknowledged a second (a new player and key each, no verifier);
#   4. runs verified a second by one verifier thread (one core), from the runs of 3.
#
#   bash bench/board_load.sh [BUILD_DIR]      (default: build; needs build/ostrel-board)
# Environment: RUNS (1000000), SECONDS_EACH (10), VERIFY_SECONDS (20).
# Packages: wrk, redis-server, postgresql-15, sqlite3 (scripts/install-deps.sh --test).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=$(cd "${1:-build}" && pwd)
exe="$build/ostrel-board"
RUNS="${RUNS:-1000000}"
SECONDS_EACH="${SECONDS_EACH:-10}"
VERIFY_SECONDS="${VERIFY_SECONDS:-20}"
[[ -x "$exe" ]] || { echo "board_load: build $exe first (cmake --build $build --target ostrel-board)" >&2; exit 1; }

work=$(mktemp -d /tmp/ostrel-board-load.XXXXXX)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  [[ -f "$work/redis.pid" ]] && kill "$(cat "$work/redis.pid")" 2>/dev/null || true
  bash "$root/tests/board/pg_server.sh" stop "$work/pg" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
say() { printf '\n== %s (%s)\n' "$1" "$(date +%T)"; }
free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }

# Starts a board in the background on a free port; sets $port and $pid.
start_board() {
  local log="$1"; shift
  port=$(free_port)
  "$exe" --port "$port" --verifiers 0 --key-rate 1000000 --address-rate 1000000 \
    --max-pending 100000000 --http-threads 8 "$@" >"$work/$log.log" 2>&1 &
  pid=$!
  pids+=("$pid")
  for _ in $(seq 1 300); do
    curl -sf "http://127.0.0.1:$port/api/today" >/dev/null 2>&1 && return 0
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  echo "board_load: the board did not start:" >&2
  cat "$work/$log.log" >&2
  exit 1
}
stop_board() {
  kill "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}

# "requests/s p50 p99" from wrk's output.
wrk_figures() {
  awk '/Requests\/sec/ {rate=$2} $1=="50%" {p50=$2} $1=="99%" {p99=$2} END {print rate, p50, p99}' "$1"
}

say "a PostgreSQL server, a Redis server"
# fsync on, as on a real host: submissions are acknowledged after a durable commit.
pg=$(PG_FSYNC=on bash tests/board/pg_server.sh start "$work/pg")
redis_port=$(free_port)
redis-server --port "$redis_port" --bind 127.0.0.1 --save '' --appendonly no --daemonize yes \
  --pidfile "$work/redis.pid" --logfile "$work/redis.log" --dir "$work"
sqlite_db="$work/board.sqlite"

say "the schema (the server's own migrations), then $RUNS runs straight into each database"
start_board migrate-sqlite --database "$sqlite_db"; stop_board "$pid"
start_board migrate-pg --database "$pg"; stop_board "$pid"
fill="$work/fill.sql"
sed "s/:runs/$RUNS/" bench/board_fill.sql >"$fill"
time sqlite3 "$sqlite_db" <"$fill"
time psql -qX -v ON_ERROR_STOP=1 "$pg" -f "$fill"
# The counts of bests by distance that places are read from, made from the bests.
sqlite3 "$sqlite_db" <bench/board_counts.sql
psql -qX -v ON_ERROR_STOP=1 "$pg" -f bench/board_counts.sql
psql -qX "$pg" -c "VACUUM ANALYZE"
sqlite3 "$sqlite_db" "ANALYZE"
# The same entries for Redis: member p<n>, score the distance.
python3 - "$RUNS" <<'EOF' | redis-cli -p "$redis_port" --pipe | tail -1
import sys
out = sys.stdout
for n in range(1, int(sys.argv[1]) + 1):
    d = str(((n * 2654435761) % 100000) / 10.0)
    m = "p%d" % n
    out.write("*4\r\n$4\r\nZADD\r\n$5\r\nboard\r\n$%d\r\n%s\r\n$%d\r\n%s\r\n" % (len(d), d, len(m), m))
EOF
echo "redis: $(redis-cli -p "$redis_port" zcard board) entries"

start_board sqlite --database "$sqlite_db"; sqlite_port=$port; sqlite_pid=$pid
start_board postgresql --database "$pg"; pg_port=$port; pg_pid=$pid
path="/api/boards/open?limit=100"
curl -s -o "$work/top.json" "http://127.0.0.1:$sqlite_port$path"
head -c 300 "$work/top.json"; echo
[[ "$(curl -s "http://127.0.0.1:$sqlite_port$path" | md5sum)" == "$(curl -s "http://127.0.0.1:$pg_port$path" | md5sum)" ]] ||
  echo "board_load: WARNING: the engines' top 100 differ"

say "top-100 reads, 8 connections, ${SECONDS_EACH} s each (Redis before and after)"
requests=$((SECONDS_EACH * 4000))
redis_rate() {
  redis-benchmark -p "$redis_port" -c 8 -n "$requests" --csv ZREVRANGE board 0 99 WITHSCORES 2>/dev/null |
    awk -F'","' 'NR==2 {gsub(/"/, "", $2); print $2, $5}'
}
read -r redis1 redis1_p50 < <(redis_rate)
wrk -t2 -c8 -d"${SECONDS_EACH}s" --latency "http://127.0.0.1:$sqlite_port$path" >"$work/top-sqlite.txt"
wrk -t2 -c8 -d"${SECONDS_EACH}s" --latency "http://127.0.0.1:$pg_port$path" >"$work/top-pg.txt"
read -r redis2 redis2_p50 < <(redis_rate)
read -r top_sqlite top_sqlite_p50 top_sqlite_p99 < <(wrk_figures "$work/top-sqlite.txt")
read -r top_pg top_pg_p50 top_pg_p99 < <(wrk_figures "$work/top-pg.txt")

say "top-100 reads paced to about 2,000 a second (16 connections, ${PAUSE_MS:-4} ms apart)"
wrk -t2 -c16 -d"${SECONDS_EACH}s" --latency -s bench/board_paced.lua "http://127.0.0.1:$sqlite_port$path" >"$work/paced-sqlite.txt"
wrk -t2 -c16 -d"${SECONDS_EACH}s" --latency -s bench/board_paced.lua "http://127.0.0.1:$pg_port$path" >"$work/paced-pg.txt"
read -r paced_sqlite paced_sqlite_p50 paced_sqlite_p99 < <(wrk_figures "$work/paced-sqlite.txt")
read -r paced_pg paced_pg_p50 paced_pg_p99 < <(wrk_figures "$work/paced-pg.txt")

say "submissions, 8 connections, ${SECONDS_EACH} s each (no verifier running)"
export REPLAY="$root/tests/replays/walkers.replay"
wrk -t2 -c8 -d"${SECONDS_EACH}s" --latency -s bench/board_submit.lua "http://127.0.0.1:$sqlite_port/api/runs" >"$work/submit-sqlite.txt"
wrk -t2 -c8 -d"${SECONDS_EACH}s" --latency -s bench/board_submit.lua "http://127.0.0.1:$pg_port/api/runs" >"$work/submit-pg.txt"
grep -h "submissions answered" "$work/submit-sqlite.txt" "$work/submit-pg.txt"
read -r submit_sqlite submit_sqlite_p50 submit_sqlite_p99 < <(wrk_figures "$work/submit-sqlite.txt")
read -r submit_pg submit_pg_p50 submit_pg_p99 < <(wrk_figures "$work/submit-pg.txt")
stop_board "$sqlite_pid"
stop_board "$pg_pid"

say "one verifier thread for ${VERIFY_SECONDS} s on the submitted runs"
verify_rate() {
  local log="$work/verify-$1.log"
  "$exe" --verify-only --verifiers 1 --database "$2" >"$log" 2>&1 &
  local vpid=$!
  sleep "$VERIFY_SECONDS"
  kill "$vpid"
  wait "$vpid" || true
  sed -n 's/.*stopped (\([0-9]*\) verified, \([0-9]*\) rejected).*/\1 \2/p' "$log" |
    awk -v s="$VERIFY_SECONDS" '{printf "%.1f", ($1 + $2) / s}'
}
verify_sqlite=$(verify_rate sqlite "$sqlite_db")
verify_pg=$(verify_rate pg "$pg")

say "figures (${RUNS} players on the board; $(nproc) cores; load $(cut -d' ' -f1-3 /proc/loadavg))"
printf '%-44s %12s %10s %10s\n' "" "per second" "p50" "p99"
printf '%-44s %12s %10s %10s\n' "redis ZREVRANGE 0 99 WITHSCORES (before)" "$redis1" "${redis1_p50}ms" "-"
printf '%-44s %12s %10s %10s\n' "top-100, SQLite, 8 connections" "$top_sqlite" "$top_sqlite_p50" "$top_sqlite_p99"
printf '%-44s %12s %10s %10s\n' "top-100, PostgreSQL, 8 connections" "$top_pg" "$top_pg_p50" "$top_pg_p99"
printf '%-44s %12s %10s %10s\n' "redis ZREVRANGE 0 99 WITHSCORES (after)" "$redis2" "${redis2_p50}ms" "-"
printf '%-44s %12s %10s %10s\n' "top-100, SQLite, paced" "$paced_sqlite" "$paced_sqlite_p50" "$paced_sqlite_p99"
printf '%-44s %12s %10s %10s\n' "top-100, PostgreSQL, paced" "$paced_pg" "$paced_pg_p50" "$paced_pg_p99"
printf '%-44s %12s %10s %10s\n' "submissions acknowledged, SQLite" "$submit_sqlite" "$submit_sqlite_p50" "$submit_sqlite_p99"
printf '%-44s %12s %10s %10s\n' "submissions acknowledged, PostgreSQL" "$submit_pg" "$submit_pg_p50" "$submit_pg_p99"
printf '%-44s %12s\n' "runs verified, one thread, SQLite" "$verify_sqlite"
printf '%-44s %12s\n' "runs verified, one thread, PostgreSQL" "$verify_pg"
