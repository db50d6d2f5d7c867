#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer
# (clang, preset sanitize, warnings are errors) and runs the whole test suite
# on it but the long random runs, the leak check included.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh cmake ninja-build clang libclang-rt-14-dev libgtest-dev libgmp-dev python3
scripts/build.sh sanitize
ctest --preset sanitize
