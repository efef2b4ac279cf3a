#!/usr/bin/env bash
# Installs the Debian packages of tools/packages.txt, and of tools/packages-LIST.txt for each
# LIST argument ("test", "sanitize"), that are missing, then configures the build folder
# ($SIEGELINE_BUILD, default build/) with the CMake arguments in $SIEGELINE_CMAKE_ARGS.
# Prints the build folder on its last line. Quiet when everything is there; safe to run any
# number of times.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

lists=("$root/tools/packages.txt")
for name in "$@"; do
  list="$root/tools/packages-$name.txt"
  [[ -f "$list" ]] || { echo "setup: no package list $list" >&2; exit 2; }
  lists+=("$list")
done

missing=()
for list in "${lists[@]}"; do
  while read -r pkg; do
    [[ -z "$pkg" || "$pkg" == \#* ]] && continue
    status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$pkg")
  done < "$list"
done

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}" >&2
  sudo=""
  if [[ $(id -u) -ne 0 ]]; then
    command -v sudo >/dev/null || { echo "setup: need root (or sudo) to install: ${missing[*]}" >&2; exit 1; }
    sudo=sudo
  fi
  export DEBIAN_FRONTEND=noninteractive
  log=$(mktemp)
  if ! { $sudo apt-get update -qq && $sudo apt-get install -y -qq "${missing[@]}"; } >"$log" 2>&1; then
    cat "$log" >&2
    rm -f "$log"
    echo "setup: could not install ${missing[*]}" >&2
    exit 1
  fi
  rm -f "$log"
fi

build="${SIEGELINE_BUILD:-$root/build}"
# Configured again after an install: the build enables the tests and benchmarks only when
# their packages are there, and reads that at configure time.
if [[ ! -f "$build/CMakeCache.txt" ]] || ((${#missing[@]})); then
  read -r -a extra <<<"${SIEGELINE_CMAKE_ARGS:-}"
  log=$(mktemp)
  if ! cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${extra[@]}" >"$log" 2>&1; then
    cat "$log" >&2
    rm -f "$log"
    echo "setup: could not configure $build" >&2
    exit 1
  fi
  rm -f "$log"
fi
echo "$build"
