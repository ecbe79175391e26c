#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the whole test suite
# (window tests under an Xvfb of their own when there is no display), the
# Windows build's under Wine included.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh --test
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)"
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
bash scripts/with-xvfb.sh ctest --test-dir build --output-on-failure -j2 --timeout 600
# The Windows build under Wine: its unit tests, the golden replays, the game
# played, and its replay verified by the Linux game just built.
OSTREL_LINUX_EXE="$PWD/build/ostrel" bash scripts/test-windows.sh
# The browser build: the page in headless Chromium, the golden replays under Node.
bash scripts/test-web.sh
# Then the same suite under the sanitizers, the fuzz targets and a short soak.
bash scripts/quality.sh
