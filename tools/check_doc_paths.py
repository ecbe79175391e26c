#!/usr/bin/env python3
"""Every repository path written in backticks in a README or in a comment of
the sources, scripts and build files must exist: a file moved or renamed
leaves no stale mention behind.

    python3 tools/check_doc_paths.py [REPO]      # exit status 1 and one line per stale path

A span counts as a repository path when it has no blanks, holds a '/' and
starts with a top-level entry of the repository (`src/app/app.h`, `res/`,
`tests/soak/soak.py`). Left aside: build outputs (`build/...`, `build-windows/...`),
patterns and placeholders (`*`, `?`, `<`, `{`, `$`, `%`, `[`, `...`, `N`, `X`
as a whole component) and a trailing `:LINE`.
"""
import os
import re
import subprocess
import sys

BACKTICKS = re.compile(r"`([^`\n]+)`")
# Comment starts by kind of file; a README is read whole.
LINE_COMMENT = {
    ".h": "//", ".hpp": "//", ".cpp": "//", ".c": "//", ".js": "//",
    ".py": "#", ".sh": "#", ".cmake": "#", ".txt": "#", ".toml": "#", ".yml": "#", ".yaml": "#",
}
BUILD_OUTPUT = re.compile(r"^build[^/]*/")
PATTERN_MARKS = ("*", "?", "<", ">", "{", "}", "$", "%", "[", "]", "...", "|")
PLACEHOLDERS = {"N", "X", "NAME", "FILE", "DIR"}


def tracked_files(repo):
    """The repository's files (git's list, ignored files aside; without git, the tree less build outputs)."""
    try:
        out = subprocess.run(["git", "-C", repo, "ls-files", "-co", "--exclude-standard"], capture_output=True,
                             text=True, check=True).stdout
        files = out.splitlines()
    except (OSError, subprocess.CalledProcessError):
        files = []
        for folder, subfolders, names in os.walk(repo):
            subfolders[:] = [d for d in subfolders if not d.startswith(".") and not BUILD_OUTPUT.match(d + "/")]
            files += [os.path.relpath(os.path.join(folder, n), repo) for n in names]
    return [f for f in files if f and os.path.isfile(os.path.join(repo, f))]


def comment_text(path, text):
    """The parts of `text` that are comments (a README: all of it)."""
    name = os.path.basename(path)
    if name.endswith(".md"):
        return text
    ext = ".txt" if name == "CMakeLists.txt" else os.path.splitext(name)[1]
    marker = LINE_COMMENT.get(ext)
    if marker is None:
        return ""
    parts = []
    if marker == "//":
        # Block comments, then line comments outside them.
        parts += re.findall(r"/\*.*?\*/", text, re.S)
        text = re.sub(r"/\*.*?\*/", "", text, flags=re.S)
    for line in text.splitlines():
        at = line.find(marker)
        if at >= 0:
            parts.append(line[at + len(marker):])
    if ext == ".py":
        parts += re.findall(r'"""(.*?)"""', text, re.S)
    return "\n".join(parts)


def candidate(span, top):
    """The path a backtick span names, or None when it is no repository path."""
    span = span.strip()
    if not span or any(c.isspace() for c in span) or "/" not in span:
        return None
    span = re.sub(r":\d+(-\d+)?$", "", span)
    if span.startswith("./"):
        span = span[2:]
    first = span.split("/", 1)[0]
    if first not in top or BUILD_OUTPUT.match(span):
        return None
    if any(mark in span for mark in PATTERN_MARKS):
        return None
    if any(part in PLACEHOLDERS for part in span.split("/")):
        return None
    return span


def stale_paths(repo):
    top = {e for e in os.listdir(repo) if not e.startswith(".") and not BUILD_OUTPUT.match(e + "/")}
    stale = []
    for f in tracked_files(repo):
        if BUILD_OUTPUT.match(f) or f.startswith("tests/fixtures/"):
            continue
        try:
            with open(os.path.join(repo, f), encoding="utf-8") as handle:
                text = handle.read()
        except (UnicodeDecodeError, OSError):
            continue
        for n, line in enumerate(comment_text(f, text).splitlines(), 1):
            for span in BACKTICKS.findall(line):
                path = candidate(span, top)
                if path and not os.path.exists(os.path.join(repo, path)):
                    stale.append("%s: `%s` does not exist" % (f, path))
    return stale


def main():
    repo = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    stale = stale_paths(repo)
    for line in stale:
        print(line)
    if stale:
        print("%d stale path(s) in comments and READMEs" % len(stale))
        return 1
    print("every path in backticks exists")
    return 0


if __name__ == "__main__":
    sys.exit(main())
