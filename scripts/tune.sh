#!/usr/bin/env bash
# Re-measures the crossovers of src/number/tuning.h on this machine and
# prints each beside the value in force (bench/tune.cpp). Builds the bench
# preset (Release) first. Run it on an otherwise idle machine: the choices
# come from time ratios, and a busy one moves them.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh cmake ninja-build g++ libbenchmark-dev libgmp-dev
scripts/build.sh bench
grep -m1 "model name" /proc/cpuinfo || true
build-bench/bench/fwcalc_tune
