#!/usr/bin/env bash
# End-to-end throughput: 200,000 typical lines at width 8 through fwcalc,
# output to a file, against the I/O floor (the same reads and a fixed answer).
# Usage: bench/throughput/run.sh [lines] [width]
set -euo pipefail
cd "$(dirname "$0")/../.."
lines=${1:-200000}
width=${2:-8}
scripts/deps.sh cmake ninja-build g++ python3
scripts/build.sh --quiet release  # build/fwcalc alone: no tests, so no GoogleTest or GMP
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 bench/prompts_header.py >"$work/prompts.h"
c++ -O2 -I"$work" -o "$work/io_floor" bench/throughput/io_floor.cpp
python3 bench/throughput/gen_lines.py "$lines" "$width" >"$work/in.txt"

best() {  # the best of five wall-clock runs, in milliseconds
  local best=""
  for _ in 1 2 3 4 5; do
    local t0 t1
    t0=$(date +%s%N)
    "$1" <"$work/in.txt" >"$work/out.txt"
    t1=$(date +%s%N)
    local ms=$(((t1 - t0) / 1000000))
    if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
  done
  echo "$best"
}
floor=$(best "$work/io_floor")
calc=$(best build/fwcalc)
python3 - "$lines" "$width" "$floor" "$calc" <<'PY'
import sys
lines, width, floor, calc = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
print(f"{lines} lines at width {width}: io floor {floor} ms, fwcalc {calc} ms, "
      f"ratio {calc / max(floor, 1):.2f}")
PY
