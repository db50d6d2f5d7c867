#!/usr/bin/env bash
# Builds (Release) and runs the benchmark of the number routines against GMP,
# ending with a table of ratios ours/GMP. Extra arguments go to the benchmark
# (e.g. --benchmark_filter=mul).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh cmake ninja-build g++ libbenchmark-dev libgmp-dev
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DFWCALC_BENCH=ON -DFWCALC_TESTS=OFF
cmake --build build-bench --target fwcalc_bench
build-bench/bench/fwcalc_bench "$@"
