"""The real game in a real window, driven like a player (see game.py).

Run with the executable's path in OSTREL_EXE and a display in DISPLAY:
    OSTREL_EXE=build/ostrel python3 tests/e2e/test_game.py StartAndQuit
"""
import json
import os
import re
import shutil
import tempfile
import time
import unittest

from PIL import Image

from game import GAME_OVER_BOX, Game, mean_brightness, white_fraction

EXE = os.environ.get("OSTREL_EXE", "build/ostrel")
START_LINES = ["SDL init", "SDL create window", "dear imgui init", "graphics init", "level init",
               "soloud init", "audio init", "done initializing"]


class GameTest(unittest.TestCase):
    def start(self, **kwargs):
        game = Game(os.path.abspath(EXE), **kwargs)
        self.addCleanup(game.stop)
        game.wait_for_window()
        return game


class StartAndQuit(GameTest):
    def test_start_up_lines_in_order_and_escape_ends_normally(self):
        game = self.start()
        game.key("Escape")
        self.assertEqual(game.wait_exit(), 0)
        out = game.output()
        times = []
        for label in START_LINES:
            match = re.search(r"^\[\] %s: (\d+\.\d{6}) seconds$" % re.escape(label), out, re.M)
            self.assertIsNotNone(match, "missing start-up line %r in:\n%s" % (label, out))
            times.append((match.start(), float(match.group(1))))
        self.assertEqual(times, sorted(times), "start-up lines out of order")
        self.assertEqual([t for _, t in times], sorted(t for _, t in times), "timestamps go back")
        self.assertRegex(out, r"sectionCount: \d+\n")
        self.assertRegex(out, r"\[\] exiting game normally at \d+\.\d{6} seconds\n")
        self.assertFalse(os.path.exists(game.path("trace.json")))

    def test_close_request_ends_normally_from_another_folder(self):
        game = self.start(cwd="/")
        time.sleep(0.5)
        game.close_request()
        self.assertEqual(game.wait_exit(), 0)
        self.assertIn("[] exiting game normally at", game.output())


class Trace(GameTest):
    def test_ctrl_backslash_writes_a_trace_whose_scopes_pair_up(self):
        game = self.start()
        game.key("ctrl+backslash")
        self.assertTrue(game.wait_for_output("printed profiling trace\n", 20), game.output())
        with open(game.path("trace.json")) as f:
            text = f.read()
        self.assertTrue(text.startswith("[\n") and text.endswith("},\n"))
        events = json.loads(text[:-2] + "]")
        open_scopes = []
        for event in events:
            if event["ph"] == "B":
                open_scopes.append(event["name"])
            elif event["ph"] == "E":
                self.assertTrue(open_scopes and open_scopes[-1] == event["name"],
                                "end of %s does not close the innermost scope %s" % (event["name"], open_scopes[-1:]))
                open_scopes.pop()
        # Still open while writing: the whole run and the current frame.
        self.assertEqual(open_scopes, ["main", "frame loop"])
        names = {e["name"] for e in events}
        for name in ["SDL init", "CreateWindow", "CreateContext", "glad", "Imm.init", "load_font", "SoLoud init",
                     "music_test", "frame loop", "buffer swap",
                     "bool process_events(InputState &, SDL_Window *)", "void Settings::load()"]:
            self.assertIn(name, names)
        game.key("Escape")
        self.assertEqual(game.wait_exit(), 0)


class PlayDieRestart(GameTest):
    def wait_for_settings(self, game, timeout=60):
        deadline = time.time() + timeout
        while time.time() < deadline:
            if os.path.exists(game.path("settings.txt")):
                return open(game.path("settings.txt")).read()
            time.sleep(0.2)
        self.fail("no run ended within %d s:\n%s" % (timeout, game.output()))

    def test_fall_die_restart_and_keep_the_record(self):
        folder = tempfile.mkdtemp(prefix="ostrel-e2e-")
        self.addCleanup(shutil.rmtree, folder, True)
        game = self.start(folder=folder)
        game.key("c")  # skip the intro
        time.sleep(1.0)
        playing = game.screenshot("playing.png")
        # Aim up: a walker's strike then hurls the player down into the floor.
        for _ in range(5):
            game.move_mouse(0, -60)
            time.sleep(0.1)
        settings = self.wait_for_settings(game)
        self.assertRegex(settings, r"^sfx 1\.000000\nmusic 0\.500000\nrecord -?\d+\.\d{6}\n$")
        time.sleep(1.0)
        over = game.screenshot("game-over.png")
        # The game-over screen: "GAME OVER" in white over a darkened world; R takes it away.
        self.assertEqual(white_fraction(playing, GAME_OVER_BOX), 0)
        self.assertGreater(white_fraction(over, GAME_OVER_BOX), 0.15)
        game.key("r")
        # The new level is built within the frame of the key; on a busy machine
        # that frame can take a while, so look again for a few seconds.
        for _ in range(10):
            time.sleep(1.0)
            again = game.screenshot("again.png")
            if white_fraction(again, GAME_OVER_BOX) == 0:
                break
        self.assertEqual(white_fraction(again, GAME_OVER_BOX), 0)
        self.assertGreater(mean_brightness(again), mean_brightness(over))
        game.key("Escape")
        self.assertEqual(game.wait_exit(), 0)

        # A second start of the program reads the record back and keeps it at the next run end.
        with open(os.path.join(folder, "settings.txt"), "w") as f:
            f.write("sfx 0.25\nrecord 1234.5\n")
        before = os.path.getmtime(os.path.join(folder, "settings.txt"))
        second = self.start(folder=folder)
        second.key("c")
        for _ in range(5):
            second.move_mouse(0, -60)
            time.sleep(0.1)
        deadline = time.time() + 60
        while os.path.getmtime(second.path("settings.txt")) == before and time.time() < deadline:
            time.sleep(0.2)
        with open(second.path("settings.txt")) as f:
            self.assertEqual(f.read(), "sfx 0.250000\nmusic 0.500000\nrecord 1234.500000\n")
        second.key("Escape")
        self.assertEqual(second.wait_exit(), 0)


class Sound(GameTest):
    def test_intro_gunshots_and_music_reach_the_sound_device(self):
        folder = tempfile.mkdtemp(prefix="ostrel-e2e-")
        self.addCleanup(shutil.rmtree, folder, True)
        raw = os.path.join(folder, "mix.raw")
        game = self.start(folder=folder, env={"SDL_AUDIODRIVER": "disk", "SDL_DISKAUDIOFILE": raw})
        self.assertNotIn("soloud init error", game.output())
        time.sleep(2.5)  # the first intro line fires its gunshot at 1.43 s
        intro = os.path.getsize(raw)
        game.key("c")  # the music starts with the world
        time.sleep(2.5)
        game.key("Escape")
        self.assertEqual(game.wait_exit(), 0)
        with open(raw, "rb") as f:
            data = f.read()
        samples = memoryview(data).cast("h")  # signed 16-bit, stereo, 44100 Hz
        def peak(begin, end):
            return max(abs(v) for v in samples[begin // 2:end // 2]) if end > begin else 0
        self.assertGreater(peak(0, intro), 3000, "no gunshot during the intro")
        self.assertGreater(peak(len(data) - 44100 * 4, len(data)), 300, "no music after the intro")


    def test_audio_is_closed_after_the_closing_line_before_the_process_ends(self):
        # strace, a tool that is not ours, sees the disk driver's file and its
        # mixing thread: both must be gone before the process ends, not taken
        # down with it.
        folder = tempfile.mkdtemp(prefix="ostrel-e2e-")
        self.addCleanup(shutil.rmtree, folder, True)
        raw = os.path.join(folder, "mix.raw")
        calls_path = os.path.join(folder, "syscalls.txt")
        tracer = ["strace", "-f", "-qq", "--seccomp-bpf", "-s", "64", "-o", calls_path,
                  "-e", "trace=openat,write,close,exit,exit_group"]
        game = self.start(folder=folder, env={"SDL_AUDIODRIVER": "disk", "SDL_DISKAUDIOFILE": raw}, wrapper=tracer)
        game.key("c")  # the music plays from here to the end
        time.sleep(1.5)
        game.key("Escape")
        self.assertEqual(game.wait_exit(), 0)
        calls = system_calls(calls_path)

        def first(predicate, after=-1):
            return next((i for i, (_, call) in enumerate(calls) if i > after and predicate(call)), None)

        opened = first(lambda c: c.startswith('openat(AT_FDCWD, "%s"' % raw))
        self.assertIsNotNone(opened, "the disk driver never opened %s" % raw)
        fd = re.search(r"= (\d+)$", calls[opened][1]).group(1)
        mixers = {pid for pid, call in calls[opened:] if call.startswith("write(%s," % fd)}
        self.assertEqual(len(mixers), 1, "one thread writes the mix")
        mixer = mixers.pop()
        closing = first(lambda c: c.startswith("write(1,") and "exiting game normally" in c)
        end = first(lambda c: c.startswith("exit_group("), opened)
        self.assertIsNotNone(closing, "no closing line")
        self.assertIsNotNone(end)
        mixer_ends = [i for i, (pid, call) in enumerate(calls) if pid == mixer and call.startswith("exit(")]
        self.assertEqual(len(mixer_ends), 1, "the mixing thread still ran when the process ended")
        self.assertTrue(closing < mixer_ends[0] < end, "the mixing thread ended before the closing line")
        self.assertTrue(any(call.startswith("close(%s)" % fd) for _, call in calls[closing + 1:end]),
                        "the sound device was not closed before the process ended")


def system_calls(path):
    """strace -f output as (thread id, whole call) pairs in the order the calls began;
    a call another thread interrupted is joined with its resumed end."""
    calls, pending = [], {}
    for line in open(path, errors="replace"):
        match = re.match(r"(\d+) +(.*)$", line.rstrip("\n"))
        if not match:
            continue
        pid, text = match.groups()
        resumed = re.match(r"<\.\.\. \w+ resumed>(.*)$", text)
        if resumed and pid in pending:
            index = pending.pop(pid)
            calls[index] = (pid, calls[index][1] + resumed.group(1))
        elif text.endswith(" <unfinished ...>"):
            pending[pid] = len(calls)
            calls.append((pid, text[:-len(" <unfinished ...>")]))
        else:
            calls.append((pid, text))
    return [(pid, re.sub(r"\s+", " ", call)) for pid, call in calls]


class Recording(GameTest):
    def test_ctrl_g_records_a_gif_that_decodes(self):
        game = self.start()
        game.key("g")  # without Ctrl: nothing
        time.sleep(0.5)
        game.key("c")
        game.key("ctrl+g")
        time.sleep(1.0)
        game.key("r")  # a restart leaves the recording running
        time.sleep(1.0)
        game.key("ctrl+g")
        deadline = time.time() + 20
        while not os.path.exists(game.path("out.gif")) and time.time() < deadline:
            time.sleep(0.2)
        with Image.open(game.path("out.gif")) as gif:
            self.assertEqual(gif.size, (640, 360))
            self.assertGreaterEqual(gif.n_frames, 5)
            gif.seek(gif.n_frames - 1)
        # Quitting while a recording runs still writes all of it, whether by Escape or by
        # closing the window: the frames still waiting for the encoder's thread included.
        os.remove(game.path("out.gif"))
        for way, quit_game in (("Escape", lambda g: g.key("Escape")), ("window closed", Game.close_request)):
            with self.subTest(way):
                if way != "Escape":
                    game = self.start()
                    game.key("c")
                game.key("ctrl+g")
                # Long enough for several captured frames on a loaded machine too.
                time.sleep(3.0)
                quit_game(game)
                self.assertEqual(game.wait_exit(), 0)
                with Image.open(game.path("out.gif")) as last:
                    self.assertGreaterEqual(last.n_frames, 5)
                    last.seek(last.n_frames - 1)


if __name__ == "__main__":
    unittest.main()
