"""The Windows build played under Wine like a player would (scripts/test-windows.sh
runs it inside an Xvfb of its own, with WINEPREFIX, WINEDEBUG and
WINEDLLOVERRIDES set): the zip's folder laid out in a temporary folder, the
game started there with wine, real X key presses and mouse motion through
xdotool, screenshots through ImageMagick; the files it writes are read back
with Pillow and Python's json, and its replay is verified by the Linux build.

    OSTREL_EXE=build-windows/ostrel.exe OSTREL_LINUX_EXE=build/ostrel \\
        python3 tests/e2e/test_windows.py -v
"""
import json
import os
import re
import shutil
import subprocess
import tempfile
import time
import unittest

from PIL import Image

from game import GAME_OVER_BOX, Game, mean_brightness, white_fraction

EXE = os.path.abspath(os.environ.get("OSTREL_EXE", "build-windows/ostrel.exe"))
LINUX_EXE = os.environ.get("OSTREL_LINUX_EXE")
# The first intro line, "ENEMIES CAN'T HURT YOU", in a 1280 x 720 window.
INTRO_LINE_BOX = (376, 105, 904, 140)
REPLAY_OK = r"replay ok: \d+ ticks, distance -?[0-9.]+ meters, hash [0-9a-f]{16}"


class WineGame(Game):
    """The game as the zip lays it out (ostrel.exe, the two DLLs, res/), run by wine."""

    def __init__(self, folder, args=()):
        self.own_folder = False
        self.folder = folder
        build = os.path.dirname(EXE)
        for name in ("ostrel.exe", "SDL2.dll", "SDL2_mixer.dll"):
            if not os.path.exists(os.path.join(folder, name)):
                shutil.copy(os.path.join(build, name), folder)
        if not os.path.exists(os.path.join(folder, "res")):
            shutil.copytree(os.path.join(build, "res"), os.path.join(folder, "res"))
        self.log_path = os.path.join(folder, "stdout.txt")
        self.log = open(self.log_path, "wb")
        self.proc = subprocess.Popen(["wine", os.path.join(folder, "ostrel.exe")] + list(args),
                                     cwd=tempfile.gettempdir(), stdout=self.log, stderr=subprocess.STDOUT)
        self.window = None

    def output(self):
        # Standard output is in text mode on Windows: every line ends in "\r\n".
        return super().output().replace("\r\n", "\n")


def windows_path(path):
    return subprocess.run(["winepath", "-w", path], capture_output=True, text=True, check=True).stdout.strip()


class PlayUnderWine(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="ostrel-wine-")
        self.addCleanup(shutil.rmtree, self.folder, True)

    def start(self):
        game = WineGame(self.folder)
        self.addCleanup(game.stop)
        game.wait_for_window(timeout=120)
        return game

    def wait_for_change(self, game, name, since, timeout=90):
        """Waits until `name` exists with a modification time after `since`."""
        path = game.path(name)
        deadline = time.time() + timeout
        while time.time() < deadline:
            if os.path.exists(path) and os.path.getmtime(path) != since:
                return
            time.sleep(0.2)
        self.fail("%s not written within %d s:\n%s" % (name, timeout, game.output()))

    def end_a_run(self, game):
        # Aim up: a walker's strike then hurls the player down into the floor.
        for _ in range(5):
            game.move_mouse(0, -60)
            time.sleep(0.2)

    def test_intro_two_runs_saved_gif_trace_and_escape(self):
        game = self.start()
        time.sleep(3.0)  # the first intro line shows after about 1.4 s
        intro = game.screenshot("intro.png")
        self.assertGreater(white_fraction(intro, INTRO_LINE_BOX), 0.05, "no intro text")

        game.key("c")  # skip the intro
        game.key("ctrl+g")  # record the run as out.gif
        time.sleep(1.0)
        playing = game.screenshot("playing.png")
        self.assertEqual(white_fraction(playing, GAME_OVER_BOX), 0)
        self.end_a_run(game)
        self.wait_for_change(game, "settings.txt", None)
        with open(game.path("settings.txt")) as f:
            self.assertRegex(f.read(), r"^sfx 1\.000000\nmusic 0\.500000\nrecord -?\d+\.\d{6}\n$")
        time.sleep(1.0)
        over = game.screenshot("game-over.png")
        self.assertGreater(white_fraction(over, GAME_OVER_BOX), 0.15, "no GAME OVER")
        game.key("ctrl+g")
        self.wait_for_change(game, "out.gif", None, timeout=60)

        # A second run saves over the first run's files (a rename that cannot
        # replace a file failed here).
        first_save = os.path.getmtime(game.path("settings.txt"))
        first_replay = os.path.getmtime(game.path("last-run.replay"))
        time.sleep(1.1)  # file times with a coarse clock still differ
        game.key("r")
        time.sleep(1.0)
        self.assertGreater(mean_brightness(game.screenshot("again.png")), mean_brightness(over))
        self.end_a_run(game)
        self.wait_for_change(game, "settings.txt", first_save)
        self.wait_for_change(game, "last-run.replay", first_replay)
        self.assertNotIn("could not", game.output())

        game.key("ctrl+backslash")
        self.assertTrue(game.wait_for_output("printed profiling trace\n", 30), game.output())
        game.key("Escape")
        self.assertEqual(game.wait_exit(60), 0, game.output())
        out = game.output()
        self.assertRegex(out, r"\[\] exiting game normally at \d+\.\d{6} seconds")
        # The player's folder is logged with one kind of separator.
        self.assertNotRegex(out, r"[A-Za-z]:\\[^\n]*/", "mixed separators in a logged path")

        with Image.open(game.path("out.gif")) as gif:
            self.assertEqual(gif.size, (640, 360))
            self.assertGreaterEqual(gif.n_frames, 5)
            gif.seek(gif.n_frames - 1)
        with open(game.path("trace.json")) as f:
            text = f.read()
        events = json.loads(text[:-2] + "]")
        names = {e["name"] for e in events}
        for name in ["main", "SDL init", "frame loop", "buffer swap", "bool Settings::save()"]:
            self.assertIn(name, names)
        stamps = [e["ts"] for e in events if e["ph"] in "BE"]
        self.assertEqual(stamps, sorted(stamps), "trace times go back")

        # The run recorded on Windows re-simulates to the same end on Windows
        # and, with the same line, on Linux.
        replay = game.path("last-run.replay")
        on_windows = subprocess.run(["wine", EXE, "--verify-replay", windows_path(replay)],
                                    capture_output=True, text=True, timeout=120).stdout.replace("\r", "")
        self.assertRegex(on_windows, REPLAY_OK)
        if LINUX_EXE:
            on_linux = subprocess.run([LINUX_EXE, "--verify-replay", replay], capture_output=True, text=True,
                                      timeout=120).stdout
            self.assertEqual(re.search(REPLAY_OK, on_linux).group(0), re.search(REPLAY_OK, on_windows).group(0))


if __name__ == "__main__":
    unittest.main()
