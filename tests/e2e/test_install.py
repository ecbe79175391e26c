"""The game as a Linux player gets it: `cmake --install` into a temporary
DESTDIR, the desktop files checked by the real validators, the installed
command started in a window as an ordinary user, and the Debian package.

Run with the built executable in OSTREL_EXE (its folder is the build folder)
and a display in DISPLAY:
    OSTREL_EXE=build/ostrel python3 tests/e2e/test_install.py -v Layout
As root the game is started as the unprivileged user 65534 (setpriv), since
root ignores folder permissions; as anyone else the installed folder is made
read-only for the run.
"""
import json
import os
import re
import shutil
import stat
import subprocess
import tempfile
import time
import unittest
import urllib.request

from PIL import Image

from game import ROOT, Game

EXE = os.environ.get("OSTREL_EXE", "build/ostrel")
BUILD = os.path.dirname(os.path.abspath(EXE))
BOARD_EXE = os.path.join(BUILD, "ostrel-board")
PLAYER_UID = 65534
SETTINGS_FORMAT = r"^sfx 1\.000000\nmusic 0\.500000\nrecord -?\d+\.\d{6}\n$"
ICON_SIZES = [32, 64, 128, 256]
DATA = ["blit.frag", "blit.vert", "cursor.png", "font-16-white.png", "ghost.png", "groundilesheet.png",
        "gunshot.mp3", "hit-shield.wav", "imm.frag", "imm.vert", "lose.wav", "nova.fnt", "nova_0.png",
        "player-placeholder.png", "walker-attack.png", "walker-hit1.wav", "walker-hit2.wav", "walker.png",
        "wubby_dancer_loop.mp3"] + ["section%d.json" % n for n in range(10)]


def expected_layout(prefix):
    """Every file and link an install under prefix (relative to /) holds."""
    files = {"bin/ostrel", "lib/ostrel/ostrel", "share/applications/ostrel.desktop",
             "share/metainfo/ostrel.metainfo.xml"}
    files |= {"lib/ostrel/res/" + name for name in DATA}
    files |= {"share/icons/hicolor/%dx%d/apps/ostrel.png" % (s, s) for s in ICON_SIZES}
    if os.path.exists(BOARD_EXE):
        files |= {"bin/ostrel-board", "lib/ostrel/ostrel-board", "lib/systemd/system/ostrel-board.service",
                  "lib/systemd/system/ostrel-board-verifier.service"}
    return {os.path.join(prefix.strip("/"), f) for f in files}


def tree(root):
    """{relative path: ("link", target) or ("file", size)} of every non-folder under root."""
    found = {}
    for folder, _, names in os.walk(root):
        for name in names:
            path = os.path.join(folder, name)
            rel = os.path.relpath(path, root)
            found[rel] = ("link", os.readlink(path)) if os.path.islink(path) else ("file", os.path.getsize(path))
    return found


def snapshot(root):
    """Paths, sizes and modification times: changes if anything is written under root."""
    found = {}
    for folder, dirs, names in os.walk(root):
        for name in dirs + names:
            path = os.path.join(folder, name)
            info = os.lstat(path)
            found[os.path.relpath(path, root)] = (info.st_size, info.st_mtime_ns)
    return found


def run(command, **kwargs):
    result = subprocess.run(command, capture_output=True, text=True, **kwargs)
    if result.returncode != 0:
        raise AssertionError("%s failed (%d):\n%s%s" % (" ".join(command), result.returncode, result.stdout,
                                                          result.stderr))
    return result.stdout


def install(prefix):
    destdir = tempfile.mkdtemp(prefix="ostrel-install-")
    # An ordinary user must be able to reach the installed game.
    os.chmod(destdir, 0o755)
    run(["cmake", "--install", BUILD, "--prefix", prefix], env=dict(os.environ, DESTDIR=destdir))
    return destdir


def readme_description():
    """The README's first paragraph after the pictures' heading: what the game is."""
    with open(os.path.join(ROOT, "README.md")) as f:
        text = f.read()
    paragraph = text.split("\n\n")[1]
    return " ".join(paragraph.split())


class Layout(unittest.TestCase):
    def test_every_prefix_gets_the_same_layout_and_a_working_command(self):
        for prefix in ["/usr", "/usr/local", "/opt/games"]:
            with self.subTest(prefix):
                destdir = install(prefix)
                self.addCleanup(shutil.rmtree, destdir, True)
                self.assertEqual(set(tree(destdir)), expected_layout(prefix))
                command = os.path.join(destdir, prefix.strip("/"), "bin", "ostrel")
                self.assertFalse(os.path.isabs(os.readlink(command)), "a relative link survives DESTDIR")
                game = os.path.join(destdir, prefix.strip("/"), "lib", "ostrel", "ostrel")
                self.assertEqual(os.path.realpath(command), os.path.realpath(game))
                self.assertTrue(os.stat(game).st_mode & stat.S_IXOTH)
                with open(os.path.join(ROOT, "res", "section3.json"), "rb") as a, \
                        open(os.path.join(os.path.dirname(game), "res", "section3.json"), "rb") as b:
                    self.assertEqual(a.read(), b.read())

    def test_desktop_entry_and_metadata_pass_the_validators(self):
        destdir = install("/usr")
        self.addCleanup(shutil.rmtree, destdir, True)
        share = os.path.join(destdir, "usr", "share")
        desktop = os.path.join(share, "applications", "ostrel.desktop")
        run(["desktop-file-validate", desktop])
        with open(desktop) as f:
            entry = f.read()
        self.assertRegex(entry, r"(?m)^Exec=ostrel$")
        self.assertRegex(entry, r"(?m)^Icon=ostrel$")
        metainfo = os.path.join(share, "metainfo", "ostrel.metainfo.xml")
        run(["appstreamcli", "validate", "--no-net", metainfo])
        with open(metainfo) as f:
            xml = f.read()
        self.assertIn(readme_description(), " ".join(xml.split()))
        self.assertRegex(xml, r"<screenshot type=\"default\">\s*<caption>[^<]+</caption>\s*<image>https://")
        self.assertIn("<launchable type=\"desktop-id\">ostrel.desktop</launchable>", xml)

    def test_icons_have_their_size_and_whole_pixel_blocks(self):
        destdir = install("/usr")
        self.addCleanup(shutil.rmtree, destdir, True)
        icons = {}
        for size in ICON_SIZES:
            path = os.path.join(destdir, "usr/share/icons/hicolor/%dx%d/apps/ostrel.png" % (size, size))
            with Image.open(path) as image:
                self.assertEqual(image.size, (size, size))
                icons[size] = image.convert("RGBA")
        # Pixel-sharp: every size is the smallest one enlarged by whole blocks,
        # with no blended edge between the blocks.
        small = icons[ICON_SIZES[0]]
        for size, icon in icons.items():
            self.assertEqual(icon.tobytes(), small.resize((size, size), Image.NEAREST).tobytes(), size)
        colours = small.getcolors(small.width * small.height)
        self.assertGreater(len(colours), 8, "the icon shows the game's art, not a flat square")


@unittest.skipUnless(os.path.exists(BOARD_EXE), "this build has no board server")
class InstalledBoard(unittest.TestCase):
    def test_the_installed_board_serves_from_its_own_folder_and_its_units_name_it(self):
        for prefix in ["/usr", "/opt/games"]:
            with self.subTest(prefix):
                destdir = install(prefix)
                self.addCleanup(shutil.rmtree, destdir, True)
                base = os.path.join(destdir, prefix.strip("/"))
                units = os.path.join(base, "lib", "systemd", "system")
                for unit in ["ostrel-board.service", "ostrel-board-verifier.service"]:
                    with open(os.path.join(units, unit)) as f:
                        text = f.read()
                    self.assertRegex(text, r"(?m)^ExecStart=%s/bin/ostrel-board " % re.escape(prefix))
                    self.assertRegex(text, r"(?m)^DynamicUser=yes$")
                    self.assertNotRegex(text, r"@[A-Z_]+@", "a placeholder left unfilled")
                # The command, through its link, finds res/ beside the real program.
                data = tempfile.mkdtemp(prefix="ostrel-board-data-")
                self.addCleanup(shutil.rmtree, data, True)
                port = free_port()
                board = subprocess.Popen(
                    [os.path.join(base, "bin", "ostrel-board"), "--port", str(port), "--verifiers", "1",
                     "--database", os.path.join(data, "board.sqlite")],
                    stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
                try:
                    answer = None
                    for _ in range(100):
                        try:
                            with urllib.request.urlopen("http://127.0.0.1:%d/api/today" % port, timeout=5) as r:
                                answer = json.loads(r.read())
                            break
                        except OSError:
                            self.assertIsNone(board.poll(), board.stdout.read() if board.poll() is not None else "")
                            time.sleep(0.1)
                    self.assertIsNotNone(answer, "the installed board answers")
                    self.assertEqual(set(answer), {"day", "state", "closes"})
                finally:
                    board.terminate()
                    board.wait(timeout=30)

    def test_the_units_pass_systemd_analyze(self):
        if not shutil.which("systemd-analyze"):
            self.skipTest("no systemd-analyze")
        # Installed under a real prefix (no DESTDIR), so the units' command exists.
        prefix = tempfile.mkdtemp(prefix="ostrel-units-")
        self.addCleanup(shutil.rmtree, prefix, True)
        run(["cmake", "--install", BUILD, "--prefix", prefix])
        units = os.path.join(prefix, "lib", "systemd", "system")
        result = subprocess.run(["systemd-analyze", "verify", "--man=no",
                                 os.path.join(units, "ostrel-board.service"),
                                 os.path.join(units, "ostrel-board-verifier.service")],
                                capture_output=True, text=True)
        # Unknown keys and bad values are only warnings: none may appear.
        self.assertEqual((result.returncode, result.stdout + result.stderr), (0, ""))


def free_port():
    import socket
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class InstalledGame(Game):
    """The installed command, started from the player's home as the player."""

    def __init__(self, command, home, as_player):
        self.own_folder = False
        self.folder = home
        self.log_path = os.path.join(tempfile.mkdtemp(prefix="ostrel-install-log-"), "stdout.txt")
        env = {k: v for k, v in os.environ.items() if not k.startswith("XDG_")}
        env.update(HOME=home, SDL_AUDIODRIVER="dummy", MESA_SHADER_CACHE_DISABLE="true")
        prefix = []
        if as_player:
            prefix = ["setpriv", "--reuid=%d" % PLAYER_UID, "--regid=%d" % PLAYER_UID, "--clear-groups"]
        self.log = open(self.log_path, "wb")
        self.proc = subprocess.Popen(prefix + [command], cwd=home, stdout=self.log, stderr=subprocess.STDOUT,
                                     env=env)
        self.window = None


class InstalledPlay(unittest.TestCase):
    def setUp(self):
        self.as_player = os.geteuid() == 0
        self.destdir = install("/usr")
        self.addCleanup(shutil.rmtree, self.destdir, True)
        self.game_folder = os.path.join(self.destdir, "usr", "lib", "ostrel")
        self.command = os.path.join(self.destdir, "usr", "bin", "ostrel")
        self.home = tempfile.mkdtemp(prefix="ostrel-home-")
        self.addCleanup(shutil.rmtree, self.home, True)
        if self.as_player:
            os.chown(self.home, PLAYER_UID, PLAYER_UID)
        # Installed as a package installs it: readable by all, writable by none
        # but root (which the player is not).
        run(["chmod", "-R", "a+rX,a-w", self.game_folder])
        self.addCleanup(run, ["chmod", "-R", "u+w", self.game_folder])

    def start(self):
        game = InstalledGame(self.command, self.home, self.as_player)
        self.addCleanup(shutil.rmtree, os.path.dirname(game.log_path), True)
        self.addCleanup(game.stop)
        game.wait_for_window()
        return game

    def play_until(self, game, done, timeout=60):
        game.key("c")  # skip the intro
        time.sleep(1.0)
        # Aim up: a walker's strike then hurls the player down into the floor.
        for _ in range(5):
            game.move_mouse(0, -60)
            time.sleep(0.1)
        deadline = time.time() + timeout
        while not done() and time.time() < deadline:
            time.sleep(0.2)
        self.assertTrue(done(), "no run ended within %d s:\n%s" % (timeout, game.output()))

    def quit(self, game):
        game.key("Escape")
        self.assertEqual(game.wait_exit(), 0, game.output())

    def test_the_record_and_captures_go_to_the_players_data_folder(self):
        before = snapshot(self.game_folder)
        data = os.path.join(self.home, ".local", "share", "ostrel")
        settings = os.path.join(data, "settings.txt")
        game = self.start()
        self.assertIn("[] files in %s/\n" % data, game.output())
        self.play_until(game, lambda: os.path.exists(settings))
        time.sleep(0.5)
        with open(settings) as f:
            self.assertRegex(f.read(), SETTINGS_FORMAT)
        game.key("ctrl+backslash")
        self.assertTrue(game.wait_for_output("printed profiling trace\n", 20), game.output())
        game.key("ctrl+g")
        time.sleep(1.0)
        game.key("ctrl+g")
        deadline = time.time() + 30
        while not os.path.exists(os.path.join(data, "out.gif")) and time.time() < deadline:
            time.sleep(0.2)
        self.quit(game)
        # The run's replay goes there too; "best-run.replay" only when it raised the record.
        files = set(os.listdir(data)) - {"best-run.replay"}
        self.assertEqual(sorted(files), ["last-run.replay", "out.gif", "settings.txt", "trace.json"])
        with Image.open(os.path.join(data, "out.gif")) as gif:
            self.assertEqual(gif.size, (640, 360))
        if self.as_player:
            self.assertEqual(os.stat(settings).st_uid, PLAYER_UID)
        self.assertEqual(snapshot(self.game_folder), before, "something was written into the installed folder")
        self.assertNotIn("could not", game.output())

    def test_a_writable_settings_file_in_the_read_only_folder_is_kept_and_saved(self):
        kept = os.path.join(self.game_folder, "settings.txt")
        os.chmod(self.game_folder, 0o755)
        with open(kept, "w") as f:
            f.write("record 1234.5\n")
        os.chmod(kept, 0o666)
        os.chmod(self.game_folder, 0o555)
        before = snapshot(self.game_folder)
        written = os.stat(kept).st_mtime_ns
        game = self.start()
        self.assertRegex(game.output(), r"\[\] files in .*\(settings\.txt in %s/\)\n" % re.escape(
            os.path.realpath(self.game_folder)))
        self.play_until(game, lambda: os.stat(kept).st_mtime_ns != written)
        time.sleep(0.5)
        self.quit(game)
        with open(kept) as f:
            self.assertEqual(f.read(), "sfx 1.000000\nmusic 0.500000\nrecord 1234.500000\n")
        after = snapshot(self.game_folder)
        del before["settings.txt"], after["settings.txt"]
        self.assertEqual(after, before, "only settings.txt may change in the installed folder")
        data = os.path.join(self.home, ".local", "share", "ostrel")
        self.assertFalse(os.path.exists(os.path.join(data, "settings.txt")))
        self.assertNotIn("could not", game.output())


class DebianPackage(unittest.TestCase):
    def test_cpack_makes_a_package_with_dependencies_and_the_install_layout(self):
        out = tempfile.mkdtemp(prefix="ostrel-deb-")
        self.addCleanup(shutil.rmtree, out, True)
        run(["cpack", "--config", os.path.join(BUILD, "CPackConfig.cmake"), "-G", "DEB", "-B", out])
        debs = [name for name in os.listdir(out) if name.endswith(".deb")]
        self.assertEqual(len(debs), 1, os.listdir(out))
        deb = os.path.join(out, debs[0])

        info = run(["dpkg-deb", "--info", deb])
        fields = dict(re.findall(r"(?m)^ (\w[\w-]*): (.*)$", info))
        arch = run(["dpkg", "--print-architecture"]).strip()
        self.assertEqual(fields["Package"], "ostrel")
        self.assertEqual(fields["Architecture"], arch)
        self.assertEqual(debs[0], "ostrel_%s_%s.deb" % (fields["Version"], arch))
        depends = [d.split()[0] for d in fields["Depends"].split(", ")]
        # The game sends runs with libcurl; the board keeps them with SQLite or
        # PostgreSQL and hashes keys with libsodium.
        for needed in ["libsdl2-2.0-0", "libsdl2-mixer-2.0-0", "libgl1-mesa-dri", "libc6",
                       "libcurl4", "libsqlite3-0", "libsodium23", "libpq5"]:
            self.assertIn(needed, depends, info)
        self.assertGreater(len(fields["Description"]), 10)
        long_description = re.search(r"(?ms)^ Description: .*?\n((?:  .*\n)+)", info)
        self.assertIsNotNone(long_description, info)
        self.assertIn(readme_description(), " ".join(long_description.group(1).split()))
        print("Depends:", fields["Depends"])

        unpacked = os.path.join(out, "unpacked")
        run(["dpkg-deb", "-x", deb, unpacked])
        destdir = install("/usr")
        self.addCleanup(shutil.rmtree, destdir, True)
        packaged, installed = tree(unpacked), tree(destdir)
        self.assertEqual(set(packaged), expected_layout("/usr"))
        # The package's executable is stripped, so only names and links compare;
        # data files compare by size as well.
        def kinds(found):
            return {path: kind if kind[0] == "link" or "/res/" in path else kind[0] for path, kind in found.items()}
        self.assertEqual(kinds(packaged), kinds(installed))


if __name__ == "__main__":
    unittest.main()
