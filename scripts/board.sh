#!/usr/bin/env bash
# Installs what is missing, builds ostrel-board (Release) and serves a board on
# http://127.0.0.1:PORT/ (default 8025) until stopped: its SQLite file in
# board-data/, the browser game under /play/ (build-web/site, built by
# scripts/build-web.sh when it is not there yet; OSTREL_BOARD_NO_WEB=1 serves
# the board without it). Extra arguments go to ostrel-board (--help lists them).
#
#   bash scripts/board.sh [PORT] [OPTIONS...]
#   curl --data-binary @last-run.replay -H 'X-Ostrel-Player: Ada' \
#        -H "X-Ostrel-Key: $(openssl rand -hex 16)" http://127.0.0.1:8025/api/runs
set -euo pipefail
cd "$(dirname "$0")/.."
port=8025
if [[ $# -gt 0 && "$1" =~ ^[0-9]+$ ]]; then
  port=$1
  shift
fi
bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DOSTREL_TESTS=OFF -DOSTREL_BENCH=OFF >/dev/null
cmake --build build -j"$(nproc)" --target ostrel-board

site=(--site build-web/site)
if [[ "${OSTREL_BOARD_NO_WEB:-}" == 1 ]]; then
  site=()
elif [[ ! -f build-web/site/index.html ]]; then
  echo "board: building the browser game for /play/ (once; scripts/build-web.sh)"
  if ! bash scripts/build-web.sh; then
    echo "board: the browser game did not build; serving the board without /play/" >&2
    site=()
  fi
fi
mkdir -p board-data
exec ./build/ostrel-board --port "$port" --database board-data/board.sqlite "${site[@]}" "$@"
