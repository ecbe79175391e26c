#!/usr/bin/env bash
# Unpacks the source of a Debian package into a cache folder outside the
# repository, adding a deb-src entry for the machine's own archive when it has
# none. Prints the unpacked folder. Unpacks nothing that is already there.
#
#   dir=$(bash scripts/debian-source.sh libsdl2)    # e.g. ~/.cache/ostrel/src/libsdl2-2.26.5+dfsg
#
# The cache is $OSTREL_CACHE (default ~/.cache/ostrel); sources go to its src/.
set -euo pipefail
package=${1:?usage: debian-source.sh PACKAGE}
cache=${OSTREL_CACHE:-$HOME/.cache/ostrel}
mkdir -p "$cache/src"

sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi
apt_get=("${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=900 -qq)

# A source package is found by its name and unpacked as NAME-VERSION.
version=$( (apt-cache showsrc "$package" 2>/dev/null || true) | awk '/^Version:/ {print $2; exit}')
if [[ -z "$version" ]]; then
  sources=/etc/apt/sources.list.d/debian.sources
  if [[ -f "$sources" ]] && ! grep -q '^Types:.*deb-src' "$sources"; then
    # The same archives as the binary entries, for sources.
    sed 's/^Types: deb$/Types: deb-src/' "$sources" | "${sudo_cmd[@]}" tee /etc/apt/sources.list.d/ostrel-src.sources >/dev/null
  elif [[ -f /etc/apt/sources.list ]] && ! grep -q '^deb-src' /etc/apt/sources.list; then
    grep '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' |
      "${sudo_cmd[@]}" tee /etc/apt/sources.list.d/ostrel-src.list >/dev/null
  fi
  "${apt_get[@]}" update >&2
  version=$(apt-cache showsrc "$package" | awk '/^Version:/ {print $2; exit}')
fi
upstream=${version#*:}
upstream=${upstream%-*}
dir="$cache/src/$package-$upstream"
if [[ ! -d "$dir" ]]; then
  work=$(mktemp -d "$cache/src/.get.XXXXXX")
  # apt-get source runs as the caller; it needs dpkg-dev's dpkg-source.
  dpkg-query -W -f='${Status}' dpkg-dev 2>/dev/null | grep -q 'install ok installed' ||
    "${apt_get[@]}" install -y --no-install-recommends dpkg-dev >&2
  (cd "$work" && apt-get -qq source "$package" >&2)
  unpacked=$(find "$work" -mindepth 1 -maxdepth 1 -type d | head -n 1)
  mv "$unpacked" "$dir"
  rm -rf "$work"
fi
echo "$dir"
