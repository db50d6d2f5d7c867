#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer
# (clang, preset sanitize, warnings are errors) and runs the whole test suite
# on it but the long random runs, the leak check included.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh $(scripts/packages.sh build clang unit e2e)
scripts/deps.sh $(scripts/packages.sh clang-runtime)
scripts/build.sh sanitize
ctest --preset sanitize
