#!/usr/bin/env bash
# The browser build's tests: builds it (scripts/build-web.sh), checks the golden
# replays, the music loop's seam, the game's calls into the page
# (web/test/page_calls_test.mjs) under Node, then drives the page in headless
# Chromium (web/test/page_test.mjs, with puppeteer-core from npm installed into
# web/test/node_modules from its lockfile), served twice: by scripts/serve-web.sh
# (cross-origin isolated) and by a plain static server with no special headers;
# then once more by a real ostrel-board, a run sent to it (web/test/board_test.mjs);
# then on an emulated phone, touch only, a finger's run sent to a board of its
# own and checked by the desktop game (web/test/phone_test.mjs).
set -euo pipefail
cd "$(dirname "$0")/.."
start=$(date +%s)
bash scripts/build-web.sh

# ---- the golden replays under Node: the native game's line, status 0 ----
while read -r name ticks distance hash; do
  [[ -z "$name" || "$name" == \#* ]] && continue
  line=$(node build-web/ostrel-cli.js --verify-replay "tests/replays/$name.replay" | tail -n 1)
  echo "node: $line"
  [[ "$line" == "replay ok: "* && "$line" == *"$hash"* ]] || { echo "test-web: $name.replay does not verify under Node" >&2; exit 1; }
done <tests/replays/expected.txt

# ---- the game's calls into the page, under Node ----
NODE_PATH=/usr/share/nodejs cmake --build build-web --target page-calls-test -j"${OSTREL_JOBS:-2}" >/dev/null
node --test web/test/page_calls_test.mjs

# ---- the music loop's seam and the gunshot's start, through the game's audio ----
# SDL's browser audio driver, its Web Audio stood in for and driven buffer by
# buffer (tests/host/music_seam_node.js): the browser build has no audio thread.
NODE_PATH=/usr/share/nodejs cmake --build build-web --target music_seam_check -j"${OSTREL_JOBS:-2}" >/dev/null
node build-web/music_seam_check.js

# ---- the day's generator state under Node: the native game's lines for the same days ----
desktop=${OSTREL_DESKTOP_BUILD:-build}/ostrel
if [[ ! -x "$desktop" || ! -e "$(dirname "$desktop")/res" || ! -x "$(dirname "$desktop")/ostrel-board" ]]; then
  cmake -S . -B "$(dirname "$desktop")" -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$(dirname "$desktop")" --target ostrel res_link ostrel-board -j"${OSTREL_JOBS:-2}"
fi
for day in 2026-12-17 2027-01-01 2028-02-29 1970-01-01 2000-02-29 2024-02-29 2026-12-31 2027-12-31 9999-12-31; do
  native=$("$desktop" --daily-state "$day")
  web=$(node build-web/ostrel-cli.js --daily-state "$day" | tail -n 1)
  echo "node: $web"
  [[ "$web" == "$native" ]] || { echo "test-web: the day's state under Node ($web) is not the native one ($native)" >&2; exit 1; }
done
# ---- the desktop's picture of a golden replay's end, for the page's colours ----
golden=speeds
mkdir -p build-web/shots
bash scripts/with-xvfb.sh bash web/test/desktop_shot.sh "$desktop" "tests/replays/$golden.replay" \
  build-web/shots/desktop-$golden-end.png

# ---- the page ----
if [[ ! -d web/test/node_modules/puppeteer-core ]]; then
  (cd web/test && npm ci --no-audit --no-fund --loglevel=error)
fi
port=$((20000 + RANDOM % 20000))
plain_port=$((port + 1))
bash scripts/serve-web.sh "$port" &
server=$!
/usr/bin/python3 -m http.server --bind 127.0.0.1 --directory build-web/site "$plain_port" >/dev/null 2>&1 &
plain_server=$!
trap 'kill $server $plain_server 2>/dev/null || true' EXIT
for p in "$port" "$plain_port"; do
  for _ in $(seq 50); do
    (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null && break
    sleep 0.1
  done
done
OSTREL_WEB_URL="http://127.0.0.1:$port/" OSTREL_WEB_PLAIN_URL="http://127.0.0.1:$plain_port/" OSTREL_SHARED_GOLDEN=$golden \
  OSTREL_DESKTOP_SHOT="$PWD/build-web/shots/desktop-$golden-end.png" node --test --test-concurrency=1 web/test/page_test.mjs
# ---- the page served by a real ostrel-board (started and stopped by the test) ----
OSTREL_BOARD_EXE="$(dirname "$desktop")/ostrel-board" OSTREL_WEB_SITE="$PWD/build-web/site" \
  node --test --test-concurrency=1 web/test/board_test.mjs
# ---- the page on a phone: touch only ----
OSTREL_WEB_URL="http://127.0.0.1:$port/" OSTREL_BOARD_EXE="$(dirname "$desktop")/ostrel-board" \
  OSTREL_WEB_SITE="$PWD/build-web/site" OSTREL_DESKTOP_EXE="$desktop" \
  node --test --test-concurrency=1 web/test/phone_test.mjs
echo "test-web: done in $(($(date +%s) - start)) s"
