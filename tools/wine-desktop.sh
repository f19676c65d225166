#!/usr/bin/env bash
# Makes, once, the Wine prefix the behaviour suites play in: a copy of the build's prefix
# whose desktop has the window metrics the game's windows were laid out for (a tool window's
# caption of 18 pixels: frames of 3, 22, 3 and 3 pixels, Wine's own default being 19 at the
# top), and whose windows Wine keeps to itself rather than handing to a window manager, so
# that hiding one does not wait for a manager that the tests' X server does not run. With a
# Windows version (win7, say), Wine reports that one to the programs.
# Usage: wine-desktop.sh <template-prefix> <new-prefix> [windows-version]
set -euo pipefail
[ $# -eq 2 ] || [ $# -eq 3 ] || {
  echo "usage: $0 <template-prefix> <new-prefix> [windows-version]" >&2
  exit 2
}
template=$1 prefix=$2 version=${3:-}
[ -f "$prefix/.desktop" ] && exit 0
rm -rf "$prefix"
cp -a "$template" "$prefix"
export WINEPREFIX=$prefix WINEDEBUG=-all
wine reg add 'HKCU\Control Panel\Desktop\WindowMetrics' /v SmCaptionHeight /t REG_SZ /d 18 /f \
  >/dev/null 2>&1
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
if [ -n "$version" ]; then env -u DISPLAY wine winecfg /v "$version" >/dev/null 2>&1; fi
wineserver --wait
touch "$prefix/.desktop"
