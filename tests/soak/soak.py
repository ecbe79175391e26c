"""Soak test: the real game in a real window for a long stretch of random play.

Drives the executable with real X input through xdotool (keys R, C, H, F, W/A/S/D,
Ctrl+G, Ctrl+Backslash, Alt+Enter, relative mouse motion, the time-scale keys held
down) and watches it from outside:
  - the process never ends on its own (crash, fatal stop);
  - its resident memory (VmRSS) stays flat, apart from a running recording;
  - every "out.gif" it writes decodes (Pillow), every "trace.json" parses once closed;
  - "settings.txt" always holds the three lines in the game's format, and the
    record never goes down.
Controllers are not driven here: a virtual one can only be attached from inside
the process (tests/lib/input_test.cpp plugs and unplugs them through the real pump).

    /usr/bin/python3 tests/soak/soak.py --exe build/ostrel --seconds 600
Needs a display (scripts/with-xvfb.sh). Exit status 0 when every check held.
"""
import argparse
import json
import os
import random
import re
import statistics
import subprocess
import sys
import time

from PIL import Image

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "e2e"))
from game import Game  # noqa: E402

SETTINGS_FORMAT = re.compile(r"^sfx (-?\d+\.\d{6})\nmusic (-?\d+\.\d{6})\nrecord (-?\d+\.\d{6})\n$")
TAP_KEYS = ["r", "c", "h", "f", "w", "a", "s", "d", "space", "x", "1", "Tab", "Up", "Left"]
TIME_SCALE_KEYS = ["Shift_L", "Control_L", "Shift_R", "Super_L"]
MAX_RECORDING_SECONDS = 8.0


class SoakFailure(AssertionError):
    pass


def rss_mb(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024.0
    raise SoakFailure("no VmRSS for %d" % pid)


class Soak:
    def __init__(self, exe, seconds, seed, verbose=False):
        self.verbose = verbose
        self.started = time.time()
        self.rng = random.Random(seed)
        self.seconds = seconds
        self.game = Game(os.path.abspath(exe))
        self.recording_since = None  # time the running recording started
        self.last_recording_end = -1e9
        self.gif_stamp = None
        self.settings_stamp = None
        self.record = None
        self.traces_asked = 0
        self.samples = []  # (seconds since start, RSS in MB, recording or just stopped)
        self.counts = {"gifs decoded": 0, "gif frames": 0, "traces parsed": 0, "settings writes": 0,
                       "fullscreen toggles": 0, "holds": 0, "taps": 0, "mouse bursts": 0}

    # ---- checks of what the game writes ----
    def stamp(self, name):
        try:
            st = os.stat(self.game.path(name))
            return (st.st_mtime_ns, st.st_size, st.st_ino)
        except FileNotFoundError:
            return None

    def check_settings(self):
        now = self.stamp("settings.txt")
        if now is None or now == self.settings_stamp:
            return
        self.settings_stamp = now
        with open(self.game.path("settings.txt")) as f:
            text = f.read()
        match = SETTINGS_FORMAT.match(text)
        if not match:
            raise SoakFailure("settings.txt is not in the game's format: %r" % text)
        record = float(match.group(3))
        if self.record is not None and record < self.record:
            raise SoakFailure("the record went down from %f to %f" % (self.record, record))
        self.record = record
        self.counts["settings writes"] += 1

    def check_gif(self, timeout=60):
        deadline = time.time() + timeout
        while time.time() < deadline:
            now = self.stamp("out.gif")
            if now is not None and now != self.gif_stamp:
                self.gif_stamp = now
                with Image.open(self.game.path("out.gif")) as gif:
                    if gif.size != (640, 360):
                        raise SoakFailure("out.gif is %dx%d" % gif.size)
                    for frame in range(gif.n_frames):
                        gif.seek(frame)
                        gif.load()
                    self.counts["gif frames"] += gif.n_frames
                self.counts["gifs decoded"] += 1
                return
            self.check_alive()
            time.sleep(0.2)
        raise SoakFailure("no new out.gif within %d s of stopping the recording" % timeout)

    def check_trace(self, timeout=60):
        deadline = time.time() + timeout
        while time.time() < deadline:
            if self.game.output().count("printed profiling trace\n") >= self.traces_asked:
                with open(self.game.path("trace.json")) as f:
                    text = f.read()
                if not (text.startswith("[") and text.endswith(",\n")):
                    raise SoakFailure("trace.json does not end in ',\\n': %r" % text[-40:])
                events = json.loads(text[:-2] + "]")
                if not events:
                    raise SoakFailure("trace.json holds no events")
                self.counts["traces parsed"] += 1
                return
            self.check_alive()
            time.sleep(0.2)
        raise SoakFailure("no \"printed profiling trace\" within %d s" % timeout)

    def check_alive(self):
        code = self.game.proc.poll()
        if code is not None:
            raise SoakFailure("the game ended with status %s:\n%s" % (code, self.game.output()[-3000:]))

    def sample(self, start):
        busy = self.recording_since is not None or time.time() - self.last_recording_end < 3
        self.samples.append((time.time() - start, rss_mb(self.game.proc.pid), busy))

    # ---- actions ----
    def toggle_recording(self):
        self.log("ctrl+g (recording %s)" % ("stops" if self.recording_since else "starts"))
        self.game.key("ctrl+g")
        if self.recording_since is None:
            self.recording_since = time.time()
        else:
            self.recording_since = None
            self.last_recording_end = time.time()
            self.check_gif()

    def write_trace(self):
        self.traces_asked += 1
        self.game.key("ctrl+backslash")
        self.check_trace()

    def mouse_burst(self):
        self.counts["mouse bursts"] += 1
        for _ in range(self.rng.randint(1, 6)):
            self.game.move_mouse(self.rng.randint(-80, 80), self.rng.randint(-80, 80))
            time.sleep(self.rng.uniform(0, 0.08))

    def hold_time_scale(self):
        self.counts["holds"] += 1
        keys = self.rng.sample(TIME_SCALE_KEYS, self.rng.choice([1, 1, 2]))
        self.log("hold " + "+".join(keys))
        for k in keys:
            self.game.key_down(k)
        try:
            end = time.time() + self.rng.uniform(0.3, 3.0)
            while time.time() < end:
                if self.rng.random() < 0.5:
                    self.mouse_burst()
                else:
                    # Letters only: with Ctrl held, G or Backslash would be the recording or trace keys.
                    self.game.key(self.rng.choice(["w", "a", "s", "d", "h"]))
                time.sleep(0.1)
        finally:
            for k in keys:
                self.game.key_up(k)

    def log(self, what):
        if self.verbose:
            print("soak: %8.2f %s" % (time.time() - self.started, what), flush=True)

    def step(self):
        if self.recording_since is not None and time.time() - self.recording_since > MAX_RECORDING_SECONDS:
            self.toggle_recording()
            return
        roll = self.rng.random()
        if roll < 0.35:
            self.counts["taps"] += 1
            key = self.rng.choice(TAP_KEYS)
            self.log("tap " + key)
            self.game.key(key)
        elif roll < 0.65:
            self.mouse_burst()
        elif roll < 0.78:
            self.hold_time_scale()
        elif roll < 0.84:
            self.toggle_recording()
        elif roll < 0.86:
            self.write_trace()
        elif roll < 0.88:
            self.counts["fullscreen toggles"] += 1
            self.log("alt+Return")
            self.game.key("alt+Return")
            time.sleep(0.5)
        else:
            time.sleep(self.rng.uniform(0.1, 1.0))

    def run(self):
        window = self.game.wait_for_window()
        start = time.time()
        next_sample = start
        next_report = start + 30
        while time.time() - start < self.seconds:
            self.step()
            self.check_alive()
            self.check_settings()
            if time.time() >= next_sample:
                self.sample(start)
                next_sample += 2
            if time.time() >= next_report:
                t, rss, _ = self.samples[-1]
                print("soak: %4.0f s  RSS %6.1f MB  %s" % (t, rss, self.counts), flush=True)
                next_report += 30
            # Without a window manager the window keeps the focus, but a fullscreen
            # switch may move it: give it back the way a player would by clicking.
            subprocess.run(["xdotool", "windowfocus", window], capture_output=True)
        if self.recording_since is not None:
            self.toggle_recording()
        self.write_trace()
        self.sample(start)
        self.game.key("Escape")
        code = self.game.wait_exit(60)
        if code != 0:
            raise SoakFailure("the game ended with status %d:\n%s" % (code, self.game.output()[-3000:]))
        self.check_settings()
        return time.time() - start

    def memory_verdict(self):
        """Compares RSS in the second quarter (after start-up and the first
        restarts) with the last quarter, away from recordings. The trace's three
        preallocated 16 MB buffers fill page by page as marks are taken, so a slow
        rise of up to 48 MB over a long run is expected; more than that is a leak."""
        calm = [(t, rss) for t, rss, busy in self.samples if not busy]
        if len(calm) < 8:
            raise SoakFailure("too few memory samples away from recordings: %d" % len(calm))
        n = len(calm)
        early = statistics.median(rss for _, rss in calm[n // 4:n // 2])
        late = statistics.median(rss for _, rss in calm[3 * n // 4:])
        return early, late, late - early


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--exe", default=os.environ.get("OSTREL_EXE", "build/ostrel"))
    parser.add_argument("--seconds", type=float, default=600)
    parser.add_argument("--seed", type=int, default=int(time.time()))
    parser.add_argument("--allowed-growth-mb", type=float, default=56)
    parser.add_argument("--verbose", action="store_true", help="log every action")
    args = parser.parse_args()
    print("soak: %s for %.0f s, seed %d" % (args.exe, args.seconds, args.seed), flush=True)
    soak = Soak(args.exe, args.seconds, args.seed, args.verbose)
    try:
        length = soak.run()
        early, late, growth = soak.memory_verdict()
        peak = max(rss for _, rss, _ in soak.samples)
        peak_calm = max(rss for _, rss, busy in soak.samples if not busy)
        every = max(1, len(soak.samples) // 20)
        print("soak: RSS over time (s, MB): " +
              ", ".join("%.0f:%.0f%s" % (t, rss, "*" if busy else "") for t, rss, busy in soak.samples[::every]))
        print("soak: ran %.0f s; peak RSS %.1f MB (%.1f MB away from recordings, * = recording); "
              "median RSS second quarter %.1f MB, last quarter %.1f MB, growth %+.1f MB" %
              (length, peak, peak_calm, early, late, growth))
        print("soak: best distance in settings.txt %s; %s" % (soak.record, soak.counts))
        if growth > args.allowed_growth_mb:
            raise SoakFailure("RSS grew by %.1f MB (allowed %.0f MB)" % (growth, args.allowed_growth_mb))
        if soak.counts["traces parsed"] == 0:
            raise SoakFailure("no trace was checked")
        print("soak: PASS")
        return 0
    except SoakFailure as failure:
        print("soak: FAIL: %s" % failure)
        print("soak: the game's output ends with:\n" + soak.game.output()[-2000:])
        return 1
    finally:
        soak.game.stop()


if __name__ == "__main__":
    sys.exit(main())
