#!/usr/bin/env bash
# Builds and runs every test: the Release suite (preset test: the long random
# runs and the slow end-to-end checks included, warnings are errors), the same
# suite under AddressSanitizer and UBSan with the leak check, the Windows
# build under Wine, and a short fuzzing run per target.
# `scripts/test.sh --quick` runs the Release suite without the tests labelled
# long or slow (ctest --preset quick).
set -euo pipefail
cd "$(dirname "$0")/.."
# The suite's own needs, and those of the package and terminal tests.
scripts/deps.sh $(scripts/packages.sh build unit e2e leak package terminal terminal-test)
scripts/build.sh test
if [ "${1:-}" = "--quick" ]; then
  ctest --preset quick
  exit 0
fi
ctest --preset test
scripts/sanitize.sh
scripts/test-windows.sh
scripts/fuzz.sh
