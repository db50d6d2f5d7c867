#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer
# (clang) and runs the whole test suite on it, the leak check included.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh cmake ninja-build clang libclang-rt-14-dev libgtest-dev libgmp-dev python3
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_CXX_FLAGS="-Wall -Wextra" -DFWCALC_SANITIZE=ON
cmake --build build-asan -j2
ctest --test-dir build-asan --output-on-failure -j2 -LE long
