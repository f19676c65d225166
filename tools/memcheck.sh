#!/usr/bin/env bash
# Plays the game under valgrind's memcheck: the whole play-through, then a few random players.
# Any invalid read or write, use of uninitialised memory, bad free or definite leak fails it.
#   tools/memcheck.sh [build directory] [random sequences]   (build and 10 by default)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
sequences=${2:-10}
memcheck=(valgrind --tool=memcheck --leak-check=full --show-leak-kinds=definite
  --errors-for-leak-kinds=definite --error-exitcode=1 --num-callers=40
  --suppressions=tools/memcheck.supp)
"${memcheck[@]}" "$build/tests/playthrough_tests"
ZULMARA_RANDOM_SEQUENCES=$sequences "${memcheck[@]}" "$build/tests/random_play_tests"
