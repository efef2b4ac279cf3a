#!/usr/bin/env bash
# Unpacks Debian's Bullet sources (the version the desktop build links) into the folder given,
# so the browser build compiles the same collision code to WebAssembly. Adds a deb-src entry
# for the machine's own Debian archive when there is none. Needs root or sudo.
set -euo pipefail
dest=$1
sudo=""
[[ $(id -u) -ne 0 ]] && sudo=sudo
log=$(mktemp)
trap 'rm -f "$log"' EXIT
export DEBIAN_FRONTEND=noninteractive
if ! command -v dpkg-source >/dev/null; then
  $sudo apt-get install -y -qq dpkg-dev >"$log" 2>&1 || { cat "$log" >&2; exit 1; }
fi
if ! grep -rqsE '^(deb-src|Types:.*deb-src)' /etc/apt/sources.list /etc/apt/sources.list.d/; then
  # The same archive and suite as the machine's packages, for sources.
  source=/etc/apt/sources.list.d/debian.sources
  [[ -f "$source" ]] || { echo "web: no deb-src entry and no $source to derive one from" >&2; exit 1; }
  sed -e 's/^Types:.*/Types: deb-src/' "$source" | $sudo tee /etc/apt/sources.list.d/siegeline-deb-src.sources >/dev/null
  $sudo apt-get update -qq >"$log" 2>&1 || { cat "$log" >&2; exit 1; }
fi
work=$(mktemp -d)
if ! (cd "$work" && apt-get source -qq bullet) >"$log" 2>&1; then
  $sudo apt-get update -qq >/dev/null 2>&1 || true
  (cd "$work" && apt-get source -qq bullet) >"$log" 2>&1 || { cat "$log" >&2; rm -rf "$work"; exit 1; }
fi
unpacked=$(find "$work" -mindepth 1 -maxdepth 1 -type d -name 'bullet-*' | head -n 1)
[[ -f "$unpacked/src/btBulletCollisionCommon.h" ]] || { echo "web: Bullet's sources did not unpack" >&2; exit 1; }
rm -rf "$dest"
mkdir -p "$(dirname "$dest")"
mv "$unpacked" "$dest"
rm -rf "$work"
