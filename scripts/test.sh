#!/usr/bin/env bash
# Builds and runs every test: the Release suite (the long random runs
# included), the same suite under AddressSanitizer and UBSan with the leak
# check, the Windows build under Wine, and a short fuzzing run per target.
# `scripts/test.sh --quick` runs the Release suite without the long runs only.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh cmake ninja-build g++ libgtest-dev libgmp-dev python3 valgrind
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build-test
if [ "${1:-}" = "--quick" ]; then
  ctest --test-dir build-test --output-on-failure -j2 -LE long
  exit 0
fi
ctest --test-dir build-test --output-on-failure -j2
scripts/sanitize.sh
scripts/test-windows.sh
scripts/fuzz.sh
