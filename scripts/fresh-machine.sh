#!/usr/bin/env bash
# What a newcomer's fresh Debian 12 machine does with this repository: makes a
# chroot with nothing but Debian's minimal base system (mmdebstrap, variant
# minbase), clones the committed HEAD into it, runs `scripts/install-deps.sh
# --test` there, then configures and builds everything and runs the packages
# check on that build. Prints the time of each step. Installs mmdebstrap on this
# machine when it is missing; never removes a package here.
#
#   bash scripts/fresh-machine.sh [FOLDER]     (default /var/tmp/ostrel-fresh; emptied first)
#
# Runs as root (chroot, mounts). Needs Debian's archive, as install-deps.sh does.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
root=${1:-/var/tmp/ostrel-fresh}
jobs=${OSTREL_JOBS:-$(nproc)}
if [[ $(id -u) -ne 0 ]]; then
  echo "fresh-machine: run as root (it makes a chroot)" >&2
  exit 2
fi
t0=$SECONDS
took() { echo "fresh-machine: $1 in $((SECONDS - $2)) s"; }

if ! command -v mmdebstrap >/dev/null; then
  DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 install -y -qq --no-install-recommends mmdebstrap
fi

mounted=()
cleanup() {
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do umount -l "${mounted[$i]}" 2>/dev/null || true; done
}
trap cleanup EXIT
rm -rf "$root"
t=$SECONDS
mmdebstrap --variant=minbase --quiet bookworm "$root" \
  "deb http://deb.debian.org/debian bookworm main" \
  "deb http://deb.debian.org/debian bookworm-updates main" \
  "deb http://deb.debian.org/debian-security bookworm-security main"
took "base system" $t
echo "fresh-machine: $(chroot "$root" dpkg-query -W | wc -l) packages in the base system"

for m in proc sys dev dev/pts; do
  mkdir -p "$root/$m"
  mount --bind "/$m" "$root/$m"
  mounted+=("$root/$m")
done
cp /etc/resolv.conf "$root/etc/resolv.conf"
# The repository as committed: a clone, not the working tree.
git clone -q --no-hardlinks "$repo" "$root/src"

t=$SECONDS
chroot "$root" /bin/bash -c "cd /src && bash scripts/install-deps.sh --test"
took "install-deps.sh --test" $t

t=$SECONDS
chroot "$root" /bin/bash -c "cd /src && cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null && cmake --build build -j$jobs"
took "configure and build" $t

t=$SECONDS
chroot "$root" /bin/bash -c "cd /src && /usr/bin/python3 tools/check_packages.py --build build"
took "packages check" $t
took "all" $t0
