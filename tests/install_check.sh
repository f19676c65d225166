#!/usr/bin/env bash
# `cmake --install` puts the program into bin/, its desktop entry into share/applications/
# and its icon into the hicolor theme; the entry names the game, the program and the icon.
# Usage: install_check.sh <cmake> <build directory> <scratch prefix> <assets/icon.png>
set -euo pipefail
cmake=$1 build=$2 prefix=$3 icon=$4
fail() { echo "FAILED: $*" >&2; exit 1; }

rm -rf "$prefix"
"$cmake" --install "$build" --prefix "$prefix" >/dev/null
[[ -x $prefix/bin/zulmara ]] || fail "no bin/zulmara"
entry=$prefix/share/applications/zulmara.desktop
[[ -f $entry ]] || fail "no desktop entry"
for line in "Type=Application" "Name=Зульмара" "Exec=zulmara" "Icon=zulmara"; do
  grep -qxF "$line" "$entry" || fail "desktop entry lacks $line"
done
command -v desktop-file-validate >/dev/null || fail "needs desktop-file-utils"
desktop-file-validate "$entry"
cmp -s "$icon" "$prefix/share/icons/hicolor/32x32/apps/zulmara.png" || fail "no icon in hicolor/32x32"
echo "install: ok"
