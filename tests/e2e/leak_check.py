"""Leak check: long sessions with every kind of line, run on a binary built
with AddressSanitizer (its leak checker runs at exit) or under valgrind
(--valgrind). Every session must end with the expected bytes, the expected
status and nothing at all on standard error.

    FWCALC=build-asan/fwcalc python3 leak_check.py
    FWCALC=build/fwcalc python3 leak_check.py --valgrind
"""

import os
import random
import subprocess
import sys

from session_model import session

BINARY = os.environ.get("FWCALC", "../../build-asan/fwcalc")


def lines_of_every_kind(rng, width, count):
    big = str(256**width - 1)
    kinds = [
        lambda: b"%d" % rng.randrange(1000),
        lambda: big.encode(),
        lambda: b"9" * rng.randint(1, 7 * width + 30),  # wraps
        lambda: b"%d+%d-%d" % (rng.randrange(99), rng.randrange(99), rng.randrange(99)),
        lambda: b"(%s)*(%s)/7" % (big.encode(), big.encode()),
        lambda: b"%d/0" % rng.randrange(100),
        lambda: b"-5",
        lambda: b" ( 1 + 2 ) * 3 ",
        lambda: b"(" * 20 + b"1" + b")" * 20,
        lambda: b"1+(" * 20 + b"1" + b")" * 20,
        lambda: b"2*(" * 20 + b"3" + b")" * 19,  # one left open
        lambda: b"",
        lambda: b"x",
        lambda: b"1+x",
        lambda: b"2*3*x",
        lambda: b"6/x",
        lambda: b"--5",
        lambda: b"((x",
        lambda: b"8/(2*",
        lambda: b"1 2",
        lambda: b"12)",
        lambda: b"\t1",
        lambda: b"1+2\r",  # CR LF once joined with the line feed
        lambda: b"3\r4",
        lambda: b"7\x008",
        lambda: b"5\x1a6",
        lambda: bytes(rng.randrange(128, 256) for _ in range(5)),
        lambda: b"+".join([b"1"] * (6 * width + 60)),  # longer than the capacity
        lambda: b"(" * (5 * width + 49) + b"1" + b")" * (5 * width + 48),  # deepest nesting
    ]
    return [rng.choice(kinds)() for _ in range(count)]


def check(data, valgrind):
    cmd = [BINARY]
    if valgrind:
        cmd = ["valgrind", "-q", "--leak-check=full", "--show-leak-kinds=all",
               "--errors-for-leak-kinds=definite,indirect,possible", "--error-exitcode=99"] + cmd
    want = session(data)
    p = subprocess.run(cmd, input=data, capture_output=True, timeout=1200)
    ok = (p.stdout, p.returncode) == want and p.stderr == b""
    if not ok:
        sys.stderr.write("FAILED: status %d, stderr:\n%s\n" % (p.returncode, p.stderr[-5000:].decode(
            errors="replace")))
        if p.stdout != want[0]:
            sys.stderr.write("output differs from the model\n")
    return ok


def main():
    valgrind = "--valgrind" in sys.argv
    rng = random.Random(2024)
    sessions = []
    scale = 1 if valgrind else 4
    for width in (1, 8, 9, 100, 1000, 2049, 4097):
        count = (3000 if width <= 100 else 300) * scale // 4
        lines = lines_of_every_kind(rng, width, count)
        sessions.append(b"%d\r\n" % width + b"\n".join(lines) + b"\n")
    # The error paths of the width dialogue and the out-of-memory exit.
    sessions += [b"0\nabc\n214748355\n3\n1+2", b"-1\n1\n", b"-2147483648\n", b"", b"5"]
    ok = all([check(s, valgrind) for s in sessions])
    print("leak check:", "clean" if ok else "FAILED", "(%d sessions)" % len(sessions))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
