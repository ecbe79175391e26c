#!/usr/bin/env bash
# Builds the game for 64-bit Windows on Debian and packs it as
# build-windows/ostrel-windows-x64.zip (a folder ostrel/ with ostrel.exe,
# SDL2.dll, SDL2_mixer.dll and res/; the compiler's runtime is linked in).
#
#   bash scripts/build-windows.sh            # libraries (cached), game, zip
#   bash scripts/build-windows.sh --tests    # also the unit tests, for scripts/test-windows.sh
#
# Installs the Debian packages it needs. The libraries (SDL2, SDL2_mixer, Dear
# ImGui with its SDL2 and OpenGL3 backends, GoogleTest, giflib, and the stb and
# JSON headers) are built from Debian's source packages into
# ${OSTREL_CACHE:-~/.cache/ostrel}/windows/, once: a library is rebuilt only
# when its version or its recipe below changes.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
tests=OFF
if [[ "${1:-}" == "--tests" ]]; then tests=ON; fi
jobs=${OSTREL_JOBS:-$(nproc)}  # OSTREL_JOBS=2 on a shared machine

# --- packages ---------------------------------------------------------------
bash scripts/install-deps.sh
win_pkgs=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-x86-64-dev
  binutils-mingw-w64-x86-64 wine64 wine zip dpkg-dev)
missing=()
for p in "${win_pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]} > 0)); then
  echo "build-windows: installing ${missing[*]}"
  sudo_cmd=()
  if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=900 update -qq
  "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=900 install -y -qq --no-install-recommends "${missing[@]}"
fi
# Every program this script and its tests run comes from the packages above.
/usr/bin/python3 tools/check_packages.py --programs windows

# --- libraries --------------------------------------------------------------
cache=${OSTREL_CACHE:-$HOME/.cache/ostrel}
prefix=$cache/windows/prefix
work=$cache/windows/work
mkdir -p "$prefix/include" "$prefix/lib" "$prefix/bin" "$work"
toolchain=$repo/cmake/mingw-w64.cmake
CC=x86_64-w64-mingw32-gcc-posix
CXX=x86_64-w64-mingw32-g++-posix
AR=x86_64-w64-mingw32-ar
# Every library is built without the host's folders and with the compiler's
# runtime linked statically, so the DLLs need nothing but Windows' own.
cross=(-DCMAKE_TOOLCHAIN_FILE="$toolchain" -DOSTREL_WINDOWS_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release
  -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix"
  "-DCMAKE_SHARED_LINKER_FLAGS=-static-libgcc -static-libstdc++ -static"
  "-DCMAKE_EXE_LINKER_FLAGS=-static-libgcc -static-libstdc++ -static")

# built NAME RECIPE: true when the library was built from this source folder
# with this recipe (the stamp names both).
built() { [[ -f "$prefix/.stamp-$1" && "$(cat "$prefix/.stamp-$1")" == "$2" ]]; }
stamp() { echo "$2" >"$prefix/.stamp-$1"; }
elapsed() { echo "build-windows: $1 in $((SECONDS - $2)) s"; }

src_sdl=$(bash scripts/debian-source.sh libsdl2)
recipe="$src_sdl shared+main 1"
if ! built sdl2 "$recipe"; then
  t=$SECONDS
  rm -rf "$work/sdl2"
  cmake -S "$src_sdl" -B "$work/sdl2" "${cross[@]}" -DSDL_SHARED=ON -DSDL_STATIC=OFF -DSDL_TEST=OFF \
    -DSDL2_DISABLE_SDL2MAIN=OFF >"$work/sdl2.log"
  cmake --build "$work/sdl2" -j"$jobs" >>"$work/sdl2.log"
  cmake --install "$work/sdl2" >>"$work/sdl2.log"
  stamp sdl2 "$recipe"
  elapsed SDL2 $t
fi

src_mixer=$(bash scripts/debian-source.sh libsdl2-mixer)
recipe="$src_mixer wav+drmp3 1 $(cat "$prefix/.stamp-sdl2")"
if ! built mixer "$recipe"; then
  t=$SECONDS
  rm -rf "$work/mixer"
  # WAV and dr_mp3 are all res/ needs; every other decoder is off.
  cmake -S "$src_mixer" -B "$work/mixer" "${cross[@]}" -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_SAMPLES=OFF \
    -DSDL2MIXER_CMD=OFF -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_OPUS=OFF \
    -DSDL2MIXER_VORBIS= -DSDL2MIXER_WAVE=ON -DSDL2MIXER_MP3=ON -DSDL2MIXER_MP3_DRMP3=ON \
    -DSDL2MIXER_MP3_MPG123=OFF >"$work/mixer.log"
  cmake --build "$work/mixer" -j"$jobs" >>"$work/mixer.log"
  cmake --install "$work/mixer" >>"$work/mixer.log"
  stamp mixer "$recipe"
  elapsed SDL2_mixer $t
fi

src_imgui=$(bash scripts/debian-source.sh imgui)
recipe="$src_imgui core+sdl+opengl3 1 $(cat "$prefix/.stamp-sdl2")"
if ! built imgui "$recipe"; then
  t=$SECONDS
  rm -rf "$work/imgui" && mkdir -p "$work/imgui" "$prefix/include/imgui"
  # The core with ImGui's own stb_* copies, and the two backends the game uses;
  # the OpenGL3 backend brings its own small loader.
  objs=()
  for f in imgui.cpp imgui_draw.cpp imgui_tables.cpp imgui_widgets.cpp imgui_demo.cpp \
    backends/imgui_impl_sdl.cpp backends/imgui_impl_opengl3.cpp; do
    o="$work/imgui/$(basename "${f%.cpp}").o"
    "$CXX" -O2 -std=c++17 -I"$src_imgui" -I"$src_imgui/backends" -I"$prefix/include/SDL2" -c "$src_imgui/$f" -o "$o" &
    objs+=("$o")
    if (($(jobs -r | wc -l) >= jobs)); then wait -n; fi
  done
  wait
  rm -f "$prefix/lib/libimgui.a"
  "$AR" rcs "$prefix/lib/libimgui.a" "${objs[@]}"
  cp "$src_imgui"/imgui.h "$src_imgui"/imconfig.h "$src_imgui"/imgui_internal.h "$src_imgui"/imstb_*.h \
    "$src_imgui"/backends/imgui_impl_sdl.h "$src_imgui"/backends/imgui_impl_opengl3.h "$prefix/include/imgui/"
  stamp imgui "$recipe"
  elapsed ImGui $t
fi

# Header-only libraries: the headers in the prefix; the tests' one file of stb
# implementations is the project's (cmake/windows/stb_implementation.c).
src_stb=$(bash scripts/debian-source.sh libstb)
src_json=$(bash scripts/debian-source.sh nlohmann-json3)
recipe="$src_stb $src_json 1"
if ! built headers "$recipe"; then
  mkdir -p "$prefix/include/stb" "$prefix/include/nlohmann"
  cp "$src_stb"/stb_image.h "$src_stb"/stb_image_write.h "$prefix/include/stb/"
  cp "$src_json"/single_include/nlohmann/*.hpp "$prefix/include/nlohmann/"
  stamp headers "$recipe"
fi

if [[ $tests == ON ]]; then
  src_gtest=$(bash scripts/debian-source.sh googletest)
  recipe="$src_gtest static 1"
  if ! built gtest "$recipe"; then
    t=$SECONDS
    rm -rf "$work/gtest"
    cmake -S "$src_gtest" -B "$work/gtest" "${cross[@]}" -DBUILD_GMOCK=OFF -DINSTALL_GTEST=ON \
      -Dgtest_disable_pthreads=OFF >"$work/gtest.log"
    cmake --build "$work/gtest" -j"$jobs" >>"$work/gtest.log"
    cmake --install "$work/gtest" >>"$work/gtest.log"
    stamp gtest "$recipe"
    elapsed GoogleTest $t
  fi

  src_gif=$(bash scripts/debian-source.sh giflib)
  recipe="$src_gif static 1"
  if ! built gif "$recipe"; then
    rm -rf "$work/gif" && mkdir -p "$work/gif"
    objs=()
    for f in dgif_lib egif_lib gifalloc gif_err gif_font gif_hash openbsd-reallocarray quantize; do
      "$CC" -O2 -c "$src_gif/$f.c" -o "$work/gif/$f.o"
      objs+=("$work/gif/$f.o")
    done
    rm -f "$prefix/lib/libgif.a"
    "$AR" rcs "$prefix/lib/libgif.a" "${objs[@]}"
    cp "$src_gif/gif_lib.h" "$prefix/include/"
    stamp gif "$recipe"
  fi
fi

# --- the game ---------------------------------------------------------------
t=$SECONDS
build=build-windows
cmake -S . -B $build -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DOSTREL_WINDOWS_PREFIX="$prefix" \
  -DCMAKE_BUILD_TYPE=Release -DOSTREL_TESTS=$tests -DOSTREL_BENCH=OFF >/dev/null
if [[ $tests == ON ]]; then
  cmake --build $build -j"$jobs"
else
  cmake --build $build --target ostrel res_link -j"$jobs"
fi
elapsed game $t

# --- the zip ----------------------------------------------------------------
stage=$build/zip
rm -rf "$stage" && mkdir -p "$stage/ostrel"
cp $build/ostrel.exe "$prefix/bin/SDL2.dll" "$prefix/bin/SDL2_mixer.dll" "$stage/ostrel/"
cp -r res "$stage/ostrel/res"
x86_64-w64-mingw32-strip "$stage/ostrel/"*.exe "$stage/ostrel/"*.dll
# Every DLL named by the exe or the DLLs is shipped or is Windows' own.
shipped="ostrel.exe SDL2.dll SDL2_mixer.dll"
windows_dlls="KERNEL32.dll USER32.dll GDI32.dll WINMM.dll IMM32.dll OLE32.dll OLEAUT32.dll VERSION.dll
  ADVAPI32.dll SETUPAPI.dll SHELL32.dll msvcrt.dll CFGMGR32.dll WINHTTP.dll bcrypt.dll"
for f in "$stage"/ostrel/*.exe "$stage"/ostrel/*.dll; do
  for dll in $(x86_64-w64-mingw32-objdump -p "$f" | awk '/DLL Name:/ {print $3}'); do
    if ! grep -qiw "$dll" <<<"$shipped $windows_dlls"; then
      echo "build-windows: $(basename "$f") needs $dll, which is neither shipped nor part of Windows" >&2
      exit 1
    fi
  done
done
rm -f $build/ostrel-windows-x64.zip
(cd "$stage" && zip -qr9 ../ostrel-windows-x64.zip ostrel)
echo "build-windows: $build/ostrel-windows-x64.zip ($(du -k $build/ostrel-windows-x64.zip | cut -f1) KB)"
