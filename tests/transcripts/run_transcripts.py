"""Runs the dialogue's transcripts: each NAME.in is fed to the program as its
standard input, once through a pipe and once from a file, and what the program
writes must be NAME.out byte for byte. The exit status is 1 exactly when that
output ends in the out-of-memory message, 0 otherwise.

The Windows build writes CR LF for every line feed, and there the byte 0x1A
ends input that comes from a file or pipe: its output must be NAME.windows.out
where one exists, else NAME.out with CR LF line ends.

The program's prompts must also be the bytes of tests/prompts, which the
other tests take theirs from.

Environment: FWCALC (the binary), FWCALC_EMULATOR (a command to run it
through, as Wine for the Windows build), FWCALC_PLATFORM=windows."""

import os
import re
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
from prompts import IP, WP  # noqa: E402
from binary import WINDOWS, run  # noqa: E402  (the binary as FWCALC names it)

OUT_OF_MEMORY = re.compile(rb"\*\*\* out of memory \d+\r?\n\Z")


def read(path):
    with open(path, "rb") as f:
        return f.read()


def expected_output(name):
    if WINDOWS:
        special = os.path.join(HERE, name + ".windows.out")
        if os.path.exists(special):
            return read(special)
        return read(os.path.join(HERE, name + ".out")).replace(b"\n", b"\r\n")
    return read(os.path.join(HERE, name + ".out"))


NAMES = sorted(f[:-3] for f in os.listdir(HERE) if f.endswith(".in"))


class Transcripts(unittest.TestCase):
    def test_prompts_are_the_shared_bytes(self):
        self.assertEqual(run(b"", raw=True), (WP, 0))
        self.assertEqual(run(b"1\n", raw=True), (WP + IP, 0))

    def test_transcripts(self):
        self.assertTrue(NAMES)
        for name in NAMES:
            data = read(os.path.join(HERE, name + ".in"))
            want = expected_output(name)
            status = 1 if OUT_OF_MEMORY.search(want) else 0
            for via in ("pipe", "file"):
                with self.subTest(name=name, via=via):
                    out, rc = run(data, via, raw=True)
                    self.assertEqual(out, want)
                    self.assertEqual(rc, status)


if __name__ == "__main__":
    unittest.main(verbosity=2)
