#!/usr/bin/env bash
# Where the display answers but Qt's platform plugin cannot be loaded (one of its libraries
# broken), the program claims no missing display: Qt's own words come first, then one line
# saying the window system could not be started, and the exit code is 1.
# Usage: broken_platform.sh <program>
set -euo pipefail
fail() { echo "FAILED: $*" >&2; exit 1; }
(($# == 1)) || fail "usage: broken_platform.sh <program>"
command -v Xvfb >/dev/null || fail "needs xvfb"
out=$(mktemp) err=$(mktemp) work=$(mktemp -d)
trap 'rm -f "$out" "$err"; [[ -z ${xvfb:-} ]] || kill "$xvfb"; rm -rf "$work"' EXIT

# A library of Qt's X platform plugin that cannot be loaded.
: >"$work/libxcb-icccm.so.4"
exec {fd}<> <(:)
Xvfb -displayfd "$fd" -nolisten tcp -screen 0 640x480x24 >/dev/null 2>&1 &
xvfb=$!
read -r -t 30 -u "$fd" number || fail "Xvfb did not start"
status=0
env -i PATH=/usr/bin:/bin DISPLAY=":$number" LD_LIBRARY_PATH="$work" timeout 60 "$1" >"$out" 2>"$err" </dev/null ||
  status=$?
[[ $status == 1 ]] || fail "exit status $status, not 1: $(cat "$err")"
! grep -q "needs a graphical desktop" "$err" || fail "claims no display: $(cat "$err")"
grep -qF 'Could not load the Qt platform plugin "xcb"' "$err" || fail "not Qt's words: $(cat "$err")"
[[ $(tail -n 1 "$err") == *": the window system could not be started" ]] ||
  fail "last line: $(tail -n 1 "$err")"
echo "broken platform plugin: ok"
