"""Writes the full-width group for a width: the width line, then a literal
of as many digits as the width holds (A), A*B, A/C with C of half the
width, and A+B-C+D. Deterministic for a given width."""

import math
import random
import sys


def literal(rng, width_bytes):
    digits = max(1, math.floor(8 * width_bytes * math.log10(2)))
    head = str(rng.randint(1, 9))
    # Random digits in blocks: far faster than one call per digit.
    body = "".join("%018d" % rng.randrange(10 ** 18) for _ in range(digits // 18 + 1))
    return (head + body)[:digits]


def main():
    width = int(sys.argv[1])
    rng = random.Random(width)
    a, b, d = (literal(rng, width) for _ in range(3))
    c = literal(rng, width // 2)
    sys.stdout.write("%d\n%s\n%s*%s\n%s/%s\n%s+%s-%s+%s\n" % (width, a, a, b, a, c, a, b, c, d))


if __name__ == "__main__":
    main()
