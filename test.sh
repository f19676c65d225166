#!/usr/bin/env bash
# Installs what is missing, builds the game and its tests, and runs every test; or, given
# platforms (linux, windows, web), only theirs, installing only what they need.
# Usage: test.sh [linux|windows|web]...
set -euo pipefail
cd "$(dirname "$0")"
platforms=("$@")
((${#platforms[@]})) || platforms=(linux windows web)
for platform in "${platforms[@]}"; do
  case $platform in
    linux | windows | web) ;;
    *) echo "usage: $0 [linux|windows|web]..." >&2; exit 2 ;;
  esac
done
# The Linux program's tests need the game's own packages; the Windows and web builds only
# the build tools beside their own.
groups=(build "${platforms[@]}")
[[ " ${platforms[*]} " != *" linux "* ]] || groups+=(game)
tools/setup.sh "${groups[@]}"

linux() {
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON
  cmake --build build
  ctest --test-dir build --output-on-failure -j "$(nproc)"
  # The same tests with AddressSanitizer and UndefinedBehaviorSanitizer, a minute of hostile
  # bytes for the picture decoder, and the game played under valgrind's memcheck.
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZULMARA_SANITIZE=ON
  cmake --build build-asan
  ctest --test-dir build-asan --output-on-failure -j "$(nproc)"
  tools/fuzz.sh 60
  tools/memcheck.sh build
}

# The Windows build from the same source, cross-compiled with MinGW-w64 and proved under Wine.
windows() {
  cmake -S . -B build-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON
  cmake --build build-win
  ctest --test-dir build-win --output-on-failure -j "$(nproc)"
}

# The web version from the same source, built with Emscripten (libjpeg too, from Debian's
# source) and played in headless Chromium.
web() {
  export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
  emcmake cmake -S . -B build-web -G Ninja -DBUILD_TESTING=ON
  cmake --build build-web
  ctest --test-dir build-web --output-on-failure -j "$(nproc)"
}

for platform in "${platforms[@]}"; do
  start=$SECONDS
  "$platform"
  echo "test.sh: $platform passed in $((SECONDS - start)) s"
done
