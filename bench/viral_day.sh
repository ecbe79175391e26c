#!/usr/bin/env bash
# A viral day on the board, compressed in time, on loopback: two HTTP servers
# (ostrel-board, no verifier of their own) and two verify-only processes (one
# verifier thread each) on one PostgreSQL, the load generator beside them.
#   1. viral_runs makes the day's runs first: one distinct, verifiable daily run
#      per player for the board's today (no two are copies by the board's rule);
#   2. viral_load sends them on a day's shape (24 compressed hours, the evening
#      at PEAK submissions a second), each player then asking for its run's
#      status as the game does, top-100 reads beside them, the queue's length
#      sampled once a second from /metrics;
#   3. at the end: every acknowledged run verified, and exactly once (the
#      verifiers' own counts add up to the verified runs; bench/viral_check.sql
#      holds the database's side), the longest wait from submission to verified;
#   4. Redis's ZREVRANGE 0 99 and ZREVRANK over the same entries (the day's
#      board as the API pages it), and what each process spent (CPU seconds,
#      disk, bytes a submission) for the README's plan.
#
#   bash bench/viral_day.sh [BUILD_DIR]          (minutes: a real figure)
#   SHORT=1 bash bench/viral_day.sh [BUILD_DIR]  (seconds: does it all work)
# Needs BUILD_DIR/ostrel-board, viral_runs and viral_load (OSTREL_BENCH=ON:
#   cmake --build build --target ostrel-board viral_runs viral_load).
# PEAK's default, 70, is a rate a busy 2-core machine held steady, load
# generator beside; quiet, with PREFILL=5000000, it held 150, and at 200 the
# two verifiers fell behind while the peak lasted (README). On another
# machine try rates with SHAPE=flat SECONDS_DAY=30 and watch the queue's
# column: a steady rate leaves it short.
# Environment: PREFILL (players already on the day's board before the day
# starts, written straight into the database by bench/board_fill.sql and
# bench/board_counts.sql, so that places are read on a board of millions; 0 by
# default), PEAK (submissions a second at the evening peak), SECONDS_DAY
# (the day's length here), SHAPE (day or flat), CONNECTIONS (submitting
# clients), TOP_RATE (top-100 reads a second), RUNS_CACHE (a folder keeping the
# made runs between invocations, one subfolder per day and count).
# Packages: redis-server, postgresql-15 (scripts/install-deps.sh --test).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=$(cd "${1:-build}" && pwd)
exe="$build/ostrel-board"
if [[ "${SHORT:-0}" == 1 ]]; then
  PEAK="${PEAK:-40}"; SECONDS_DAY="${SECONDS_DAY:-8}"
else
  PEAK="${PEAK:-70}"; SECONDS_DAY="${SECONDS_DAY:-240}"
fi
SHAPE="${SHAPE:-day}"
CONNECTIONS="${CONNECTIONS:-32}"
TOP_RATE="${TOP_RATE:-$((PEAK / 2 + 1))}"
DRAIN_SECONDS="${DRAIN_SECONDS:-300}"
PREFILL="${PREFILL:-0}"
for tool in "$exe" "$build/viral_runs" "$build/viral_load"; do
  [[ -x "$tool" ]] || { echo "viral_day: build $tool first (cmake --build $build --target ostrel-board viral_runs viral_load)" >&2; exit 1; }
done

work=$(mktemp -d /tmp/ostrel-viral-day.XXXXXX)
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
# CPU seconds a process (and its waited-for children) has spent so far.
cpu_seconds() { awk -v hz="$(getconf CLK_TCK)" '{print ($14 + $15) / hz}' "/proc/$1/stat"; }

# The runs are made for today's board: a day that would end before they are
# sent starts after midnight instead (UTC, as the board's days).
needed=$((SECONDS_DAY + 120 + PREFILL / 20000))
left=$((86400 - $(date -u +%s) % 86400))
if ((left < needed)); then
  echo "viral_day: the day ends in $left s; starting on the next one"
  sleep $((left + 2))
fi
day=$(date -u +%F)
count=$("$build/viral_load" plan "$PEAK" "$SECONDS_DAY" "$SHAPE")
say "$count distinct daily runs for $day"
runs="$work/runs"
if [[ -n "${RUNS_CACHE:-}" ]]; then runs="$RUNS_CACHE/$day-$count"; fi
mkdir -p "$runs"
if [[ -f "$runs/made.txt" ]]; then
  made=$(cat "$runs/made.txt")
else
  # From the build folder: the tool reads the game's res/ there.
  made=$(cd "$build" && nice -n 5 ./viral_runs "$day" "$count" "$runs" 2 | grep "^day ")  # the level build logs a line a run
  echo "$made" >"$runs/made.txt"
fi
echo "$made"
state=$(awk '{print $4}' <<<"$made")
bytes=$(du -cb "$runs"/*.replay | tail -1 | cut -f1)
echo "replays: $((bytes / count)) bytes each on average"

say "PostgreSQL (fsync on), the schema, two HTTP servers and two verify-only processes"
pg=$(PG_FSYNC=on bash tests/board/pg_server.sh start "$work/pg")
start_process() {  # LOG ARGS...: in the background; sets $pid
  local log="$1"; shift
  "$exe" "$@" >"$work/$log.log" 2>&1 &
  pid=$!
  pids+=("$pid")
}
wait_http() {  # PORT PID LOG
  for _ in $(seq 1 300); do
    curl -sf "http://127.0.0.1:$1/api/today" >/dev/null 2>&1 && return 0
    kill -0 "$2" 2>/dev/null || break
    sleep 0.1
  done
  echo "viral_day: a board did not start:" >&2
  cat "$work/$3.log" >&2
  exit 1
}
# One address stands for a crowd here: its limits (submissions a minute,
# connections at once) are lifted; the key's limit (one run a player), the
# connections in all and the queue's limit stay the server's own.
http_options=(--verifiers 0 --address-rate 1000000 --max-address-connections 100000 --http-threads 8 --quiet
              --database "$pg")
port1=$(free_port)
start_process http1 --port "$port1" "${http_options[@]}"; http1=$pid
wait_http "$port1" "$http1" http1  # the first one migrates the schema alone
if (( PREFILL > 0 )); then
  say "$PREFILL players on the day's board before it starts"
  sed -e "s/:runs/$PREFILL/" -e "s/'open', ''/'daily', '$day'/g" bench/board_fill.sql >"$work/fill.sql"
  time psql -qX -v ON_ERROR_STOP=1 "$pg" -f "$work/fill.sql"
  time psql -qX -v ON_ERROR_STOP=1 "$pg" -f bench/board_counts.sql
  psql -qX "$pg" -c "VACUUM ANALYZE"
fi
port2=$(free_port)
start_process http2 --port "$port2" "${http_options[@]}"; http2=$pid
wait_http "$port2" "$http2" http2
start_process verify1 --verify-only --verifiers 1 --quiet --database "$pg"; verify1=$pid
start_process verify2 --verify-only --verifiers 1 --quiet --database "$pg"; verify2=$pid
today=$(curl -s "http://127.0.0.1:$port1/api/today")
echo "board's today: $today"
[[ "$today" == *"\"day\": \"$day\""* || "$today" == *"\"day\":\"$day\""* ]] ||
  { echo "viral_day: the board's day is not $day (midnight passed?)" >&2; exit 1; }
[[ "$today" == *"$state"* ]] || { echo "viral_day: the board's state is not $state" >&2; exit 1; }
postmaster=$(head -1 "$(cat "$work/pg/scratch")/data/postmaster.pid" 2>/dev/null || true)
db_bytes0=$(psql -qAtX "$pg" -c "SELECT pg_database_size(current_database())")
wal0=$(psql -qAtX "$pg" -c "SELECT pg_current_wal_lsn()")

say "the day: peak $PEAK a second over $SECONDS_DAY s, shape $SHAPE, $CONNECTIONS submitting connections"
mkdir -p "$work/out"
"$build/viral_load" run "$port1,$port2" "$runs" "$day" "$PEAK" "$SECONDS_DAY" "$SHAPE" "$work/out" \
  "$CONNECTIONS" "$TOP_RATE" "$DRAIN_SECONDS" | tee "$work/load.txt" || { echo "viral_day: the load failed ($?)" >&2; exit 1; }

say "what each process spent"
pg_cpu=0
if [[ -n "$postmaster" ]]; then
  for p in "$postmaster" $(pgrep -P "$postmaster" || true); do
    c=$(cpu_seconds "$p" 2>/dev/null || echo 0)
    pg_cpu=$(awk -v a="$pg_cpu" -v b="$c" 'BEGIN {print a + b}')
  done
fi
http_cpu=$(awk -v a="$(cpu_seconds "$http1")" -v b="$(cpu_seconds "$http2")" 'BEGIN {print a + b}')
verify_cpu=$(awk -v a="$(cpu_seconds "$verify1")" -v b="$(cpu_seconds "$verify2")" 'BEGIN {print a + b}')
db_bytes1=$(psql -qAtX "$pg" -c "SELECT pg_database_size(current_database())")
wal_bytes=$(psql -qAtX "$pg" -c "SELECT pg_current_wal_lsn() - '$wal0'::pg_lsn")
for p in "$verify1" "$verify2"; do kill -TERM "$p"; wait "$p" || true; done
verifier_counts=$(sed -n 's/.*stopped (\([0-9]*\) verified, \([0-9]*\) rejected).*/\1 \2/p' "$work/verify1.log" "$work/verify2.log")
read -r verifier_verified verifier_rejected < <(awk '{v += $1; r += $2} END {print v + 0, r + 0}' <<<"$verifier_counts")

say "every acknowledged run verified, exactly once"
read -r acked verified pending rejected hidden missing day_verified longest_ms median_ms < <(
  psql -qAtX -F ' ' -v ON_ERROR_STOP=1 -v day="$day" -f bench/viral_check.sql "$pg" <"$work/out/acked.txt")
board_total=$(curl -s "http://127.0.0.1:$port1/api/boards/daily/$day?limit=1" | python3 -c 'import json,sys; print(json.load(sys.stdin)["total"])')
echo "acknowledged $acked: verified $verified, pending $pending, rejected $rejected, hidden $hidden, missing $missing"
echo "verified daily runs of the day in the database: $day_verified; the verifiers' own count: $verifier_verified verified, $verifier_rejected rejected; players on the board: $board_total"
fault=0
check() { if [[ "$1" != "$2" ]]; then echo "viral_day: FAULT: $3 ($1, not $2)" >&2; fault=1; fi; }
check "$verified" "$acked" "acknowledged runs not verified"
check "$missing" 0 "acknowledged runs missing from the database"
check "$verifier_verified" "$((day_verified - PREFILL))" "verifications counted by the verifiers differ from the verified runs (one verified twice, or lost)"
check "$verifier_rejected" 0 "runs rejected"
check "$day_verified" "$((acked + PREFILL))" "verified runs that were never acknowledged"
check "$board_total" "$((acked + PREFILL))" "players on the day's board"
[[ "$fault" == 0 ]] && echo "every acknowledged run was verified exactly once"
top_bytes=$(curl -s "http://127.0.0.1:$port1/api/boards/daily/$day?limit=100" | wc -c)
status_bytes=$(curl -s "http://127.0.0.1:$port1/api/runs/$(head -1 "$work/out/acked.txt")" | wc -c)

say "Redis over the same entries (the day's board as the API pages it)"
redis_port=$(free_port)
redis-server --port "$redis_port" --bind 127.0.0.1 --save '' --appendonly no --daemonize yes \
  --pidfile "$work/redis.pid" --logfile "$work/redis.log" --dir "$work"
# Member: the entry's place, 12 digits (as redis-benchmark's __rand_int__
# writes it); score: the distance. Read from the bests in the API's order.
psql -qAtX -F ' ' "$pg" -c "SELECT distance, row_number() OVER (ORDER BY distance DESC, run_seq) - 1
  FROM bests WHERE board = 'daily' AND day = '$day'" | python3 -c '
import sys
out = sys.stdout
for line in sys.stdin:
    d, rank = line.split()
    d, m = repr(float(d)), "%012d" % int(rank)
    out.write("*4\r\n$4\r\nZADD\r\n$5\r\nboard\r\n$%d\r\n%s\r\n$%d\r\n%s\r\n" % (len(d), d, len(m), m))
' | redis-cli -p "$redis_port" --pipe | tail -1
redis_rate() {  # rate p50 p99 of a command
  redis-benchmark -p "$redis_port" -c 8 -n 20000 -r "$board_total" --csv "$@" 2>/dev/null |
    awk -F'","' 'NR==2 {print $2, $5, $7}'
}
read -r zrange zrange_p50 zrange_p99 < <(redis_rate ZREVRANGE board 0 99 WITHSCORES)
read -r zrank zrank_p50 zrank_p99 < <(redis_rate ZREVRANK board __rand_int__)
echo "redis: $(redis-cli -p "$redis_port" zcard board) entries"

say "figures ($(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg), the load generator beside the servers)"
grep -E '^(acknowledged|submissions acknowledged|sent behind|verdicts seen|longest queue)' "$work/load.txt"
printf '%-34s %9s %9s %9s\n' "" "a second" "p50 ms" "p99 ms"
awk '$1 == "submission" || $1 == "top-100" || ($1 == "status" && NF == 5) {printf "%-34s %9s %9s %9s\n", $1, $3, $4, $5}
     $1 == "status" && $2 == "with" {printf "%-34s %9s %9s %9s\n", "status with place", $5, $6, $7}' "$work/load.txt"
printf '%-34s %9s %9s %9s\n' "redis ZREVRANGE 0 99 WITHSCORES" "$zrange" "$zrange_p50" "$zrange_p99"
printf '%-34s %9s %9s %9s\n' "redis ZREVRANK (a random entry)" "$zrank" "$zrank_p50" "$zrank_p99"
echo "submitted to verified (database): median ${median_ms} ms, longest ${longest_ms} ms"
awk -v n="$acked" -v h="$http_cpu" -v v="$verify_cpu" -v p="$pg_cpu" -v db="$((db_bytes1 - db_bytes0))" -v wal="$wal_bytes" \
    -v body="$((bytes / count))" 'BEGIN {
  if (n == 0) n = 1
  printf "CPU seconds: HTTP servers %.1f (%.2f ms a run), verifiers %.1f (%.2f ms a run, %.0f runs a CPU-second), PostgreSQL %.1f (%.2f ms a run)\n",
    h, 1000 * h / n, v, 1000 * v / n, n / (v > 0 ? v : 1), p, 1000 * p / n
  printf "disk: database grew %.1f MB (%.0f bytes a run), write-ahead log %.1f MB (%.0f bytes a run); a replay is %d bytes\n",
    db / 1e6, db / n, wal / 1e6, wal / n, body
}'
echo "answers' bodies: a top-100 page $top_bytes bytes, a verified run's status $status_bytes bytes"
exit "$fault"
