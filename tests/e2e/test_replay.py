"""Replays in the real game: a run played with the mouse is saved and verifies
headless with the same end; --replay shows a run again and leaves the
player's files alone; --timedemo plays every recorded frame and prints its
timings; --verify-replay runs without a window.

    OSTREL_EXE=build/ostrel python3 tests/e2e/test_replay.py -v Playback
"""
import os
import re
import shutil
import subprocess
import tempfile
import time
import unittest

from game import GAME_OVER_BOX, MARKER_BOX, ROOT, Game, white_fraction
from replay_file import read_header, with_field

EXE = os.environ.get("OSTREL_EXE", "build/ostrel")
GOLDEN = os.path.join(ROOT, "tests", "replays")
OK_LINE = r"^replay ok: (\d+) ticks, distance (-?\d+\.\d) meters, hash ([0-9a-f]{16})$"


class ReplayTest(unittest.TestCase):
    def folder(self):
        folder = tempfile.mkdtemp(prefix="ostrel-replay-")
        self.addCleanup(shutil.rmtree, folder, True)
        return folder

    def start(self, folder, *args, **kwargs):
        game = Game(os.path.abspath(EXE), folder=folder, args=args, **kwargs)
        self.addCleanup(game.stop)
        return game

    def run_to_exit(self, folder, *args, timeout=120, **kwargs):
        game = self.start(folder, *args, **kwargs)
        code = game.wait_exit(timeout)
        return code, game.output()

    def wait_for_file(self, path, timeout=60):
        deadline = time.time() + timeout
        while time.time() < deadline and not os.path.exists(path):
            time.sleep(0.2)
        self.assertTrue(os.path.exists(path), "no %s within %d s" % (path, timeout))


class RecordedRun(ReplayTest):
    def test_a_run_played_with_the_mouse_verifies_headless_with_its_end(self):
        folder = self.folder()
        game = self.start(folder)
        game.wait_for_window()
        game.key("c")
        time.sleep(0.5)
        for _ in range(5):  # aim up: the player drops or a walker hurls it down
            game.move_mouse(0, -60)
            time.sleep(0.1)
        self.wait_for_file(game.path("last-run.replay"))
        time.sleep(0.5)
        game.key("Escape")
        self.assertEqual(game.wait_exit(), 0)
        header = read_header(game.path("last-run.replay"))
        self.assertEqual(header["magic"], b"OSTRELRP")
        self.assertEqual(header["version"], 1)
        self.assertTrue(header["crc_ok"])
        self.assertGreater(header["ticks"], 0)

        # Headless, from another folder with a relative path, and without a display.
        code, out = self.run_to_exit(folder, "--verify-replay", "last-run.replay", cwd=folder,
                                     env={"DISPLAY": ""})
        self.assertEqual(code, 0, out)
        match = re.search(OK_LINE, out, re.M)
        self.assertIsNotNone(match, out)
        self.assertEqual(int(match.group(1)), header["ticks"])
        self.assertEqual(match.group(2), "%.1f" % header["end_distance"])
        self.assertEqual(int(match.group(3), 16), header["end_hash"])
        self.assertNotIn("done initializing", out)

        # The record follows the run, and a raised record saved the run twice.
        with open(game.path("settings.txt")) as f:
            record = float(re.search(r"^record (\S+)$", f.read(), re.M).group(1))
        best = game.path("best-run.replay")
        if header["end_distance"] > 0:
            self.assertAlmostEqual(record, header["end_distance"], places=4)
            with open(best, "rb") as a, open(game.path("last-run.replay"), "rb") as b:
                self.assertEqual(a.read(), b.read())
        else:
            self.assertEqual(record, 0.0)
            self.assertFalse(os.path.exists(best))


class Playback(ReplayTest):
    def test_replay_reaches_game_over_and_leaves_the_players_files_alone(self):
        folder = self.folder()
        settings = os.path.join(folder, "settings.txt")
        with open(settings, "w") as f:
            f.write("sfx 0.25\nrecord 1234.5\n")
        os.utime(settings, (1000000000, 1000000000))
        game = self.start(folder, "--replay", os.path.join(GOLDEN, "speeds.replay"))
        game.wait_for_window()
        time.sleep(0.3)
        first = game.screenshot("first.png")
        self.assertEqual(white_fraction(first, GAME_OVER_BOX), 0, "the intro or the end showed at once")
        self.assertGreater(white_fraction(first, MARKER_BOX), 0.02, "no REPLAY marker")
        deadline = time.time() + 150  # 192 frames; a loaded machine's software GL draws a few a second
        over = None
        while time.time() < deadline:
            shot = game.screenshot("over.png")
            if white_fraction(shot, GAME_OVER_BOX) > 0.15:
                over = shot
                break
            time.sleep(0.5)
        self.assertIsNotNone(over, "no game-over screen within 150 s:\n" + game.output())
        self.assertGreater(white_fraction(over, MARKER_BOX), 0.02)
        self.assertNotIn("replay diverged", game.output())
        self.assertEqual(sorted(f for f in os.listdir(folder) if not f.endswith(".png")),
                         ["ostrel", "res", "settings.txt", "stdout.txt"])
        with open(settings) as f:
            self.assertEqual(f.read(), "sfx 0.25\nrecord 1234.5\n")
        self.assertEqual(os.path.getmtime(settings), 1000000000)

        game.key("r")  # a game of the player's own: no marker, no game over
        time.sleep(1.0)
        again = game.screenshot("again.png")
        self.assertEqual(white_fraction(again, GAME_OVER_BOX), 0)
        self.assertEqual(white_fraction(again, MARKER_BOX), 0)
        game.key("Escape")
        self.assertEqual(game.wait_exit(), 0)


class Timedemo(ReplayTest):
    def test_timedemo_plays_every_recorded_frame_and_prints_the_timings(self):
        folder = self.folder()
        path = os.path.join(GOLDEN, "speeds.replay")
        header = read_header(path)
        code, out = self.run_to_exit(folder, "--timedemo", path)
        self.assertEqual(code, 0, out)
        match = re.search(r"^timedemo: (\d+) frames, (\d+) ticks in (\d+\.\d{3}) s: (\d+\.\d) fps; per frame: "
                          r"simulation (\d+\.\d{3}) ms, composition (\d+\.\d{3}) ms, presentation (\d+\.\d{3}) ms$",
                          out, re.M)
        self.assertIsNotNone(match, out)
        self.assertEqual(int(match.group(1)), header["frames"])
        self.assertEqual(int(match.group(2)), header["ticks"])
        seconds, fps = float(match.group(3)), float(match.group(4))
        self.assertGreater(seconds, 0)
        self.assertAlmostEqual(fps, header["frames"] / seconds, delta=0.1 + fps * 0.01)
        self.assertEqual(sorted(os.listdir(folder)), ["ostrel", "res", "stdout.txt"])


class VerifyHeadless(ReplayTest):
    def test_a_run_that_ends_differently_is_reported_with_status_1(self):
        folder = self.folder()
        with open(os.path.join(GOLDEN, "ground.replay"), "rb") as f:
            data = f.read()
        header = read_header(os.path.join(GOLDEN, "ground.replay"))
        cases = [
            ("as recorded", data, 0, OK_LINE),
            # Another level: the generator's state before the build is at byte 16.
            ("another level", with_field(data, 16, "<I", header["seed"] ^ 1), 1, r"^replay diverged: "),
            ("another end", with_field(data, 28, "<Q", header["end_hash"] ^ 1), 1,
             r"^replay diverged: every checkpoint agreed"),
        ]
        for name, content, status, pattern in cases:
            with self.subTest(name):
                with open(os.path.join(folder, "run.replay"), "wb") as f:
                    f.write(content)
                code, out = self.run_to_exit(folder, "--verify-replay", "run.replay", cwd=folder,
                                             env={"DISPLAY": ""})
                self.assertEqual(code, status, out)
                self.assertRegex(out, re.compile(pattern, re.M))


if __name__ == "__main__":
    unittest.main()
