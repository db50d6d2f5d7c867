#!/usr/bin/env bash
# Builds (preset bench: Release, the benchmark against GMP, no tests) and runs
# the benchmark of the number routines, ending with a table of ratios
# ours/GMP. Extra arguments go to the benchmark (e.g. --benchmark_filter=mul;
# a first argument --widths=2,3,9 sets the row of widths; with
# --benchmark_repetitions=5 the table shows medians).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh $(scripts/packages.sh build bench)
scripts/build.sh bench
build-bench/bench/fwcalc_bench "$@"
