#!/usr/bin/env bash
# Lines of small values at a huge width: twenty typical lines at width 10^8,
# start-up included, and the start-up alone at the largest width. The cost
# should follow the values, not the width. Usage: bench/small_values/run.sh [width]
set -euo pipefail
cd "$(dirname "$0")/../.."
width=${1:-100000000}
scripts/deps.sh cmake ninja-build g++
scripts/build.sh --quiet release  # build/fwcalc alone
run() {  # the best of five wall-clock runs of fwcalc on the given input, in ms
  local best=""
  for _ in 1 2 3 4 5; do
    local t0 t1
    t0=$(date +%s%N)
    printf '%s' "$1" | build/fwcalc >/dev/null
    t1=$(date +%s%N)
    local ms=$(((t1 - t0) / 1000000))
    if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
  done
  echo "$best"
}
lines=$(cat bench/small_values/lines.txt)
echo "20 lines of small values at width $width: $(run "$width"$'\n'"$lines"$'\n') ms (start-up included)"
echo "start-up and 1+2 at width 214748354: $(run $'214748354\n1+2\n') ms"
