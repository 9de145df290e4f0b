#!/usr/bin/env python3
"""The setup packer (tools/make-package.py) run on small inputs: the bytes it
writes, and the inputs it refuses with one line and without writing a package."""
import os
import struct
import subprocess
import sys
import tempfile
import unittest

PACKER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "make-package.py")
FOLDER = 0xFFFFFFFF


def stored(name, data=None):
    """A member as the reader expects it; data None makes a folder."""
    size = FOLDER if data is None else len(data)
    return struct.pack("<I", len(name)) + name + struct.pack("<I", size) + (data or b"")


class PackerTest(unittest.TestCase):
    def setUp(self):
        scratch = tempfile.TemporaryDirectory()
        self.addCleanup(scratch.cleanup)
        self.dir = scratch.name
        self.input = self.path("input.txt")
        with open(self.input, "wb") as f:
            f.write(b"data")
        self.output = self.path("out.pkg")

    def path(self, name):
        return os.path.join(self.dir, name)

    def pack(self, *members):
        return subprocess.run([sys.executable, PACKER, self.output, *members], capture_output=True,
                              text=True, encoding="utf-8")

    def test_names_in_code_page_1252_with_backslashes(self):
        # With names that merely resemble a device or the installed-file list.
        near = ["COM10", "COM00", "LPT\u00b90", "console.txt", "nul_x", "LPT", "sub/uninst.dat", "uninst.dat2"]
        result = self.pack("€.txt=" + self.input, "sub/", "sub/x.txt=" + self.input,
                           "sub\\a..b=" + self.input, *[name + "=" + self.input for name in near])
        self.assertEqual(0, result.returncode, result.stderr)
        with open(self.output, "rb") as f:
            self.assertEqual(stored(b"\x80.txt", b"data") + stored(b"sub") + stored(b"sub\\x.txt", b"data") +
                             stored(b"sub\\a..b", b"data") +
                             b"".join(stored(name.replace("/", "\\").encode("cp1252"), b"data") for name in near),
                             f.read())

    def test_refused_inputs_write_no_package(self):
        good = "good.txt=" + self.input
        cases = {
            "missing input": [good, "x.txt=" + self.path("missing")],
            "folder as input": ["x.txt=" + self.dir],
            "missing library": ["--lib", self.path("missing.so")],
            "not in code page 1252": [good, "漢.txt=" + self.input],
            "empty name": ["=" + self.input],
            "parent": ["..\\x.txt=" + self.input],
            "parent, slash": ["../x.txt=" + self.input],
            "parent further in": ["a\\..\\..\\x.txt=" + self.input],
            "parent folder": ["../newdir/"],
            "current": [".\\x.txt=" + self.input],
            "dots and spaces": ["sub/.. /x.txt=" + self.input],
            "empty component": ["sub//x.txt=" + self.input],
            "root": ["\\x.txt=" + self.input],
            "root, slash": ["/x.txt=" + self.input],
            "drive": ["C:\\x.txt=" + self.input],
            "drive-relative": ["C:x.txt=" + self.input],
            "stream": ["x.txt:s=" + self.input],
            "UNC": ["\\\\server\\share\\x.txt=" + self.input],
            "device": [good, "COM1=" + self.input],
            "device, lower case, extension": ["nul.txt=" + self.input],
            "device with spaces before the extension": ["Aux .log=" + self.input],
            "device as a folder": ["sub/", "sub/lpt9/"],
            "port 0": ["COM0=" + self.input],
            "port 0, lower case, extension": ["lpt0.log=" + self.input],
            "port with a superscript digit": [good, "COM\u00b9=" + self.input],
            "port with a superscript digit, extension": ["lpt\u00b2.txt=" + self.input],
            "port with a superscript digit, spaces, as a folder": ["sub/", "sub/LPT\u00b3 .d/"],
            "port with a superscript digit, further in": ["com\u00b3\\x.txt=" + self.input],
            "device further in": ["con\\x.txt=" + self.input],
            "console device": ["CONOUT$=" + self.input],
            "line feed": ["x\n\\windows\\win.ini=" + self.input],
            "tab": ["a\tb.txt=" + self.input],
            "installed-file list": [good, "uninst.dat=" + self.input],
            "installed-file list, other case, trailing dot": ["UNINST.DAT.=" + self.input],
            "same name, other case": [good, "GOOD.TXT=" + self.input],
            "same name, other separator": ["sub/", "sub/x=" + self.input, "SUB\\X=" + self.input],
            "same name, trailing dot": [good, "good.txt.=" + self.input],
            "folder and file of one name": ["sub/", "Sub=" + self.input],
        }
        for what, members in cases.items():
            for earlier in (None, b"earlier package"):
                with self.subTest(what, earlier=earlier):
                    if earlier is None:
                        if os.path.exists(self.output):
                            os.remove(self.output)
                    else:
                        with open(self.output, "wb") as f:
                            f.write(earlier)
                    result = self.pack(*members)
                    self.assertNotEqual(0, result.returncode)
                    self.assertEqual(1, len(result.stderr.splitlines()), result.stderr)
                    self.assertTrue(result.stderr.startswith("make-package: "), result.stderr)
                    self.assertEqual(["input.txt"] + (["out.pkg"] if earlier else []), sorted(os.listdir(self.dir)))
                    if earlier:
                        with open(self.output, "rb") as f:
                            self.assertEqual(earlier, f.read())


if __name__ == "__main__":
    unittest.main()
