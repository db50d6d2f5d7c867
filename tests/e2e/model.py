"""An independent model of the calculator: the evaluator as plain recursive
descent over Python ints, with the same destination and scratch-buffer rules,
so that the values of bad factors come out as the program's must."""

FACTOR_ERROR = b"*** factor error\n"


class Model:
    def __init__(self, width):
        self.mod = 1 << (8 * width)
        self.out = bytearray()

    def skip(self, s, i):
        while s[i] == 0x20:
            i += 1
        return i

    # Each routine takes (line, cursor, destination value) and returns
    # (cursor, new destination value).
    def sum(self, s, i, dest):
        term_buf = 0
        dest = 0
        i = self.skip(s, i)
        if s[i] not in b"+-":
            i, dest = self.term(s, i, dest)
        while True:
            i = self.skip(s, i)
            c = s[i]
            if c not in b"+-":
                return i, dest
            i, term_buf = self.term(s, i + 1, term_buf)
            dest = (dest + term_buf if c == 0x2B else dest - term_buf) % self.mod

    def term(self, s, i, dest):
        factor_buf = 0
        i, dest = self.factor(s, i, dest)
        while True:
            i = self.skip(s, i)
            c = s[i]
            if c not in b"*/":
                return i, dest
            i, factor_buf = self.factor(s, i + 1, factor_buf)
            if c == 0x2A:
                dest = dest * factor_buf % self.mod
            else:
                dest = dest // factor_buf if factor_buf else self.mod - 1

    def factor(self, s, i, dest):
        i = self.skip(s, i)
        c = s[i]
        if c == 0x28:
            i, dest = self.sum(s, i + 1, dest)
            i = self.skip(s, i)
            if s[i] == 0x29:
                return i + 1, dest
            self.out += FACTOR_ERROR
            return i, dest
        if 0x30 <= c <= 0x39:
            j = i
            while 0x30 <= s[j] <= 0x39:
                j += 1
            return j, int(s[i:j]) % self.mod
        self.out += FACTOR_ERROR
        return i, dest

    def line(self, text):
        """Output for one line (bytes without its line feed): messages and result."""
        s = text + b"\n\0"
        self.out = bytearray()
        _, value = self.sum(s, 0, 0)
        return bytes(self.out) + str(value).encode() + b"\n"
