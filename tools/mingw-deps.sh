#!/usr/bin/env bash
# Builds a cross build's libraries into <build-dir>/deps, once: libjpeg from Debian's own
# libjpeg-turbo source package, and GoogleTest from Debian's googletest sources in
# /usr/src/googletest. Static, installed as CMake finds them: deps/<name>/install.
# Called when the Windows build (cmake/Windows.cmake) or, with "web", the web build
# (cmake/WebLibraries.cmake) is configured; a finished library is left as it is.
# Usage: mingw-deps.sh <build-dir> [web]
set -euo pipefail
[ $# -eq 1 ] || [ $# -eq 2 ] && [ "${2:-web}" = web ] || { echo "usage: $0 <build-dir> [web]" >&2; exit 2; }
root=$(cd "$(dirname "$0")/.." && pwd)
target=${2:-mingw}
mkdir -p "$1/deps"
deps=$(cd "$1/deps" && pwd)
if [ "$target" = web ]; then
  # Emscripten's own toolchain file, as emcmake gives it; its linker needs Debian's Node modules.
  toolchain=/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake
  export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
  needed="emcc:emscripten dpkg-source:dpkg-dev ninja:ninja-build"
  platform=WebAssembly
else
  toolchain=$root/cmake/mingw-w64-x86_64.cmake
  needed="x86_64-w64-mingw32-g++-posix:g++-mingw-w64-x86-64-posix nasm:nasm dpkg-source:dpkg-dev ninja:ninja-build"
  platform=MinGW
fi
[ -f /usr/src/googletest/CMakeLists.txt ] || { echo "needs googletest" >&2; exit 1; }
for tool in $needed; do
  command -v "${tool%%:*}" >/dev/null || { echo "needs ${tool#*:}" >&2; exit 1; }
done

seconds() { local ms=$((($(date +%s%N) - $1) / 1000000)); printf '%d.%03d s' $((ms / 1000)) $((ms % 1000)); }

# <name> <source> [cmake options...]: configures, builds and installs into deps/<name>.
build() {
  local name=$1 source=$2 start
  shift 2
  start=$(date +%s%N)
  rm -rf "$deps/$name"
  cmake -S "$source" -B "$deps/$name/build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$deps/$name/install" -Wno-dev "$@" >/dev/null
  if [ "$target" = web ] && [ "$name" = libjpeg-turbo ]; then
    # The library alone, without libjpeg-turbo's programs: Emscripten's compiler starts
    # slowly, and the programs would double the build's time.
    nice -n 10 cmake --build "$deps/$name/build" --target jpeg-static >"$deps/$name/build.log" ||
      { tail -n 30 "$deps/$name/build.log" >&2; exit 1; }
    mkdir -p "$deps/$name/install/lib" "$deps/$name/install/include"
    cp "$deps/$name/build/libjpeg.a" "$deps/$name/install/lib/"
    cp "$source/jpeglib.h" "$source/jerror.h" "$source/jmorecfg.h" "$deps/$name/build/jconfig.h" \
      "$deps/$name/install/include/"
  else
    nice -n 10 cmake --build "$deps/$name/build" >"$deps/$name/build.log" ||
      { tail -n 30 "$deps/$name/build.log" >&2; exit 1; }
    cmake --install "$deps/$name/build" >/dev/null
  fi
  touch "$deps/$name/.built"
  echo "$name for $platform: built in $(seconds "$start")"
}

# Debian's source package as this machine's apt would fetch it. When apt has no deb-src
# entries, a private apt setup in deps/apt gets them from the machine's own deb entries.
fetch_source() {
  local package=$1 apt=$deps/apt
  local src
  src=$(find "$deps/src" -mindepth 1 -maxdepth 1 -type d -name "$package-*" 2>/dev/null | head -n 1)
  if [ -n "$src" ]; then echo "$src"; return; fi
  mkdir -p "$deps/src"
  local -a options=()
  if ! apt-get source --print-uris "$package" >/dev/null 2>&1; then
    mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial" "$apt/parts"
    debsrc_entries >"$apt/sources.list"
    [ -s "$apt/sources.list" ] || { echo "no deb entries in the apt configuration" >&2; exit 1; }
    options=(-o "Dir::Etc::SourceList=$apt/sources.list" -o "Dir::Etc::SourceParts=$apt/parts"
      -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache")
    apt-get "${options[@]}" -q update >"$apt/update.log" 2>&1 ||
      { cat "$apt/update.log" >&2; exit 1; }
  fi
  (cd "$deps/src" && apt-get "${options[@]}" -q source "$package" >"$deps/src/$package.log" 2>&1) ||
    { cat "$deps/src/$package.log" >&2; exit 1; }
  find "$deps/src" -mindepth 1 -maxdepth 1 -type d -name "$package-*" | head -n 1
}

# The machine's deb entries as deb-src ones, one a line: from sources.list's "deb" lines and
# from the "Types: deb" stanzas of sources.list.d/*.sources (deb822), enabled ones only.
debsrc_entries() {
  local etc
  etc=$(apt-config shell etc Dir::Etc/d | sed -n "s/^etc='\(.*\)'$/\1/p")
  etc=${etc:-/etc/apt/}
  sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$etc/sources.list" 2>/dev/null || true
  local file
  for file in "$etc"/sources.list.d/*.list; do
    [ -f "$file" ] && sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$file"
  done
  for file in "$etc"/sources.list.d/*.sources; do
    [ -f "$file" ] || continue
    awk '
      function flush() {
        if (types ~ /(^| )deb( |$)/ && tolower(enabled) != "no")
          for (u = 1; u <= nu; u++)
            for (s = 1; s <= ns; s++)
              print "deb-src " (signed != "" ? "[signed-by=" signed "] " : "") uri[u] " " suite[s] " " components
        types = enabled = signed = components = ""; nu = ns = 0
      }
      /^[[:space:]]*#/ { next }
      /^[[:space:]]*$/ { flush(); next }
      {
        key = tolower($1); sub(/:$/, "", key); $1 = ""; sub(/^[[:space:]]+/, "")
        if (key == "types") types = $0
        else if (key == "enabled") enabled = $0
        else if (key == "signed-by") signed = $0
        else if (key == "components") components = $0
        else if (key == "uris") nu = split($0, uri, /[[:space:]]+/)
        else if (key == "suites") ns = split($0, suite, /[[:space:]]+/)
      }
      END { flush() }' "$file"
  done
}

if [ -f "$deps/libjpeg-turbo/.built" ]; then
  echo "libjpeg-turbo for $platform: reused"
else
  source=$(fetch_source libjpeg-turbo)
  # The release-6 API, as the game's Linux build has it from libjpeg62-turbo; WebAssembly
  # without libjpeg-turbo's SIMD code, which is x86's and Arm's.
  # CMake's probe of the type sizes misreads Emscripten's objects (it found a 7-byte
  # size_t), so they are given: wasm32's.
  # In a page, compiled for size, and without arithmetic decoding, which none of the game's
  # pictures uses: the page downloads it before the first window, and the pictures are small
  # (a third less code than at -O3 with everything).
  simd=(-DWITH_SIMD=ON -DREQUIRE_SIMD=ON)
  if [ "$target" = web ]; then
    simd=(-DWITH_SIMD=OFF -DHAVE_SIZE_T=TRUE -DSIZE_T=4 -DHAVE_UNSIGNED_LONG=TRUE
      -DUNSIGNED_LONG=4 -DCMAKE_BUILD_TYPE=MinSizeRel -DWITH_ARITH_DEC=OFF -DWITH_ARITH_ENC=OFF)
    # Nor what the game never asks of the decoder, which jmorecfg.h is there to leave out:
    # other DCT methods than the default, output scaled by the IDCT, the merged upsampler
    # (for do_fancy_upsampling off) and colour quantisation. Some 30 KB of the .wasm.
    unused='DCT_IFAST|DCT_FLOAT|IDCT_SCALING|UPSAMPLE_MERGING|QUANT_1PASS|QUANT_2PASS'
    sed -i -E "s/^#define ($unused)_SUPPORTED/#undef \\1_SUPPORTED/" "$source/jmorecfg.h"
  fi
  build libjpeg-turbo "$source" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF \
    "${simd[@]}" -DWITH_JPEG7=OFF -DWITH_JPEG8=OFF
fi

if [ -f "$deps/googletest/.built" ]; then
  echo "googletest for $platform: reused"
elif [ "$target" = web ]; then
  # A page has no threads; the game's silent abort needs C++ exceptions, GoogleTest's too.
  build googletest /usr/src/googletest -DBUILD_SHARED_LIBS=OFF -DINSTALL_GTEST=ON \
    -DBUILD_GMOCK=OFF -Dgtest_disable_pthreads=ON -DCMAKE_CXX_FLAGS=-fexceptions
else
  build googletest /usr/src/googletest -DBUILD_SHARED_LIBS=OFF -DINSTALL_GTEST=ON
fi
