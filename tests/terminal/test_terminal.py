"""The way scripts/run.sh and the installed fwcalc-term start the calculator
(scripts/fwcalc-term): on a UTF-8 terminal, here a tmux pane read back with
capture-pane, the prompts read as Japanese, each one is on the screen before
the program waits, each result comes back before the next line is typed, and
what is typed reaches the program converted back to Shift_JIS; with rlwrap
installed, lines can be edited and recalled, also in a later session.
Anywhere else the bytes pass unchanged."""

import os
import pty
import shutil
import shlex
import subprocess
import tempfile
import termios
import time
import unittest

BINARY = os.path.abspath(os.environ.get("FWCALC", "../../build/fwcalc"))
TERM_SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../scripts/fwcalc-term")

WP = "変数のバイト数>"
IP = "電卓 Input>"
WP_BYTES = WP.encode("shift_jis")
# The line editor, when installed, wraps the converter.
RLWRAP = shutil.which("rlwrap") is not None
IP_BYTES = IP.encode("shift_jis")


class Tmux:
    """A tmux server of its own, with a UTF-8 locale, running one command."""

    def __init__(self, command):
        # The socket, and the line editor's history, in a folder of its own,
        # which goes with the server.
        self.folder = tempfile.TemporaryDirectory()
        self.state = os.path.join(self.folder.name, "state")
        self.env = dict(os.environ, LC_ALL="C.UTF-8", LANG="C.UTF-8", XDG_STATE_HOME=self.state)
        self.env.pop("TMUX", None)
        self.base = ["tmux", "-S", os.path.join(self.folder.name, "socket"), "-f", "/dev/null"]
        self.tmux("new-session", "-d", "-s", "t", "-x", "100", "-y", "30", command)

    def keys(self, *keys):
        self.tmux("send-keys", "-t", "t", *keys)

    def tmux(self, *args):
        return subprocess.run(self.base + list(args), env=self.env, check=True,
                              capture_output=True, timeout=30).stdout.decode()

    def screen(self):
        lines = [line.rstrip() for line in self.tmux("capture-pane", "-p", "-t", "t").split("\n")]
        while lines and not lines[-1]:
            lines.pop()
        return lines

    def wait_for(self, want, timeout=30):
        deadline = time.monotonic() + timeout
        while True:
            got = self.screen()
            if got == want or time.monotonic() > deadline:
                return got
            time.sleep(0.05)

    def close(self):
        subprocess.run(self.base + ["kill-server"], env=self.env, capture_output=True)
        self.folder.cleanup()


class ConvertedOnAUtf8Terminal(unittest.TestCase):
    def test_session_reads_as_japanese_line_by_line(self):
        command = (f"{shlex.quote(TERM_SCRIPT)} {shlex.quote(BINARY)}; "
                   "printf '[exit %d]' $?; sleep 600")
        term = Tmux(command)
        self.addCleanup(term.close)
        # Each step waits for the whole screen: the prompt the program shows
        # before it reads the next line, and the result of the line before it.
        screen = [WP]
        self.assertEqual(term.wait_for(screen), screen)
        for typed, shown in [("4", []), ("1+2*3", ["7"]), ("0-1", ["4294967295"]),
                             # The echo shows あ only if it went to the program as
                             # Shift_JIS and came back: a byte without meaning to it.
                             ("1+あ", ["*** factor error", "1"])]:
            term.tmux("send-keys", "-t", "t", "-l", "--", typed)
            term.tmux("send-keys", "-t", "t", "Enter")
            screen[-1] += typed
            screen += shown + [IP]
            self.assertEqual(term.wait_for(screen), screen)
        term.tmux("send-keys", "-t", "t", "C-d")
        if RLWRAP:  # which ends the line it edited
            screen.append("[exit 0]")
        else:
            screen[-1] += "[exit 0]"
        self.assertEqual(term.wait_for(screen), screen)

    @unittest.skipUnless(RLWRAP, "rlwrap is not installed")
    def test_lines_are_edited_and_recalled_also_in_the_next_session(self):
        session = f"{shlex.quote(TERM_SCRIPT)} {shlex.quote(BINARY)}"
        term = Tmux(f"{session}; {session}; printf '[exit %d]' $?; sleep 600")
        self.addCleanup(term.close)
        screen = [WP]
        self.assertEqual(term.wait_for(screen), screen)
        steps = [
            (["-l", "4"], "4", []),
            (["-l", "1+2"], "1+2", ["3"]),
            (["Up"], "1+2", ["3"]),  # the same line again
            (["-l", "25*4"], "25*4", None),
            (["Left", "Left", "BSpace"], "2*4", ["8"]),  # the 5 taken out
        ]
        for keys, line, shown in steps:
            term.keys(*keys)
            if shown is None:
                continue
            term.keys("Enter")
            screen[-1] += line
            screen += shown + [IP]
            self.assertEqual(term.wait_for(screen), screen)
        term.keys("C-d")
        # The second session remembers the first: Up twice goes past its own
        # width line to the first session's last line.
        screen += [WP]
        self.assertEqual(term.wait_for(screen), screen)
        term.keys("-l", "4")
        term.keys("Enter")
        screen[-1] += "4"
        screen += [IP]
        self.assertEqual(term.wait_for(screen), screen)
        term.keys("Up")
        term.keys("Up")
        term.keys("Enter")
        screen[-1] += "2*4"
        screen += ["8", IP]
        self.assertEqual(term.wait_for(screen), screen)
        term.keys("C-d")
        screen.append("[exit 0]")
        self.assertEqual(term.wait_for(screen), screen)
        with open(os.path.join(term.state, "fwcalc", "history")) as f:
            self.assertTrue(f.read().endswith("\n2*4\n"))


class PlainElsewhere(unittest.TestCase):
    INPUT = b"4\n1+2\n"

    def test_pipes_get_the_program_bytes(self):
        p = subprocess.run([TERM_SCRIPT, BINARY], input=self.INPUT, capture_output=True,
                           env=dict(os.environ, LC_ALL="C.UTF-8"), timeout=60)
        self.assertEqual((p.stdout, p.stderr, p.returncode),
                         (WP_BYTES + IP_BYTES + b"3\n" + IP_BYTES, b"", 0))

    def test_a_terminal_that_is_not_utf8_gets_the_program_bytes(self):
        master, slave = pty.openpty()
        attrs = termios.tcgetattr(slave)
        attrs[3] &= ~termios.ECHO  # only what the program writes comes back
        termios.tcsetattr(slave, termios.TCSANOW, attrs)
        p = subprocess.Popen([TERM_SCRIPT, BINARY], stdin=slave, stdout=slave,
                             stderr=subprocess.PIPE, env=dict(os.environ, LC_ALL="C"))
        os.close(slave)
        os.write(master, self.INPUT + b"\x04")  # Ctrl+D ends the input
        out = b""
        while True:
            try:
                chunk = os.read(master, 4096)
            except OSError:  # the terminal's last user has gone
                break
            if not chunk:
                break
            out += chunk
        os.close(master)
        self.assertEqual(p.wait(timeout=60), 0)
        self.assertEqual(p.stderr.read(), b"")
        p.stderr.close()
        # The terminal turns each line feed into CR LF.
        self.assertEqual(out, WP_BYTES + IP_BYTES + b"3\r\n" + IP_BYTES)


if __name__ == "__main__":
    unittest.main()
