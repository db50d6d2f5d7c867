"""A model of a whole session on raw input bytes: the width dialogue, line
reads cut at the line capacity, CR LF folding, NUL bytes ending what the
evaluator sees, end of input at any point. Lines are evaluated by Model."""

import sys

from model import Model
from prompts import IP, WP

sys.setrecursionlimit(1000000)  # the model recurses once per parenthesis
if hasattr(sys, "set_int_max_str_digits"):
    sys.set_int_max_str_digits(0)  # results of wide numbers have many digits

WIDTH_ERROR = b"*** width must be 1 to 214748354\n"
MAX_WIDTH = 214748354


def oom(size):
    return b"*** out of memory %d\n" % size


def parse_width(line):
    """The width a width line gives: blanks, one sign, digits, saturated."""
    i = 0
    while i < len(line) and (line[i] == 0x20 or 0x09 <= line[i] <= 0x0D):
        i += 1
    sign = 1
    if i < len(line) and line[i] in b"+-":
        sign = -1 if line[i] == 0x2D else 1
        i += 1
    j = i
    while j < len(line) and 0x30 <= line[j] <= 0x39:
        j += 1
    value = sign * int(line[i:j] or b"0")
    return max(-(1 << 31), min((1 << 31) - 1, value))


class Reader:
    def __init__(self, data):
        self.data = data.replace(b"\r\n", b"\n")
        self.pos = 0

    def line(self, capacity):
        """At most capacity - 1 bytes, through the line feed; None at the end."""
        if self.pos >= len(self.data):
            return None
        end = min(len(self.data), self.pos + capacity - 1)
        lf = self.data.find(b"\n", self.pos, end)
        if lf >= 0:
            end = lf + 1
        piece = self.data[self.pos:end]
        self.pos = end
        return piece


def evaluate(model, piece):
    """Messages and result line for one line read (the evaluator stops at NUL)."""
    s = piece.split(b"\0", 1)[0] + b"\0"
    model.out = bytearray()
    _, value = model.sum(s, 0, 0)
    return bytes(model.out) + str(value).encode() + b"\n"


def session(data, max_lines=None):
    """(expected output, exit status) for a session on `data`."""
    r = Reader(data)
    out = bytearray()
    while True:
        out += WP
        line = r.line(100)
        if line is None:
            return bytes(out), 0
        width = parse_width(line.split(b"\0", 1)[0])
        if width < 0:
            return bytes(out + oom((1 << 64) + width)), 1
        if 1 <= width <= MAX_WIDTH:
            break
        out += WIDTH_ERROR
    model = Model(width)
    while True:
        out += IP
        piece = r.line(10 * width + 100)
        if piece is None:
            return bytes(out), 0
        out += evaluate(model, piece)
