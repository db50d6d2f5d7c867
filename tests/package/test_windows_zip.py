"""What a Windows user downloads: the zip that CPack makes from the Windows
build, unpacked as they would. Its fwcalc.exe, run under Wine, must give every
golden transcript byte for byte; its launcher fwcalc.cmd, run by Wine's cmd
with input and output redirected over the transcripts that reach the most,
must hand the program's bytes and exit status through unchanged. Wine's chcp does not switch code pages, so what the
launcher does to the console is checked only by reading it.

Environment: FWCALC_BUILD_DIR (the Windows build), FWCALC_VERSION,
FWCALC_EMULATOR (wine), and the Wine prefix of the build's tests."""

import glob
import os
import subprocess
import sys
import tempfile
import unittest
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
TRANSCRIPTS = os.path.join(HERE, "..", "transcripts")
sys.path.insert(0, TRANSCRIPTS)
from run_transcripts import OUT_OF_MEMORY, expected_output, read  # noqa: E402

BUILD = os.environ["FWCALC_BUILD_DIR"]
VERSION = os.environ["FWCALC_VERSION"]
WINE = os.environ["FWCALC_EMULATOR"]


class WindowsZip(unittest.TestCase):
    def test_unpacked_zip_runs_the_transcripts_alone_and_through_its_launcher(self):
        tmp = tempfile.TemporaryDirectory()
        self.addCleanup(tmp.cleanup)
        subprocess.run(["cpack", "-G", "ZIP", "--config",
                        os.path.join(BUILD, "CPackConfig.cmake"), "-B", tmp.name],
                       check=True, capture_output=True, timeout=300)
        zips = glob.glob(os.path.join(tmp.name, "*.zip"))
        folder = f"fwcalc-{VERSION}-win64"
        self.assertEqual([os.path.basename(z) for z in zips], [folder + ".zip"])
        with zipfile.ZipFile(zips[0]) as z:
            self.assertEqual(sorted(n for n in z.namelist() if not n.endswith("/")),
                             [f"{folder}/{n}" for n in
                              ("README.txt", "fwcalc.cmd", "fwcalc.exe", "fwcalc.txt")])
            z.extractall(tmp.name)
        root = os.path.join(tmp.name, folder)
        for name in ("README.txt", "fwcalc.cmd", "fwcalc.txt"):
            text = read(os.path.join(root, name))
            self.assertEqual(text.count(b"\n"), text.count(b"\r\n"), name)
            self.assertGreater(text.count(b"\r\n"), 10, name)

        # The program alone, as the transcripts run the build's own.
        env = dict(os.environ, FWCALC=os.path.join(root, "fwcalc.exe"))
        p = subprocess.run([sys.executable, "run_transcripts.py"], cwd=TRANSCRIPTS, env=env,
                           capture_output=True, timeout=1200)
        self.assertEqual(p.returncode, 0, p.stderr.decode(errors="replace")[-3000:])

        # Through the launcher: the same bytes, nothing of chcp's, the status.
        # Each start of Wine's cmd takes seconds, so the sessions that reach
        # the most: odd bytes and lone CRs, 0x1A inside a line, a thousand
        # lines, an over-long width line, the out-of-memory exit.
        for name in ("crlf_lone_cr_and_odd_bytes", "ctrl_z_inside_line",
                     "thousand_unclosed_lines", "width_line_over_99_bytes", "negative_width_1"):
            want = expected_output(name)
            with self.subTest(name=name), open(os.path.join(TRANSCRIPTS, name + ".in"),
                                               "rb") as stdin:
                for _ in range(3):  # Wine now and then fails to start at all
                    stdin.seek(0)
                    p = subprocess.run([WINE, "cmd", "/c", "fwcalc.cmd"], cwd=root,
                                       stdin=stdin, capture_output=True, timeout=120)
                    if p.stdout:
                        break
                self.assertEqual(p.stdout, want)
                self.assertEqual(p.returncode, 1 if OUT_OF_MEMORY.search(want) else 0)


if __name__ == "__main__":
    unittest.main()
