#!/usr/bin/env bash
# Builds the game for the browser: installs what is missing (Debian's
# emscripten and chromium), builds SDL2, SDL2_mixer and Dear ImGui from
# Debian's sources into the cache (scripts/web-libs.sh; reused while their
# versions match), then the game. Writes the page to build-web/site/
# (index.html, page.js, ostrel.js, .wasm, .data) and the Node
# build to build-web/ostrel-cli.js. Serve the page with scripts/serve-web.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
start=$(date +%s)

want=(emscripten chromium cmake make nlohmann-json3-dev libstb-dev dpkg-dev)
missing=()
for p in "${want[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]} > 0)); then
  echo "build-web: installing ${missing[*]}"
  sudo_cmd=()
  if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=900 update -qq
  "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=900 install -y -qq --no-install-recommends "${missing[@]}"
fi
# Every program this script and its tests run comes from the packages above.
/usr/bin/python3 tools/check_packages.py --programs web

# Debian's emcc needs acorn from Debian's node modules for every optimised link.
export NODE_PATH=/usr/share/nodejs
prefix=$(bash scripts/web-libs.sh | tail -n 1)

build=${OSTREL_WEB_BUILD:-build-web}
# Configured again when the libraries' folder changed (a build folder from
# before the thread-free libraries would link the threaded ones).
if ! grep -qx "OSTREL_WEB_PREFIX:[A-Z]*=$prefix" "$build/CMakeCache.txt" 2>/dev/null; then
  # No pkg-config for the browser: every library comes from $prefix (web/web.cmake).
  PKG_CONFIG=false emcmake cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DOSTREL_WEB_PREFIX="$prefix" >/dev/null
fi
cmake --build "$build" --target ostrel ostrel-cli -j"${OSTREL_JOBS:-2}"
echo "build-web: $build/site and $build/ostrel-cli.js in $(($(date +%s) - start)) s"
