"""The game playing itself in a real window (see game.py).

Run with the executable's path in OSTREL_EXE and a display in DISPLAY:
    OSTREL_EXE=build/ostrel python3 tests/e2e/test_autopilot.py AutopilotWindow
"""
import os
import shutil
import tempfile
import time
import unittest

from game import GAME_OVER_BOX, Game, white_fraction

EXE = os.environ.get("OSTREL_EXE", "build/ostrel")

# The marker's corner of a 1280 x 720 window: canvas (0, 0)-(160, 48) at scale 2.
MARKER_BOX = (0, 0, 320, 96)
SETTINGS = "sfx 0.25\nmusic 0.5\nrecord 1234.5\n"


class AutopilotWindow(unittest.TestCase):
    def start(self, folder, args):
        game = Game(os.path.abspath(EXE), folder=folder, args=args)
        self.addCleanup(game.stop)
        game.wait_for_window()
        return game

    def test_marker_shown_play_goes_on_and_settings_untouched(self):
        folder = tempfile.mkdtemp(prefix="ostrel-e2e-")
        self.addCleanup(shutil.rmtree, folder, True)
        settings = os.path.join(folder, "settings.txt")
        with open(settings, "w") as f:
            f.write(SETTINGS)
        before = os.stat(settings).st_mtime_ns

        game = self.start(folder, ["--autopilot"])
        game.key("c")  # skip the intro
        time.sleep(1.0)
        first = game.screenshot("first.png")
        self.assertGreater(white_fraction(first, MARKER_BOX), 0.01, "no AUTOPILOT marker")
        # It flies on its own: the picture changes, the player's mouse is not needed.
        time.sleep(2.0)
        second = game.screenshot("second.png")
        self.assertNotEqual(first.tobytes(), second.tobytes())
        # R brings a new level under the autopilot; it still shows its marker.
        game.key("r")
        time.sleep(1.0)
        again = game.screenshot("again.png")
        self.assertGreater(white_fraction(again, MARKER_BOX), 0.01)
        # Play until a run ends (or a while): the record and settings.txt stay the player's.
        deadline = time.time() + 60
        while time.time() < deadline:
            if white_fraction(game.screenshot("late.png"), GAME_OVER_BOX) > 0.15:
                break
            time.sleep(1.0)
        game.key("Escape")
        self.assertEqual(game.wait_exit(), 0)
        with open(settings) as f:
            self.assertEqual(f.read(), SETTINGS)
        self.assertEqual(os.stat(settings).st_mtime_ns, before)

    def test_without_the_flag_no_marker(self):
        game = self.start(None, [])
        game.key("c")
        time.sleep(1.0)
        self.assertEqual(white_fraction(game.screenshot("plain.png"), MARKER_BOX), 0)
        game.key("Escape")
        self.assertEqual(game.wait_exit(), 0)

    def test_a_mistyped_argument_stops_before_the_window(self):
        folder = tempfile.mkdtemp(prefix="ostrel-e2e-")
        self.addCleanup(shutil.rmtree, folder, True)
        game = Game(os.path.abspath(EXE), folder=folder, args=["--autopilot-report", "x"])
        self.addCleanup(game.stop)
        self.assertEqual(game.wait_exit(), 2)
        self.assertIn("usage: ostrel", game.output())
        self.assertFalse(os.path.exists(os.path.join(folder, "settings.txt")))


if __name__ == "__main__":
    unittest.main()
