"""A game controller alone plays a whole run of the real game in a window: the
virtual pad of the game's test variant ostrel_test_pad (OSTREL_VIRTUAL_PAD:
lines on its standard input become a virtual joystick of SDL's own, presented
as a game controller; tests/app/virtual_pad.h) skips the
intro, turns the shield with its right stick, ends the run, starts a new one
with Start, records a GIF and quits with Back held. The run's replay verifies
headless with the same ticks and hash.

    OSTREL_EXE=build/ostrel_test_pad python3 tests/e2e/test_controller.py -v ControllerPlay
"""
import os
import re
import shutil
import subprocess
import tempfile
import time
import unittest

from PIL import Image

from game import GAME_OVER_BOX, Game, white_fraction
from replay_file import read_header

EXE = os.environ.get("OSTREL_EXE", "build/ostrel_test_pad")
OK_LINE = r"^replay ok: (\d+) ticks, distance (-?\d+\.\d) meters, hash ([0-9a-f]{16})$"
# SDL game-controller numbering.
BUTTON_A, BUTTON_BACK, BUTTON_Y, BUTTON_START = 0, 4, 3, 6
RIGHT_X, RIGHT_Y = 2, 3
SHIELD = (128, 255, 128)


def shield_box(image):
    """Width and height of the box round the shield's green pixels, or None."""
    xs, ys = [], []
    pixels = image.load()
    w, h = image.size
    for y in range(0, h):
        for x in range(0, w):
            p = pixels[x, y]
            if abs(p[0] - SHIELD[0]) <= 8 and p[1] >= 247 and abs(p[2] - SHIELD[2]) <= 8:
                xs.append(x)
                ys.append(y)
    if len(xs) < 50:
        return None
    return max(xs) - min(xs) + 1, max(ys) - min(ys) + 1


class ControllerPlay(unittest.TestCase):
    def send(self, line, timeout=10):
        """One line to the virtual pad; returns once the game has applied it."""
        said = "virtual pad: %s\n" % line
        before = self.game.output().count(said)
        self.game.proc.stdin.write((line + "\n").encode())
        self.game.proc.stdin.flush()
        deadline = time.time() + timeout
        while self.game.output().count(said) <= before:
            self.assertIsNone(self.game.proc.poll(), "the game ended:\n" + self.game.output())
            self.assertLess(time.time(), deadline, "the pad did not take %r:\n%s" % (line, self.game.output()))
            time.sleep(0.05)

    def press(self, button):
        self.send("button %d 1" % button)
        time.sleep(0.2)  # held for a few frames, as a thumb would
        self.send("button %d 0" % button)

    def wait_for_file(self, path, timeout):
        deadline = time.time() + timeout
        while time.time() < deadline and not os.path.exists(path):
            time.sleep(0.2)
        self.assertTrue(os.path.exists(path), "no %s within %d s:\n%s" % (path, timeout, self.game.output()))

    def test_a_whole_run_with_the_pad_alone_and_its_replay_verifies(self):
        folder = tempfile.mkdtemp(prefix="ostrel-pad-")
        self.addCleanup(shutil.rmtree, folder, True)
        # A fixed day's level: on a random one the run could end before the
        # shield's pictures are taken.
        self.game = Game(os.path.abspath(EXE), folder=folder, env={"OSTREL_VIRTUAL_PAD": "1"},
                         stdin=subprocess.PIPE, args=("--daily", "2026-12-17"))
        self.addCleanup(self.game.stop)
        self.game.wait_for_window()
        self.send("attach")
        self.press(BUTTON_A)  # skip the intro
        time.sleep(1.0)

        # Untouched, the aim hangs below the player: the shield lies flat.
        flat = shield_box(self.game.screenshot("flat.png"))
        self.assertIsNotNone(flat, "no shield in the picture")
        self.assertGreater(flat[0], 3 * flat[1], "shield %s should lie flat" % (flat,))
        # Right stick pushed right: the shield turns upright beside the player...
        self.send("axis %d 32767" % RIGHT_X)
        time.sleep(0.5)
        upright = shield_box(self.game.screenshot("upright.png"))
        self.assertIsNotNone(upright, "no shield in the picture:\n" + self.game.output())
        self.assertGreater(upright[1], 3 * upright[0], "shield %s should stand upright" % (upright,))
        # ...and stays so when the stick is let go.
        self.send("axis %d 0" % RIGHT_X)
        time.sleep(0.5)
        held = shield_box(self.game.screenshot("held.png"))
        self.assertIsNotNone(held, "no shield in the picture:\n" + self.game.output())
        self.assertGreater(held[1], 3 * held[0], "released, the shield %s should stay upright" % (held,))

        # Aim up: the player drops (or a walker hurls it down) and the run ends.
        self.send("axis %d -32768" % RIGHT_Y)
        self.wait_for_file(self.game.path("last-run.replay"), 60)
        self.send("axis %d 0" % RIGHT_Y)
        time.sleep(1.0)
        over = self.game.screenshot("over.png")
        self.assertGreater(white_fraction(over, GAME_OVER_BOX), 0.15, "no GAME OVER after the run's end")
        header = read_header(self.game.path("last-run.replay"))

        # Start begins a new run.
        self.press(BUTTON_START)
        time.sleep(1.0)
        self.assertEqual(white_fraction(self.game.screenshot("again.png"), GAME_OVER_BOX), 0,
                         "Start should take the game-over screen away")

        # Y starts and stops a GIF recording.
        # (How many frames a second records depends on the machine's frame rate, which
        # a busy machine drops to a few: two frames show the capture ran between the presses.)
        self.press(BUTTON_Y)
        time.sleep(2.0)
        self.press(BUTTON_Y)
        self.wait_for_file(self.game.path("out.gif"), 20)
        with Image.open(self.game.path("out.gif")) as gif:
            self.assertEqual(gif.size, (640, 360))
            self.assertGreaterEqual(gif.n_frames, 2)
            gif.seek(gif.n_frames - 1)

        # A tap of Back is no accident that ends the game; held for a second it quits.
        self.press(BUTTON_BACK)
        time.sleep(1.5)
        self.assertIsNone(self.game.proc.poll(), "a tap of Back ended the game")
        self.send("button %d 1" % BUTTON_BACK)
        self.assertEqual(self.game.wait_exit(10), 0, self.game.output())
        self.assertIn("[] exiting game normally", self.game.output())

        # The pad's run, re-simulated without a window, ends where it ended.
        verify = subprocess.run([self.game.path("ostrel"), "--verify-replay", self.game.path("last-run.replay")],
                                capture_output=True, text=True, timeout=120, env=dict(os.environ, DISPLAY=""))
        self.assertEqual(verify.returncode, 0, verify.stdout + verify.stderr)
        match = re.search(OK_LINE, verify.stdout, re.M)
        self.assertIsNotNone(match, verify.stdout)
        self.assertEqual(int(match.group(1)), header["ticks"])
        self.assertEqual(int(match.group(3), 16), header["end_hash"])
        self.assertEqual(header["version"], 1, "the replay format is unchanged")


if __name__ == "__main__":
    unittest.main()
