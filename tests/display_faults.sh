#!/usr/bin/env bash
# The program and its display parting badly. Each case ends with exit code 1 and one line on
# stderr that says what happened, never with a signal:
# - the X server goes away while the game runs;
# - the Wayland compositor goes away while the game runs (headless weston);
# - a Wayland display answers but Qt has no Wayland plugin (the program run from a copy whose
#   qt.conf gives Qt a plugin folder with the X plugin alone), and no X display is there.
# Usage: display_faults.sh <program> <Qt's X platform plugin>
set -euo pipefail
fail() { echo "FAILED: $*" >&2; exit 1; }
(($# == 2)) || fail "usage: display_faults.sh <program> <Qt's X platform plugin>"
command -v Xvfb >/dev/null || fail "needs xvfb"
command -v weston >/dev/null || fail "needs weston"
program=$(realpath "$1")
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
err=$work/stderr
runtime=$work/runtime
mkdir -m 700 "$runtime"

# Waits up to 30 s for a command to succeed.
wait_for() {
  local what=$1
  shift
  for _ in $(seq 300); do
    "$@" && return 0
    sleep 0.1
  done
  fail "$what"
}

# The game's end once its display has gone: exit code 1, one line that says so.
expect_end() {
  local game=$1 expected=$2 status=0
  wait "$game" || status=$?
  [[ $status == 1 ]] || fail "[$expected] exit status $status, not 1: $(cat "$err")"
  [[ $(wc -l <"$err") == 1 ]] || fail "[$expected] not one line on stderr: $(cat "$err")"
  grep -qF "$expected" "$err" || fail "[$expected] stderr: $(cat "$err")"
}

# ---- The X server goes away ----------------------------------------------------------------
exec {fd}<> <(:)
Xvfb -displayfd "$fd" -nolisten tcp -screen 0 800x600x24 >/dev/null 2>&1 &
xvfb=$!
pids+=("$xvfb")
read -r -t 30 -u "$fd" number || fail "Xvfb did not start"
env -i PATH=/usr/bin:/bin XDG_RUNTIME_DIR="$runtime" DISPLAY=":$number" QT_QPA_PLATFORM=xcb \
  "$program" >/dev/null 2>"$err" </dev/null &
game=$!
pids+=("$game")
wait_for "the game's window on the X display" \
  bash -c "DISPLAY=:$number xwininfo -root -tree | grep -q Тарвенод"
kill "$xvfb"
expect_end "$game" "zulmara: lost the connection to the X display \":$number\""

# ---- The Wayland compositor goes away ------------------------------------------------------
XDG_RUNTIME_DIR=$runtime weston --backend=headless-backend.so --use-pixman --socket=game \
  --idle-time=0 --log="$work/weston.log" --logger-scopes=proto >/dev/null 2>&1 &
weston=$!
pids+=("$weston")
wait_for "weston's socket" test -S "$runtime/game"
env -i PATH=/usr/bin:/bin XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY=game "$program" \
  >/dev/null 2>"$err" </dev/null &
game=$!
pids+=("$game")
wait_for "the game's window on weston" grep -q 'set_title("Тарвенод")' "$work/weston.log"
kill "$weston"
expect_end "$game" "zulmara: lost the connection to the Wayland display \"$runtime/game\""

# ---- A Wayland display, and no Wayland plugin ----------------------------------------------
mkdir -p "$work/copy/plugins/platforms"
cp "$program" "$work/copy/zulmara"
ln -s "$2" "$work/copy/plugins/platforms/"
printf '[Paths]\nPlugins=%s\n' "$work/copy/plugins" >"$work/copy/qt.conf"
XDG_RUNTIME_DIR=$runtime weston --backend=headless-backend.so --use-pixman --socket=game \
  --idle-time=0 >/dev/null 2>&1 &
weston=$!
pids+=("$weston")
wait_for "weston's socket" test -S "$runtime/game"
status=0
env -i PATH=/usr/bin:/bin XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY=game timeout 60 \
  "$work/copy/zulmara" >/dev/null 2>"$err" </dev/null || status=$?
[[ $status == 1 ]] || fail "[no plugin] exit status $status, not 1: $(cat "$err")"
[[ $(wc -l <"$err") == 1 ]] || fail "[no plugin] not one line on stderr: $(cat "$err")"
expected="cannot show its windows on the Wayland display \"$runtime/game\": Qt's Wayland platform"
grep -qF "$expected plugin is not installed" "$err" || fail "[no plugin] stderr: $(cat "$err")"
echo "display faults: ok (lost X display, lost Wayland display, no Wayland plugin)"
