#!/usr/bin/env bash
# Measures the built game beside a bare Qt program and the first window's twin (bench/twin.cpp)
# on a private Xvfb and prints one table: start-up, peak memory, idle CPU, the level-up's timing
# and the executable's size; then their start-up as native Wayland programs in a headless
# weston (bench/wlbench.py). Then, on the X server, the Windows program under Wine beside a
# bare Win32 one and the Win32 twin, in a second table: start-up with a cold and a warm Wine
# server, and the executable's size. Last, the web version in headless Chromium beside a bare
# page (bench/web/); ZULMARA_BENCH_WEB=0 leaves it out. ZULMARA_BENCH_CPU=N holds the X server
# and every program of the first two tables, Wine's own included, to that one CPU.
# Run it on a quiet machine: other work skews the times.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
build_win=${WIN_BUILD_DIR:-build-win}
tools/setup.sh
[ -f "$build/build.ninja" ] || cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
nice cmake --build "$build" --target zulmara bench_bare bench_twin xbench bench_first_commit >/dev/null
# The Windows build as test.sh configures it; its first configure builds the Windows libraries
# and the Wine prefix, minutes.
[ -f "$build_win/build.ninja" ] || cmake -S . -B "$build_win" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DBUILD_TESTING=ON >/dev/null
nice cmake --build "$build_win" --target zulmara bench_bare_win32 bench_twin_win32 >/dev/null

work=$(mktemp -d)
xvfb=""
prefix=""
cleanup() {
  # A run cut short may leave the prefix's Wine server up, persistent.
  if [ -n "$prefix" ]; then WINEPREFIX=$prefix wineserver -k 2>/dev/null || true; fi
  # Not an error that the server ends as it was told to.
  if [ -n "$xvfb" ]; then { kill "$xvfb" && wait "$xvfb"; } 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
wine_env=$(tools/wine-prefix.sh "$build_win" 2>"$work/wine-prefix.log") ||
  { cat "$work/wine-prefix.log" >&2; exit 1; }

# The executables as they would ship: stripped.
strip -o "$work/zulmara" "$build/shell/zulmara"
strip -o "$work/bare" "$build/bench/bare"
strip -o "$work/twin" "$build/bench/twin"
# The icons the program carries (assets/CMakeLists.txt); the web version's larger ones are files
# of its site.
embedded=$(cat toolkit/fonts/LiberationSans-Regular.ttf assets/*.jpg assets/icon.png \
  assets/icon-{16,24,48,64,128,256}.png | wc -c)
x86_64-w64-mingw32-strip -o "$work/zulmara.exe" "$build_win/shell/zulmara.exe"
x86_64-w64-mingw32-strip -o "$work/bare_win32.exe" "$build_win/bare_win32.exe"
x86_64-w64-mingw32-strip -o "$work/twin_win32.exe" "$build_win/twin_win32.exe"
imports() { x86_64-w64-mingw32-objdump -p "$1" | sed -n 's/^\s*DLL Name: //p' | paste -sd ' '; }

pin=()
[ -z "${ZULMARA_BENCH_CPU:-}" ] || pin=(taskset -c "$ZULMARA_BENCH_CPU")
exec 3>"$work/display"
"${pin[@]}" Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset -br 2>"$work/xvfb.log" &
xvfb=$!
exec 3>&-
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$work/display")"
export QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$work" LANG=C.UTF-8
unset XDG_CURRENT_DESKTOP DESKTOP_SESSION

"${pin[@]}" "$build/bench/xbench" --game "$work/zulmara" --bare "$work/bare" --twin "$work/twin" \
  --stripped-game "$(stat -c %s "$work/zulmara")" --stripped-bare "$(stat -c %s "$work/bare")" \
  --stripped-twin "$(stat -c %s "$work/twin")" --embedded "$embedded" "$@"

# The same three as native Wayland programs, in a headless weston of their own: start-up to the
# first frame committed.
"${pin[@]}" /usr/bin/python3 bench/wlbench.py --game "$work/zulmara" --twin "$work/twin" \
  --bare "$work/bare" --shim "$build/bench/first_commit.so" "$@"

eval "$wine_env"
prefix=$WINEPREFIX
"${pin[@]}" "$build/bench/xbench" --wine "$(command -v wine)" --game "$work/zulmara.exe" \
  --bare "$work/bare_win32.exe" --twin "$work/twin_win32.exe" \
  --stripped-game "$(stat -c %s "$work/zulmara.exe")" \
  --stripped-bare "$(stat -c %s "$work/bare_win32.exe")" \
  --stripped-twin "$(stat -c %s "$work/twin_win32.exe")" \
  --imports-game "$(imports "$work/zulmara.exe")" \
  --imports-bare "$(imports "$work/bare_win32.exe")" "$@"

# The web version in headless Chromium: its start against a bare page of one empty window, the
# bytes before its first window, and its sizes. Built as test.sh builds it.
[ "${ZULMARA_BENCH_WEB:-1}" != 0 ] || exit 0
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
build_web=${WEB_BUILD_DIR:-build-web}
[ -f "$build_web/build.ninja" ] || emcmake cmake -S . -B "$build_web" -G Ninja >/dev/null
nice cmake --build "$build_web" --target zulmara site >/dev/null
/usr/bin/python3 bench/web/bench.py "$build_web/site"
