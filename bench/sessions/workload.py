"""Writes a session of everyday lines for one width: the width line, then
lines until the input reaches a given size.

  full     products, quotients, sums of products and of squares, and sums
           and differences, whose operands have from one digit up to as
           many as the width holds (their lengths spread evenly), so the
           values and the answers are mostly full width;
  typical  3 to 8 literals of 1 to 20 digits with mixed operators and some
           parentheses, the lines of bench/throughput.

Deterministic for a given width, kind and size.
Usage: workload.py WIDTH [full|typical] [BYTES]"""

import math
import os
import random
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "throughput"))
import gen_lines  # noqa: E402


def full_line(rng, max_digits):
    def operand():
        n = rng.randint(1, max_digits)
        body = "".join("%018d" % rng.randrange(10**18) for _ in range(n // 18 + 1))
        return (str(rng.randint(1, 9)) + body)[:n]

    shape = rng.randrange(5)
    if shape == 0:
        return "%s*%s" % (operand(), operand())
    if shape == 1:
        return "%s/%s" % (operand(), operand())
    if shape == 2:
        return "%s*%s+%s*%s" % (operand(), operand(), operand(), operand())
    if shape == 3:
        a, b = operand(), operand()
        return "%s*%s+%s*%s" % (a, a, b, b)
    return "%s+%s-%s+%s" % (operand(), operand(), operand(), operand())


def typical_line(rng):
    # The lines of bench/throughput, made by the same code.
    return gen_lines.line(rng)


def main():
    width = int(sys.argv[1])
    kind = sys.argv[2] if len(sys.argv) > 2 else "full"
    size = int(sys.argv[3]) if len(sys.argv) > 3 else 8 << 20
    rng = random.Random("%d %s" % (width, kind))
    max_digits = max(1, math.floor(8 * width * math.log10(2)))
    lines, total = ["%d" % width], 0
    while total < size:
        line = full_line(rng, max_digits) if kind == "full" else typical_line(rng)
        lines.append(line)
        total += len(line) + 1
    sys.stdout.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
