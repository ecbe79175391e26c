#!/usr/bin/env bash
# The desktop's picture to hold the page's against: the native game plays a
# replay in a 1280 x 720 window (under the caller's display, see
# scripts/with-xvfb.sh) and its window is captured once the replay has ended.
#
#   desktop_shot.sh GAME REPLAY OUT.png
set -euo pipefail
game=$1 replay=$2 out=$3
log=$(mktemp)
SDL_AUDIODRIVER=dummy "$game" --replay "$replay" >"$log" 2>&1 &
pid=$!
trap 'kill $pid 2>/dev/null || true; rm -f "$log"' EXIT
for _ in $(seq 600); do
  grep -q '^replay \(ended as recorded\|diverged\)' "$log" && break
  kill -0 $pid 2>/dev/null || { cat "$log" >&2; exit 1; }
  sleep 0.2
done
grep '^replay ' "$log"
sleep 1  # the game-over screen's text settles
window=$(xdotool search --name '^Ostrel$' | head -n 1)
import -window "$window" "$out"
