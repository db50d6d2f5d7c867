#!/usr/bin/env bash
# Whole sessions on large numbers against a GMP-based calculator with the
# same dialogue: for each width, a full-width literal, A*B, A/C with C of half
# the width, and A+B-C+D. Both programs run in turn on the same input (A B A
# B ...) and the medians give the ratio fwcalc/GMP. The outputs are compared
# byte for byte first. Usage: bench/gmp_calc/run.sh [width ...]
set -euo pipefail
cd "$(dirname "$0")/../.."
widths=("$@")
[ ${#widths[@]} -gt 0 ] || widths=(100000 1000000 10000000)
scripts/deps.sh cmake ninja-build g++ python3 libgmp-dev
scripts/build.sh --quiet release  # build/fwcalc alone
echo "building the GMP calculator" >&2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 bench/prompts_header.py >"$work/prompts.h"
c++ -O2 -std=c++17 -I"$work" -o "$work/gmp_calc" bench/gmp_calc/gmp_calc.cpp -lgmp
for w in "${widths[@]}"; do
  echo "width $w: writing the input"
  python3 bench/gmp_calc/gen_group.py "$w" >"$work/in.txt"
  build/fwcalc <"$work/in.txt" >"$work/ours.txt"
  "$work/gmp_calc" <"$work/in.txt" >"$work/gmp.txt"
  cmp -s "$work/ours.txt" "$work/gmp.txt" || { echo "width $w: the outputs differ"; exit 1; }
  python3 - "$w" "$work/in.txt" build/fwcalc "$work/gmp_calc" <<'PY'
import statistics, subprocess, sys, time
width, path, ours, gmp = sys.argv[1:]
def run(cmd):
    with open(path, "rb") as f:
        t0 = time.perf_counter()
        subprocess.run([cmd], stdin=f, stdout=subprocess.DEVNULL, check=True)
        return time.perf_counter() - t0
ratios, a, b = [], [], []
for _ in range(5):  # in turn, so a drift in the machine's speed hits both
    a.append(run(ours))
    b.append(run(gmp))
    ratios.append(a[-1] / b[-1])
print(f"width {width}: fwcalc {statistics.median(a):.3f} s, "
      f"GMP calculator {statistics.median(b):.3f} s, ratio {statistics.median(ratios):.2f}")
PY
done
