"""What a user installs: `cmake --install` of the build, and the Debian
package that CPack makes from it, unpacked with dpkg-deb and run on a short
session; the manual page in it is rendered with every groff warning on."""

import glob
import gzip
import os
import subprocess
import tempfile
import unittest

BUILD = os.environ.get("FWCALC_BUILD_DIR", "../../build-test")
VERSION = os.environ["FWCALC_VERSION"]
MAN_SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../man/fwcalc.1")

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

    def check_binary(self, path):
        p = subprocess.run([path], input=SESSION_IN, capture_output=True, timeout=60)
        self.assertEqual((p.stdout, p.stderr, p.returncode), (SESSION_OUT, b"", 0))

    def test_cmake_install_puts_the_binary_and_the_manual_page_under_the_prefix(self):
        prefix = os.path.join(self.tmp.name, "prefix")
        run("cmake", "--install", BUILD, "--prefix", prefix)
        self.assertEqual(files_under(prefix), ["bin/fwcalc", "share/man/man1/fwcalc.1"])
        self.check_binary(os.path.join(prefix, "bin/fwcalc"))

    def test_debian_package_holds_a_working_binary_and_a_clean_manual_page(self):
        out = os.path.join(self.tmp.name, "out")
        run("cpack", "-G", "DEB", "--config", os.path.join(BUILD, "CPackConfig.cmake"), "-B", out)
        arch = run("dpkg", "--print-architecture").stdout.decode().strip()
        debs = glob.glob(os.path.join(out, "*.deb"))
        self.assertEqual([os.path.basename(d) for d in debs], [f"fwcalc_{VERSION}_{arch}.deb"])
        deb = debs[0]

        fields = {}
        for name in ("Package", "Version", "Architecture", "Maintainer", "Depends", "Section"):
            fields[name] = run("dpkg-deb", "-f", deb, name).stdout.decode().strip()
        self.assertEqual(fields["Package"], "fwcalc")
        self.assertEqual(fields["Version"], VERSION)
        self.assertEqual(fields["Architecture"], arch)
        self.assertRegex(fields["Maintainer"], r"^\S.* <\S+@\S+>$")
        # Computed by dpkg-shlibdeps: the C library only, the C++ runtime is inside.
        self.assertRegex(fields["Depends"], r"^libc6 \(>= [0-9.]+\)$")

        root = os.path.join(self.tmp.name, "root")
        run("dpkg-deb", "-x", deb, root)
        self.assertEqual(files_under(root), ["usr/bin/fwcalc", "usr/share/man/man1/fwcalc.1.gz"])
        self.check_binary(os.path.join(root, "usr/bin/fwcalc"))

        page = os.path.join(root, "usr/share/man/man1/fwcalc.1.gz")
        with gzip.open(page) as packed, open(MAN_SOURCE, "rb") as source:
            self.assertEqual(packed.read(), source.read())
        env = dict(os.environ, LC_ALL="C.UTF-8", MANWIDTH="80", MANPAGER="cat")
        p = subprocess.run(["man", "--warnings=w", "-l", page], capture_output=True, env=env,
                           timeout=60)
        self.assertEqual((p.stderr.decode(), p.returncode), ("", 0))
        text = p.stdout.decode()
        for heading in ("SYNOPSIS", "THE DIALOGUE", "MESSAGES", "EXIT STATUS", "ENCODING",
                        "WINDOWS", "EXAMPLES"):
            self.assertRegex(text, "(?m)^" + heading + "$")
        self.assertIn("変数のバイト数>", text)
        self.assertIn(f"fwcalc {VERSION}", text)


if __name__ == "__main__":
    unittest.main()
