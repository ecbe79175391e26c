#!/usr/bin/env python3
"""Start-up timeline of the game: starts each given executable several times,
in turns so that the machine's noise falls on all of them alike, reads the
"[] <label>: <seconds> seconds" lines up to "done initializing", then closes it.

Prints, per executable, the median of each line's timestamp and of the time
between "graphics init" and "level init" (the part of start-up where the
window stays black while the level is built).

    bash scripts/with-xvfb.sh python3 bench/startup_timeline.py [-n 5] build/ostrel [other/ostrel ...]

Each executable needs its res/ beside it (the game works in its own folder).
"""
import argparse
import os
import re
import statistics
import subprocess
import sys
import time

LINE = re.compile(r"^\[\] (.+): ([0-9.]+) seconds$")
LAST = "done initializing"


def one_start(exe):
    env = dict(os.environ, SDL_AUDIODRIVER="dummy")
    proc = subprocess.Popen([exe], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env, text=True)
    times = {}
    order = []
    deadline = time.monotonic() + 60
    try:
        for line in proc.stdout:
            match = LINE.match(line.strip())
            if match:
                times[match.group(1)] = float(match.group(2))
                order.append(match.group(1))
                if match.group(1) == LAST:
                    break
            if time.monotonic() > deadline:
                break
    finally:
        proc.terminate()
        try:
            proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
    if LAST not in times:
        sys.exit(f"{exe}: no \"{LAST}\" line (got {order})")
    return order, times


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("-n", type=int, default=5, help="starts per executable (default 5)")
    parser.add_argument("exes", nargs="+")
    args = parser.parse_args()

    runs = {exe: [] for exe in args.exes}
    for _ in range(args.n):
        for exe in args.exes:
            runs[exe].append(one_start(os.path.abspath(exe)))

    for exe in args.exes:
        order = runs[exe][0][0]
        for other_order, _ in runs[exe]:
            if other_order != order:
                sys.exit(f"{exe}: the start-up lines changed order between starts: {order} / {other_order}")
        print(f"{exe} ({args.n} starts, medians, seconds since start)")
        previous = 0.0
        for label in order:
            value = statistics.median(t[label] for _, t in runs[exe])
            print(f"  {label:<20} {value * 1000:8.1f} ms   (+{(value - previous) * 1000:6.1f})")
            previous = value
        gaps = sorted((t["level init"] - t["graphics init"]) * 1000 for _, t in runs[exe])
        print(f"  graphics init -> level init: median {statistics.median(gaps):.1f} ms "
              f"(all: {', '.join(f'{g:.1f}' for g in gaps)})")


if __name__ == "__main__":
    main()
