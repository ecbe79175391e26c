#!/usr/bin/env python3
"""Every file outside the repository that a build read comes from a package the
project's own scripts install.

A machine where somebody once installed a package by hand builds the game;
a fresh machine does not. This check makes that visible on any machine: it
takes what a configured and built CMake folder read from the system (the
headers in every object's dependency list, the libraries on every link line,
the programs and libraries CMake found, the CMake files the configure step
read) and the programs the tests and scripts run (tools/packages_programs.txt),
finds the Debian package that owns each file, and fails when that package is
neither named in the right list of an install script nor installed as a
dependency (Depends, Pre-Depends) of one that is. Packages marked Essential
are on every Debian system and count as named.

Which list: scripts/install-deps.sh's build list for what the game, the board
and their tools compile and link (sources outside tests/ and bench/); its
test list as well for the tests and benchmarks. The programs' list names its
own list per program: "test", or "windows"/"web" for the programs that
scripts/build-windows.sh and scripts/build-web.sh install themselves (those
are checked with --programs windows|web, by the scripts that install them).

Files under /usr/local always fail. Files that no package owns are skipped
and counted when they are the repository's, the build's or in the libraries'
cache (OSTREL_CACHE, default ~/.cache/ostrel); anywhere else they fail.

The package database is read once (/var/lib/dpkg: status and info/*.list).
Debian 12 merges /usr, and dpkg knows some files only by their /lib, /bin
or /sbin names: every path is also tried under its other name, along its
symbolic links, and fully resolved.

    check_packages.py --build BUILD [--source DIR]     the build's files and the test programs
    check_packages.py --programs windows|web            one script's programs only
Exit status 0 when all is well, 1 with one line per fault, 2 on a usage error.
"""

import argparse
import glob
import os
import re
import shlex
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(HERE)
STANDARD_PATH = ["/usr/sbin", "/usr/bin", "/sbin", "/bin"]
MERGED = [("/usr/lib64/", "/lib64/"), ("/usr/lib/", "/lib/"), ("/usr/bin/", "/bin/"), ("/usr/sbin/", "/sbin/")]

# Which arrays of which script make up each list. The Windows script runs
# install-deps.sh (the build list) before installing its own packages.
LISTS = {
    "build": [("scripts/install-deps.sh", "build_pkgs")],
    "test": [("scripts/install-deps.sh", "build_pkgs"), ("scripts/install-deps.sh", "test_pkgs")],
    "windows": [("scripts/install-deps.sh", "build_pkgs"), ("scripts/build-windows.sh", "win_pkgs")],
    "web": [("scripts/build-web.sh", "want")],
}


# --- the package database -----------------------------------------------------

def strip_arch(name):
    return name.split(":", 1)[0]


def read_status(dpkg_dir):
    """Installed packages: {name: (depends, essential)} and {virtual: [providers]}."""
    packages, provides = {}, {}
    with open(os.path.join(dpkg_dir, "status"), encoding="utf-8", errors="replace") as f:
        text = f.read()
    for stanza in text.split("\n\n"):
        fields, key = {}, None
        for line in stanza.splitlines():
            if line.startswith((" ", "\t")) and key:
                fields[key] += " " + line.strip()
            elif ":" in line:
                key, value = line.split(":", 1)
                fields[key] = value.strip()
        name = fields.get("Package")
        if not name or not fields.get("Status", "").endswith(" installed"):
            continue
        depends = []
        for field in ("Depends", "Pre-Depends"):
            for group in filter(None, (g.strip() for g in fields.get(field, "").split(","))):
                depends.append([strip_arch(re.sub(r"\(.*?\)", "", alt).strip()) for alt in group.split("|")])
        packages[name] = (depends, fields.get("Essential") == "yes")
        for virtual in filter(None, (p.strip() for p in fields.get("Provides", "").split(","))):
            provides.setdefault(strip_arch(re.sub(r"\(.*?\)", "", virtual).strip()), []).append(name)
    return packages, provides


def read_owners(dpkg_dir):
    """{path: set of packages} from every info/*.list, read once."""
    owners = {}
    for listing in glob.glob(os.path.join(dpkg_dir, "info", "*.list")):
        package = strip_arch(os.path.basename(listing)[: -len(".list")])
        with open(listing, encoding="utf-8", errors="replace") as f:
            for line in f:
                owners.setdefault(line.rstrip("\n"), set()).add(package)
    return owners


def closure(named, packages, provides):
    """The named packages and every installed package they depend on."""
    seen, todo = set(), [p for p in named if p in packages or p in provides]
    while todo:
        name = todo.pop()
        for real in [name] if name in packages else provides.get(name, []):
            if real in seen:
                continue
            seen.add(real)
            for group in packages[real][0]:
                todo.extend(alt for alt in group if alt in packages or alt in provides)
    return seen


def script_array(path, array):
    """The words of `array=( ... )` in a shell script (comments dropped)."""
    with open(path, encoding="utf-8") as f:
        text = f.read()
    match = re.search(r"(?m)^%s=\(([^)]*)\)" % re.escape(array), text)
    if not match:
        raise SystemExit("check_packages: no %s=(...) in %s" % (array, path))
    return shlex.split(match.group(1), comments=True)


# --- who owns a file ----------------------------------------------------------

def other_names(path):
    for usr, bare in MERGED:
        if path.startswith(usr):
            return [bare + path[len(usr):]]
        if path.startswith(bare):
            return [usr + path[len(bare):]]
    return []


def candidates(path):
    """The path, each name along its symbolic links, and the resolved file."""
    seen = []
    current = os.path.normpath(path)
    for _ in range(40):
        seen.append(current)
        if not os.path.islink(current):
            break
        current = os.path.normpath(os.path.join(os.path.dirname(current), os.readlink(current)))
    seen.append(os.path.realpath(path))
    result = []
    for name in seen:
        for each in [name] + other_names(name):
            if each not in result:
                result.append(each)
    return result


def owners_of(path, owners):
    for name in candidates(path):
        if name in owners:
            return owners[name]
    return set()


# --- what a build read --------------------------------------------------------

def depfile_paths(text):
    """The prerequisites of a make rule as compilers write them (`a.o: b c \\`)."""
    text = text.replace("\\\n", " ")
    paths = []
    for rule in text.splitlines():
        if ":" not in rule:
            continue
        _, prerequisites = rule.split(": ", 1) if ": " in rule else rule.split(":", 1)
        prerequisites = prerequisites.replace("\\ ", "\0")
        paths.extend(p.replace("\0", " ") for p in prerequisites.split())
    return paths


def under(path, folder):
    return os.path.normpath(path).startswith(os.path.normpath(folder) + os.sep)


def list_of_source(source, source_dir):
    """Tests and benchmarks may use the test list; everything else the build list."""
    relative = os.path.relpath(source, source_dir)
    return "test" if relative.split(os.sep)[0] in ("tests", "bench") else "build"


def library_search_dirs(compiler):
    try:
        out = subprocess.run([compiler, "-print-search-dirs"], capture_output=True, text=True, timeout=30).stdout
    except OSError:
        return []
    match = re.search(r"(?m)^libraries: =(.*)$", out)
    return [os.path.normpath(d) for d in match.group(1).split(":")] if match else []


def resolve_library(flag, search_dirs):
    name = flag[2:]
    for folder in search_dirs:
        for file in ("lib%s.so" % name, "lib%s.a" % name):
            if os.path.exists(os.path.join(folder, file)):
                return os.path.join(folder, file)
    return None


def build_files(build_dir, source_dir):
    """[(path, list, why)] for every file the build read."""
    found = []
    # Headers: the compiler's own dependency list of every object.
    for depfile in glob.glob(os.path.join(build_dir, "**", "*.o.d"), recursive=True):
        with open(depfile, encoding="utf-8", errors="replace") as f:
            paths = depfile_paths(f.read())
        if not paths:
            continue
        which = list_of_source(paths[0], source_dir)
        for path in paths:
            found.append((path if os.path.isabs(path) else os.path.join(build_dir, path), which,
                          "included by " + os.path.relpath(paths[0], source_dir)))
    # Libraries: every link line, in the list of the target's own sources.
    cache = read_cache(build_dir)
    search_dirs = library_search_dirs(cache.get("CMAKE_CXX_COMPILER", "c++"))
    for link in glob.glob(os.path.join(build_dir, "**", "link.txt"), recursive=True):
        target_dir = os.path.dirname(link)
        target = os.path.basename(target_dir)[: -len(".dir")]
        with open(link, encoding="utf-8") as f:
            words = shlex.split(f.read())
        which = target_list(words, target_dir, build_dir, source_dir)
        for word in words:
            if word.startswith("-l") and len(word) > 2:
                path = resolve_library(word, search_dirs)
                if path:
                    found.append((path, which, "linked into " + target))
            elif word.startswith("/") and re.search(r"\.(so(\.\d+)*|a)$", word):
                found.append((word, which, "linked into " + target))
    # Programs and libraries CMake found (find_program, find_library, the tools).
    test_cmake = "".join(open(p, encoding="utf-8").read() for p in
                         glob.glob(os.path.join(source_dir, "tests", "**", "*.cmake"), recursive=True) +
                         glob.glob(os.path.join(source_dir, "bench", "*.cmake")))
    for name, value in cache.items():
        if value.startswith("/") and os.path.isfile(value):
            which = "test" if re.search(r"\b%s\b" % re.escape(name), test_cmake) else "build"
            found.append((value, which, "found by CMake as " + name))
    # The CMake files the configure step read (find_package's modules and configs).
    makefile_cmake = os.path.join(build_dir, "CMakeFiles", "Makefile.cmake")
    if os.path.exists(makefile_cmake):
        with open(makefile_cmake, encoding="utf-8") as f:
            text = f.read()
        block = re.search(r"set\(CMAKE_MAKEFILE_DEPENDS(.*?)\)", text, re.S)
        for path in re.findall(r'"([^"]+)"', block.group(1) if block else ""):
            path = path if os.path.isabs(path) else os.path.join(build_dir, path)
            found.append((path, "test", "read by CMake's configure step"))
    return found


def target_list(link_words, target_dir, build_dir, source_dir):
    """"build" when any object on the link line is compiled from a source outside tests/ and bench/."""
    # build/src/board/CMakeFiles/x.dir/a.cpp.o is compiled from src/board/a.cpp.
    folder = os.path.dirname(os.path.dirname(os.path.relpath(target_dir, build_dir)))
    marker = "/" + os.path.basename(target_dir) + "/"
    sources = [os.path.join(source_dir, folder, word.split(marker, 1)[1][: -len(".o")])
               for word in link_words if marker in "/" + word and word.endswith(".o")]
    if sources and all(list_of_source(s, source_dir) == "test" for s in sources):
        return "test"
    return "build"


def read_cache(build_dir):
    """FILEPATH entries of CMakeCache.txt: {name: value}."""
    entries = {}
    with open(os.path.join(build_dir, "CMakeCache.txt"), encoding="utf-8") as f:
        for line in f:
            match = re.match(r"^([A-Za-z0-9_.+-]+):FILEPATH=(.*)$", line.rstrip("\n"))
            if match:
                entries[match.group(1)] = match.group(2)
    return entries


def listed_programs(list_file, wanted):
    """[(path or None, list, name)] for the programs of the given lists."""
    programs = []
    with open(list_file, encoding="utf-8") as f:
        for line in f:
            words = line.split("#", 1)[0].split()
            if len(words) < 2 or words[1] not in wanted:
                continue
            name, which = words[0], words[1]
            if os.path.isabs(name):
                path = name if os.path.exists(name) else None
            else:
                path = next((os.path.join(d, name) for d in ["/usr/local/sbin", "/usr/local/bin"] + STANDARD_PATH
                             if os.access(os.path.join(d, name), os.X_OK)), None)
            programs.append((path, which, name))
    return programs


# --- the check ----------------------------------------------------------------

def check(files, allowed, owners, skip_folders):
    """Faults (one line each) and the number of files skipped as the project's own."""
    faults, skipped, done = [], 0, set()
    for path, which, why in files:
        path = os.path.normpath(path)
        if (path, which) in done:
            continue
        done.add((path, which))
        if path.startswith("/usr/local/"):
            faults.append("%s (%s): under /usr/local, installed by hand, not by a package" % (path, why))
            continue
        packages = owners_of(path, owners)
        if not packages:
            if any(under(path, folder) for folder in skip_folders):
                skipped += 1
            else:
                faults.append("%s (%s): belongs to no package" % (path, why))
            continue
        if not packages & allowed[which]:
            faults.append("%s (%s): package %s is not in the %s list of %s" % (
                path, why, " or ".join(sorted(packages)), which,
                " or ".join(sorted({s for s, _ in LISTS[which]}))))
    return faults, skipped


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", help="a configured and built CMake folder")
    parser.add_argument("--source", default=REPO, help="the repository (default: this one)")
    parser.add_argument("--programs", choices=["test", "windows", "web"],
                        help="check only these programs of the list (with --build: test)")
    parser.add_argument("--program-list", default=os.path.join(HERE, "packages_programs.txt"))
    parser.add_argument("--dpkg-dir", default="/var/lib/dpkg")
    args = parser.parse_args(argv)
    if not args.build and not args.programs:
        parser.error("give --build or --programs")

    packages, provides = read_status(args.dpkg_dir)
    owners = read_owners(args.dpkg_dir)
    essential = [name for name, (_, is_essential) in packages.items() if is_essential]
    allowed = {}
    for which, arrays in LISTS.items():
        named = [p for script, array in arrays for p in script_array(os.path.join(args.source, script), array)]
        allowed[which] = closure(named + essential, packages, provides)

    files = []
    if args.build:
        files += build_files(os.path.abspath(args.build), os.path.abspath(args.source))
    programs = listed_programs(args.program_list, [args.programs or "test"])
    faults = ["%s: not installed (a program the %s list must install)" % (name, which)
              for path, which, name in programs if path is None]
    files += [(path, which, "a program the %s list runs" % which) for path, which, name in programs if path]

    cache = os.environ.get("OSTREL_CACHE") or os.path.expanduser("~/.cache/ostrel")
    skip = [os.path.abspath(args.source), cache] + ([os.path.abspath(args.build)] if args.build else [])
    more_faults, skipped = check(files, allowed, owners, skip)
    faults += more_faults
    print("check_packages: %d files read, %d of them the project's own or generated (skipped), %d faults" % (
        len({os.path.normpath(f[0]) for f in files}), skipped, len(faults)))
    for fault in faults:
        print("  " + fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
