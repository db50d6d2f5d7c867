"""What a user installs on Linux: `cmake --install` of the build, and the
Debian package that CPack makes from it, which lintian must pass without an
error or a warning, unpacked with dpkg-deb and run on a short session, the
calculator directly and through its terminal launcher; the manual pages in
it are rendered with every groff warning on."""

import glob
import gzip
import os
import subprocess
import tempfile
import unittest

BUILD = os.environ.get("FWCALC_BUILD_DIR", "../../build-test")
VERSION = os.environ["FWCALC_VERSION"]
MAN_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../man")

WP = bytes.fromhex("95CF909482CC836F8343836790943E")
IP = bytes.fromhex("936491EC20496E7075743E")
SESSION_IN = b"4\n1+2*3\n0-1\n1+2+x\n"
SESSION_OUT = (WP + IP + b"7\n" + IP + b"4294967295\n" + IP + b"*** factor error\n5\n" + IP)


def run(*args, **kw):
    return subprocess.run(args, check=True, capture_output=True, timeout=300, **kw)


def files_under(root):
    return sorted(os.path.relpath(os.path.join(d, f), root)
                  for d, _, fs in os.walk(root) for f in fs)


class Installed(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.addCleanup(self.tmp.cleanup)

    def check_binaries(self, bindir):
        # The launcher finds the calculator beside it; from a pipe it runs it
        # plainly.
        for name in ("fwcalc", "fwcalc-term"):
            p = subprocess.run([os.path.join(bindir, name)], input=SESSION_IN,
                               capture_output=True, timeout=60)
            self.assertEqual((p.stdout, p.stderr, p.returncode), (SESSION_OUT, b"", 0), name)

    def test_cmake_install_puts_the_binary_and_the_manual_page_under_the_prefix(self):
        prefix = os.path.join(self.tmp.name, "prefix")
        run("cmake", "--install", BUILD, "--prefix", prefix)
        self.assertEqual(files_under(prefix), [
            "bin/fwcalc", "bin/fwcalc-term", "share/doc/fwcalc/changelog",
            "share/doc/fwcalc/copyright", "share/man/man1/fwcalc-term.1",
            "share/man/man1/fwcalc.1"])
        self.check_binaries(os.path.join(prefix, "bin"))

    def test_debian_package_holds_a_working_binary_and_a_clean_manual_page(self):
        out = os.path.join(self.tmp.name, "out")
        run("cpack", "-G", "DEB", "--config", os.path.join(BUILD, "CPackConfig.cmake"), "-B", out)
        arch = run("dpkg", "--print-architecture").stdout.decode().strip()
        debs = glob.glob(os.path.join(out, "*.deb"))
        self.assertEqual([os.path.basename(d) for d in debs], [f"fwcalc_{VERSION}_{arch}.deb"])
        deb = debs[0]

        fields = {}
        for name in ("Package", "Version", "Architecture", "Maintainer", "Depends", "Recommends"):
            fields[name] = run("dpkg-deb", "-f", deb, name).stdout.decode().strip()
        self.assertEqual(fields["Package"], "fwcalc")
        self.assertEqual(fields["Version"], VERSION)
        self.assertEqual(fields["Architecture"], arch)
        self.assertRegex(fields["Maintainer"], r"^\S.* <\S+@\S+>$")
        # Computed by dpkg-shlibdeps: the C library only, the C++ runtime is inside.
        self.assertRegex(fields["Depends"], r"^libc6 \(>= [0-9.]+\)$")
        self.assertEqual(fields["Recommends"], "luit, rlwrap")
        # Lintian knows Debian's rules (copyright, changelog, sections, manual
        # pages, permissions); its information tags are not faults.
        p = subprocess.run(["lintian", "--fail-on", "error,warning", deb],
                           capture_output=True, timeout=300)
        self.assertEqual((p.returncode, [line for line in p.stdout.decode().splitlines()
                                         if not line.startswith("I: ")]), (0, []))

        root = os.path.join(self.tmp.name, "root")
        run("dpkg-deb", "-x", deb, root)
        self.assertEqual(files_under(root), [
            "usr/bin/fwcalc", "usr/bin/fwcalc-term", "usr/share/doc/fwcalc/changelog.gz",
            "usr/share/doc/fwcalc/copyright", "usr/share/man/man1/fwcalc-term.1.gz",
            "usr/share/man/man1/fwcalc.1.gz"])
        self.check_binaries(os.path.join(root, "usr/bin"))

        # Each page's headings, and a text of its own that must survive
        # rendering.
        pages = {"fwcalc.1": (("SYNOPSIS", "THE DIALOGUE", "MESSAGES", "EXIT STATUS", "ENCODING",
                               "WINDOWS", "EXAMPLES"), "変数のバイト数>"),
                 "fwcalc-term.1": (("SYNOPSIS", "LINE EDITING", "FILES"), "~/.local/state")}
        for name, (headings, sample) in pages.items():
            page = os.path.join(root, "usr/share/man/man1", name + ".gz")
            with gzip.open(page) as packed, open(os.path.join(MAN_DIR, name), "rb") as source:
                self.assertEqual(packed.read(), source.read())
            env = dict(os.environ, LC_ALL="C.UTF-8", MANWIDTH="80", MANPAGER="cat")
            p = subprocess.run(["man", "--warnings=w", "-l", page], capture_output=True,
                               env=env, timeout=60)
            self.assertEqual((p.stderr.decode(), p.returncode), ("", 0), name)
            text = p.stdout.decode()
            for heading in headings:
                self.assertRegex(text, "(?m)^" + heading + "$")
            self.assertIn(f"fwcalc {VERSION}", text)
            self.assertIn(sample, text)


if __name__ == "__main__":
    unittest.main()
