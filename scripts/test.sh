#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the whole test suite
# (window tests under an Xvfb of their own when there is no display), the
# Windows build's under Wine included. Prints how long each stage took.
#
# The Windows and browser builds (their libraries from Debian's sources the
# first time, then the game) start in the background, at low priority, as soon
# as the Linux build is done: the Linux tests spend much of their time waiting
# on windows and servers, and the two builds fill that time. Their output is in
# build-logs/ and shown when one fails; test-windows.sh and test-web.sh then
# find them built.
set -euo pipefail
cd "$(dirname "$0")/.."
start=$SECONDS
stages=()
stage_start=$SECONDS
stage() {  # stage NAME: ends the running stage's clock and starts the next
  if [[ -n "${stage_name:-}" ]]; then stages+=("$(printf '%-34s %5d s' "$stage_name" $((SECONDS - stage_start)))"); fi
  stage_name=$1
  stage_start=$SECONDS
  if [[ -n "$1" ]]; then printf '\n==== test: %s (%s, %d s in)\n' "$1" "$(date +%T)" $((SECONDS - start)); fi
}
summary() {
  stage ""
  printf '\n==== test: stages\n'
  printf '  %s\n' "${stages[@]}"
  printf '  %-34s %5d s\n' "all" $((SECONDS - start))
}
side_builds=
stop_side_builds() { if [[ -n "$side_builds" ]]; then kill -- -"$side_builds" 2>/dev/null || true; fi; }
trap 'stop_side_builds; summary' EXIT

stage "packages"
bash scripts/install-deps.sh --test

stage "Linux build"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)"

mkdir -p build-logs
rm -f build-logs/failed
set -m  # the side builds in a process group of their own, stopped with it if a stage fails
(
  nice -n 15 bash scripts/build-windows.sh --tests >build-logs/windows.log 2>&1 || echo "windows build failed" >>build-logs/failed
  nice -n 15 bash scripts/build-web.sh >build-logs/web.log 2>&1 || echo "browser build failed" >>build-logs/failed
) &
side_builds=$!
set +m

stage "Linux tests"
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
bash scripts/with-xvfb.sh ctest --test-dir build --output-on-failure -j2 --timeout 600

stage "Windows and browser builds (rest)"
wait "$side_builds" || true
side_builds=
if [[ -s build-logs/failed ]]; then
  cat build-logs/failed
  tail -n 80 build-logs/windows.log build-logs/web.log
fi
grep -h "built in\|in [0-9]* s$" build-logs/windows.log build-logs/web.log || true

# The Windows build under Wine: its unit tests, the golden replays, the game
# played, and its replay verified by the Linux game just built.
stage "Windows tests"
OSTREL_LINUX_EXE="$PWD/build/ostrel" bash scripts/test-windows.sh
# The browser build: the page in headless Chromium, the golden replays under Node.
stage "browser tests"
bash scripts/test-web.sh
# Then the same suite under the sanitizers, the fuzz targets and a short soak.
stage "quality"
bash scripts/quality.sh
