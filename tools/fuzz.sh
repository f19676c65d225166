#!/usr/bin/env bash
# Feeds the picture decoder hostile bytes with libFuzzer for a while: tools/fuzz.sh [seconds]
# (60 by default). Builds with clang in build-fuzz/, starts from our three pictures, keeps what
# it learns in build-fuzz/corpus/ for the next run, and stops at the first input that breaks
# a rule, which it leaves in build-fuzz/ (crash-*, timeout-*, oom-*, leak-*). Then replays the
# corpus under valgrind's memcheck.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
cmake -S fuzz -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build build-fuzz
mkdir -p build-fuzz/corpus build-fuzz/seeds
cp assets/*.jpg build-fuzz/seeds/
cd build-fuzz
# A picture may take 2048 x 2048 x 3 bytes and libjpeg's buffers for it: far below these limits.
./jpeg_fuzzer corpus seeds -dict=../fuzz/jpeg.dict -max_len=65536 -timeout=10 \
  -rss_limit_mb=1024 -malloc_limit_mb=256 -max_total_time="$seconds" -print_final_stats=1 \
  -artifact_prefix=./ 2>&1 | grep -v '^#[0-9]' | grep -v '^"' | grep -v 'Uses: '
echo "Fuzz corpus: $(find corpus -type f | wc -l) inputs, $(du -sk corpus | cut -f1) KiB."
# AddressSanitizer sees only our code's reads and writes; memcheck sees libjpeg's too, such as
# a row written past the end of our buffer. Every input of the corpus once more, under it.
if ! find corpus seeds -type f -print0 |
  xargs -0 valgrind --tool=memcheck --error-exitcode=1 -q ./jpeg_replay >memcheck.log 2>&1; then
  cat memcheck.log
  exit 1
fi
echo "Memcheck over the corpus: $(grep -c '^Executed' memcheck.log) inputs, no errors."
