#!/usr/bin/env bash
# Started where there is no display to reach, the program says in one line on stderr that
# it needs a graphical desktop and which display it tried, and exits with 1.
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
