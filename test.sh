#!/usr/bin/env bash
# Installs what is missing, builds the game and its tests, and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
tools/setup.sh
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
# The Windows build from the same source, cross-compiled with MinGW-w64 and proved under Wine.
cmake -S . -B build-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON
cmake --build build-win
ctest --test-dir build-win --output-on-failure -j "$(nproc)"
# The web version from the same source, built with Emscripten (libjpeg too, from Debian's
# source) and played in headless Chromium.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
emcmake cmake -S . -B build-web -G Ninja -DBUILD_TESTING=ON
cmake --build build-web
ctest --test-dir build-web --output-on-failure -j "$(nproc)"
