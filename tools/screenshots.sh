#!/usr/bin/env bash
# Makes the README's pictures from the game itself, so that they show the game as it now looks:
# the prologue and the hub with the task window as the Linux program draws them under a window
# manager, and the first riddle on a phone held upright as the web page draws it. It builds
# what it needs (./play.sh's packages, the web version's) and plays the game as the tests do.
# Usage: tools/screenshots.sh [OUTPUT-FOLDER]   (docs/images by default)
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(mkdir -p "${1:-docs/images}" && cd "${1:-docs/images}" && pwd)
tools/setup.sh game linux web
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON >/dev/null
cmake --build build --target zulmara
python3 tests/e2e/e2e_test.py --game build/shell/zulmara --wm openbox --artefacts "$work/linux" \
  EndToEnd.test_winning_playthrough_to_game_over >/dev/null
shots=$work/linux/test_winning_playthrough_to_game_over
# The X server's screen is black around the windows: trimmed to them, with a margin.
trimmed() { convert "$1" -trim -bordercolor black -border 8 +repage -strip "$2"; }
trimmed "$shots"/*-widened.png "$out/prologue.png"
trimmed "$shots"/*-tasks.png "$out/hub.png"

export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
emcmake cmake -S . -B build-web -G Ninja -DBUILD_TESTING=ON >/dev/null
cmake --build build-web --target site
/usr/bin/python3 tests/web/phone_test.py --site build-web/site --artefacts "$work/web" \
  PhoneTest.test_won_by_touch_upright >/dev/null
# The phone's screen at its CSS size (390 x 844), as a reader sees it beside the others.
convert "$work"/web/phone-portrait/*-riddle-1.png -resize 390x -strip "$out/phone.png"
echo "pictures in $out: $(cd "$out" && echo *.png)"
