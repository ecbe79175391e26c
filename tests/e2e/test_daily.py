"""Today's level and the board in the real game, in a real window (see game.py),
against a board on 127.0.0.1 (board_stand_in.py): the run lands in the outbox,
reaches the board, is verified and its rank shows on the game-over screen; a
board that is away gets the run after a restart of the game; a refusal leaves
a reason, not a loop; Ctrl+G on today's level records and the run still
verifies; the speed keys do nothing there.

    OSTREL_EXE=build/ostrel python3 tests/e2e/test_daily.py DailyRun
"""
import os
import shutil
import socket
import subprocess
import tempfile
import time
import unittest

from board_stand_in import StandInBoard, daily_state
from game import GAME_OVER_BOX, Game, white_fraction
from replay_file import read_header

EXE = os.path.abspath(os.environ.get("OSTREL_EXE", "build/ostrel"))
DAY = "2026-12-17"
# The window is the canvas doubled: the "TODAY" label under the distance panel,
# the standing line on the game-over screen, the name field's title.
TODAY_BOX = (560, 72, 720, 104)
STANDING_BOX = (200, 488, 1080, 520)
NAME_BOX = (280, 280, 1000, 312)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class DailyTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="ostrel-daily-")
        self.addCleanup(shutil.rmtree, self.folder, True)
        shots = os.environ.get("OSTREL_KEEP_SHOTS")  # a folder the screenshots are copied to, to look at
        if shots:
            self.addCleanup(lambda: [shutil.copy(os.path.join(self.folder, n), shots)
                                     for n in os.listdir(self.folder) if n.endswith(".png")])

    def start(self, *args):
        game = Game(EXE, folder=self.folder, args=args)
        self.addCleanup(game.stop)
        game.wait_for_window()
        return game

    def board(self, **kwargs):
        board = StandInBoard(EXE, DAY, **kwargs)
        self.addCleanup(board.stop)
        return board

    def name_player(self, name="Ada"):
        with open(os.path.join(self.folder, "player-name.txt"), "w") as f:
            f.write(name + "\n")

    def play_to_the_end(self, game):
        """Skips the intro and aims up until the run ends (a walker hurls the player into the floor)."""
        game.key("c")
        time.sleep(0.5)
        deadline = time.time() + 60
        while time.time() < deadline and "last-run.replay" not in os.listdir(self.folder):
            game.move_mouse(0, -60)
            time.sleep(0.2)
        self.assertIn("last-run.replay", os.listdir(self.folder), game.output())

    def outbox(self):
        folder = os.path.join(self.folder, "outbox")
        return sorted(os.listdir(folder)) if os.path.isdir(folder) else []

    def wait(self, condition, timeout=60, what="", game=None):
        deadline = time.time() + timeout
        while time.time() < deadline:
            if condition():
                return
            time.sleep(0.2)
        self.fail("%s not within %d s\n%s" % (what, timeout, game.output() if game else ""))


class DailyRun(DailyTest):
    def test_a_daily_run_is_asked_a_name_sent_verified_and_ranked(self):
        board = self.board()
        game = self.start("--daily", "--board", board.url)  # the board's day, not the clock's
        self.assertTrue(game.wait_for_output("level = %s\n" % DAY, 30), game.output())
        game.key("c")
        time.sleep(1.0)
        playing = game.screenshot("daily-playing.png")
        self.assertGreater(white_fraction(playing, TODAY_BOX), 0.05)
        game.key_down("shift")  # fast forward: nothing on today's level
        self.play_to_the_end(game)
        game.key_up("shift")
        # The first run to send asks for the name; every key goes to the field.
        time.sleep(1.0)
        asking = game.screenshot("daily-name.png")
        self.assertGreater(white_fraction(asking, NAME_BOX), 0.02)
        game.key("r")  # typed, not a restart
        game.key("BackSpace")
        game.key("shift+a", "d", "a")
        game.key("Return")
        self.wait(lambda: board.runs and board.runs["r1"]["status"] == "verified", 60, "a verified run", game)
        self.wait(lambda: "verified r1" in game.output(), 30, "the game learning of it", game)
        time.sleep(1.0)
        over = game.screenshot("daily-rank.png")
        self.assertGreater(white_fraction(over, GAME_OVER_BOX), 0.15)
        self.assertGreater(white_fraction(over, STANDING_BOX), 0.02)  # "#1 of 1 today"
        headers, body = board.posts[0]
        self.assertEqual(headers["X-Ostrel-Player"], "Ada")
        self.assertEqual(headers["X-Ostrel-Day"], DAY)
        self.assertRegex(headers["X-Ostrel-Key"], r"^[0-9a-f]{32}$")
        self.assertEqual(self.outbox(), [])
        # The day's best is kept; it is the run sent, on the day's level, and plays to its end.
        best = os.path.join(self.folder, "best-daily-%s.replay" % DAY)
        with open(best, "rb") as f:
            self.assertEqual(f.read(), body)
        header = read_header(best)
        self.assertEqual(header["seed"], daily_state(DAY))
        self.assertEqual(header["flags"] & 1, 0)  # the debug camera off
        game.key("Escape")
        self.assertEqual(game.wait_exit(), 0)
        with open(os.path.join(self.folder, "player-name.txt")) as f:
            self.assertEqual(f.read(), "Ada\n")

    def test_t_switches_between_todays_level_and_random_ones(self):
        game = self.start("--daily", DAY)
        self.assertTrue(game.wait_for_output("level = %s\n" % DAY, 30))
        game.key("t")
        self.assertTrue(game.wait_for_output("level = random\n", 10), game.output())
        game.key("c")
        time.sleep(1.0)
        self.assertEqual(white_fraction(game.screenshot("random.png"), TODAY_BOX), 0)
        self.play_to_the_end(game)
        self.assertNotEqual(read_header(os.path.join(self.folder, "last-run.replay"))["seed"], daily_state(DAY))
        time.sleep(0.5)
        game.key("t")
        self.assertTrue(game.wait_for_output(r"level = random\n(.*\n)*level = %s\n" % DAY, 10), game.output())
        game.key("Escape")
        self.assertEqual(game.wait_exit(), 0)


class DailyShadow(DailyTest):
    def test_a_run_raced_against_the_days_best_still_verifies_and_v_hides_the_shadow(self):
        game = self.start("--daily", DAY)
        self.play_to_the_end(game)
        best = os.path.join(self.folder, "best-daily-%s.replay" % DAY)
        self.wait(lambda: os.path.exists(best), 10, "the day's best", game)
        first = read_header(best)
        os.remove(os.path.join(self.folder, "last-run.replay"))
        time.sleep(0.5)
        game.key("r")  # the day's best now flies beside the new run
        time.sleep(1.0)
        game.move_mouse(200, 100)  # aim elsewhere than the best run did, to part the two figures
        time.sleep(1.5)
        game.screenshot("raced.png")
        self.play_to_the_end(game)
        game.key("v")
        self.assertTrue(game.wait_for_output("shadow = off\n", 10), game.output())
        game.key("Escape")
        self.assertEqual(game.wait_exit(), 0)
        # The raced run is the player's alone: it plays again to its end without any shadow.
        last = os.path.join(self.folder, "last-run.replay")
        self.assertEqual(read_header(last)["seed"], first["seed"])
        out = subprocess.run([EXE, "--verify-replay", last], capture_output=True, text=True, timeout=120,
                             env=dict(os.environ, DISPLAY=""))
        self.assertEqual(out.returncode, 0, out.stdout)
        self.assertIn("replay ok", out.stdout)


class DailyOffline(DailyTest):
    def test_a_run_waits_in_the_outbox_through_a_restart_until_the_board_is_back(self):
        self.name_player()
        port = free_port()
        url = "http://127.0.0.1:%d" % port
        game = self.start("--daily", DAY, "--board", url)
        self.play_to_the_end(game)
        self.wait(lambda: len(self.outbox()) == 1, 10, "the run in the outbox", game)
        time.sleep(1.0)
        self.assertEqual(white_fraction(game.screenshot("offline.png"), STANDING_BOX), 0)  # nothing new shown
        game.key("Escape")
        self.assertEqual(game.wait_exit(), 0)
        self.assertEqual(len(self.outbox()), 1)
        board = self.board(port=port)
        again = self.start("--board", url)
        self.wait(lambda: self.outbox() == [] and board.runs, 30, "the run sent", again)
        self.wait(lambda: board.runs["r1"]["status"] == "verified", 60, "the run verified", again)
        self.assertEqual(board.posts[0][0]["X-Ostrel-Day"], DAY)
        self.assertEqual(len(board.posts), 1)
        again.key("Escape")
        self.assertEqual(again.wait_exit(), 0)

    def test_a_refusal_leaves_its_reason_and_no_loop(self):
        self.name_player()
        board = self.board(refuse=(403, "the name is held by another key"))
        game = self.start("--daily", DAY, "--board", board.url)
        self.play_to_the_end(game)
        self.wait(lambda: any(n.endswith(".reason.txt") for n in self.outbox()), 30, "a reason", game)
        time.sleep(3.0)
        self.assertEqual(len(board.posts), 1)
        names = self.outbox()
        self.assertEqual(len(names), 2)
        reason = [n for n in names if n.endswith(".reason.txt")][0]
        with open(os.path.join(self.folder, "outbox", reason)) as f:
            self.assertEqual(f.read(), "the name is held by another key\n")
        self.assertGreater(white_fraction(game.screenshot("refused.png"), STANDING_BOX), 0.02)
        game.key("Escape")
        self.assertEqual(game.wait_exit(), 0)


class DailyRecording(DailyTest):
    def test_ctrl_g_on_todays_level_records_and_the_run_still_verifies(self):
        self.name_player()
        board = self.board()
        game = self.start("--daily", DAY, "--board", board.url)
        game.key("c")
        game.key("ctrl+g")
        time.sleep(1.0)
        self.play_to_the_end(game)
        game.key("ctrl+g")
        self.wait(lambda: os.path.exists(os.path.join(self.folder, "out.gif")), 30, "out.gif", game)
        self.wait(lambda: board.runs and board.runs["r1"]["status"] != "pending", 60, "a checked run", game)
        self.assertEqual(board.runs["r1"]["status"], "verified", board.runs["r1"].get("reason"))
        game.key("Escape")
        self.assertEqual(game.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
