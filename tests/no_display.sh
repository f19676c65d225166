#!/usr/bin/env bash
# Started where there is no display to reach, the program says in one line on stderr that
# it needs a graphical desktop and which display it tried, and exits with 1. Where the display
# is there but Qt's platform plugin cannot be loaded, it claims no display: Qt's own words
# come first, then one line saying the window system could not be started.
# Usage: no_display.sh <command that starts the program>...
set -euo pipefail
fail() { echo "FAILED: $*" >&2; exit 1; }
(($#)) || fail "usage: no_display.sh <command>..."

# An X display number that nothing listens on, by socket file or abstract name.
free=4711
while [[ -e /tmp/.X11-unix/X$free ]] || grep -q "/tmp/.X11-unix/X$free\$" /proc/net/unix; do
  free=$((free + 1))
done

# environment | what the line must name
cases=(
  "|DISPLAY is not set"
  "DISPLAY=:$free|cannot connect to the X display \":$free\""
  "QT_QPA_PLATFORM=xcb DISPLAY=:$free.0|cannot connect to the X display \":$free.0\""
  "QT_QPA_PLATFORM=wayland XDG_RUNTIME_DIR=/nonexistent WAYLAND_DISPLAY=w|cannot connect to the Wayland display \"/nonexistent/w\""
  "XDG_SESSION_TYPE=wayland|XDG_RUNTIME_DIR is not set for the Wayland display \"wayland-0\"; DISPLAY is not set"
)
out=$(mktemp) err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
for case in "${cases[@]}"; do
  vars=${case%%|*} expected=${case#*|}
  # shellcheck disable=SC2086  # the variables are words
  status=0; env -i PATH=/usr/bin:/bin $vars "$@" >"$out" 2>"$err" </dev/null || status=$?
  [[ $status == 1 ]] || fail "[$vars] exit status $status, not 1: $(cat "$err")"
  [[ ! -s $out ]] || fail "[$vars] wrote to stdout: $(cat "$out")"
  [[ $(wc -l <"$err") == 1 ]] || fail "[$vars] not one line on stderr: $(cat "$err")"
  grep -qF "needs a graphical desktop: $expected" "$err" || fail "[$vars] stderr: $(cat "$err")"
done
echo "no display: ok (${#cases[@]} cases)"

# A display that answers, and a library of Qt's X platform plugin that cannot be loaded.
command -v Xvfb >/dev/null || fail "needs xvfb"
work=$(mktemp -d)
trap 'rm -f "$out" "$err"; [[ -z ${xvfb:-} ]] || kill "$xvfb"; rm -rf "$work"' EXIT
: >"$work/libxcb-icccm.so.4"
exec {fd}<> <(:)
Xvfb -displayfd "$fd" -nolisten tcp -screen 0 640x480x24 >/dev/null 2>&1 &
xvfb=$!
read -r -t 30 -u "$fd" number || fail "Xvfb did not start"
status=0
env -i PATH=/usr/bin:/bin DISPLAY=":$number" LD_LIBRARY_PATH="$work" "$@" >"$out" 2>"$err" </dev/null ||
  status=$?
[[ $status == 1 ]] || fail "[broken plugin] exit status $status, not 1: $(cat "$err")"
! grep -q "needs a graphical desktop" "$err" || fail "[broken plugin] claims no display: $(cat "$err")"
grep -qF 'Could not load the Qt platform plugin "xcb"' "$err" || fail "[broken plugin] not Qt's words: $(cat "$err")"
[[ $(tail -n 1 "$err") == *": the window system could not be started" ]] ||
  fail "[broken plugin] last line: $(tail -n 1 "$err")"
echo "broken platform plugin: ok"
