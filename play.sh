#!/usr/bin/env bash
# Installs what is missing, builds the game and starts it. With "web": builds the web version,
# serves it on 127.0.0.1 and opens it in the desktop's browser where there is a desktop.
set -euo pipefail
cd "$(dirname "$0")"
if [ "${1:-}" = web ]; then
  tools/setup.sh game web
  export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
  emcmake cmake -S . -B build-web -G Ninja -DBUILD_TESTING=OFF
  cmake --build build-web --target zulmara site
  port=${ZULMARA_PORT:-8024}
  if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && command -v xdg-open >/dev/null; then
    (sleep 1 && xdg-open "http://127.0.0.1:$port/" >/dev/null 2>&1) &
  fi
  exec python3 tools/serve.py build-web/site "$port"
fi
tools/setup.sh game
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF
cmake --build build --target zulmara
exec build/shell/zulmara
