#!/usr/bin/env bash
# Peak extra memory of num_mul, num_divmod, num_to_decimal and
# num_from_decimal, each call in a process of its own, as multiples of the
# width and of the operands, resident and as heap blocks held (see
# peak_memory.cpp).
# Usage: bench/memory/run.sh [--no-huge-pages] [routine ...] [-- width ...]
# (--no-huge-pages: the memory each call touches, without the rounding up
# to whole 2 MiB huge pages that moves the figures of large blocks)
set -euo pipefail
cd "$(dirname "$0")/../.."
scripts/deps.sh cmake ninja-build g++
scripts/build.sh --quiet release  # the number library comes with build/fwcalc
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
c++ -O2 -std=c++20 -Isrc -o "$work/peak_memory" bench/memory/peak_memory.cpp \
  build/libfwcalc_number.a build/libfwcalc_alloc.a
"$work/peak_memory" "$@"
