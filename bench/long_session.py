"""Memory over long sessions: a million lines at width 8 and ten thousand at
width 1000, every kind of line mixed in. Prints the process's resident and
peak resident memory after the first thousand lines, after 1% and 10% of
them and after the last: nothing may grow with the number of lines.

    python3 bench/long_session.py [BINARY]

Without a binary it measures build/fwcalc, which it first builds or brings
up to date (scripts/build.sh release).
"""

import os
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BINARY = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "fwcalc")


def kinds(width):
    big = str(256**width - 1).encode()
    cap = 10 * width + 99
    return [
        b"12345+678*9",
        big + b"*" + big,
        b"(" + big + b")/7-1",
        b"9" * (3 * width + 20),
        b"7/0",
        b"-5",
        b"1+2*(3-4)/(5+6)",
        b"(" * 10 + b"1+2" + b")" * 10,
        b"2*(" * 8 + b"3" + b")" * 7,
        b"",
        b"x",
        b"1+x",
        b"((x",
        b"8/(2*",
        b"1 2",
        b"3\r4",
        b"5\x1a6\r",
        b"\xb9\xff1",
        b"+".join([b"1"] * ((cap + 40) // 2)),  # cut at the capacity
        b"(" * ((cap - 1) // 2) + b"1" + b")" * ((cap - 1) // 2),
    ]


def status(pid):
    fields = {}
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            key, _, value = line.partition(":")
            fields[key] = value.strip()
    return "rss %s, peak %s" % (fields["VmRSS"], fields["VmHWM"])


def settle(pid):
    """Waits until the process has drained its input and sleeps in a read."""
    for _ in range(200):
        with open("/proc/%d/stat" % pid) as f:
            state = f.read().rsplit(")", 1)[1].split()[0]
        with open("/proc/%d/wchan" % pid) as f:
            wchan = f.read()
        if state == "S" and "pipe" in wchan:
            return
        time.sleep(0.05)


def run(width, lines):
    pattern = kinds(width)
    block = b"\n".join(pattern[i % len(pattern)] for i in range(1000)) + b"\n"
    p = subprocess.Popen([BINARY], stdin=subprocess.PIPE, stdout=subprocess.DEVNULL)
    start = time.time()
    p.stdin.write(b"%d\n" % width)
    done = 0
    report = []
    checkpoints = sorted({max(1000, n) for n in (1000, lines // 100, lines // 10, lines)})
    for mark in checkpoints:
        while done < mark:
            p.stdin.write(block)
            done += 1000
        p.stdin.flush()
        settle(p.pid)
        report.append("  after %d lines: %s" % (done, status(p.pid)))
    p.stdin.close()
    rc = p.wait()
    print("width %d, %d lines (%.1f s, status %d)" % (width, lines, time.time() - start, rc))
    print("\n".join(report))

if __name__ == "__main__":
    if len(sys.argv) == 1:
        scripts = os.path.join(ROOT, "scripts")
        subprocess.run([os.path.join(scripts, "deps.sh"), "cmake", "ninja-build", "g++"], check=True)
        subprocess.run([os.path.join(scripts, "build.sh"), "--quiet", "release"], check=True)
    run(8, 1000000)
    run(1000, 10000)
