"""Failure paths through the real binary: running out of memory at each kind
of allocation (under an address-space limit), odd bytes, end of input at
every point, lost standard output, over-long lines and the deepest nesting a
line admits. Expected outputs come from the session model, byte for byte."""

import decimal
import os
import random
import signal
import subprocess
import sys
import threading
import unittest

from binary import BINARY, run
from session_model import IP, WP, oom, session

# Under AddressSanitizer the shadow memory needs far more address space than
# any limit these tests set, and a runaway allocation is not stopped.
SANITIZED = os.environ.get("FWCALC_SANITIZED") == "1"
FE = b"*** factor error\n"
MB = 1 << 20

sys.setrecursionlimit(100000)


def all_ones(width):
    """The digits of 256^width - 1 (exact: the precision covers them all)."""
    ctx = decimal.Context(prec=int(8 * width * 0.30103) + 20, Emax=decimal.MAX_EMAX)
    return str(ctx.subtract(ctx.power(decimal.Decimal(2), 8 * width), 1)).encode()


class MatchesModel(unittest.TestCase):
    def check(self, data, **kw):
        want = session(data)
        got = run(data, **kw)
        if got != want:
            self.assertEqual(got[1], want[1], data[:200])
            self.assertEqual(got[0][:2000], want[0][:2000], data[:200])
            self.assertEqual(got[0], want[0], data[:200])


class OddBytes(MatchesModel):
    def test_odd_bytes_in_width_and_expression_lines(self):
        odd = [b"\0", b"\x1a", b"\r", b"\x80", b"\xb9", b"\xff", b"\t", b"\x0b"]
        rng = random.Random(11)
        for b in odd:
            for width_line in (b"3" + b, b + b"3", b" " + b + b"+3"):
                self.check(width_line + b"\n1+2\n")
            lines = [b + b"1+2", b"1" + b + b"+2", b"1+" + b + b"2", b"(1" + b + b")", b"7*" + b,
                     b"12" + b + b"34", b + b + b"\r\n9"]
            self.check(b"2\n" + b"\n".join(lines) + b"\n")
        # Random lines over all 256 byte values, some of them digits and operators.
        alphabet = bytes(range(256)) + b"0123456789+-*/() " * 8
        data = b"5\n" + b"".join(bytes(rng.choice(alphabet) for _ in range(rng.randint(0, 60)))
                                 + b"\n" for _ in range(400))
        self.check(data)


class EndOfInput(MatchesModel):
    def test_end_of_input_at_every_byte(self):
        full = (b"0\r\n9999999999999\n 3\r\n1+2*(3\r\n\r\nx\n(\r9 9\n"
                + b"1" * 40 + b"\n12+")
        for cut in range(len(full) + 1):
            self.check(full[:cut])

    def test_input_that_cannot_be_read(self):
        # Standard input closed, or a directory: the first read fails, which
        # ends the session like the end of input.
        for redirect in ("<&-", "</"):
            p = subprocess.run(["sh", "-c", 'exec "$0" ' + redirect, BINARY],
                               capture_output=True, timeout=60)
            self.assertEqual((p.stdout, p.stderr, p.returncode), (WP, b"", 0), redirect)


class LongLines(MatchesModel):
    def test_lines_far_longer_than_the_capacity(self):
        rng = random.Random(5)
        for width, length in ((1, 100000), (3, 20000), (10000, 1000000)):
            parts, n = [], 0
            while n < length:
                t = rng.choice([b"1", b"+", b"23", b"*", b"(", b")", b" ", b"-", b"/", b"999"])
                parts.append(t)
                n += len(t)
            self.check(b"%d\n" % width + b"".join(parts) + b"\n4\n")


    def test_lines_around_the_capacity_and_the_reading_steps(self):
        # The reader copies a line in steps of 64 bytes: lines on both sides
        # of one step, two and four, of the capacity (110 bytes at width 1,
        # 180 at 8, 740 at 64), and enough of them to cross the 64 KiB chunks
        # the input is read in at many offsets.
        rng = random.Random(23)
        for width in (1, 8, 13, 64):
            capacity = 10 * width + 100
            lengths = sorted({n for c in (64, 127, 128, 129, 255, 256, 257, capacity)
                              for n in range(c - 3, c + 4) if n > 0})
            lines = []
            while sum(len(l) + 1 for l in lines) < 90000:
                n = rng.choice(lengths)
                line = b""
                while len(line) < n:
                    line += rng.choice((b"1", b"23", b"*", b"+", b"9" * 17, b"(4)", b"/", b" "))
                lines.append(line[:n])
            self.check(b"%d\n" % width + b"\n".join(lines) + b"\n")


class WidthBoundaries(MatchesModel):
    def test_largest_width(self):
        # 214748354-byte numbers and a 2147483640-byte line.
        self.check(b"214748354\n2+3\n", timeout=300)


@unittest.skipIf(SANITIZED, "address-space limits do not mix with AddressSanitizer")
class OutOfMemory(unittest.TestCase):
    # Above glibc's largest mmap threshold, so every big block is its own
    # mapping and goes back to the system when released; odd, so a scratch
    # number (W bytes) and a block of 64-bit words (W + 7) differ in size.
    W = 40000001
    FIXED = 11 * W + 100  # the result number and the line buffer
    BASE = 16 * MB  # above the process's own mappings (about 8 MiB)

    def limited(self, data, extra):
        return run(data, as_limit=self.BASE + extra)

    def test_result_number(self):
        self.assertEqual(self.limited(b"%d\n1\n" % self.W, self.W // 2),
                         (WP + oom(self.W), 1))
        self.assertEqual(run(b"214748354\n", as_limit=100 * MB), (WP + oom(214748354), 1))

    def test_line_buffer(self):
        self.assertEqual(self.limited(b"%d\n1\n" % self.W, self.W + self.W // 2),
                         (WP + oom(10 * self.W + 100), 1))

    def test_evaluator_scratch_numbers(self):
        # Each "+(" holds one term buffer while the parentheses stay open.
        # The first lines fit and print (with room for a printing routine
        # that sizes its scratch for the whole width); the deep one runs out
        # at a term buffer, after the factor error of its doubled sign.
        nest = b"++(" + b"+(" * 80 + b"1"
        data = b"%d\n1+2\n(4)\n%s\n5\n" % (self.W, nest)
        out, rc = self.limited(data, self.FIXED + 40 * self.W + self.W // 2)
        self.assertEqual(rc, 1)
        self.assertEqual(out, WP + IP + b"3\n" + IP + b"4\n" + IP + FE + oom(self.W))

    def test_factor_and_product_buffers(self):
        # After a bad first factor every "*(" holds a product and a factor
        # buffer, and each level starts with a factor error of its own.
        # With 7.5 numbers of headroom the fourth level's factor buffer fails.
        data = b"%d\n" % self.W + b"*(" * 40 + b"\n"
        out, rc = self.limited(data, self.FIXED + 7 * self.W + self.W // 2)
        self.assertEqual((out, rc), (WP + IP + FE * 4 + oom(self.W), 1))

    def check_decimal_failure(self, data, prefix, headroom):
        out, rc = self.limited(data, self.FIXED + headroom)
        self.assertEqual(rc, 1)
        self.assertTrue(out.startswith(prefix), out[:200])
        rest = out[len(prefix):]
        self.assertRegex(rest, rb"\A\*\*\* out of memory \d+\n\Z")
        size = int(rest.split()[-1])
        # The request that failed did not fit the headroom left (at least
        # `headroom` bytes).
        self.assertGreater(size, headroom)

    def test_decimal_scratch(self):
        # The decimal routines size their scratch by the value, so only a
        # long literal needs much: twenty million digits (an 8.3 MB value)
        # cannot be read with a megabyte of headroom, after the factor error
        # that came first.
        digits = b"9" * 20000000
        self.check_decimal_failure(b"%d\nx\n%s\n" % (self.W, digits), WP + IP + FE + b"0\n" + IP,
                                   1 * MB)

    def test_printing_a_small_result_needs_little_scratch(self):
        # Printing a one-digit value at a wide width must not need dozens of
        # numbers of scratch: eight numbers of headroom are more than the
        # working copy, the divisor, the remainder and the digits need.
        self.assertEqual(self.limited(b"%d\n3\n" % self.W, self.FIXED + 8 * self.W),
                         (WP + IP + b"3\n" + IP, 0))

    def highest_failing(self, data, fails, works, step, failure=None):
        """Bisects between a limit under which the session fails and one
        under which it succeeds, to within `step` bytes; returns both. Each
        session that fails on the way must have written `failure`, if given."""
        while works - fails > step:
            mid = fails + (works - fails) // 2 // step * step
            out, rc = run(data, as_limit=mid)
            if rc == 0:
                works = mid
            else:
                if failure is not None:
                    self.assertEqual((out[:len(failure) + 200], rc), (failure, 1), mid)
                fails = mid
        return fails, works

    def test_printing_runs_out_before_its_first_digit(self):
        # Printing a long value asks for all its scratch, one block, before
        # its first digit: running out of memory there leaves every line
        # before it whole, reports that block and writes no digit. The limits
        # come from the program itself: the least that fits the small values
        # (found by bisection), and that plus the block it reports when the
        # print fails there, which must fit the whole print. Between them the
        # print fails alike, wherever the bisection for the highest limit
        # that fails tries, and under that limit too, where a request made
        # after the first digit would be the one to fail. At
        # 10^7 bytes the bisection stops at a megabyte: each print that
        # succeeds takes seconds.
        for width, step in ((10**6, 4096), (10**7, MB)):
            with self.subTest(width=width):
                small = b"%d\n1+2\n" % width
                data = small + b"0-1\n"
                prefix = WP + IP + b"3\n" + IP
                _, fits_small = self.highest_failing(small, width, 64 * MB + 20 * width, step)
                self.assertEqual(run(small, as_limit=fits_small), (prefix, 0))

                out, rc = run(data, as_limit=fits_small)
                self.assertEqual(rc, 1)
                self.assertTrue(out.startswith(prefix), out[:200])
                self.assertRegex(out[len(prefix):], rb"\A\*\*\* out of memory \d+\n\Z")
                block = int(out.split()[-1])
                self.assertGreater(block, width)

                # 256^width - 1, whole: enough for printing.
                out, rc = run(data, as_limit=fits_small + block + step)
                self.assertEqual(rc, 0)
                self.assertTrue(out == prefix + all_ones(width) + b"\n" + IP,
                                out[:200] + b" ... " + out[-200:])

                failure = prefix + oom(block)
                fails, _ = self.highest_failing(data, fits_small, fits_small + block + step, step,
                                                failure)
                self.assertEqual(run(data, as_limit=fails), (failure, 1))


class DeepNesting(unittest.TestCase):
    """The deepest nesting the line admits (10 * width + 98 bytes and the
    line feed), plain and with an operator at every level: the right result
    or the out-of-memory exit, never a crash."""

    def deepest(self, width, head, tail):
        room = 10 * width + 98 - 1  # the innermost literal takes one byte
        depth = room // (len(head) + len(tail))
        return depth, head * depth + b"1" + tail * depth

    def check(self, width, head, value_of_depth, as_limit):
        depth, line = self.deepest(width, head, b")")
        self.assertLessEqual(len(line), 10 * width + 98)
        out, rc = run(b"%d\n%s\n" % (width, line), as_limit=as_limit, timeout=300)
        prefix = WP + IP
        want = str(value_of_depth(depth) % (1 << (8 * width))).encode() + b"\n" + IP
        if rc == 0:
            self.assertEqual(out, prefix + want)
        else:
            self.assertEqual(rc, 1)
            self.assertRegex(out[len(prefix):], rb"\A\*\*\* out of memory \d+\n\Z")
            self.assertEqual(out[:len(prefix)], prefix)
        return rc

    def test_deepest_nesting(self):
        limit = None if SANITIZED else 1024 * MB
        for width in (1, 1000, 100000):
            self.assertEqual(self.check(width, b"(", lambda d: 1, limit), 0)
            for head, value in ((b"1+(", lambda d: d + 1), (b"2*(", lambda d: 2**d)):
                if SANITIZED and width == 100000:
                    continue  # tens of GiB without a limit to stop it
                rc = self.check(width, head, value, limit)
                if width < 100000:
                    self.assertEqual(rc, 0)


class LostOutput(unittest.TestCase):
    """Standard output closed or on a full disk: nothing on standard error,
    no crash, and the session ends even when the input does not."""

    TARGETS = {"closed": None, "full": "/dev/full"}

    def popen(self, target):
        if target is None:
            # Start with descriptor 1 closed.
            return subprocess.Popen(["sh", "-c", 'exec "$0" >&-', BINARY],
                                    stdin=subprocess.PIPE, stderr=subprocess.PIPE)
        with open(target, "wb") as f:
            return subprocess.Popen([BINARY], stdin=subprocess.PIPE, stdout=f,
                                    stderr=subprocess.PIPE)

    def test_short_session_reports_the_loss(self):
        for name, target in self.TARGETS.items():
            p = self.popen(target)
            _, err = p.communicate(b"4\n1+2\n", timeout=60)
            self.assertEqual((p.returncode, err), (1, b""), name)

    def test_out_of_memory_with_lost_output(self):
        for name, target in self.TARGETS.items():
            p = self.popen(target)
            _, err = p.communicate(b"-1\n", timeout=60)
            self.assertEqual((p.returncode, err), (1, b""), name)

    def feed_endlessly(self, p, width=8, timeout=60):
        def feed():
            try:
                p.stdin.write(b"%d\n" % width)
                # A plain line, and one nested too deep for the quick path.
                lines = b"123456789*987654321\n" + b"(" * 33 + b"1" + b")" * 33 + b"\n"
                while True:
                    p.stdin.write(lines * 500)
            except (BrokenPipeError, ValueError, OSError):
                pass

        t = threading.Thread(target=feed, daemon=True)
        t.start()
        try:
            rc = p.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            rc = "still running after %d s" % timeout
        finally:
            p.kill()
        err = p.stderr.read()
        t.join(timeout=10)
        return rc, err

    def test_endless_input_ends(self):
        # Each way results reach the stream: batched, from the quick path or
        # from the general evaluator (up to 64 bytes), printed line by line
        # (65 up). The loss must end the session within the
        # first few lines, not when the input ends: a session that misses it
        # runs until it is killed, one that notices ends in milliseconds, so
        # the bound only has to outlast a sanitized start on a busy machine.
        bound = 30 if SANITIZED else 10
        for width in (1, 8, 32, 33, 64, 65, 100000):
            for name, target in self.TARGETS.items():
                self.assertEqual(self.feed_endlessly(self.popen(target), width, timeout=bound),
                                 (1, b""), "%s at width %d" % (name, width))

    def test_reader_gone(self):
        # The program at the other end of the pipe has stopped reading: the
        # default action of SIGPIPE ends the process (no handler is
        # installed); where SIGPIPE is ignored, the failed write ends it.
        for ignore in (False, True):
            def pre():
                if ignore:
                    signal.signal(signal.SIGPIPE, signal.SIG_IGN)

            r, w = os.pipe()
            p = subprocess.Popen([BINARY], stdin=subprocess.PIPE, stdout=w,
                                 stderr=subprocess.PIPE, preexec_fn=pre)
            os.close(w)
            os.close(r)
            rc, err = self.feed_endlessly(p)
            self.assertEqual((rc, err), (1 if ignore else -signal.SIGPIPE, b""))

if __name__ == "__main__":
    unittest.main()
