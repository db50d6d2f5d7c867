"""The dialogue's prompts, read from tests/prompts: WP (the width prompt) and
IP (the input prompt), as bytes."""

import os


def _read():
    prompts = {}
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "prompts")
    with open(path) as f:
        for line in f:
            if line.strip() and not line.startswith("#"):
                name, hex_bytes = line.split()
                prompts[name] = bytes.fromhex(hex_bytes)
    return prompts["width"], prompts["input"]


WP, IP = _read()
