"""Prints a C++ header with the dialogue's prompts (kWidthPrompt,
kInputPrompt), made from tests/prompts, the one home of those bytes: the
bench programs that play the calculator's part write exactly what it does."""

import os

path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "prompts")
print("// Generated from tests/prompts by bench/prompts_header.py.\n#pragma once")
with open(path) as f:
    for line in f:
        if line.strip() and not line.startswith("#"):
            name, hex_bytes = line.split()
            escaped = "".join("\\x%02X" % b for b in bytes.fromhex(hex_bytes))
            print('inline constexpr char k%sPrompt[] = "%s";' % (name.capitalize(), escaped))
