#!/usr/bin/env bash
# Submissions acknowledged a second with 64 clients, before and after: the
# board built from another commit (BEFORE, main's by default) beside this
# build's, on both engines, in one run, rounds alternating so that the
# machine's noise falls on both alike; medians of the rounds.
#
# Every submission is a new player with a new key (a name's claim and a run),
# acknowledged only after a durable commit (SQLite: WAL, synchronous=FULL;
# PostgreSQL: fsync on). Rate limits stay at their defaults (20 a minute a
# key, 60 an address) and on: the board believes X-Forwarded-For from
# 127.0.0.1 (--trusted-proxy), and bench/board_submit.lua gives each request
# an address and a key of its own, so no request is over either limit. No
# verifier runs (the queue only grows; --max-pending is raised out of the way).
#
#   bash bench/board_submit_groups.sh [BUILD_DIR]     (default: build)
# Environment: BEFORE=path/to/ostrel-board (else built from BEFORE_REF, main,
# in a scratch worktree), SECONDS_EACH (10), ROUNDS (3), HTTP_THREADS (64),
# CLIENTS (64).
# Packages: wrk, postgresql-15 (scripts/install-deps.sh --test).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=$(cd "${1:-build}" && pwd)
after="$build/ostrel-board"
SECONDS_EACH="${SECONDS_EACH:-10}"
ROUNDS="${ROUNDS:-3}"
HTTP_THREADS="${HTTP_THREADS:-64}"
CLIENTS="${CLIENTS:-64}"
[[ -x "$after" ]] || { echo "board_submit_groups: build $after first" >&2; exit 1; }

work=$(mktemp -d /tmp/ostrel-submit-groups.XXXXXX)
pid=""
cleanup() {
  [[ -n "$pid" ]] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null || true
  bash "$root/tests/board/pg_server.sh" stop "$work/pg" >/dev/null 2>&1 || true
  if [[ -d "$work/before-src" ]]; then git -C "$root" worktree remove --force "$work/before-src" || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
say() { printf '\n== %s (%s)\n' "$1" "$(date +%T)"; }
free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }

before="${BEFORE:-}"
if [[ -z "$before" ]]; then
  ref="${BEFORE_REF:-main}"
  say "building the board of $ref (set BEFORE to skip)"
  git -C "$root" worktree add --detach "$work/before-src" "$ref" >/dev/null
  cmake -S "$work/before-src" -B "$work/before-build" -DCMAKE_BUILD_TYPE=Release -DOSTREL_BENCH=OFF >/dev/null
  nice -n 5 cmake --build "$work/before-build" -j2 --target ostrel-board >/dev/null
  before="$work/before-build/ostrel-board"
fi

say "a PostgreSQL server (fsync on)"
pg=$(PG_FSYNC=on bash tests/board/pg_server.sh start "$work/pg")

# How long the disk takes to make a write durable: the floor of one commit.
fsync_ms=$(python3 - "$work/fsync-probe" <<'EOF2'
import os, sys, time
fd = os.open(sys.argv[1], os.O_WRONLY | os.O_CREAT, 0o600)
times = []
for i in range(200):
    os.pwrite(fd, b'x' * 4096, (i % 16) * 4096)
    t = time.perf_counter()
    os.fdatasync(fd)
    times.append(time.perf_counter() - t)
times.sort()
print('%.3f %.3f' % (times[len(times) // 2] * 1000, times[len(times) * 99 // 100] * 1000))
EOF2
)

cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

# One measurement: a fresh database, a board, wrk; prints
# "acks/s p50 p99 refused server-cpu-ms-per-ack".
measure() {
  local exe="$1" engine="$2" tag="$3" database
  if [[ "$engine" == sqlite ]]; then
    database="$work/$tag.sqlite"
  else
    psql -qX "$pg" -c "CREATE DATABASE $tag" >/dev/null
    database="${pg%/*}/$tag"
  fi
  local port
  port=$(free_port)
  "$exe" --port "$port" --database "$database" --verifiers 0 --http-threads "$HTTP_THREADS" \
    --trusted-proxy 127.0.0.1 --max-pending 100000000 --quiet >"$work/$tag.log" 2>&1 &
  pid=$!
  for _ in $(seq 1 300); do
    curl -sf "http://127.0.0.1:$port/api/today" >/dev/null 2>&1 && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if ! curl -sf "http://127.0.0.1:$port/api/today" >/dev/null 2>&1; then
    echo "board_submit_groups: $exe did not start:" >&2
    cat "$work/$tag.log" >&2
    exit 1
  fi
  local cpu0 cpu1
  cpu0=$(cpu_ticks "$pid")
  REPLAY="$root/tests/replays/walkers.replay" wrk -t2 -c"$CLIENTS" -d"${SECONDS_EACH}s" --latency \
    -s bench/board_submit.lua "http://127.0.0.1:$port/api/runs" >"$work/$tag.txt"
  cpu1=$(cpu_ticks "$pid")
  kill "$pid"; wait "$pid" 2>/dev/null || true; pid=""
  awk -v cpu=$((cpu1 - cpu0)) -v hz="$(getconf CLK_TCK)" '
    function ms(t) { if (t ~ /us$/) return t / 1000; if (t ~ /ms$/) return t + 0; if (t ~ /s$/) return t * 1000; return t + 0 }
    $1=="50%" {p50=ms($2)} $1=="99%" {p99=ms($2)}
    /submissions answered/ {gsub(",", ""); n=$3; bad=$6; s=$8}
    END {acks = n - bad; printf "%.0f %.1f %.1f %d %.2f\n", acks / s, p50, p99, bad, acks ? cpu * 1000 / hz / acks : 0}' \
    "$work/$tag.txt"
}

declare -A results
for round in $(seq 1 "$ROUNDS"); do
  for engine in sqlite postgresql; do
    for side in before after; do
      exe=$before; [[ $side == after ]] && exe=$after
      tag="${side}_${engine}_$round"
      say "round $round: $side, $engine"
      results[$tag]=$(measure "$exe" "$engine" "$tag")
      echo "${results[$tag]}"
    done
  done
done

median() { sort -g | awk '{v[NR]=$1} END {print v[int((NR + 1) / 2)]}'; }
column_of() {  # median of column $3 over the rounds of side $1, engine $2
  for round in $(seq 1 "$ROUNDS"); do echo "${results[${1}_${2}_$round]}" | awk -v c="$3" '{print $c}'; done | median
}

say "figures: $CLIENTS clients, --http-threads $HTTP_THREADS, medians of $ROUNDS rounds of ${SECONDS_EACH} s ($(nproc) cores; load $(cut -d' ' -f1-3 /proc/loadavg))"
echo "fdatasync of 4 KB on this disk: median/p99 ms: $fsync_ms"
printf '%-36s %10s %10s %10s %10s %14s\n' "" "acks/s" "p50 ms" "p99 ms" "not 2xx" "CPU ms/ack"
for engine in sqlite postgresql; do
  for side in before after; do
    printf '%-36s %10s %10s %10s %10s %14s\n' "$side, $engine" "$(column_of $side $engine 1)" \
      "$(column_of $side $engine 2)" "$(column_of $side $engine 3)" "$(column_of $side $engine 4)" \
      "$(column_of $side $engine 5)"
  done
  b=$(column_of before $engine 1); a=$(column_of after $engine 1)
  awk -v a="$a" -v b="$b" -v e="$engine" 'BEGIN {if (b > 0) printf "%-36s %10.1fx\n", "after / before, " e, a / b}'
done
echo "(CPU ms/ack: the board process's user+system time over the acknowledged submissions; wrk runs beside it on the same cores)"
