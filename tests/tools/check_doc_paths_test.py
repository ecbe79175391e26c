"""The path check of tools/check_doc_paths.py on a small made-up repository:
what it reports, and what it leaves aside (code, patterns, build outputs,
paths outside the repository). Then the real repository, which must pass.

    python3 tests/tools/check_doc_paths_test.py -v
"""
import os
import sys
import tempfile
import unittest

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tools"))
import check_doc_paths  # noqa: E402

FILES = {
    "src/app/app.h": "// The frame's steps (`src/app/app_frame.cpp`) and `src/app/` itself.\n",
    "src/app/app_frame.cpp": "const char* s = \"`src/nowhere.cpp` in code is no comment\";  // `lib/core/`\n",
    "lib/core/check.h": "/* A block comment naming `lib/core/missing.h`. */\n",
    # (The comment marker is made here so that this file's own line holds no comment.)
    "scripts/run.sh": "x=`ls src/gone`  " + chr(35) + " `scripts/run.sh` is here, `scripts/gone.sh` is not\n",
    "README.md": "Build with `build/ostrel`, see `tests/*/tests.cmake`, `~/.local/share/ostrel/`,\n"
                 "`<prefix>/lib/ostrel/`, `src/app/app.h:12`, and `docs/old.png`.\n",
}


class CheckDocPaths(unittest.TestCase):
    def test_reports_exactly_the_stale_paths_of_comments_and_readmes(self):
        with tempfile.TemporaryDirectory() as repo:
            for name, text in FILES.items():
                os.makedirs(os.path.join(repo, os.path.dirname(name)), exist_ok=True)
                with open(os.path.join(repo, name), "w") as f:
                    f.write(text)
            os.makedirs(os.path.join(repo, "tests"))
            os.makedirs(os.path.join(repo, "docs"))
            stale = sorted(check_doc_paths.stale_paths(repo))
            self.assertEqual(stale, sorted([
                "README.md: `docs/old.png` does not exist",
                "lib/core/check.h: `lib/core/missing.h` does not exist",
                "scripts/run.sh: `scripts/gone.sh` does not exist",
            ]))

    def test_the_repository_has_no_stale_path(self):
        self.assertEqual(check_doc_paths.stale_paths(ROOT), [])


if __name__ == "__main__":
    unittest.main()
