#!/usr/bin/env bash
# Makes the Wine prefix of a Windows build folder (<build-dir>/wineprefix), or reuses it, and
# prints the environment to run the build's programs in it: eval "$(tools/wine-prefix.sh build-win)".
# The prefix is 64-bit only (Debian's wine64) and asks nothing: no Mono, no Gecko, no network.
# Usage: wine-prefix.sh <build-dir>
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: $0 <build-dir>" >&2; exit 2; }
command -v wine >/dev/null && [ -x /usr/lib/wine/wine64 ] || { echo "needs wine and wine64" >&2; exit 1; }
mkdir -p "$1"
prefix=$(cd "$1" && pwd)/wineprefix
export WINEPREFIX=$prefix WINEARCH=win64 WINEDEBUG=-all
# The Mono and Gecko installers are what would ask; without mscoree and mshtml nothing does.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"

if [ ! -f "$prefix/.made" ]; then
  rm -rf "$prefix"
  start=$(date +%s%N)
  # No display: wineboot would show its "updating the configuration" window on one.
  env -u DISPLAY -u WAYLAND_DISPLAY wineboot --init </dev/null >/dev/null 2>&1
  wineserver --wait
  # For good, in the prefix's registry: no Mono or Gecko on a later update of the prefix
  # either, and the programs are ours to run, not the desktop's to launch, so no menus or file
  # associations in the user's desktop from winemenubuilder.
  for dll in mscoree mshtml winemenubuilder.exe; do
    wine reg add 'HKCU\Software\Wine\DllOverrides' /v "$dll" /t REG_SZ /d '' /f >/dev/null 2>&1
  done
  # A program that crashes ends, as a test wants it, rather than waiting in the debugger.
  wine reg delete 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger /f \
    >/dev/null 2>&1
  wineserver --wait
  # Debian's Wine 8 does not load fonts-wine's fonts from where the package puts them; in the
  # prefix's Fonts folder they are found as Windows' own ("MS Sans Serif" and the rest, with
  # the Cyrillic ones under a Russian locale).
  if [ -d /usr/share/wine/fonts ]; then
    cp /usr/share/wine/fonts/* "$prefix/drive_c/windows/Fonts/"
  fi
  touch "$prefix/.made"
  ms=$((($(date +%s%N) - start) / 1000000))
  printf 'wineboot: %d.%03d s (%s)\n' $((ms / 1000)) $((ms % 1000)) "$prefix" >&2
else
  echo "wineboot: reused $prefix" >&2
fi
printf 'export WINEPREFIX=%q WINEARCH=win64 WINEDEBUG=-all\n' "$prefix"
