#!/usr/bin/env bash
# The Windows build's tests, under Wine in an Xvfb of its own: builds the game,
# its unit tests and the zip (scripts/build-windows.sh --tests), then
#   1. runs every unit test program once under Wine (CTest in build-windows/),
#   2. verifies the golden replays with ostrel.exe against their recorded hashes,
#   3. plays the real game from the zip's folder (tests/e2e/test_windows.py):
#      window and intro, a run that ends and saves, a second save, out.gif,
#      trace.json, Escape; and verifies its replay with the Linux game when
#      OSTREL_LINUX_EXE names one (scripts/test.sh builds it first); and, when
#      OSTREL_BOARD_EXE names the Linux ostrel-board, a daily run played under
#      Wine reaches that board on 127.0.0.1 through WinHTTP and is verified.
# Prints how long each part took.
set -euo pipefail
cd "$(dirname "$0")/.."
start=$SECONDS
bash scripts/build-windows.sh --tests
echo "test-windows: built in $((SECONDS - start)) s"
bash scripts/install-deps.sh --test >/dev/null

cache=${OSTREL_CACHE:-$HOME/.cache/ostrel}
export WINEPREFIX=${OSTREL_WINEPREFIX:-$cache/windows/wine}
export WINEDEBUG=-all                      # the wrapper warns about 32-bit Wine on every start
# No offers to install .NET or Gecko; and no debugger that would wait forever
# on a crashed program instead of letting it end with a failure.
export WINEDLLOVERRIDES="mscoree=d;mshtml=d;winedbg.exe=d"
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
export OSTREL_EXE=$PWD/build-windows/ostrel.exe
if [[ -z "${OSTREL_LINUX_EXE:-}" && -x build/ostrel ]]; then export OSTREL_LINUX_EXE=$PWD/build/ostrel; fi
if [[ -z "${OSTREL_BOARD_EXE:-}" && -x build/ostrel-board ]]; then export OSTREL_BOARD_EXE=$PWD/build/ostrel-board; fi

# Xvfb comes first: Wine's desktop process keeps the display it started with,
# so even wineboot must see this one. CI=true makes with-xvfb.sh start its own.
# One run at a time per prefix: a prefix has one wineserver and one registry,
# and a second run's wineserver -k and wineboot would act under this one's tests.
# (-o: the lock is held by flock alone, never by a server or display left behind.)
lock=$WINEPREFIX.lock
mkdir -p "$(dirname "$lock")"
flock -n "$lock" true || echo "test-windows: waiting for another run using $WINEPREFIX"
CI=true flock -o "$lock" bash scripts/with-xvfb.sh bash -c '
  set -euo pipefail
  t=$SECONDS
  wineserver -k 2>/dev/null || true   # one left from an earlier display would keep it
  wineboot -i >/dev/null 2>&1
  wineserver -w
  trap "wineserver -k 2>/dev/null || true" EXIT
  echo "test-windows: Wine ready in $((SECONDS - t)) s"

  t=$SECONDS
  log=build-windows/ctest.log
  if ! ctest --test-dir build-windows --output-on-failure -j2 --timeout 600 2>&1 | tee "$log"; then
    # A program whose connection the Wine server dropped failed in Wine, not
    # in our code: run the failed tests once more. A failure of any other
    # kind, or a second one, fails the stage.
    grep -q "^wine client error" "$log" || exit 1
    echo "test-windows: the Wine server dropped a program; running the failed tests once more"
    ctest --test-dir build-windows --output-on-failure --rerun-failed --timeout 600
  fi
  echo "test-windows: unit tests in $((SECONDS - t)) s"

  t=$SECONDS
  status=0
  while read -r name ticks distance hash; do
    [[ $name == \#* ]] && continue
    got=$(wine "$OSTREL_EXE" --verify-replay "$(winepath -w "tests/replays/$name.replay")" | tr -d "\r" |
      grep -E "^replay (ok|diverged)" || true)
    want=$(printf "replay ok: %d ticks, distance %.1f meters, hash %s" "$ticks" "$distance" "$hash")
    if [[ $got == "$want" ]]; then
      echo "golden replay $name under Wine: $got"
    else
      echo "golden replay $name under Wine: got \"$got\", want \"$want\""
      status=1
    fi
  done <tests/replays/expected.txt
  ((status == 0))
  echo "test-windows: golden replays in $((SECONDS - t)) s"

  t=$SECONDS
  /usr/bin/python3 tests/e2e/test_windows.py -v
  echo "test-windows: the game under Wine in $((SECONDS - t)) s"
'
echo "test-windows: all in $((SECONDS - start)) s"
