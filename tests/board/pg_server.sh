#!/usr/bin/env bash
# A throwaway PostgreSQL 15 server for the board's tests and benchmarks.
#
#   pg_server.sh start DIR   initdb into a scratch folder, start the server on a
#                            free port of 127.0.0.1, create the database "board",
#                            print its URL and write it to DIR/url
#   pg_server.sh stop DIR    stop the server and remove the scratch folder and DIR
#
# The server refuses to run as root, so as root (CI) it runs as the "postgres"
# user Debian's package creates (or a system user of our own when that is
# missing). Trust authentication: the cluster listens on loopback only and lives
# as long as the test run. fsync is off (PG_FSYNC=on for a benchmark of
# durable writes): the data is thrown away after, and a crash test kills the
# board, not the machine.
set -euo pipefail

bindir="${PG_BINDIR:-/usr/lib/postgresql/15/bin}"
cmd="${1:-}"
state="${2:-}"
if [[ -z "$cmd" || -z "$state" ]]; then
  echo "usage: $0 start|stop DIR" >&2
  exit 2
fi

as_server_user() {
  if [[ $(id -u) -eq 0 ]]; then
    runuser -u "$server_user" -- "$@"
  else
    "$@"
  fi
}

server_user=""
if [[ $(id -u) -eq 0 ]]; then
  server_user=postgres
  if ! id -u "$server_user" >/dev/null 2>&1; then
    server_user=ostrel-pg
    id -u "$server_user" >/dev/null 2>&1 ||
      useradd --system --no-create-home --shell /usr/sbin/nologin "$server_user"
  fi
fi

stop_server() {
  local scratch="$1"
  if [[ -f "$scratch/data/postmaster.pid" ]]; then
    as_server_user "$bindir/pg_ctl" -D "$scratch/data" -m immediate -w stop >/dev/null 2>&1 || true
  fi
  rm -rf "$scratch"
}

case "$cmd" in
start)
  if [[ ! -x "$bindir/initdb" ]]; then
    echo "pg_server: no PostgreSQL server in $bindir (install postgresql-15)" >&2
    exit 1
  fi
  mkdir -p "$state"
  if [[ -f "$state/scratch" ]]; then  # a run before this one left its server up
    stop_server "$(cat "$state/scratch")"
    rm -f "$state/scratch" "$state/url"
  fi
  # The cluster goes in /tmp: the server user must reach it, and the socket
  # path must stay short.
  scratch=$(mktemp -d /tmp/ostrel-pg.XXXXXX)
  echo "$scratch" >"$state/scratch"
  [[ -n "$server_user" ]] && chown "$server_user:" "$scratch"
  if ! as_server_user "$bindir/initdb" -D "$scratch/data" -A trust -U board --no-sync \
      -E UTF8 --locale=C >"$scratch/initdb.log" 2>&1; then
    cat "$scratch/initdb.log" >&2
    stop_server "$scratch"
    exit 1
  fi
  # A random port, tried again when taken: several test runs may share a machine.
  started=""
  for attempt in $(seq 1 20); do
    port=$((20000 + RANDOM % 20000))
    if as_server_user "$bindir/pg_ctl" -D "$scratch/data" -l "$scratch/log" -w -t 30 \
        -o "-p $port -k $scratch -c listen_addresses=127.0.0.1 -c fsync=${PG_FSYNC:-off} -c full_page_writes=${PG_FSYNC:-off} -c max_connections=200" \
        start >/dev/null 2>&1; then
      started=yes
      break
    fi
  done
  if [[ -z "$started" ]]; then
    echo "pg_server: the server did not start; its log:" >&2
    tail -20 "$scratch/log" >&2 || true
    stop_server "$scratch"
    exit 1
  fi
  as_server_user "$bindir/createdb" -h 127.0.0.1 -p "$port" -U board board
  url="postgresql://board@127.0.0.1:$port/board"
  echo "$url" >"$state/url"
  echo "$url"
  ;;
stop)
  if [[ -f "$state/scratch" ]]; then
    stop_server "$(cat "$state/scratch")"
  fi
  rm -rf "$state"
  ;;
*)
  echo "usage: $0 start|stop DIR" >&2
  exit 2
  ;;
esac
