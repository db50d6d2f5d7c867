#!/usr/bin/env bash
# Builds the libFuzzer targets (preset fuzz: clang, with AddressSanitizer and
# UBSan, warnings are errors) and runs each for FUZZ_SECONDS (default 60)
# from the checked-in seed corpus: whole sessions, the number routines at
# widths 1 to 384, multiplication at widths where it changes method, and
# the methods of long operands just above their crossovers: division by
# divide and conquer and by Newton's reciprocal, products mod B^L - 1, and
# decimal conversion through the powers of ten (fuzz/large_fuzz.cpp).
# The seeds are not modified; what the run adds stays in a scratch directory,
# and anything that fails is saved in fuzz-artifacts/ and fails the script.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh $(scripts/packages.sh build clang unit)
scripts/deps.sh $(scripts/packages.sh clang-runtime)
scripts/build.sh fuzz
seconds="${FUZZ_SECONDS:-60}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p fuzz-artifacts
status=0
for target in session number number_wide divide newton wrap decimal; do
  max_len=4096
  [ "$target" = session ] && max_len=16384
  mkdir -p "$work/$target"
  echo "fuzzing $target for ${seconds}s"
  build-fuzz/fuzz/${target}_fuzz -max_total_time="$seconds" -timeout=20 -max_len="$max_len" \
    -print_final_stats=1 -artifact_prefix="fuzz-artifacts/${target}-" \
    "$work/$target" "fuzz/corpus/$target" 2>"$work/$target.log" || status=1
  grep -E "^(stat::|Done)" "$work/$target.log" || true
  if [ $status -ne 0 ]; then tail -60 "$work/$target.log"; break; fi
done
exit $status
