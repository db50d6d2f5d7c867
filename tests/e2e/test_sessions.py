"""Whole sessions through the real binary, compared byte for byte: those built
by code (random lines against the model, inputs sized to the reader's
blocks, a prompt on a terminal). Sessions of fixed bytes are transcripts in
tests/transcripts."""

import os
import pty
import random
import re
import select
import subprocess
import sys
import time
import tty
import unittest

from binary import COMMAND, WINDOWS, run
from model import Model
from prompts import IP, WP

sys.setrecursionlimit(100000)


class Dialogue(unittest.TestCase):
    def test_cr_lf_split_between_reads(self):
        # Input arrives in reads of at most 65535 bytes (the reader's buffer
        # on Linux, the runtime's text mode on Windows). A CR LF pair on or
        # near that boundary is still one line end: the line of exactly
        # capacity - 1 bytes after folding is read whole, so a CR left in
        # it would push its line feed into an extra, empty line.
        width = 6544  # one read takes 65539 bytes
        target = b"1" + b" " * (10 * width + 97) + b"\r\n"
        for shift in (-2, -1, 0, 1, 2):
            # The target line's CR at offset 2 * 65535 - 1 + shift.
            cr_at = 2 * 65535 - 1 + shift
            filler = cr_at - (len(target) - 2) - len(b"%d\n" % width)
            lines, rest = divmod(filler, 1000)
            if rest < 3:
                lines, rest = lines - 1, rest + 1000
            pad = b"2" + b" " * (rest - 3) + b"\r\n"
            line = b"2" + b" " * 997 + b"\r\n"
            data = b"%d\n" % width + pad + line * lines + target + b"3\r\n"
            assert data.index(target) + len(target) - 2 == cr_at
            want = WP + IP + (b"2\n" + IP) * (lines + 1) + b"1\n" + IP + b"3\n" + IP
            for via in ("pipe", "file"):
                self.assertEqual(run(data, via), (want, 0), (shift, via))

    def test_deep_nesting_at_a_large_width(self):
        depth = 500000
        data = b"100000\n" + b"(" * depth + b"1" + b")" * depth + b"\n"
        out, rc = run(data, timeout=120)
        self.assertEqual((out, rc), (WP + IP + b"1\n" + IP, 0))


class Console(unittest.TestCase):
    """On a terminal (a console on Windows) each prompt must be on the screen
    before the program waits for its line; output to files and pipes is only
    written in blocks, so this needs a terminal of its own."""

    def test_prompts_show_before_each_read(self):
        master, slave = pty.openpty()
        if WINDOWS:
            # Wine's console reads keys from a raw terminal; it makes the
            # terminal raw itself, but only once it starts reading, and a
            # key typed before that would go through the line discipline.
            tty.setraw(slave)
        # Nothing but the terminal is shared with the program: what it or
        # Wine's console leaves running must not hold a pipe of the test's.
        p = subprocess.Popen(COMMAND, stdin=slave, stdout=slave, stderr=subprocess.DEVNULL)
        os.close(slave)
        screen = b""

        def wait_for(text, count):
            # Wine's console interleaves cursor and erase sequences with what
            # the program writes; they are not part of the text.
            nonlocal screen
            deadline = time.monotonic() + 30
            while re.sub(rb"\x1b\[[0-9;?]*[A-Za-z]", b"", screen).count(text) < count:
                left = deadline - time.monotonic()
                self.assertGreater(left, 0, "no %r on the terminal: %r" % (text, screen))
                if select.select([master], [], [], left)[0]:
                    screen += os.read(master, 4096)

        try:
            wait_for(b">", 1)  # the width prompt ends in its only ASCII byte
            os.write(master, b"4\r")
            wait_for(b"Input>", 1)
            os.write(master, b"1+2\r")
            wait_for(b"Input>", 2)
            self.assertIn(b"3", re.sub(rb"\x1b\[[0-9;?]*[A-Za-z]", b"", screen).split(b"1+2")[-1])
        finally:
            p.kill()
            p.wait()
            os.close(master)


def random_literal(rng, width):
    r = rng.random()
    if r < 0.1:
        return "0"
    if r < 0.2:
        return str((1 << (8 * width)) - rng.randint(1, 3))
    if r < 0.3:
        return "9" * rng.randint(1, 3 * width + 5)
    digits = rng.randint(1, min(60, 3 * width + 2))
    return str(rng.randrange(10 ** digits))


def random_expr(rng, width, depth=0):
    parts = []
    for k in range(rng.randint(1, 4)):
        if k:
            parts.append(rng.choice("+-*/*+"))
        if depth < 4 and rng.random() < 0.25:
            parts.append("(" + random_expr(rng, width, depth + 1) + ")")
        else:
            parts.append(random_literal(rng, width))
    text = (" " if rng.random() < 0.2 else "").join(parts)
    if rng.random() < 0.1:
        text = rng.choice("+-") + text
    return text


def corrupt(rng, text):
    """Inserts or deletes a byte now and then, so bad factors and unclosed
    parentheses appear in every position."""
    t = list(text)
    for _ in range(rng.randint(1, 3)):
        if t and rng.random() < 0.5:
            del t[rng.randrange(len(t))]
        else:
            t.insert(rng.randint(0, len(t)), rng.choice("x()+-*/ \t"))
    return "".join(t)


class RandomSessions(unittest.TestCase):
    def check_lines(self, width, lines, expected):
        """One session of `lines` at `width`; on a difference, the first line
        whose output differs is named."""
        out, rc = run(b"%d\n" % width + b"".join(l + b"\n" for l in lines))
        self.assertEqual(rc, 0)
        want = WP + b"".join(IP + e for e in expected) + IP
        if out != want:
            got = out.split(IP)[1:]
            for l, e, g in zip(lines, expected, got):
                self.assertEqual(g, e, "width %d line %r" % (width, l))
        self.assertEqual(out, want)

    def test_against_model(self):
        rng = random.Random(7)
        for width in (1, 2, 3, 7, 8, 9, 16, 17, 33, 100, 257):
            model = Model(width)
            lines, expected = [], []
            for _ in range(300):
                text = random_expr(rng, width)
                if rng.random() < 0.3:
                    text = corrupt(rng, text)
                raw = text.encode()
                if len(raw) > 10 * width + 98:
                    continue  # would be cut: covered on its own
                lines.append(raw)
                expected.append(model.line(raw))
            self.check_lines(width, lines, expected)

    def test_block_reader_edges(self):
        """Lines shaped for the small widths' block reading: literals around
        16, 32 and 64 digits, nesting around 32 levels, runs of blanks, lines
        up to the capacity, broken and whole; widths 32 and 33 keep their
        lines in different kinds of buffer."""
        rng = random.Random(11)
        for width in (1, 3, 8, 9, 16, 17, 32, 33):
            model = Model(width)
            room = 10 * width + 98
            lines, expected = [], []
            for _ in range(300):
                parts = []
                depth = rng.choice((0, 0, 1, 31, 32, 33))
                for k in range(rng.randint(1, 4)):
                    if k:
                        parts.append(" " * rng.choice((0, 0, 1, 17)) + rng.choice("+-*/"))
                    n = rng.choice((1, 15, 16, 17, 31, 32, 33, 63, 64, 65, 80))
                    parts.append(" " * rng.choice((0, 0, 2)) +
                                 rng.choice(("9" * n, "1" + "0" * (n - 1),
                                             "".join(rng.choice("0123456789") for _ in range(n)))))
                text = "(" * depth + "".join(parts) + ")" * depth
                if rng.random() < 0.3:
                    text = corrupt(rng, text)
                raw = text.encode()[:room]
                lines.append(raw)
                expected.append(model.line(raw))
            self.check_lines(width, lines, expected)


if __name__ == "__main__":
    unittest.main()
