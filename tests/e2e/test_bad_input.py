"""Bad input for the real game: broken, missing or unreadable data files, a
broken settings file and a folder the game cannot write to. Each case runs the
executable in a temporary folder holding a copy of res/ with one thing broken
(see game.py for how the game is driven).

    OSTREL_EXE=build/ostrel python3 tests/e2e/test_bad_input.py -v
A broken data file must stop the game with a message naming the file and a
non-zero status (3 for the game's fatal stop, 1 where the game reports and
returns), never a crash; a broken settings file or a read-only folder must
only cost the saves, which are logged.
"""
import os
import re
import shutil
import subprocess
import tempfile
import time
import unittest

from game import Game, ROOT

EXE = os.environ.get("OSTREL_EXE", "build/ostrel")
CRASH_SIGNS = ["Segmentation fault", "core dumped", "AddressSanitizer", "LeakSanitizer", "runtime error:",
               "terminate called", "Aborted"]
SETTINGS_FORMAT = r"^sfx (-?\d+\.\d{6})\nmusic (-?\d+\.\d{6})\nrecord (-?\d+\.\d{6})\n$"


def remove(name):
    return lambda res: os.remove(os.path.join(res, name))


def replace(name, data):
    def apply(res):
        with open(os.path.join(res, name), "wb") as f:
            f.write(data)
    return apply


def as_directory(name):
    def apply(res):
        os.remove(os.path.join(res, name))
        os.mkdir(os.path.join(res, name))
    return apply


def as_fifo(name):
    # A pipe nobody writes to: opening it for reading would wait forever.
    def apply(res):
        os.remove(os.path.join(res, name))
        os.mkfifo(os.path.join(res, name))
    return apply


def edit_section(n, change):
    """Rewrites res/section<n>.json after change(text) -> text."""
    def apply(res):
        path = os.path.join(res, "section%d.json" % n)
        with open(path) as f:
            text = f.read()
        with open(path, "w") as f:
            f.write(change(text))
    return apply


def sub(pattern, replacement, count=1):
    return lambda text: re.sub(pattern, replacement, text, count=count, flags=re.S)


class BadInput(unittest.TestCase):
    def folder_with(self, breaker=None):
        folder = tempfile.mkdtemp(prefix="ostrel-bad-")
        self.addCleanup(shutil.rmtree, folder, True)
        shutil.copytree(os.path.join(ROOT, "res"), os.path.join(folder, "res"))
        if breaker:
            breaker(os.path.join(folder, "res"))
        return folder

    def run_to_exit(self, folder, timeout=60, args=(), cwd=None, env=None):
        game = Game(os.path.abspath(EXE), folder=folder, args=args, cwd=cwd, env=env)
        try:
            code = game.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            out = game.output()
            game.stop()
            self.fail("the game did not stop within %d s:\n%s" % (timeout, out))
        out = game.output()
        game.stop()
        return code, out

    def assert_no_crash(self, code, out, folder):
        self.assertGreaterEqual(code, 0, "ended by signal %d:\n%s" % (-code, out))
        for sign in CRASH_SIGNS:
            self.assertNotIn(sign, out)
        self.assertEqual([f for f in os.listdir(folder) if f.startswith("core")], [])

    def check_table(self, cases, after=None):
        """`after`: a start-up line that must come before the fault is reported."""
        for name, breaker, status, patterns in cases:
            with self.subTest(name):
                folder = self.folder_with(breaker)
                code, out = self.run_to_exit(folder)
                print("--- %s: status %d\n%s" % (name, code, "\n".join(
                    line for line in out.splitlines() if not line.startswith("[] "))), flush=True)
                self.assert_no_crash(code, out, folder)
                self.assertEqual(code, status, out)
                start = 0
                if after is not None:
                    start = out.find(after)
                    self.assertGreaterEqual(start, 0, "no %r line before the fault:\n%s" % (after, out))
                    self.assertNotIn("[] level init", out)
                for pattern in patterns:
                    self.assertRegex(out[start:], pattern)
                self.assertNotIn("done initializing", out, "the game went on to play")


class MissingOrUnreadableFiles(BadInput):
    def test_each_data_file_the_game_cannot_do_without(self):
        self.check_table([
            ("res folder empty", empty_folder, 3, [r"cannot read the file res/\w+\.\w+\n"]),
            ("res is a file", res_as_file, 3, [r"cannot read the file res/\w+\.\w+\n"]),
            ("image missing", remove("cursor.png"), 3, [r"cannot load image res/cursor\.png"]),
            ("image is a folder", as_directory("ghost.png"), 3, [r"cannot load image res/ghost\.png"]),
            ("image is not a PNG", replace("walker.png", b"\x89PNG\r\n\x1a\nnot really"), 3,
             [r"cannot load image res/walker\.png"]),
            ("image cut short", lambda res: truncate(res, "player-placeholder.png", 40), 3,
             [r"res/player-placeholder\.png"]),
            ("glyph font missing", remove("font-16-white.png"), 3, [r"res/font-16-white\.png"]),
            ("ground sheet missing", remove("groundilesheet.png"), 3, [r"res/groundilesheet\.png"]),
            ("section missing", remove("section4.json"), 3, [r"res/section4\.json: cannot be opened"]),
            ("section is a pipe", as_fifo("section2.json"), 3, [r"res/section2\.json: cannot be opened"]),
            ("section is a folder", as_directory("section9.json"), 3, [r"res/section9\.json: cannot be opened"]),
            ("shader missing", remove("blit.frag"), 3, [r"cannot read the file res/blit\.frag"]),
            ("shader is a folder", as_directory("imm.vert"), 3, [r"res/imm\.vert"]),
        ])


def empty_folder(res):
    shutil.rmtree(res)
    os.mkdir(res)


def res_as_file(res):
    shutil.rmtree(res)
    with open(res, "w") as f:
        f.write("res\n")


def truncate(res, name, size):
    with open(os.path.join(res, name), "r+b") as f:
        f.truncate(size)


class ShadersAndFonts(BadInput):
    def test_shaders_that_do_not_compile_and_fonts_without_pages(self):
        self.check_table([
            ("fragment shader does not compile",
             replace("blit.frag", b"#version 330 core\nout vec4 c;\nvoid main() { c = vec4(1.0) +; }\n"), 1,
             [r"(?i)error while compiling fragment shader", r"(?i)error"]),
            ("vertex shader does not compile",
             replace("imm.vert", b"#version 330 core\nvoid main() { gl_Position = undeclared; }\n"), 1,
             [r"(?i)error while compiling vertex shader", r"undeclared"]),
            ("font page missing", remove("nova_0.png"), 3,
             [r"ERROR: Could not load file res/nova_0\.png", r"font\.tex\.handle"]),
            ("font page is not a picture", replace("nova_0.png", b"GIF89a"), 3,
             [r"ERROR: Could not load file res/nova_0\.png"]),
            ("font names no page", edit_section_free("nova.fnt", lambda t: re.sub(r'file="[^"]*"', "file=", t)), 3,
             [r"font\.tex\.handle"]),
            ("font page outside res", edit_section_free("nova.fnt",
                                                        lambda t: re.sub(r'file="[^"]*"', 'file="../x.png"', t)), 3,
             [r"font\.tex\.handle"]),
            ("font file empty", replace("nova.fnt", b""), 1, [r"ERROR: Could not load file res/nova\.fnt"]),
            ("font file missing", remove("nova.fnt"), 3, [r"cannot read the file res/nova\.fnt"]),
        ])


def edit_section_free(name, change):
    def apply(res):
        path = os.path.join(res, name)
        with open(path) as f:
            text = f.read()
        with open(path, "w") as f:
            f.write(change(text))
    return apply


class BrokenSectionMaps(BadInput):
    """One case per kind of fault the section reader and the level checks reject.
    The level is read while the window comes up, but a fault is reported where
    the level is built: after "graphics init", never "level init"."""

    def test_each_rejection_names_the_file_and_the_fault(self):
        f = "res/section5\\.json: "
        self.check_table([
            ("not JSON", edit_section(5, lambda t: t[:len(t) // 2]), 3, [f + "not valid JSON"]),
            ("root is a list", edit_section(5, lambda t: "[" + t + "]"), 3, [f + "the root is not an object"]),
            ("layers is an object", edit_section(5, sub(r'"layers":\s*\[', '"layers": {"a": [', 1)), 3,
             [f + ".*"]),
            ("data is a string", edit_section(5, sub(r'"data":\s*\[[^\]]*\]', '"data": "0,1"')), 3,
             [f + r"layers\[0\]\.data is not an array"]),
            ("tile number is a float", edit_section(5, sub(r'"data":\s*\[\s*\d+', '"data": [1.5')), 3,
             [f + r"layers\[0\]\.data\[0\] is not a 32-bit integer"]),
            ("height missing", edit_section(5, sub(r'("data":\s*\[[^\]]*\],\s*)"height":\s*50,', r'\1')), 3, [f + r"layers\[0\]\.height is missing"]),
            ("width too big for 32 bits", edit_section(5, sub(r'("data".*?"width":\s*)\d+', r'\g<1>4294967296')), 3,
             [f + r"layers\[0\]\.width is not a 32-bit integer"]),
            ("impassable is a string", edit_section(5, sub(r'"value":\s*true', '"value": "yes"')), 3,
             [f + r"layers\[\d\]\.properties\[0\]\.value is not a boolean"]),
            ("property name is a number", edit_section(5, sub(r'"name":\s*"impassable"', '"name": 1')), 3,
             [f + r"layers\[\d\]\.properties\[0\]\.name is not a string"]),
            ("three tile layers", edit_section(5, sub(r'"data":\s*\[', '"dat": [')), 3,
             [f + "3 tile layers, want 4"]),
            ("layer 48 rows high", edit_section(5, sub(r'("data".*?"height":\s*)50', r'\g<1>48')), 3,
             [f + "layer 0 is 48 rows high, want 50"]),
            ("tile number past the sheet", edit_section(5, sub(r'"data":\s*\[\s*\d+', '"data": [65')), 3,
             [f + "layer 0 row 0 column 0 holds tile number 65"]),
            ("sheet outside res", edit_section(5, sub(r'"image":\s*"[^"]*"', '"image": "../../etc/passwd"')), 3,
             [f + r'tilesets\[0\]\.image "\.\./\.\./etc/passwd" is not a file name inside']),
            ("sheet missing", edit_section(5, sub(r'"image":\s*"[^"]*"', '"image": "nothing.png"')), 3,
             [f + r'tilesets\[0\]\.image "res/nothing\.png" cannot be opened']),
            ("sheet is no image", edit_section(5, sub(r'"image":\s*"[^"]*"', '"image": "section1.json"')), 3,
             [f + r'tilesets\[0\]\.image "res/section1\.json" is not a readable image']),
        ], after="[] graphics init")


class SettingsAndSaves(BadInput):
    """Faults that must only cost the saves: the game plays on and ends normally."""

    def start_a_short_run(self, folder, env=None):
        game = Game(os.path.abspath(EXE), folder=folder, env=env)
        self.addCleanup(game.stop)
        game.wait_for_window()
        game.key("c")  # skip the intro
        # Aim up: the ghosts at the start carry a player who waits for up to
        # a minute and more, but a walker's strike against an upward aim
        # hurls it into the floor within seconds.
        for _ in range(5):
            game.move_mouse(0, -60)
            time.sleep(0.1)
        return game

    def play_until_run_ends(self, folder, wait_for, env=None):
        game = self.start_a_short_run(folder, env)
        self.assertTrue(game.wait_for_output(wait_for, 60), game.output())
        return game

    def quit(self, game, folder):
        game.key("Escape")
        code = game.wait_exit(60)
        out = game.output()
        self.assert_no_crash(code, out, folder)
        self.assertEqual(code, 0, out)
        self.assertIn("[] exiting game normally", out)
        return out

    def wait_for_file(self, path, timeout=60):
        deadline = time.time() + timeout
        while time.time() < deadline and not os.path.exists(path):
            time.sleep(0.2)
        self.assertTrue(os.path.exists(path), "no %s within %d s" % (path, timeout))

    def test_binary_or_corrupt_settings_read_as_defaults_and_get_rewritten(self):
        for name, data in [("binary", bytes(range(256)) * 4),
                           ("cut in the middle of a line", b"sfx 0.3\nmusic 0.4\nrec"),
                           ("values that are no numbers", b"sfx \xff\xfe\nmusic\nrecord --\n")]:
            with self.subTest(name):
                folder = self.folder_with()
                path = os.path.join(folder, "settings.txt")
                with open(path, "wb") as f:
                    f.write(data)
                before = os.stat(path).st_mtime_ns
                game = self.start_a_short_run(folder)
                deadline = time.time() + 60
                while os.stat(path).st_mtime_ns == before and time.time() < deadline:
                    time.sleep(0.2)
                with open(path, "rb") as f:
                    text = f.read().decode("utf-8", "replace")  # still the corrupt bytes if no save came
                match = re.match(SETTINGS_FORMAT, text)
                self.assertIsNotNone(match, "settings.txt after a run: %r\n%s" % (text, game.output()))
                expected_sfx = "0.300000" if name.startswith("cut") else ("0.000000" if "numbers" in name else "1.000000")
                self.assertEqual(match.group(1), expected_sfx)
                self.quit(game, folder)

    def test_a_settings_link_into_another_folder_is_followed_and_kept(self):
        # Players keep their record in a synced folder through a link: the run's
        # save must land in the linked file and leave the link in place.
        folder = self.folder_with()
        synced = tempfile.mkdtemp(prefix="ostrel-synced-")
        self.addCleanup(shutil.rmtree, synced, True)
        record = os.path.join(synced, "record.txt")
        with open(record, "w") as f:
            f.write("sfx 0.250000\nmusic 0.500000\nrecord 0.000000\n")
        link = os.path.join(folder, "settings.txt")
        os.symlink(record, link)
        before = os.stat(record).st_mtime_ns
        game = self.start_a_short_run(folder)
        deadline = time.time() + 60
        while os.stat(record).st_mtime_ns == before and os.path.islink(link) and time.time() < deadline:
            time.sleep(0.2)
        self.quit(game, folder)
        self.assertTrue(os.path.islink(link), "the link was replaced by a plain file")
        with open(record) as f:
            text = f.read()
        match = re.match(SETTINGS_FORMAT, text)
        self.assertIsNotNone(match, "the linked record after a run: %r" % text)
        self.assertEqual(match.group(1), "0.250000")
        self.assertNotEqual(os.stat(record).st_mtime_ns, before, "the linked record was not saved")
        self.assertEqual([n for n in os.listdir(synced) if n.endswith(".tmp")], [])

    def test_a_folder_named_settings_txt_is_no_file_and_cannot_be_replaced(self):
        folder = self.folder_with()
        os.mkdir(os.path.join(folder, "settings.txt"))
        game = self.play_until_run_ends(folder, r"could not save settings\.txt\n")
        game.key("r")  # and the next run still plays
        time.sleep(1.0)
        self.quit(game, folder)
        self.assertTrue(os.path.isdir(os.path.join(folder, "settings.txt")))

    def test_a_read_only_folder_costs_the_saves_and_nothing_else(self):
        # The game works in its executable's folder (the real path, links resolved):
        # the executable and res/ sit in a folder of their own that turns read-only,
        # and the log goes to a writable folder that only holds a link to the game.
        folder = self.folder_with()
        shutil.copy(os.path.abspath(EXE), os.path.join(folder, "ostrel"))
        how = read_only(folder)
        if how == "mount":
            self.addCleanup(subprocess.run, ["umount", folder], capture_output=True)
        print("read-only folder by", how, flush=True)
        launcher = tempfile.mkdtemp(prefix="ostrel-bad-log-")
        self.addCleanup(shutil.rmtree, launcher, True)
        os.symlink(os.path.join(folder, "ostrel"), os.path.join(launcher, "ostrel"))
        # A read-only folder sends the player's files to the player's data folder;
        # here there is none either (its parent is a file), so the saves are lost.
        no_data_folder = os.path.join(launcher, "stdout.txt", "data")
        game = self.play_until_run_ends(launcher, r"could not save settings\.txt\n",
                                        env={"XDG_DATA_HOME": no_data_folder})
        game.key("ctrl+g")
        time.sleep(1.5)
        game.key("ctrl+g")
        self.assertTrue(game.wait_for_output(r"could not write out\.gif\n", 30), game.output())
        game.key("ctrl+backslash")
        self.assertTrue(game.wait_for_output(r"could not write trace\.json\n", 30), game.output())
        self.assertTrue(game.wait_for_output(r"could not save last-run\.replay\n", 30), game.output())
        out = self.quit(game, folder)
        self.assertNotIn("printed profiling trace", out)
        for name in ["settings.txt", "out.gif", "trace.json", "last-run.replay"]:
            self.assertFalse(os.path.isfile(os.path.join(folder, name)), name)


class NoWindow(BadInput):
    """The windowing library refuses to start: one line saying why, status 1,
    and nothing of the game's own start-up after it."""

    def test_a_video_driver_that_does_not_exist(self):
        folder = self.folder_with()
        code, out = self.run_to_exit(folder, env={"SDL_VIDEODRIVER": "no-such-driver"})
        self.assert_no_crash(code, out, folder)
        self.assertEqual(code, 1, out)
        self.assertRegex(out, r"SDL FAILED TO INIT: .+\n")
        self.assertNotIn("[] SDL init", out)
        self.assertNotIn("done initializing", out)
        self.assertEqual(sorted(os.listdir(folder)), ["ostrel", "res", "stdout.txt"])


GOLDEN_REPLAY = os.path.join(ROOT, "tests", "replays", "ground.replay")


def replay_bytes(change=None):
    with open(GOLDEN_REPLAY, "rb") as f:
        data = f.read()
    return change(data) if change else data


class BrokenReplays(BadInput):
    """A replay the game cannot use: one line naming the file and the fault,
    status 2, and nothing written, in each of the three modes."""

    def test_each_fault_is_named_and_nothing_is_written(self):
        good = replay_bytes()
        cases = [
            ("missing", None, r"cannot open: No such file or directory"),
            ("a folder", "dir", r"cannot read: Is a directory"),
            ("empty", b"", r"not a replay"),
            ("a picture", b"\x89PNG\r\n\x1a\n" + good[8:], r"not a replay"),
            ("another format version", good[:8] + b"\x09\x00" + good[10:], r"format version 9, this game reads version 1"),
            ("cut in the header", good[:30], r"truncated"),
            ("cut in the frames", good[:-100], r"truncated"),
            ("a byte changed", good[:200] + bytes([good[200] ^ 0x10]) + good[201:], r"corrupt: checksum"),
        ]
        modes = ["--replay", "--verify-replay", "--timedemo"]
        for (name, content, fault), mode in [(c, m) for c in cases for m in modes]:
            with self.subTest(name=name, mode=mode):
                folder = tempfile.mkdtemp(prefix="ostrel-bad-")
                self.addCleanup(shutil.rmtree, folder, True)
                os.symlink(os.path.join(ROOT, "res"), os.path.join(folder, "res"))
                path = os.path.join(folder, "run.replay")
                if content == "dir":
                    os.mkdir(path)
                elif content is not None:
                    with open(path, "wb") as f:
                        f.write(content)
                with open(os.path.join(folder, "settings.txt"), "w") as f:
                    f.write("record 5\n")
                before = sorted(os.listdir(folder))
                code, out = self.run_to_exit(folder, args=[mode, "run.replay"], cwd=folder)
                self.assert_no_crash(code, out, folder)
                self.assertEqual(code, 2, out)
                lines = out.strip().splitlines()
                self.assertEqual(len(lines), 1, out)
                self.assertRegex(lines[0], r"^run\.replay: " + fault)
                self.assertEqual(sorted(f for f in os.listdir(folder) if f not in ("ostrel", "stdout.txt")), before)
                with open(os.path.join(folder, "settings.txt")) as f:
                    self.assertEqual(f.read(), "record 5\n")

    def test_a_mode_without_its_file(self):
        folder = self.folder_with()
        code, out = self.run_to_exit(folder, args=["--replay"])
        self.assertEqual(code, 2, out)
        lines = out.strip().splitlines()
        self.assertEqual(lines[0], "--replay needs a replay file: ostrel --replay FILE")
        self.assertTrue(lines[1].startswith("usage: ostrel"), out)

    def test_help_and_version_end_with_status_0_and_write_nothing(self):
        """--help: the usage and every option, a line each; --version: the version replays
        record (CMake's project version). Neither opens a window nor writes a file."""
        with open(os.path.join(ROOT, "CMakeLists.txt")) as f:
            version = re.search(r"^project\(Ostrel VERSION (\S+)", f.read(), re.M).group(1)
        for args, expected in ((["--help"], r"^usage: ostrel .*\n(.*\n)*options:\n(  --\S+.*\n){16}$"),
                               (["-h"], r"^usage: ostrel "),
                               (["--version"], r"^ostrel %s\n$" % re.escape(version)),
                               (["--daily", "--version"], r"^ostrel %s\n$" % re.escape(version))):
            with self.subTest(args=args):
                folder = self.folder_with()
                code, out = self.run_to_exit(folder, args=args)
                self.assertEqual(code, 0, out)
                self.assertRegex(out, expected)
                self.assertEqual(sorted(f for f in os.listdir(folder) if f not in ("ostrel", "stdout.txt", "res")), [])
        code, out = self.run_to_exit(self.folder_with(), args=["--help"])
        for option in ("--daily", "--board", "--watch", "--replay", "--verify-replay", "--timedemo", "--autopilot",
                       "--autopilot-report", "--first-seed", "--max-seconds", "--save-best", "--person", "--stick",
                       "--daily-state", "--help", "--version"):
            self.assertRegex(out, r"\n  %s " % re.escape(option))


def read_only(folder):
    """Makes folder read-only for the game, even for root: a read-only bind mount
    of it onto itself when the system allows mounts, otherwise folders in place
    of every file the game writes (the saves' temporary files and the trace)."""
    mounted = subprocess.run(["mount", "--bind", folder, folder], capture_output=True).returncode == 0
    if mounted:
        if subprocess.run(["mount", "-o", "remount,ro,bind", folder], capture_output=True).returncode == 0:
            probe = os.path.join(folder, "probe")
            try:
                open(probe, "w").close()
            except OSError:
                return "mount"
            os.remove(probe)
        subprocess.run(["umount", folder], capture_output=True)
    for name in ["settings.txt.tmp", "out.gif.tmp", "trace.json", "last-run.replay.tmp"]:
        os.mkdir(os.path.join(folder, name))
    return "folders in place of the files"


if __name__ == "__main__":
    unittest.main()
