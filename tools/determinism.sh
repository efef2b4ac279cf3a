#!/usr/bin/env bash
# The same seed must give the same match whatever compiled it: builds siegeline-sim a second
# time with the other compiler (clang) and without optimisation (Debug), runs a few short
# scripted matches with both builds and compares their state hashes. The first build is the
# one ./test made (g++, RelWithDebInfo).
#   tools/determinism.sh [reference-build-dir]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
reference=${1:-${SIEGELINE_BUILD:-$root/build}}
other=${SIEGELINE_DETERMINISM_BUILD:-$root/build-determinism}
jobs=${SIEGELINE_JOBS:-$(nproc)}

if [[ ! -x "$reference/app/sim/siegeline-sim" ]]; then
  echo "determinism: no siegeline-sim in $reference; run ./test first" >&2
  exit 2
fi
# The sanitizer list brings clang.
SIEGELINE_BUILD="$other" \
  SIEGELINE_CMAKE_ARGS="-DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DSIEGELINE_TESTS=OFF -DSIEGELINE_BENCHMARKS=OFF" \
  "$root/tools/setup.sh" sanitize >/dev/null
cmake --build "$other" -j "$jobs" --target siegeline-sim

hash_of() {
  "$1/app/sim/siegeline-sim" --match --json "${@:2}" 2>/dev/null | sed -n 's/.*"state_hash": *"\([0-9a-f]*\)".*/\1/p'
}

status=0
# Scripted squads and volleys, so units spawn, fight, die and the castles are hit.
for seed in 1 2 3; do
  args=(--spawn --volleys --seed "$seed" --max-seconds 40)
  a=$(hash_of "$reference" "${args[@]}")
  b=$(hash_of "$other" "${args[@]}")
  if [[ -z "$a" || "$a" != "$b" ]]; then
    echo "determinism: seed $seed: g++ RelWithDebInfo gives '${a}', clang Debug gives '${b}'" >&2
    status=1
  else
    echo "determinism: seed $seed: both builds give $a"
  fi
done
exit $status
