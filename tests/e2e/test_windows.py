"""The Windows build played under Wine like a player would (scripts/test-windows.sh
runs it inside an Xvfb of its own, with WINEPREFIX, WINEDEBUG and
WINEDLLOVERRIDES set): the zip's folder laid out in a temporary folder, the
game started there with wine, real X key presses and mouse motion through
xdotool, screenshots through ImageMagick; the files it writes are read back
with Pillow and Python's json, and its replay is verified by the Linux build.
With OSTREL_BOARD_EXE naming the Linux ostrel-board, a daily run played under
Wine is sent through WinHTTP to that board on 127.0.0.1, which verifies it.

    OSTREL_EXE=build-windows/ostrel.exe OSTREL_LINUX_EXE=build/ostrel \\
        OSTREL_BOARD_EXE=build/ostrel-board python3 tests/e2e/test_windows.py -v
"""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

from PIL import Image

from game import GAME_OVER_BOX, Game, mean_brightness, text_row, white_fraction

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "board"))
from board_process import Board  # noqa: E402

EXE = os.path.abspath(os.environ.get("OSTREL_EXE", "build-windows/ostrel.exe"))
LINUX_EXE = os.environ.get("OSTREL_LINUX_EXE")
BOARD_EXE = os.environ.get("OSTREL_BOARD_EXE")
# The first intro line, "ENEMIES CAN'T HURT YOU", in a 1280 x 720 window.
INTRO_LINE_BOX = (376, 105, 904, 140)
REPLAY_OK = r"replay ok: \d+ ticks, distance -?[0-9.]+ meters, hash [0-9a-f]{16}"


class WineGame(Game):
    """The game as the zip lays it out (ostrel.exe, the two DLLs, res/), run by wine."""

    def __init__(self, folder, args=()):
        """args: the game's own arguments."""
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


class WineTest(unittest.TestCase):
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


class PlayUnderWine(WineTest):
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


@unittest.skipUnless(BOARD_EXE, "no ostrel-board (OSTREL_BOARD_EXE)")
class DailyRunUnderWine(WineTest):
    def test_a_daily_run_reaches_the_board_through_winhttp_and_is_verified(self):
        board_folder = tempfile.mkdtemp(prefix="ostrel-board-")
        self.addCleanup(shutil.rmtree, board_folder, True)
        board = Board(board_folder, "--verifiers", "1")
        self.addCleanup(board.stop)
        status, today = board.json("/api/today")
        self.assertEqual(status, 200)
        with open(os.path.join(self.folder, "player-name.txt"), "w") as f:
            f.write("Wine\n")
        game = WineGame(self.folder, ("--daily", "--board", board.url("")))  # the board's day
        self.addCleanup(game.stop)
        game.wait_for_window(timeout=120)
        self.assertTrue(game.wait_for_output("level = %s\n" % today["day"], 30), game.output())
        game.key("c")
        time.sleep(0.5)
        deadline = time.time() + 90
        while time.time() < deadline and not os.path.exists(game.path("last-run.replay")):
            self.end_a_run(game)
        sent = None
        while time.time() < deadline and not sent:
            sent = re.search(r"^sent \S+ to the board as (\w+)$", game.output(), re.M)
            time.sleep(0.2)
        self.assertTrue(sent, game.output())
        self.assertEqual(board.wait_verified([sent.group(1)], 60), set())
        status, run = board.json("/api/runs/" + sent.group(1))
        self.assertEqual(run["status"], "verified", run.get("reason"))
        self.assertEqual((run["player"], run["board"], run["day"], run["rank"], run["of"]),
                         ("Wine", "daily", today["day"], 1, 1))
        self.assertTrue(game.wait_for_output(r"the board verified %s: #1 of 1\n" % sent.group(1), 60),
                        game.output())
        time.sleep(1.0)
        # Its row is the game-over screen's layout's to choose.
        self.assertIsNotNone(text_row(game.screenshot("rank.png"), "#1 of 1 today"))
        status, _, body = board.request("/api/runs/%s/replay" % sent.group(1))
        with open(game.path("best-daily-%s.replay" % today["day"]), "rb") as f:
            self.assertEqual(f.read(), body)
        self.assertEqual(os.listdir(game.path("outbox")), [])
        game.key("Escape")
        self.assertEqual(game.wait_exit(60), 0, game.output())


if __name__ == "__main__":
    unittest.main()
