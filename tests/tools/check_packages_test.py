#!/usr/bin/env python3
"""tools/check_packages.py against a made-up machine: a package database, an
install script and a built folder that read files from both, so that each
rule shows in the line it prints."""

import io
import os
import shutil
import sys
import tempfile
import unittest
from contextlib import redirect_stdout

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import check_packages  # noqa: E402

STATUS = """\
Package: libc6
Status: install ok installed
Essential: no
Multi-Arch: same

Package: dash
Status: install ok installed
Essential: yes

Package: g++
Status: install ok installed
Depends: g++-12 (>= 12.2.0), cpp

Package: g++-12
Status: install ok installed
Pre-Depends: libc6-dev (>= 2.36) | libc-dev

Package: libc6-dev
Status: install ok installed
Provides: libc-dev
Depends: libc6 (= 2.36-9)

Package: libsdl2-dev
Status: install ok installed
Depends: libsdl2-2.0-0 (= 2.26.5), libgl-dev | libgl1-mesa-dev:any

Package: libsdl2-2.0-0
Status: install ok installed
Depends: zlib1g (>= 1:1.1.4)

Package: libgl-dev
Status: install ok installed

Package: libgtest-dev
Status: install ok installed

Package: libcurl4-openssl-dev
Status: install ok installed
Depends: libcurl4

Package: libcurl4
Status: install ok installed

Package: zlib1g
Status: install ok installed

Package: xdotool
Status: install ok installed

Package: wrk
Status: deinstall ok config-files
"""

LISTS = {
    "libc6:amd64": ["/lib/x86_64-linux-gnu/libc.so.6"],
    "dash": ["/bin/sh"],
    "libc6-dev:amd64": ["/usr/include/stdio.h", "/usr/lib/x86_64-linux-gnu/libm.so"],
    "libsdl2-dev:amd64": ["/usr/include/SDL2/SDL.h", "/usr/lib/x86_64-linux-gnu/libSDL2.so"],
    "libgl-dev:amd64": ["/usr/include/GL/gl.h"],
    "libgtest-dev:amd64": ["/usr/include/gtest/gtest.h", "/usr/lib/x86_64-linux-gnu/libgtest.a"],
    "libcurl4-openssl-dev:amd64": ["/usr/include/x86_64-linux-gnu/curl/curl.h"],
    "libcurl4:amd64": ["/usr/lib/x86_64-linux-gnu/libcurl.so.4"],
    "zlib1g:amd64": ["/lib/x86_64-linux-gnu/libz.so.1"],
    "xdotool": ["/usr/bin/xdotool"],
}

INSTALL_DEPS = """\
build_pkgs=(g++ libsdl2-dev   # the window
  {extra})
test_pkgs=(libgtest-dev xdotool)
"""


class Machine:
    """A package database, a repository with its install script and a build folder."""

    def __init__(self, extra_build_packages="libcurl4-openssl-dev"):
        self.root = tempfile.mkdtemp(prefix="check-packages-")
        self.dpkg = os.path.join(self.root, "dpkg")
        self.source = os.path.join(self.root, "repo")
        self.build = os.path.join(self.source, "build")
        os.makedirs(os.path.join(self.dpkg, "info"))
        os.makedirs(os.path.join(self.source, "scripts"))
        os.makedirs(os.path.join(self.build, "CMakeFiles"))
        with open(os.path.join(self.dpkg, "status"), "w") as f:
            f.write(STATUS)
        for package, files in LISTS.items():
            with open(os.path.join(self.dpkg, "info", package + ".list"), "w") as f:
                f.write("/.\n/usr\n" + "".join(p + "\n" for p in files))
        with open(os.path.join(self.source, "scripts", "install-deps.sh"), "w") as f:
            f.write(INSTALL_DEPS.format(extra=extra_build_packages))
        for script, array in (("build-windows.sh", "win_pkgs"), ("build-web.sh", "want")):
            with open(os.path.join(self.source, "scripts", script), "w") as f:
                f.write("%s=(g++)\n" % array)
        with open(os.path.join(self.build, "CMakeCache.txt"), "w") as f:
            f.write("CMAKE_CXX_COMPILER:FILEPATH=/nonexistent/c++\n")
        self.programs = os.path.join(self.root, "programs.txt")
        with open(self.programs, "w") as f:
            f.write("# none\n")
        self.objects = 0

    def compile(self, source, *headers):
        """An object of the build compiled from `source` (relative to the repository)."""
        self.objects += 1
        folder = os.path.join(self.build, "CMakeFiles", "t%d.dir" % self.objects)
        os.makedirs(folder)
        with open(os.path.join(folder, "x.cpp.o.d"), "w") as f:
            f.write("CMakeFiles/t.dir/x.cpp.o: %s \\\n  %s\n" % (os.path.join(self.source, source), " ".join(headers)))

    def link(self, source, *words):
        """A target compiled from `source` and linked with `words`."""
        self.objects += 1
        name = "t%d" % self.objects
        folder = os.path.join(self.build, "CMakeFiles", name + ".dir")
        os.makedirs(folder)
        with open(os.path.join(folder, "link.txt"), "w") as f:
            f.write("/usr/bin/c++ CMakeFiles/%s.dir/%s.o -o %s %s\n" % (name, source, name, " ".join(words)))

    def run(self, *more):
        out = io.StringIO()
        with redirect_stdout(out):
            status = check_packages.main(["--build", self.build, "--source", self.source, "--dpkg-dir", self.dpkg,
                                          "--program-list", self.programs] + list(more))
        return status, out.getvalue()

    def remove(self):
        shutil.rmtree(self.root, ignore_errors=True)


class BuildFiles(unittest.TestCase):
    def machine(self, **kwargs):
        m = Machine(**kwargs)
        self.addCleanup(m.remove)
        return m

    def test_a_header_from_a_package_no_list_names_fails_naming_it(self):
        m = self.machine(extra_build_packages="")
        m.compile("src/board_client/http_transport_curl.cpp", "/usr/include/x86_64-linux-gnu/curl/curl.h")
        status, out = m.run()
        self.assertEqual(status, 1, out)
        self.assertIn("/usr/include/x86_64-linux-gnu/curl/curl.h", out)
        self.assertIn("package libcurl4-openssl-dev is not in the build list", out)

        named = self.machine()
        named.compile("src/board_client/http_transport_curl.cpp", "/usr/include/x86_64-linux-gnu/curl/curl.h")
        status, out = named.run()
        self.assertEqual(status, 0, out)

    def test_which_list_a_file_may_come_from(self):
        # (source compiled, header it includes, passes?)
        cases = [
            ("src/game/world.cpp", "/usr/include/SDL2/SDL.h", True),           # named in the build list
            ("src/game/world.cpp", "/usr/include/GL/gl.h", True),              # a Depends alternative
            ("src/game/world.cpp", "/usr/include/stdio.h", True),              # Pre-Depends, then Provides
            ("tests/app/x_test.cpp", "/usr/include/gtest/gtest.h", True),      # the test list, for a test
            ("bench/x_bench.cpp", "/usr/include/gtest/gtest.h", True),         # and for a benchmark
            ("src/app/app.cpp", "/usr/include/gtest/gtest.h", False),          # but not for the game
            ("tools/analysis/x.cpp", "/usr/include/gtest/gtest.h", False),     # nor for its tools
            ("src/app/app.cpp", "/usr/local/include/SDL2/SDL.h", False),       # /usr/local always fails
            ("src/app/app.cpp", "/opt/sdk/include/x.h", False),                # a file of no package
        ]
        for source, header, passes in cases:
            with self.subTest(source=source, header=header):
                m = self.machine()
                m.compile(source, header)
                status, out = m.run()
                self.assertEqual(status, 0 if passes else 1, out)
                if not passes:
                    self.assertIn(header, out)

    def test_merged_usr_names_and_essential_packages_are_found(self):
        m = self.machine()
        # dpkg knows these as /lib/... and /bin/sh: the check tries the other name.
        m.link("src/main.cpp", "/usr/lib/x86_64-linux-gnu/libz.so.1", "/usr/lib/x86_64-linux-gnu/libc.so.6")
        m.compile("src/main.cpp", "/usr/bin/sh")  # dash is Essential: on every system
        status, out = m.run()
        self.assertEqual(status, 0, out)
        self.assertNotIn("belongs to no package", out)

    def test_libraries_on_a_link_line_follow_the_targets_sources(self):
        game = self.machine()
        game.link("src/main.cpp", "/usr/lib/x86_64-linux-gnu/libgtest.a")
        status, out = game.run()
        self.assertEqual(status, 1, out)
        self.assertIn("libgtest.a (linked into t1): package libgtest-dev is not in the build list", out)

        test = self.machine()
        test.link("tests/app/x_test.cpp", "/usr/lib/x86_64-linux-gnu/libgtest.a")
        self.assertEqual(test.run()[0], 0)

    def test_the_projects_own_and_generated_files_are_skipped_and_counted(self):
        m = self.machine()
        m.compile("src/main.cpp", os.path.join(m.source, "src/game/world.h"), os.path.join(m.build, "glad/gl.h"))
        status, out = m.run()
        self.assertEqual(status, 0, out)
        self.assertIn("3 of them the project's own or generated (skipped), 0 faults", out)


class Programs(unittest.TestCase):
    def test_a_listed_program_must_be_installed_by_its_list(self):
        m = Machine()
        self.addCleanup(m.remove)
        with open(m.programs, "w") as f:
            f.write("/usr/bin/xdotool  test  tests/e2e\n"
                    "/usr/bin/no-such-wrk  test  bench\n"      # not installed
                    "/bin/sh           test  everything\n"
                    "/usr/bin/xdotool  windows  scripts/build-windows.sh\n")
        os_exists = os.path.exists
        present = {"/usr/bin/xdotool", "/bin/sh"}
        check_packages.os.path.exists = lambda p: p in present or os_exists(p)
        self.addCleanup(setattr, check_packages.os.path, "exists", os_exists)

        status, out = m.run()
        self.assertEqual(status, 1, out)
        self.assertIn("/usr/bin/no-such-wrk: not installed (a program the test list must install)", out)
        self.assertNotIn("xdotool", out)

        # The Windows script installs only g++ here: xdotool is not its package.
        status, out = m.run("--programs", "windows")
        self.assertEqual(status, 1, out)
        self.assertIn("/usr/bin/xdotool (a program the windows list runs): package xdotool is not in the windows list",
                      out)


if __name__ == "__main__":
    unittest.main()
