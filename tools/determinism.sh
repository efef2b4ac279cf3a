#!/usr/bin/env bash
# The same seed must give the same match whatever compiled it: builds siegeline-sim a second
# time with the other compiler (clang) and without optimisation (Debug), runs a few short
# scripted matches with both builds and compares their state hashes. The first build is the
# one ./test made (g++, RelWithDebInfo).
#   tools/determinism.sh [reference-build-dir]
#   tools/determinism.sh --wasm SIM_JS [reference-build-dir]
# With --wasm the other build is emscripten's siegeline-sim.js (./web --test makes it), run
# under Node, instead of clang's.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
wasm=""
if [[ "${1:-}" == "--wasm" ]]; then
  wasm=${2:?determinism: --wasm needs the path of siegeline-sim.js}
  shift 2
  [[ -f "$wasm" ]] || { echo "determinism: no $wasm; run ./web --test first" >&2; exit 2; }
fi
reference=${1:-${SIEGELINE_BUILD:-$root/build}}
other=${SIEGELINE_DETERMINISM_BUILD:-$root/build-determinism}
jobs=${SIEGELINE_JOBS:-$(nproc)}

if [[ ! -x "$reference/app/sim/siegeline-sim" ]]; then
  echo "determinism: no siegeline-sim in $reference; run ./test first" >&2
  exit 2
fi
reference_sim=("$reference/app/sim/siegeline-sim")
if [[ -n "$wasm" ]]; then
  other_sim=(node "$wasm")
  other_name="wasm (emscripten, Node)"
else
  # The sanitizer list brings clang.
  SIEGELINE_BUILD="$other" \
    SIEGELINE_CMAKE_ARGS="-DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DSIEGELINE_TESTS=OFF -DSIEGELINE_BENCHMARKS=OFF" \
    "$root/tools/setup.sh" sanitize >/dev/null
  cmake --build "$other" -j "$jobs" --target siegeline-sim
  other_sim=("$other/app/sim/siegeline-sim")
  other_name="clang Debug"
fi

hash_of() {
  "$@" 2>/dev/null | sed -n 's/.*"state_hash": *"\([0-9a-f]*\)".*/\1/p'
}

status=0
# compare LABEL ARGS...: both builds run the same match; their hashes must be equal.
compare() {
  local label=$1 a b
  shift
  a=$(hash_of "${reference_sim[@]}" "$@")
  b=$(hash_of "${other_sim[@]}" "$@")
  if [[ -z "$a" || "$a" != "$b" ]]; then
    echo "determinism: $label: g++ RelWithDebInfo gives '${a}', $other_name gives '${b}'" >&2
    status=1
  else
    echo "determinism: $label: g++ RelWithDebInfo and $other_name both give $a"
  fi
}
# Scripted squads and volleys, so units spawn, fight, die and the castles are hit.
for seed in 1 2 3; do
  compare "seed $seed" --match --json --spawn --volleys --seed "$seed" --max-seconds 40
done
# The browser's scripted battle, through the touch path: taps on side 0's hand and a volley.
if [[ -n "$wasm" ]]; then
  compare "scripted touches" --match --json --touches "$root/tools/web/battle_touches.json" --max-seconds 15
fi
exit $status
