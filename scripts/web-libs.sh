#!/usr/bin/env bash
# Builds the libraries the browser build links, from Debian's source packages,
# into $OSTREL_CACHE/web (default ~/.cache/ostrel/web). Called by build-web.sh;
# prints the prefix (include/ and lib/) on its last line.
#
# Each library is compiled straight from its sources with emcc, not through its
# own configure: SDL2 ships a hand-written configuration for Emscripten
# (include/SDL_config_emscripten.h), and its CMake configure spends minutes
# linking one test program per check. SDL2_mixer gets its WAV loader and the
# built-in dr_mp3 decoder only; Dear ImGui its core and the SDL2 and OpenGL3
# backends. A library is rebuilt only when its version or the flags change.
#
# The libraries are built without threads (no -pthread, SDL's generic thread
# stubs), into their own prefix: the page must run on any static host, and
# shared-memory threads need cross-origin isolation headers most hosts never send.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cache=${OSTREL_CACHE:-$HOME/.cache/ostrel}
jobs=${OSTREL_JOBS:-2}
cflags=(-O2 -w)
prefix=$cache/web/prefix-nothreads
mkdir -p "$prefix/include" "$prefix/lib"

# compile_all OBJDIR SOURCE_ROOT FLAGS... -- SOURCES...: one object per source, $jobs at a time.
compile_all() {
  local objdir=$1 root=$2
  shift 2
  local flags=()
  while [[ $1 != -- ]]; do flags+=("$1"); shift; done
  shift
  mkdir -p "$objdir"
  printf '%s\n' "$@" | xargs -P "$jobs" -I{} sh -c '
    src=$1; objdir=$2; root=$3; shift 3
    emcc -c "$root/$src" -o "$objdir/$(echo "$src" | tr / _).o" "$@" || { echo "web-libs: $src failed" >&2; exit 1; }
  ' _ {} "$objdir" "$root" "${flags[@]}"
}

# stamp_ok NAME VALUE: whether NAME was last built with VALUE.
stamp_ok() { [[ -f "$prefix/lib/$1.stamp" && "$(cat "$prefix/lib/$1.stamp")" == "$2" ]]; }

# ---- SDL2 ----
sdl=$(bash "$here/debian-source.sh" libsdl2)
sdl_stamp="$(basename "$sdl") ${cflags[*]} sdl-iconv"
if ! stamp_ok SDL2 "$sdl_stamp"; then
  start=$(date +%s)
  obj=$cache/web/obj-nothreads/sdl2
  rm -rf "$obj"
  cd "$sdl/src"
  # The folders the Emscripten configuration asks for: its audio, video,
  # joystick, power, locale, filesystem and misc back ends, the generic
  # (thread-free) threads, the Unix timer, the dummy sensor and haptic, dlopen.
  sources=($(ls *.c atomic/*.c audio/*.c audio/disk/*.c audio/dummy/*.c audio/emscripten/*.c \
    cpuinfo/*.c dynapi/*.c events/*.c file/*.c filesystem/emscripten/*.c haptic/*.c haptic/dummy/*.c \
    hidapi/SDL_hidapi.c joystick/*.c joystick/emscripten/*.c joystick/virtual/*.c libm/*.c \
    loadso/dlopen/*.c locale/*.c locale/emscripten/*.c misc/*.c misc/emscripten/*.c power/*.c \
    power/emscripten/*.c render/*.c render/opengles2/*.c render/software/*.c sensor/*.c sensor/dummy/*.c \
    stdlib/*.c thread/*.c thread/generic/*.c timer/*.c timer/unix/*.c video/*.c video/emscripten/*.c \
    video/dummy/*.c video/yuv2rgb/*.c))
  # SDL's own character set conversions (UTF-8, UTF-16, UTF-32, UCS, ASCII,
  # Latin-1) instead of the C library's: that iconv brings ~130 KB (gzip) of
  # East Asian tables into the page, for a music file's tags the game never reads.
  include=$obj/include
  mkdir -p "$include"
  cp "$sdl"/include/*.h "$include/"
  sed -i '/#define HAVE_ICONV\(_H\)\? 1/d' "$include/SDL_config_emscripten.h"
  compile_all "$obj" "$sdl/src" "${cflags[@]}" -I"$include" -- "${sources[@]}"
  rm -f "$prefix/lib/libSDL2.a"
  emar rcs "$prefix/lib/libSDL2.a" "$obj"/*.o
  rm -rf "$prefix/include/SDL2"
  mkdir -p "$prefix/include/SDL2"
  cp "$include"/*.h "$prefix/include/SDL2/"
  echo "$sdl_stamp" >"$prefix/lib/SDL2.stamp"
  echo "web-libs: SDL2 (${#sources[@]} sources) in $(($(date +%s) - start)) s" >&2
fi

# ---- SDL2_mixer: WAV and dr_mp3 ----
mixer=$(bash "$here/debian-source.sh" libsdl2-mixer)
mixer_stamp="$(basename "$mixer") $sdl_stamp"
if ! stamp_ok SDL2_mixer "$mixer_stamp"; then
  start=$(date +%s)
  obj=$cache/web/obj-nothreads/mixer
  rm -rf "$obj"
  cd "$mixer/src"
  sources=(effect_position.c effect_stereoreverse.c effects_internal.c mixer.c music.c utils.c
    codecs/load_aiff.c codecs/load_voc.c codecs/mp3utils.c codecs/music_wav.c codecs/music_drmp3.c)
  compile_all "$obj" "$mixer/src" "${cflags[@]}" -I"$prefix/include/SDL2" -I"$mixer/include" -I"$mixer/src" \
    -I"$mixer/src/codecs" -DMUSIC_WAV -DMUSIC_MP3_DRMP3 -- "${sources[@]}"
  rm -f "$prefix/lib/libSDL2_mixer.a"
  emar rcs "$prefix/lib/libSDL2_mixer.a" "$obj"/*.o
  cp "$mixer/include/SDL_mixer.h" "$prefix/include/SDL2/"
  echo "$mixer_stamp" >"$prefix/lib/SDL2_mixer.stamp"
  echo "web-libs: SDL2_mixer in $(($(date +%s) - start)) s" >&2
fi

# ---- Dear ImGui: core, SDL2 and OpenGL3 backends ----
imgui=$(bash "$here/debian-source.sh" imgui)
imgui_stamp="$(basename "$imgui") $sdl_stamp"
if ! stamp_ok imgui "$imgui_stamp"; then
  start=$(date +%s)
  obj=$cache/web/obj-nothreads/imgui
  rm -rf "$obj"
  sources=(imgui.cpp imgui_draw.cpp imgui_tables.cpp imgui_widgets.cpp
    backends/imgui_impl_sdl.cpp backends/imgui_impl_opengl3.cpp)
  compile_all "$obj" "$imgui" "${cflags[@]}" -I"$imgui" -I"$imgui/backends" -I"$prefix/include/SDL2" -- "${sources[@]}"
  rm -f "$prefix/lib/libimgui.a"
  emar rcs "$prefix/lib/libimgui.a" "$obj"/*.o
  rm -rf "$prefix/include/imgui"
  mkdir -p "$prefix/include/imgui/backends"
  cp "$imgui"/*.h "$prefix/include/imgui/"
  cp "$imgui"/backends/imgui_impl_sdl.h "$imgui"/backends/imgui_impl_opengl3*.h "$prefix/include/imgui/backends/"
  echo "$imgui_stamp" >"$prefix/lib/imgui.stamp"
  echo "web-libs: Dear ImGui in $(($(date +%s) - start)) s" >&2
fi

# ---- header-only: stb_image, nlohmann/json (copied, so no host include folder reaches emcc) ----
for header in /usr/include/stb/stb_image.h /usr/include/stb/stb_image_write.h; do
  mkdir -p "$prefix/include/stb"
  cmp -s "$header" "$prefix/include/stb/$(basename "$header")" || cp "$header" "$prefix/include/stb/"
done
if ! diff -rq /usr/include/nlohmann "$prefix/include/nlohmann" >/dev/null 2>&1; then
  rm -rf "$prefix/include/nlohmann"
  cp -r /usr/include/nlohmann "$prefix/include/nlohmann"
fi
echo "$prefix"
