"""The binary under test and the one way the end-to-end tests run a session
through it.

Environment: FWCALC (the binary), FWCALC_EMULATOR (a command to run it
through, as Wine for the Windows build), FWCALC_PLATFORM=windows."""

import os
import resource
import shlex
import subprocess
import tempfile

BINARY = os.environ.get("FWCALC", "../../build/fwcalc")
# A cross-built binary runs through its emulator (Wine for the Windows build).
COMMAND = shlex.split(os.environ.get("FWCALC_EMULATOR", "")) + [BINARY]
# The Windows C runtime's text mode writes each line feed as CR LF, and in
# input from a file or pipe the byte 0x1A ends the input.
WINDOWS = os.environ.get("FWCALC_PLATFORM") == "windows"


def run(data, via="pipe", timeout=120, raw=False, as_limit=None):
    """Runs a session on `data`, its standard input a pipe or (via="file") a
    file; returns (stdout bytes, exit status). Nothing may ever reach standard
    error. `as_limit` caps the address space. Unless `raw`, the output's line
    ends are checked and given as line feeds."""
    out, rc = run_once(data, via, timeout, as_limit)
    # The program always writes its width prompt first, so an empty output
    # is never its own doing. Under a loaded machine Wine now and then fails
    # to start a process at all; that run is tried again.
    for _ in range(2):
        if out or not os.environ.get("FWCALC_EMULATOR"):
            break
        out, rc = run_once(data, via, timeout, as_limit)
    return (out if raw else native_line_ends(out)), rc


def run_once(data, via, timeout, as_limit):
    def limit():
        resource.setrlimit(resource.RLIMIT_AS, (as_limit, as_limit))

    kw = dict(stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=timeout,
              preexec_fn=limit if as_limit else None)
    if via == "pipe":
        p = subprocess.run(COMMAND, input=data, **kw)
        out = p.stdout
    else:
        with tempfile.TemporaryFile() as fin, tempfile.TemporaryFile() as fout:
            fin.write(data)
            fin.seek(0)
            kw["stdout"] = fout
            p = subprocess.run(COMMAND, stdin=fin, **kw)
            fout.seek(0)
            out = fout.read()
    assert p.stderr == b"", p.stderr[-3000:]
    return out, p.returncode


def native_line_ends(out):
    """The program never writes a CR of its own, so on Windows its output must
    have a CR before every line feed and nowhere else; with those pairs turned
    back into line feeds it compares with the same expectations as on Linux."""
    if WINDOWS:
        assert out.count(b"\r\n") == out.count(b"\n") == out.count(b"\r"), out[-200:]
        return out.replace(b"\r\n", b"\n")
    return out
