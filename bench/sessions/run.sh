#!/usr/bin/env bash
# Everyday sessions against a GMP calculator and the exact-output floor:
# for each width, lines of full-width work (bench/sessions/workload.py full,
# 8 MB of input by default) at 16 to 1024 bytes, and typical lines at widths
# 1 and 8. Each program's output is compared byte for byte with the GMP
# calculator's first; then fwcalc, the GMP calculator, the exact-output
# floor (the answers written with no work at all) and the I/O floor (a "0" a
# line) run in turn, and the best of their CPU times (user and system, as
# the machine may be shared) and the ratios of the bests are printed: a run
# of tens of milliseconds only ever gets slower from outside.
# --calc=PATH times another fwcalc build in the place of build/fwcalc,
# --vs=PATH one more beside it (say, the build before a change), in the
# same turns.
# Usage: bench/sessions/run.sh [--runs=N] [--bytes=N] [--calc=PATH] [--vs=PATH]
#        [full:WIDTH | typical:WIDTH ...]
set -euo pipefail
cd "$(dirname "$0")/../.."
runs=15 bytes=$((8 << 20)) calc=build/fwcalc vs=""
cases=()
for arg in "$@"; do
  case $arg in
    --runs=*) runs=${arg#--runs=} ;;
    --bytes=*) bytes=${arg#--bytes=} ;;
    --calc=*) calc=${arg#--calc=} ;;
    --vs=*) vs=${arg#--vs=} ;;
    *) cases+=("$arg") ;;
  esac
done
[ ${#cases[@]} -gt 0 ] || cases=(full:16 full:32 full:64 full:128 full:256 full:512 full:1024
  typical:1 typical:8)
scripts/deps.sh cmake ninja-build g++ gcc python3 libgmp-dev
[ "$calc" != build/fwcalc ] || scripts/build.sh --quiet release
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 bench/prompts_header.py >"$work/prompts.h"
c++ -O2 -std=c++17 -I"$work" -o "$work/gmp_calc" bench/gmp_calc/gmp_calc.cpp -lgmp
c++ -O2 -I"$work" -o "$work/io_floor" bench/throughput/io_floor.cpp
cc -O2 -o "$work/exact_floor" bench/sessions/exact_floor.c
for c in "${cases[@]}"; do
  kind=${c%%:*} width=${c#*:}
  python3 bench/sessions/workload.py "$width" "$kind" "$bytes" >"$work/in.txt"
  "$work/gmp_calc" <"$work/in.txt" >"$work/expected.txt"
  for prog in "$calc" $vs; do
    "$prog" <"$work/in.txt" >"$work/out.txt"
    cmp -s "$work/out.txt" "$work/expected.txt" || { echo "$c: $prog's output differs"; exit 1; }
  done
  python3 - "$c" "$runs" "$work" "$calc" "$vs" <<'PY'
import resource, subprocess, sys
case, runs, work, calc, vs = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4], sys.argv[5]
progs = {"fwcalc": [calc], "gmp": [work + "/gmp_calc"],
         "exact": [work + "/exact_floor", work + "/expected.txt"], "io": [work + "/io_floor"]}
if vs:
    progs["vs"] = [vs]
def run(cmd):  # the child's CPU time, waited for by a blocking wait
    with open(work + "/in.txt", "rb") as f, open(work + "/out.txt", "wb") as out:
        before = resource.getrusage(resource.RUSAGE_CHILDREN)
        subprocess.run(cmd, stdin=f, stdout=out, check=True)
        after = resource.getrusage(resource.RUSAGE_CHILDREN)
        return (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
times = {k: [] for k in progs}
for _ in range(runs):  # in turn, so a drift in the machine's speed hits all alike
    for k, cmd in progs.items():
        times[k].append(run(cmd))
med = {k: min(v) for k, v in times.items()}  # the best of the runs
def ratio(a, b):
    return med[a] / med[b]
line = (f"{case:>13}: fwcalc {med['fwcalc'] * 1e3:8.1f} ms  gmp {med['gmp'] * 1e3:8.1f} ms  "
        f"exact floor {med['exact'] * 1e3:6.1f} ms  io floor {med['io'] * 1e3:6.1f} ms  |  "
        f"/gmp {ratio('fwcalc', 'gmp'):.2f}  /exact {ratio('fwcalc', 'exact'):.2f}")
if vs:
    line += f"  |  vs {med['vs'] * 1e3:8.1f} ms  fwcalc/vs {ratio('fwcalc', 'vs'):.3f}"
print(line, flush=True)
PY
done
