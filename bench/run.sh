#!/usr/bin/env bash
# Measures the built game beside a bare Qt program on a private Xvfb and prints one table:
# start-up, peak memory, idle CPU, the level-up's timing and the executable's size.
# Run it on a quiet machine: other work skews the times.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
tools/setup.sh
[ -f "$build/build.ninja" ] || cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target zulmara bench_bare xbench >/dev/null

work=$(mktemp -d)
xvfb=""
cleanup() {
  # Not an error that the server ends as it was told to.
  if [ -n "$xvfb" ]; then { kill "$xvfb" && wait "$xvfb"; } 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# The executables as they would ship: stripped.
strip -o "$work/zulmara" "$build/shell/zulmara"
strip -o "$work/bare" "$build/bench/bare"
embedded=$(cat toolkit/fonts/LiberationSans-Regular.ttf assets/*.jpg assets/icon*.png | wc -c)

exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset -br 2>"$work/xvfb.log" &
xvfb=$!
exec 3>&-
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$work/display")"
export QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$work" LANG=C.UTF-8
unset XDG_CURRENT_DESKTOP DESKTOP_SESSION

"$build/bench/xbench" --game "$work/zulmara" --bare "$work/bare" \
  --stripped-game "$(stat -c %s "$work/zulmara")" --stripped-bare "$(stat -c %s "$work/bare")" \
  --embedded "$embedded" "$@"
