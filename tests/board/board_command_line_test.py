"""ostrel-board's own command line, run as a process: --help prints the usage with
every option and ends with 0, --version prints the game version whose runs the
build plays again (the version field replays record: CMake's project version) and
ends with 0; neither opens a database or a port. A mistake ends with 2 and the usage.

    OSTREL_BOARD_EXE=build/ostrel-board python3 tests/board/board_command_line_test.py
"""
import os
import re
import subprocess
import tempfile
import unittest

EXE = os.environ.get("OSTREL_BOARD_EXE", "")
ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
OPTIONS = ("--host", "--port", "--database", "--root", "--site", "--verifiers", "--verify-only", "--key-rate",
           "--address-rate", "--trusted-proxy", "--accept-versions", "--max-minutes", "--max-pending", "--timeout",
           "--http-threads", "--help", "--version")


def project_version():
    with open(os.path.join(ROOT, "CMakeLists.txt")) as f:
        return re.search(r"^project\(Ostrel VERSION (\S+)", f.read(), re.M).group(1)


@unittest.skipUnless(EXE, "no ostrel-board (OSTREL_BOARD_EXE)")
class BoardCommandLine(unittest.TestCase):
    def run_board(self, *args):
        folder = tempfile.mkdtemp(prefix="ostrel-board-cli-")
        self.addCleanup(lambda: subprocess.run(["rm", "-rf", folder]))
        out = subprocess.run([os.path.abspath(EXE)] + list(args), cwd=folder, capture_output=True, text=True,
                             timeout=30)
        # Nothing opened: no board-data/ with a database in the folder it ran in.
        self.assertEqual(os.listdir(folder), [], args)
        return out

    def test_help_lists_every_option_and_ends_with_0(self):
        for flag in ("--help", "-h", "--port"):
            args = [flag] if flag != "--port" else ["--port", "9", "--help"]
            with self.subTest(args=args):
                out = self.run_board(*args)
                self.assertEqual(out.returncode, 0, out.stderr)
                self.assertTrue(out.stdout.startswith("usage: ostrel-board"), out.stdout)
                self.assertEqual(out.stderr, "")
                for option in OPTIONS:
                    self.assertRegex(out.stdout, r"\n  %s( |\n)" % re.escape(option))

    def test_version_is_the_one_replays_record_and_ends_with_0(self):
        version = project_version()
        for args in (["--version"], ["--port", "9", "--version"], ["--version", "--no-such-option"]):
            with self.subTest(args=args):
                out = self.run_board(*args)
                self.assertEqual(out.returncode, 0, out.stderr)
                self.assertEqual(out.stdout, "ostrel-board %s\n" % version)
        game = os.environ.get("OSTREL_EXE")
        if game:  # the game's --version says the same
            out = subprocess.run([game, "--version"], capture_output=True, text=True, timeout=30,
                                 env=dict(os.environ, DISPLAY=""))
            self.assertEqual(out.stdout, "ostrel %s\n" % version)

    def test_a_mistake_ends_with_2_and_the_usage(self):
        for args in (["--no-such-option", "1"], ["--port"], ["--port", "http"]):
            with self.subTest(args=args):
                out = self.run_board(*args)
                self.assertEqual(out.returncode, 2)
                self.assertIn("usage: ostrel-board", out.stderr)
                self.assertEqual(out.stdout, "")


if __name__ == "__main__":
    unittest.main()
