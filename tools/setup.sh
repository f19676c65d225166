#!/usr/bin/env bash
# Installs the Debian packages of tools/packages.txt that this machine lacks: those of the
# groups named (game, linux, windows, web), or of every group when none is.
# Usage: setup.sh [group...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
for group in "$@"; do
  grep -qx "\[$group\]" "$here/packages.txt" || { echo "setup.sh: no group \"$group\"" >&2; exit 2; }
done
groups=" $* "
mapfile -t wanted < <(awk -v groups="$groups" '
  /^\[.*\]$/ { group = substr($0, 2, length($0) - 2); next }
  /^[[:space:]]*(#|$)/ { next }
  groups ~ /^ *$/ || index(groups, " " group " ") { if (!seen[$1]++) print $1 }
' "$here/packages.txt")
missing=()
for package in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
if ((${#missing[@]})); then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -q
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
