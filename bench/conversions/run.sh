#!/usr/bin/env bash
# The routine table of decimal conversion at everyday widths: num_to_decimal
# against mpn_get_str, num_from_decimal and num_from_decimal_run (the run's
# length given) against mpn_set_str, full-width random values, at 8 to
# 1024 bytes (or the widths given), each cell the median of five
# repetitions, ours and GMP's timed one after the other.
# Usage: bench/conversions/run.sh [W1,W2,...] [benchmark flags]
set -euo pipefail
cd "$(dirname "$0")/../.."
widths=8,16,32,64,128,256,512,1024
if [ $# -gt 0 ] && [[ $1 != -* ]]; then
  widths=$1
  shift
fi
exec scripts/bench.sh --widths="$widths" --benchmark_filter=decimal --benchmark_repetitions=5 \
  --benchmark_min_time=0.05 --benchmark_report_aggregates_only=true "$@"
