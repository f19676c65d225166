#!/usr/bin/env bash
# Installs the Debian packages in tools/packages.txt that this machine lacks: all of them, or
# with "play" only those the game needs to build and run (the list's first part), or with "web"
# those and the web version's (its part of the list).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
list=$(cat "$here/packages.txt")
if [ "${1:-}" = play ]; then
  list=$(printf '%s\n' "$list" | sed -n '2,/^# \.\.\./p')
elif [ "${1:-}" = web ]; then
  list=$(printf '%s\n' "$list" | sed -n -e '2,/^# \.\.\./p' -e '/web version/,/^# \.\.\./p')
fi
mapfile -t wanted < <(printf '%s\n' "$list" | grep -v '^\s*#' | grep -v '^\s*$')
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
