"""Runs the real game executable in a window of the current X display and drives
it like a player: real X key presses and relative mouse motion through xdotool,
screenshots through ImageMagick, files read back with Pillow.

Each Game runs in a folder of its own (a copy of the executable beside a link to
res/), so settings.txt, out.gif and trace.json never touch the build folder."""
import os
import re
import shutil
import signal
import subprocess
import tempfile
import time

from PIL import Image

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


class Game:
    def __init__(self, exe, folder=None, env=None, cwd=None, wrapper=None, args=(), stdin=None):
        """wrapper: a command line the game runs under (a tracer, say); its exit status must be the game's.
        stdin: what the game reads as its standard input (subprocess.PIPE for the virtual pad)."""
        self.own_folder = folder is None
        self.folder = folder or tempfile.mkdtemp(prefix="ostrel-e2e-")
        if not os.path.exists(os.path.join(self.folder, "ostrel")):
            shutil.copy(exe, os.path.join(self.folder, "ostrel"))
        res = os.path.join(self.folder, "res")
        if not os.path.exists(res):
            os.symlink(os.path.join(ROOT, "res"), res)
        self.log_path = os.path.join(self.folder, "stdout.txt")
        full_env = dict(os.environ)
        full_env.setdefault("SDL_AUDIODRIVER", "dummy")
        full_env.update(env or {})
        self.log = open(self.log_path, "wb")
        self.proc = subprocess.Popen((wrapper or []) + [os.path.join(self.folder, "ostrel")] + list(args),
                                     cwd=cwd or tempfile.gettempdir(),
                                     stdin=stdin, stdout=self.log, stderr=subprocess.STDOUT, env=full_env)
        self.window = None

    def path(self, name):
        return os.path.join(self.folder, name)

    def output(self):
        self.log.flush()
        with open(self.log_path, "rb") as f:
            return f.read().decode("utf-8", "replace")

    def wait_for_output(self, pattern, timeout=60):
        deadline = time.time() + timeout
        while time.time() < deadline:
            if re.search(pattern, self.output()):
                return True
            if self.proc.poll() is not None:
                return bool(re.search(pattern, self.output()))
            time.sleep(0.1)
        return False

    @staticmethod
    def find_windows():
        """Ids of the windows named "Ostrel", and what the search said. xdotool
        first; when it finds none (it has, rarely, under load, while the game
        drew on), the server's own window tree as xwininfo lists it."""
        said = []
        try:
            found = subprocess.run(["xdotool", "search", "--name", "^Ostrel$"], capture_output=True, text=True,
                                   timeout=10)
            if found.stdout.split():
                return found.stdout.split(), ""
            said.append("xdotool: %r" % found.stderr.strip())
        except subprocess.TimeoutExpired:
            said.append("xdotool: no answer in 10 s")
        try:
            tree = subprocess.run(["xwininfo", "-root", "-tree"], capture_output=True, text=True, timeout=10)
            ids = re.findall(r'^\s*(0x[0-9a-f]+) "Ostrel":', tree.stdout, re.M)
            if ids:
                return [str(int(i, 16)) for i in ids], ""
            said.append("xwininfo: %d windows, names %s, %r" % (
                len(re.findall(r"^\s*0x", tree.stdout, re.M)),
                sorted(set(re.findall(r'^\s*0x[0-9a-f]+ "([^"]*)"', tree.stdout, re.M)))[:10],
                tree.stderr.strip()))
        except subprocess.TimeoutExpired:
            said.append("xwininfo: no answer in 10 s")
        return [], "; ".join(said)

    def wait_for_window(self, timeout=60):
        deadline = time.time() + timeout
        searched = ""
        while time.time() < deadline:
            ids, searched = self.find_windows()
            if ids and "done initializing" in self.output():
                self.window = ids[0]
                return self.window
            if self.proc.poll() is not None:
                raise AssertionError("the game ended with status %s before its window showed:\n%s"
                                     % (self.proc.returncode, self.output()))
            time.sleep(0.2)
        raise AssertionError("no window within %d s (%s):\n%s" % (timeout, searched, self.output()))

    def key(self, *keys):
        subprocess.run(["xdotool", "key", "--delay", "120"] + list(keys), check=True)

    def key_down(self, key):
        subprocess.run(["xdotool", "keydown", key], check=True)

    def key_up(self, key):
        subprocess.run(["xdotool", "keyup", key], check=True)

    def move_mouse(self, dx, dy):
        subprocess.run(["xdotool", "mousemove_relative", "--", str(dx), str(dy)], check=True)

    def screenshot(self, name="shot.png"):
        path = self.path(name)
        subprocess.run(["/usr/bin/import", "-window", self.window, path], check=True, capture_output=True)
        return Image.open(path).convert("RGB")

    def wait_exit(self, timeout=30):
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            raise AssertionError("the game did not end within %d s:\n%s" % (timeout, self.output()))

    def close_request(self):
        # The windowing library turns SIGTERM into the same quit request as the close button.
        self.proc.send_signal(signal.SIGTERM)

    def stop(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        if self.proc.stdin:
            self.proc.stdin.close()
        self.log.close()
        if self.own_folder:
            shutil.rmtree(self.folder, ignore_errors=True)


def mean_brightness(image, box=None):
    region = image.crop(box) if box else image
    small = region.resize((64, 36))
    pixels = list(small.getdata())
    return sum(sum(p) for p in pixels) / (3.0 * len(pixels))


def white_fraction(image, box):
    """Share of the pixels in box that are text-white (every channel above 240)."""
    pixels = list(image.crop(box).getdata())
    return sum(1 for p in pixels if min(p) > 240) / float(len(pixels))


# "GAME OVER" in window pixels of a 1280 x 720 window: the canvas box
# (248, 84)-(392, 100) at scale 2.
GAME_OVER_BOX = (496, 168, 784, 200)
# The recording markers ("REPLAY", then "GIF") at canvas (16, 16), scale 2.
MARKER_BOX = (32, 32, 224, 64)


def text_shown(image, text, canvas_y, res_folder=os.path.join(ROOT, "res")):
    """Whether a window (1280 x 720: the 640 x 360 canvas doubled) shows `text` as
    the game draws it: a line centred on the canvas with its top at canvas_y, in
    the game's glyph font (res/font-16-white.png, a 16 x 8 grid of cells whose
    ink is their non-transparent pixels), text-white on the ink. Gives the share
    of the ink's pixels shown white and the share of the line's other pixels
    shown white: (1, 0) when exactly that text is there."""
    font = Image.open(os.path.join(res_folder, "font-16-white.png")).convert("RGBA")
    gw, gh = font.width // 16, font.height // 8
    left = 320 - gw * len(text) // 2
    pixels = image.load()
    counts = {True: [0, 0], False: [0, 0]}  # ink? -> [white, all]
    for i, c in enumerate(text):
        code = ord(c)
        for k in range(gw):
            x = left + i * gw + k
            if not 0 <= x < 640:
                continue
            for j in range(gh):
                ink = code < 128 and font.getpixel(((code % 16) * gw + k, (code // 16) * gh + j))[3] != 0
                counts[ink][0] += min(pixels[2 * x, 2 * (canvas_y + j)]) > 240
                counts[ink][1] += 1
    return counts[True][0] / float(max(counts[True][1], 1)), counts[False][0] / float(max(counts[False][1], 1))


def text_row(image, text, rows=range(0, 360 - 16), res_folder=os.path.join(ROOT, "res")):
    """The canvas row where the window shows exactly `text`, a line centred on the
    canvas as text_shown reads it, or None: for a text whose row the screen's layout
    chooses. Glyph by glyph, so that one glyph in place of another ("#2" for "#1")
    is not taken for it: each glyph's ink nearly all white, nearly nothing white beside it."""
    font = Image.open(os.path.join(res_folder, "font-16-white.png")).convert("RGBA")
    gw, gh = font.width // 16, font.height // 8
    left = 320 - gw * len(text) // 2
    pixels = image.load()
    ink_of = {}
    for c in set(text):
        code = ord(c)
        ink_of[c] = [[code < 128 and font.getpixel(((code % 16) * gw + k, (code // 16) * gh + j))[3] != 0
                      for j in range(gh)] for k in range(gw)]

    def shown_at(row):
        for i, c in enumerate(text):
            counts = {True: [0, 0], False: [0, 0]}
            for k in range(gw):
                x = left + i * gw + k
                if not 0 <= x < 640:
                    continue
                for j in range(gh):
                    ink = ink_of[c][k][j]
                    counts[ink][0] += min(pixels[2 * x, 2 * (row + j)]) > 240
                    counts[ink][1] += 1
            if counts[True][1] and counts[True][0] < 0.95 * counts[True][1]:
                return False
            if counts[False][0] > 0.05 * max(counts[False][1], 1):
                return False
        return True

    for row in rows:
        if shown_at(row):
            return row
    return None


def wrapped(text, columns=53):
    """The lines the game breaks a long text into (at spaces, 53 glyphs a line on its canvas)."""
    lines = [""]
    for word in text.split():
        while word:
            line = lines[-1]
            room = columns if not line else max(columns - len(line) - 1, 0)
            if len(word) <= room:
                lines[-1] = (line + " " + word) if line else word
                word = ""
            elif not line:
                lines[-1], word = word[:columns], word[columns:]
                lines.append("")
            else:
                lines.append("")
    if len(lines) > 1 and not lines[-1]:
        lines.pop()
    return lines
