#!/usr/bin/env bash
# Configures and builds one preset of CMakePresets.json (release, test,
# sanitize, fuzz, bench, windows), and says so before it starts: a first
# build takes minutes on two cores. An up-to-date build is left alone
# without a word. Nothing is written to standard output: with --quiet the
# tools' output is kept back and shown (on stderr) only if a step fails,
# otherwise it goes to stderr as it comes.
# Usage: scripts/build.sh [--quiet] PRESET
set -euo pipefail
cd "$(dirname "$0")/.."
quiet=0
if [ "${1:-}" = --quiet ]; then
  quiet=1
  shift
fi
preset=$1
case $preset in
  release) dir=build ;;
  sanitize) dir=build-asan ;;
  *) dir=build-$preset ;;
esac
log=$(mktemp)
trap 'rm -f "$log"' EXIT
step() {
  if [ $quiet -eq 1 ]; then
    "$@" >"$log" 2>&1 || { cat "$log" >&2; exit 1; }
  else
    "$@" >&2
  fi
}
# Configured once, and again when the presets change; the build itself
# reconfigures when a CMakeLists.txt changes.
if [ ! -f "$dir/build.ninja" ] || [ CMakePresets.json -nt "$dir/CMakeCache.txt" ]; then
  echo "configuring $dir (cmake --preset $preset)" >&2
  step cmake --preset "$preset"
fi
if ! cmake --build --preset "$preset" -- -n 2>/dev/null | grep -q "no work to do"; then
  echo "building $dir (cmake --build --preset $preset; minutes when it starts from scratch)" >&2
  step cmake --build --preset "$preset"
fi
