#!/usr/bin/env bash
# Installs the Debian packages the game needs, and with --test also what the
# tests, benchmarks and asset tools need. Prints what it installs; installs
# nothing that is already there. Runs as root (or through sudo) with no prompt.
set -euo pipefail

build_pkgs=(cmake g++ make pkg-config libgl1-mesa-dri
  libsdl2-dev libsdl2-mixer-dev libimgui-dev libstb-dev nlohmann-json3-dev python3-glad
  libcpp-httplib-dev libsqlite3-dev libsodium-dev libpq-dev libcurl4-openssl-dev)
test_pkgs=(libgtest-dev libbenchmark-dev xvfb xdotool x11-utils imagemagick x11-apps
  python3-pil python3-numpy libgif-dev giflib-tools ffmpeg sox lame clang libclang-rt-14-dev strace
  desktop-file-utils appstream dpkg-dev chromium postgresql-15 postgresql-client-15 wrk redis-server prometheus
  libgmock-dev git curl sqlite3)

want=("${build_pkgs[@]}")
if [[ "${1:-}" == "--test" ]]; then want+=("${test_pkgs[@]}"); fi

missing=()
for p in "${want[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]} == 0)); then
  echo "install-deps: all packages present"
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=900 update -qq
"${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=900 install -y -qq --no-install-recommends "${missing[@]}"
