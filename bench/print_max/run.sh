#!/usr/bin/env bash
# Printing the largest value at the largest width: `0-1` at width 214748354
# (517,165,569 digits) through fwcalc, against mpz_get_str of the same value
# and its write (gmp_print.cpp), in turn in the same run, output to
# /dev/null. Reports each side's wall time and peak resident size
# (/usr/bin/time -v) and the ratio of the medians; the digits of both are
# compared once first. A run takes minutes and up to 2 GB: run it alone.
# Usage: bench/print_max/run.sh [rounds] [width]
set -euo pipefail
cd "$(dirname "$0")/../.."
rounds=${1:-1}
width=${2:-214748354}
scripts/deps.sh cmake ninja-build g++ python3 libgmp-dev time
scripts/build.sh --quiet release  # build/fwcalc alone
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
c++ -O2 -o "$work/gmp_print" bench/print_max/gmp_print.cpp -lgmp
printf '%s\n0-1\n' "$width" >"$work/in.txt"
# The digits alone: fwcalc's line after its prompts, GMP's line.
build/fwcalc <"$work/in.txt" | python3 -c '
import sys
data = sys.stdin.buffer.read()
start = data.rindex(b">", 0, data.index(b"\n")) + 1
sys.stdout.buffer.write(data[start:data.index(b"\n", start) + 1])' >"$work/ours.txt"
"$work/gmp_print" "$width" >"$work/gmp.txt"
cmp -s "$work/ours.txt" "$work/gmp.txt" || { echo "the digits differ"; exit 1; }
rm -f "$work/ours.txt" "$work/gmp.txt"
python3 - "$rounds" "$work" build/fwcalc "$width" <<'PY'
import re, statistics, subprocess, sys
rounds, work, ours, width = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4]
def run(cmd, stdin):
    with open(stdin, "rb") as f:
        p = subprocess.run(["/usr/bin/time", "-v"] + cmd, stdin=f,
                           stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, check=True)
    err = p.stderr.decode()
    wall = err.split("Elapsed (wall clock) time (h:mm:ss or m:ss): ")[1].split()[0]
    secs = 0.0
    for part in wall.split(":"):
        secs = secs * 60 + float(part)
    peak = int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", err).group(1))
    return secs, peak * 1024
a, b, ratios = [], [], []
for _ in range(rounds):  # in turn, so a drift in the machine's speed hits both
    a.append(run([ours], f"{work}/in.txt"))
    b.append(run([f"{work}/gmp_print", width], "/dev/null"))
    ratios.append(a[-1][0] / b[-1][0])
med = lambda xs, i: statistics.median(x[i] for x in xs)
print(f"width {width}: fwcalc {med(a, 0):.1f} s, peak {med(a, 1) / 1e9:.2f} GB; "
      f"mpz_get_str {med(b, 0):.1f} s, peak {med(b, 1) / 1e9:.2f} GB; "
      f"time ratio {statistics.median(ratios):.2f}")
PY
