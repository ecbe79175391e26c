"""Today's level and the board in the real game, in a real window (see game.py),
against the real ostrel-board on 127.0.0.1 (its SQLite file in a scratch folder,
started and stopped by each test; tests/board/board_process.py): the run lands
in the outbox, reaches the board, is verified by the board's own re-simulation
and its rank shows on the game-over screen; a board that is away gets the run
after a restart of the game; a refusal (403: the name is held by another key;
400: a damaged run) leaves a reason, not a loop; Ctrl+G on today's level
records and the run still verifies; the speed keys do nothing there.

    OSTREL_EXE=build/ostrel OSTREL_BOARD_EXE=build/ostrel-board python3 tests/e2e/test_daily.py DailyRun
"""
import datetime
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "board"))
from board_process import Board, free_port, golden  # noqa: E402
from game import Game, text_row, white_fraction, wrapped  # noqa: E402
from replay_file import read_header  # noqa: E402

EXE = os.path.abspath(os.environ.get("OSTREL_EXE", "build/ostrel"))
BOARD_EXE = os.environ.get("OSTREL_BOARD_EXE", "")
DAY = "2026-12-17"  # a fixed day where no board is involved
# The window is the canvas doubled: the "TODAY" label under the distance panel.
# The game-over screen's lines go where its layout puts them: found by row.
TODAY_BOX = (560, 72, 720, 104)
OFFLINE_LINE = "board not reachable: this run is kept and sent later"
OTHER_KEY = "0123456789abcdef0123456789abcdef"


def daily_state(day):
    """FNV-1a 64 over "ostrel-daily-YYYY-MM-DD", folded to 32 bits (docs/replay-format.md),
    computed here apart from the game's code."""
    h = 0xcbf29ce484222325
    for b in ("ostrel-daily-" + day).encode("ascii"):
        h = ((h ^ b) * 0x100000001b3) & 0xFFFFFFFFFFFFFFFF
    return (h & 0xFFFFFFFF) ^ (h >> 32)


def utc_today():
    return datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d")


class DailyTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="ostrel-daily-")
        self.addCleanup(shutil.rmtree, self.folder, True)
        shots = os.environ.get("OSTREL_KEEP_SHOTS")  # a folder the screenshots are copied to, to look at
        if shots:
            self.addCleanup(lambda: [shutil.copy(os.path.join(self.folder, n), shots)
                                     for n in os.listdir(self.folder) if n.endswith(".png")])

    def start(self, *args, folder=None):
        game = Game(EXE, folder=folder or self.folder, args=args)
        self.addCleanup(game.stop)
        game.wait_for_window()
        return game

    def board(self, port=None):
        """The real board; its day is the UTC day of its clock."""
        if not BOARD_EXE:
            self.skipTest("no ostrel-board (OSTREL_BOARD_EXE)")
        folder = tempfile.mkdtemp(prefix="ostrel-board-")
        self.addCleanup(shutil.rmtree, folder, True)
        board = Board(folder, "--verifiers", "1", port=port)
        self.addCleanup(board.stop)
        return board

    def board_day(self, board):
        status, today = board.json("/api/today")
        self.assertEqual(status, 200)
        return today["day"]

    def name_player(self, name="Ada", folder=None):
        with open(os.path.join(folder or self.folder, "player-name.txt"), "w") as f:
            f.write(name + "\n")

    def play_to_the_end(self, game):
        """Skips the intro and aims up until the run ends (a walker hurls the player into the floor)."""
        game.key("c")
        time.sleep(0.5)
        deadline = time.time() + 60
        while time.time() < deadline and "last-run.replay" not in os.listdir(game.folder):
            game.move_mouse(0, -60)
            time.sleep(0.2)
        self.assertIn("last-run.replay", os.listdir(game.folder), game.output())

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

    def assert_text(self, image, text):
        """`text` is on the screen, each of its wrapped lines below the one before; gives the rows."""
        rows, below = [], 0
        for line in wrapped(text):
            row = text_row(image, line, range(below, 360 - 16))
            self.assertIsNotNone(row, "%r not shown (line %r)" % (text, line))
            rows.append(row)
            below = row + 16
        return rows

    def assert_no_text(self, image, text):
        self.assertIsNone(text_row(image, text), "%r shown" % text)

    def sent_ids(self, game):
        """The board's ids of the runs the game sent, from its log."""
        return re.findall(r"^sent \S+ to the board as (\w+)$", game.output(), re.M)

    def wait_checked(self, board, run_id, game):
        """The board's view of a run once its verifier has played it."""
        found = {}

        def checked():
            status, run = board.json("/api/runs/" + run_id)
            found.update(run)
            return status == 200 and run["status"] != "pending"

        self.wait(checked, 60, "the board checking run " + run_id, game)
        return found


class DailyRun(DailyTest):
    def test_a_daily_run_is_asked_a_name_sent_verified_and_ranked(self):
        board = self.board()
        day = self.board_day(board)
        game = self.start("--daily", "--board", board.url(""))  # the board's day, not the clock's
        self.assertTrue(game.wait_for_output("level = %s\n" % day, 30), game.output())
        game.key("c")
        time.sleep(1.0)
        playing = game.screenshot("daily-playing.png")
        self.assertGreater(white_fraction(playing, TODAY_BOX), 0.05)
        game.key_down("shift")  # fast forward: nothing on today's level (the board rejects a run that used it)
        self.play_to_the_end(game)
        game.key_up("shift")
        # The first run to send asks for the name; every key goes to the field.
        time.sleep(1.0)
        asking = game.screenshot("daily-name.png")
        self.assert_text(asking, "Your name on the board:")
        self.assert_text(asking, "Enter keeps it, Escape sends nothing.")
        self.assert_no_text(asking, "#1 of 1 today")
        game.key("r")  # typed, not a restart
        game.key("BackSpace")
        game.key("shift+a", "d", "a")
        game.key("Return")
        self.wait(lambda: self.sent_ids(game), 30, "the run sent", game)
        run_id = self.sent_ids(game)[0]
        run = self.wait_checked(board, run_id, game)
        self.assertEqual(run["status"], "verified", run.get("reason"))
        self.assertEqual((run["player"], run["board"], run["day"], run["rank"], run["of"]),
                         ("Ada", "daily", day, 1, 1))
        self.assertTrue(game.wait_for_output(r"the board verified %s: #1 of 1\n" % run_id, 30), game.output())
        time.sleep(1.0)
        over = game.screenshot("daily-rank.png")
        self.assert_text(over, "GAME OVER")
        self.assert_text(over, "#1 of 1 today")
        self.assert_no_text(over, "Your name on the board:")
        self.assertEqual(self.outbox(), [])
        # The day's best is kept; it is the run the board holds, on the day's level.
        status, _, body = board.request("/api/runs/%s/replay" % run_id)
        self.assertEqual(status, 200)
        best = os.path.join(self.folder, "best-daily-%s.replay" % day)
        with open(best, "rb") as f:
            self.assertEqual(f.read(), body)
        header = read_header(best)
        self.assertEqual(header["seed"], daily_state(day))
        self.assertEqual(header["flags"] & 1, 0)  # the debug camera off
        game.key("Escape")
        self.assertEqual(game.wait_exit(), 0)
        with open(os.path.join(self.folder, "player-name.txt")) as f:
            self.assertEqual(f.read(), "Ada\n")
        with open(os.path.join(self.folder, "player-key.txt")) as f:
            self.assertRegex(f.read(), r"^[0-9a-f]{32}\n?$")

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


class BoardStanding(DailyTest):
    def test_a_weaker_run_shows_the_players_standing_and_its_own_distance(self):
        """The player's best on the open board is a long run (tests/replays/minute.replay,
        1460 m); another player holds second place. A new, shorter run of the player's
        would be second: the screen shows the player's place, first, and this run's distance."""
        board = self.board()
        key = "00112233445566778899aabbccddeeff"
        status, best = board.submit(golden("minute"), "Ada", key)
        self.assertEqual(status, 202)
        status, _ = board.submit(golden("walkers"), "Bob", OTHER_KEY)
        self.assertEqual(status, 202)
        self.assertEqual(board.wait_verified([best["id"]], 60), set())
        self.name_player("Ada")
        with open(os.path.join(self.folder, "player-key.txt"), "w") as f:
            f.write(key + "\n")
        with open(os.path.join(self.folder, "settings.txt"), "w") as f:
            f.write("record -100000\n")  # any run raises it, so a run on a random level is sent
        game = self.start("--board", board.url(""))
        self.play_to_the_end(game)
        self.wait(lambda: self.sent_ids(game), 30, "the run sent", game)
        run_id = self.sent_ids(game)[0]
        run = self.wait_checked(board, run_id, game)
        self.assertEqual(run["status"], "verified", run.get("reason"))
        self.assertEqual((run["rank"], run["of"], run["best_rank"], run["best_run"]), (2, 2, 1, best["id"]))
        self.assertTrue(game.wait_for_output(r"the board verified %s: " % run_id, 30), game.output())
        time.sleep(1.0)
        over = game.screenshot("standing.png")
        standing = self.assert_text(over, "#1 of 2 on the open board")[0]
        this_run = self.assert_text(over, "this run: %.0f m" % run["distance"])[0]
        self.assertGreater(this_run, standing)
        self.assert_no_text(over, "#2 of 2 on the open board")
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

    def test_the_days_leader_on_the_board_is_raced_as_the_shadow(self):
        board = self.board()
        self.name_player("Ada")
        leader = self.start("--daily", "--board", board.url(""))
        self.play_to_the_end(leader)
        self.wait(lambda: self.sent_ids(leader), 30, "the leader's run sent", leader)
        leader_id = self.sent_ids(leader)[0]
        self.assertEqual(self.wait_checked(board, leader_id, leader)["status"], "verified")
        leader.key("Escape")
        self.assertEqual(leader.wait_exit(), 0)
        # Another player, with no run of the day yet, races the leader's.
        other = tempfile.mkdtemp(prefix="ostrel-daily-")
        self.addCleanup(shutil.rmtree, other, True)
        self.name_player("Bea", other)
        game = self.start("--daily", "--board", board.url(""), folder=other)
        self.assertTrue(game.wait_for_output("shadow = the day's leader, run %s\n" % leader_id, 30), game.output())
        game.key("c")
        time.sleep(0.5)
        game.move_mouse(200, 100)  # aim elsewhere than the leader did
        time.sleep(1.0)
        self.play_to_the_end(game)
        # The raced run is the player's alone: the board's re-simulation, with no shadow, agrees with it.
        self.wait(lambda: self.sent_ids(game), 30, "the run sent", game)
        run = self.wait_checked(board, self.sent_ids(game)[0], game)
        self.assertEqual((run["status"], run["player"], run["of"]), ("verified", "Bea", 2), run.get("reason"))
        game.key("Escape")
        self.assertEqual(game.wait_exit(), 0)


class DailyOffline(DailyTest):
    def test_a_run_waits_in_the_outbox_through_a_restart_until_the_board_is_back(self):
        self.name_player()
        port = free_port()
        url = "http://127.0.0.1:%d" % port
        game = self.start("--daily", "--board", url)  # no board answers: the clock's day
        self.play_to_the_end(game)
        self.wait(lambda: len(self.outbox()) == 1, 10, "the run in the outbox", game)
        time.sleep(1.0)
        self.assert_text(game.screenshot("offline.png"), OFFLINE_LINE)  # the player is told
        game.key("Escape")
        self.assertEqual(game.wait_exit(), 0)
        waiting = self.outbox()
        self.assertEqual(len(waiting), 1)
        day = re.fullmatch(r"\d+-[0-9a-f]{8}-daily-(\d{4}-\d\d-\d\d)\.replay", waiting[0]).group(1)
        board = self.board(port=port)
        again = self.start("--board", url)  # sends what the earlier game left
        self.wait(lambda: self.outbox() == [] and self.sent_ids(again), 30, "the run sent", again)
        run = self.wait_checked(board, self.sent_ids(again)[0], again)
        self.assertEqual(run["status"], "verified", run.get("reason"))
        self.assertEqual((run["board"], run["day"]), ("daily", day))
        self.assertEqual(len(self.sent_ids(again)), 1)
        status, entries = board.json("/api/boards/daily/" + day)
        self.assertEqual((status, entries["total"]), (200, 1))
        again.key("Escape")
        self.assertEqual(again.wait_exit(), 0)

    def test_the_offline_line_gives_way_to_the_place_once_the_board_is_back(self):
        self.name_player()
        port = free_port()
        game = self.start("--daily", "--board", "http://127.0.0.1:%d" % port)
        self.play_to_the_end(game)
        self.wait(lambda: len(self.outbox()) == 1, 10, "the run in the outbox", game)
        time.sleep(1.0)
        offline = game.screenshot("offline-then.png")
        self.assert_text(offline, OFFLINE_LINE)
        board = self.board(port=port)  # back: the sender's next try (its wait doubles from 1 s) reaches it
        self.wait(lambda: self.sent_ids(game), 60, "the run sent", game)
        run = self.wait_checked(board, self.sent_ids(game)[0], game)
        self.assertEqual(run["status"], "verified", run.get("reason"))
        self.assertTrue(game.wait_for_output(r"the board verified %s: " % run["id"], 60), game.output())
        time.sleep(1.0)
        back = game.screenshot("offline-back.png")
        self.assert_text(back, "#1 of 1 today")
        self.assert_no_text(back, OFFLINE_LINE)
        game.key("Escape")
        self.assertEqual(game.wait_exit(), 0)

    def refusals(self, game):
        return re.findall(r"^the board refused .*$", game.output(), re.M)

    def test_a_name_held_by_another_key_leaves_its_reason_and_no_loop(self):
        board = self.board()
        status, _ = board.submit(golden("ground"), "Ada", OTHER_KEY)  # someone else holds "Ada"
        self.assertEqual(status, 202)
        self.name_player("ada")  # names compare without letter case
        game = self.start("--daily", "--board", board.url(""))
        self.play_to_the_end(game)
        self.wait(lambda: any(n.endswith(".reason.txt") for n in self.outbox()), 30, "a reason", game)
        time.sleep(3.0)  # a loop would send it again within this (its first retry comes after 1 s)
        self.assertEqual(len(self.refusals(game)), 1, game.output())
        names = self.outbox()
        self.assertEqual(len(names), 2, names)
        refused = [n for n in names if n.endswith(".rejected")][0]
        reason = [n for n in names if n.endswith(".reason.txt")][0]
        with open(os.path.join(self.folder, "outbox", refused), "rb") as f:
            status, answer = board.submit(f.read(), "ada", OTHER_KEY.replace("0", "f"))
        self.assertEqual(status, 403)
        with open(os.path.join(self.folder, "outbox", reason)) as f:
            self.assertEqual(f.read(), answer["error"][:88] + "\n")
        self.assert_text(game.screenshot("refused.png"), "The board refused this run: " + answer["error"][:88])
        status, daily = board.json("/api/boards/daily/" + self.board_day(board))
        self.assertEqual((status, daily["total"]), (200, 0))  # the refused run is not on it
        game.key("Escape")
        self.assertEqual(game.wait_exit(), 0)

    def test_a_damaged_run_in_the_outbox_leaves_the_boards_reason_and_no_loop(self):
        board = self.board()
        self.name_player()
        day = self.board_day(board)
        damaged = golden("daily")[:200]  # cut short on the disk
        os.makedirs(os.path.join(self.folder, "outbox"))
        name = "%012d-%08x-daily-%s" % (int(time.time()), 0, day)
        with open(os.path.join(self.folder, "outbox", name + ".replay"), "wb") as f:
            f.write(damaged)
        game = self.start("--board", board.url(""))
        self.wait(lambda: name + ".reason.txt" in self.outbox(), 30, "a reason", game)
        time.sleep(3.0)
        self.assertEqual(len(self.refusals(game)), 1, game.output())
        self.assertEqual(self.outbox(), [name + ".reason.txt", name + ".rejected"])
        status, answer = board.submit(damaged, "Ada", OTHER_KEY, day)
        self.assertEqual(status, 400)
        with open(os.path.join(self.folder, "outbox", name + ".reason.txt")) as f:
            self.assertEqual(f.read(), re.sub(r"[^ -~]", "?", answer["error"])[:88] + "\n")
        game.key("Escape")
        self.assertEqual(game.wait_exit(), 0)


class DailyRecording(DailyTest):
    def test_ctrl_g_on_todays_level_records_and_the_run_still_verifies(self):
        self.name_player()
        board = self.board()
        game = self.start("--daily", "--board", board.url(""))
        game.key("c")
        game.key("ctrl+g")
        time.sleep(1.0)
        self.play_to_the_end(game)
        game.key("ctrl+g")
        self.wait(lambda: os.path.exists(os.path.join(self.folder, "out.gif")), 30, "out.gif", game)
        self.wait(lambda: self.sent_ids(game), 30, "the run sent", game)
        run = self.wait_checked(board, self.sent_ids(game)[0], game)
        self.assertEqual(run["status"], "verified", run.get("reason"))
        self.assertEqual(run["board"], "daily")
        game.key("Escape")
        self.assertEqual(game.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
