#!/usr/bin/env bash
# Runs a command with a display: the current one, or an Xvfb of its own
# (never on a fixed number) that is stopped afterwards.
set -euo pipefail
if [[ -n "${DISPLAY:-}" && "${CI:-}" != "true" ]]; then exec "$@"; fi
dir=$(mktemp -d)
# -noreset: without it the server resets whenever its last client leaves (a
# game between two tests, every xdotool call), and a game that connects during
# such a reset was seen to draw on with no window anyone could find.
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset 3>"$dir/display" 2>"$dir/xvfb.log" &
xpid=$!
trap 'kill $xpid 2>/dev/null || true; rm -rf "$dir"' EXIT
for _ in $(seq 100); do [[ -s "$dir/display" ]] && break; sleep 0.1; done
[[ -s "$dir/display" ]] || { echo "with-xvfb: Xvfb did not start"; cat "$dir/xvfb.log"; exit 1; }
export DISPLAY=":$(cat "$dir/display")"
"$@"
