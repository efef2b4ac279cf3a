#!/usr/bin/env bash
# Builds the libFuzzer target with clang, AddressSanitizer and UBSan, and fuzzes the save-file
# reader. Usage: fuzz/run.sh [seconds] (default 600). New inputs go to fuzz/corpus-out/;
# crashes to fuzz/findings/ (copy a fixed one into fuzz/corpus/ so the replay test keeps it).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-600}
build="${SIEGELINE_FUZZ_BUILD:-$root/build-fuzz}"
cmake -S "$root" -B "$build" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DSIEGELINE_FUZZ=ON -DSIEGELINE_SANITIZE=ON -DSIEGELINE_TESTS=OFF -DSIEGELINE_BENCHMARKS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target nrbf_fuzz
mkdir -p "$root/fuzz/corpus-out" "$root/fuzz/findings"
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
exec "$build/fuzz/nrbf_fuzz" -max_total_time="$seconds" -max_len=4096 -rss_limit_mb=1024 -timeout=5 \
  -artifact_prefix="$root/fuzz/findings/" -print_final_stats=1 "$root/fuzz/corpus-out" "$root/fuzz/corpus"
