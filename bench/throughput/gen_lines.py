"""Writes a session of typical expression lines: the width line, then lines of
3 to 8 literals of 1 to 20 digits with mixed operators and some parentheses.
Deterministic for a given seed."""

import random
import sys


def literal(rng):
    return str(rng.randrange(10 ** rng.randint(1, 20)))


def line(rng):
    n = rng.randint(3, 8)
    out, open_parens = [], 0
    for k in range(n):
        if k:
            out.append(rng.choice("+-*/+*"))
        if rng.random() < 0.15 and k < n - 1:
            out.append("(")
            open_parens += 1
        out.append(literal(rng))
        if open_parens and rng.random() < 0.4:
            out.append(")")
            open_parens -= 1
    out.append(")" * open_parens)
    return "".join(out)


def main():
    count = int(sys.argv[1]) if len(sys.argv) > 1 else 200000
    width = int(sys.argv[2]) if len(sys.argv) > 2 else 8
    rng = random.Random(2026)
    w = sys.stdout.write
    w("%d\n" % width)
    for _ in range(count):
        w(line(rng) + "\n")


if __name__ == "__main__":
    main()
