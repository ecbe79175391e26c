#!/usr/bin/env bash
# A run's place on a board of RUNS players (10,000,000 by default), before and
# after the counts of bests by distance, side by side in one run, on SQLite and
# on PostgreSQL (compare within a run: the machine is shared):
#   1. each database made by BEFORE_EXE (a server built from the code before
#      the counts: its schema has no counts) and filled by bench/board_fill.sql;
#   2. BEFORE_EXE serves it: GET /api/runs/ID (a run's status with its place:
#      what the game asks after every run) for SAMPLES_BEFORE runs spread over
#      the board, one at a time (curl), and top-100 reads (wrk, 8 connections);
#   3. this build's server opens it (migration 4 fills the counts: its start
#      is timed), answers the same runs (each answer must equal the one before),
#      then runs picked at random for SECONDS_EACH s on one connection (wrk:
#      p50/p99 of a request, the client's view of the server's time on
#      loopback) and on 8, and the top-100 reads again.
# Without BEFORE_EXE only step 3 runs (the schema is this server's). When the
# schema keeps the counts (this server's, or a BEFORE_EXE that had them), they
# are filled by bench/board_counts.sql, and the before side is also timed on
# random runs.
#
#   BEFORE_EXE=/path/to/old/ostrel-board bash bench/board_places.sh [BUILD_DIR]
# Environment: RUNS (10000000), SAMPLES_BEFORE (12), SECONDS_EACH (10), ENGINES ("sqlite postgresql").
# Disk: about 1.2 GB a million players per engine, in /tmp, removed at the end.
# Packages: wrk, postgresql-15, sqlite3 (scripts/install-deps.sh --test).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=$(cd "${1:-build}" && pwd)
exe="$build/ostrel-board"
RUNS="${RUNS:-10000000}"
SAMPLES_BEFORE="${SAMPLES_BEFORE:-12}"
SECONDS_EACH="${SECONDS_EACH:-10}"
ENGINES="${ENGINES:-sqlite postgresql}"
before_exe="${BEFORE_EXE:-}"
[[ -x "$exe" ]] || { echo "board_places: build $exe first (cmake --build $build --target ostrel-board)" >&2; exit 1; }
[[ -z "$before_exe" || -x "$before_exe" ]] || { echo "board_places: no program $before_exe" >&2; exit 1; }

work=$(mktemp -d /tmp/ostrel-board-places.XXXXXX)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  bash "$root/tests/board/pg_server.sh" stop "$work/pg" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
say() { printf '\n== %s (%s)\n' "$1" "$(date +%T)"; }
free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }
df -h /tmp | tail -1

# Starts a board (program $1) in the background on a free port; sets $port and $pid.
start_board() {
  local program="$1" log="$2"; shift 2
  port=$(free_port)
  "$program" --port "$port" --verifiers 0 --http-threads 8 "$@" >"$work/$log.log" 2>&1 &
  pid=$!
  pids+=("$pid")
  for _ in $(seq 1 36000); do
    curl -sf "http://127.0.0.1:$port/api/today" >/dev/null 2>&1 && return 0
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  echo "board_places: the board did not start:" >&2
  cat "$work/$log.log" >&2
  exit 1
}
stop_board() {
  kill "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}
wrk_figures() {
  awk '/Requests\/sec/ {rate=$2} $1=="50%" {p50=$2} $1=="99%" {p99=$2} END {print rate, p50, p99}' "$1"
}
# The runs asked for one at a time: spread over the board, the same for both engines.
samples=$(python3 -c "
import random; random.seed(38); n=$RUNS
print(' '.join('r%d' % random.randint(1, n) for _ in range($SAMPLES_BEFORE)))")
# GETs each sample once on port $1 into folder $2; prints the median and the slowest, in ms.
ask_samples() {
  mkdir -p "$2"
  for id in $samples; do
    curl -s -o "$2/$id.json" -w '%{time_total}\n' "http://127.0.0.1:$1/api/runs/$id"
  done | sort -n | awk '{t[NR]=$1*1000} END {printf "%.2f %.2f\n", t[int((NR+1)/2)], t[NR]}'
}
# The places in the answers in folder $1, one line a run.
places_in() {
  python3 - "$1" <<'PY'
import json, os, sys
for f in sorted(os.listdir(sys.argv[1])):
    a = json.load(open(os.path.join(sys.argv[1], f)))
    print(f, a.get("status"), a.get("rank"), a.get("of"), a.get("best_rank"), a.get("best_run"))
PY
}

# The lines of a board's log ($1: its name) so far.
lines_of() { wc -l <"$work/$1.log"; }
# "count p50 p99" of the place requests in lines $2+1 .. $3 of a board's log
# ($1), in milliseconds as the log gives them.
server_times() {
  sed -n "$(($2 + 1)),$3p" "$work/$1.log" | grep -o 'GET /api/runs/r[0-9]* 200 [0-9.]*ms' |
    awk '{sub(/ms/, "", $4); print $4}' | sort -g |
    awk '{t[NR]=$1} END {
      if (!NR) { print "0 - -"; exit }
      m = int(NR * 0.5 + 0.5); if (m < 1) m = 1; w = int(NR * 0.99 + 0.5); if (w < 1) w = 1
      printf "%d %.2f %.2f\n", NR, t[m], t[w] }'
}

fill="$work/fill.sql"
sed "s/:runs/$RUNS/" bench/board_fill.sql >"$fill"
schema_exe="${before_exe:-$exe}"
schema_whose="this server's"
[[ -n "$before_exe" ]] && schema_whose="the old server's"
results=()
# One line of the figures: printed now (a run cut short keeps what it measured) and again at the end.
figure() {
  results+=("$(printf '%-12s %-46s %12s %10s %10s' "$@")")
  printf 'figure: %s\n' "${results[-1]}"
}
for engine in $ENGINES; do
  if [[ "$engine" == postgresql ]]; then
    say "a PostgreSQL server"
    # fsync as PG_FSYNC says (default off: only reads are timed here).
    db=$(PG_FSYNC="${PG_FSYNC:-off}" bash tests/board/pg_server.sh start "$work/pg")
    sql() { psql -qX -v ON_ERROR_STOP=1 "$db" "$@"; }
  else
    db="$work/board.sqlite"
    sql() { if [[ "$1" == -f ]]; then sqlite3 "$db" <"$2"; else sqlite3 "$db" "$2"; fi; }
  fi
  say "$engine: the schema ($schema_whose), then $RUNS players"
  start_board "$schema_exe" "schema-$engine" --database "$db"; stop_board "$pid"
  time sql -f "$fill"
  # The counts, when the schema keeps them (a BEFORE_EXE from before them has none).
  if [[ "$engine" == postgresql ]]; then
    has_counts=$(psql -qXtA "$db" -c "SELECT CASE WHEN to_regclass('best_counts') IS NULL THEN 'no' ELSE 'yes' END")
  else
    has_counts=$(sqlite3 "$db" "SELECT CASE count(*) WHEN 1 THEN 'yes' ELSE 'no' END FROM sqlite_master WHERE name = 'best_counts'")
  fi
  [[ "$has_counts" == yes ]] && time sql -f bench/board_counts.sql
  if [[ "$engine" == postgresql ]]; then sql -c "VACUUM ANALYZE"; else sql -c "ANALYZE"; fi
  df -h /tmp | tail -1

  top="/api/boards/open?limit=100"
  before_one="-"; before_worst="-"; before_top=("-" "-" "-")
  if [[ -n "$before_exe" ]]; then
    say "$engine: before (the places counted row by row): $SAMPLES_BEFORE runs one at a time, top-100 reads"
    start_board "$before_exe" "before-$engine" --database "$db"
    read -r before_one before_worst < <(ask_samples "$port" "$work/before-$engine")
    wrk -t2 -c8 -d"${SECONDS_EACH}s" --latency "http://127.0.0.1:$port$top" >"$work/top-before-$engine.txt"
    read -r -a before_top < <(wrk_figures "$work/top-before-$engine.txt")
    before_p1=("-" "-" "-"); before_server=("0" "-" "-")
    if [[ "$has_counts" == yes ]]; then  # an earlier form of the counts: random runs too
      from=$(lines_of "before-$engine")
      wrk -t1 -c1 -d"${SECONDS_EACH}s" --latency -s bench/board_places.lua "http://127.0.0.1:$port" >"$work/places1-before-$engine.txt"
      read -r -a before_server < <(server_times "before-$engine" "$from" "$(lines_of "before-$engine")")
      read -r -a before_p1 < <(wrk_figures "$work/places1-before-$engine.txt")
    fi
    stop_board "$pid"
  fi

  say "$engine: after (the counts): this build's server opens the board"
  started=$(date +%s.%N)
  start_board "$exe" "after-$engine" --database "$db"
  opened=$(python3 -c "print('%.1f' % ($(date +%s.%N) - $started))")
  echo "opened in ${opened} s (migration 4 included, when it ran)"
  read -r after_one after_worst < <(ask_samples "$port" "$work/after-$engine")
  if [[ -n "$before_exe" ]]; then
    if diff <(places_in "$work/before-$engine") <(places_in "$work/after-$engine") >"$work/diff-$engine.txt"; then
      echo "the $SAMPLES_BEFORE runs' places are the same before and after:"
      places_in "$work/after-$engine" | sed -n 1,3p
    else
      echo "board_places: PLACES DIFFER before and after on $engine:" >&2
      cat "$work/diff-$engine.txt" >&2
      exit 1
    fi
  fi
  export RUNS
  from=$(lines_of "after-$engine")
  wrk -t1 -c1 -d"${SECONDS_EACH}s" --latency -s bench/board_places.lua "http://127.0.0.1:$port" >"$work/places1-$engine.txt"
  read -r -a after_server < <(server_times "after-$engine" "$from" "$(lines_of "after-$engine")")
  wrk -t2 -c8 -d"${SECONDS_EACH}s" --latency -s bench/board_places.lua "http://127.0.0.1:$port" >"$work/places8-$engine.txt"
  wrk -t2 -c8 -d"${SECONDS_EACH}s" --latency "http://127.0.0.1:$port$top" >"$work/top-after-$engine.txt"
  read -r -a p1 < <(wrk_figures "$work/places1-$engine.txt")
  read -r -a p8 < <(wrk_figures "$work/places8-$engine.txt")
  read -r -a after_top < <(wrk_figures "$work/top-after-$engine.txt")
  grep -h "Non-2xx" "$work/places1-$engine.txt" "$work/places8-$engine.txt" && { echo "board_places: errors" >&2; exit 1; }
  stop_board "$pid"
  figure "$engine" "a run's place, before, one at a time" "-" "${before_one}ms" "max ${before_worst}ms"
  figure "$engine" "a run's place, after, the same runs" "-" "${after_one}ms" "max ${after_worst}ms"
  [[ -n "$before_exe" ]] && figure "$engine" "a run's place, before, random, 1 connection" "${before_p1[0]}" "${before_p1[1]}" "${before_p1[2]}"
  figure "$engine" "a run's place, after, random, 1 connection" "${p1[0]}" "${p1[1]}" "${p1[2]}"
  figure "$engine" "a run's place, after, random, 8 connections" "${p8[0]}" "${p8[1]}" "${p8[2]}"
  figure "$engine" "top-100, before, 8 connections" "${before_top[0]}" "${before_top[1]}" "${before_top[2]}"
  figure "$engine" "top-100, after, 8 connections" "${after_top[0]}" "${after_top[1]}" "${after_top[2]}"
  figure "$engine" "opening the filled board (migration 4)" "${opened}s" "" ""
  # The server's own time for each place asked on one connection (its access
  # log: reading the run and its place, the client and the loopback left out).
  [[ -n "$before_exe" ]] && figure "$engine" "a run's place, before, at the server (${before_server[0]})" "-" "${before_server[1]}ms" "${before_server[2]}ms"
  figure "$engine" "a run's place, after, at the server (${after_server[0]})" "-" "${after_server[1]}ms" "${after_server[2]}ms"
  # Room for the next engine.
  if [[ "$engine" == postgresql ]]; then
    bash tests/board/pg_server.sh stop "$work/pg" >/dev/null; rm -rf "$work/pg"
  else
    rm -f "$db" "$db"-wal "$db"-shm
  fi
done

say "figures ($RUNS players on the open board; $(nproc) cores; load $(cut -d' ' -f1-3 /proc/loadavg))"
printf '%-12s %-46s %12s %10s %10s\n' "engine" "" "per second" "p50" "p99"
printf '%s\n' "${results[@]}"
