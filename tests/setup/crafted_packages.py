#!/usr/bin/env python3
"""Writes the crafted setup packages of the installation tests into a folder,
with the packer's own member encoding: packages that the packer refuses to
write, which the setup program must refuse to install.

  bad_names.pkg  two sound members, first.txt and last.txt, around members
                 named like devices (COM1, NUL, nul.txt), a name with a line
                 feed, and the installed-file list's own name
  port_names.pkg first.txt and last.txt around members named like ports that
                 Windows reserves besides COM1 to COM9: COM¹, lpt².txt (the
                 superscript digits) and COM0
  end_mark.pkg   the end mark (a name length of 0) before a sound member: a
                 package that installs nothing

Usage: crafted_packages.py FOLDER
"""
import importlib.util
import os
import struct
import sys


def packer():
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "make-package.py")
    spec = importlib.util.spec_from_file_location("make_package", path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def packages(member):
    return {
        "bad_names": b"".join([
            member("first.txt", b"first"),
            member("COM1", b"to the serial port"),
            member("NUL", b"into nothing"),
            member("nul.txt", b"into nothing"),
            member("x\n\\windows\\win.ini", b"a line of the package's choosing"),
            member("UNINST.DAT", b"a list of the package's choosing\n"),
            member("last.txt", b"last"),
        ]),
        "port_names": b"".join([
            member("first.txt", b"first"),
            member("COM\u00b9", b"to the serial port"),
            member("lpt\u00b2.txt", b"to the printer port"),
            member("COM0", b"to a port"),
            member("last.txt", b"last"),
        ]),
        "end_mark": struct.pack("<I", 0) + member("first.txt", b"first"),
    }


def main(folder):
    os.makedirs(folder, exist_ok=True)
    for name, data in packages(packer().member).items():
        with open(os.path.join(folder, name + ".pkg"), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    main(sys.argv[1])
