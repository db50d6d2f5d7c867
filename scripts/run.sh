#!/usr/bin/env bash
# Builds the calculator (Release) and starts it on this terminal.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh cmake ninja-build g++
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DFWCALC_TESTS=OFF >/dev/null
cmake --build build --target fwcalc >/dev/null
exec build/fwcalc
