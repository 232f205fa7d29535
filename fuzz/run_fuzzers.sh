#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for the given number of seconds
# (default 600). New corpus entries go to fuzz/corpus/<target>; crashing inputs are written to
# fuzz/crashes/ — copy each into fuzz/regressions/<target>/ once it is fixed. A header may
# legitimately promise a family of millions (short fixed-layout lines read as blanks), so the
# memory limit is set above libFuzzer's default of 2 GB.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DSUITE_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz -j "$(nproc)" --target fuzz_free_reader fuzz_layout_reader fuzz_file_readers
mkdir -p fuzz/crashes
for t in free_reader layout_reader file_readers; do
  mkdir -p "fuzz/corpus/$t"
  echo "== fuzz_$t for $seconds s"
  build-fuzz/fuzz/fuzz_$t "fuzz/corpus/$t" "fuzz/seeds/$t" -max_total_time="$seconds" \
    -artifact_prefix=fuzz/crashes/"$t"- -print_final_stats=1 -rss_limit_mb=16000 -malloc_limit_mb=16000 || true
done
