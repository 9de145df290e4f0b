#!/usr/bin/env python3
"""Writes a setup package: the members back to back, each a 32-bit little-endian
name length, the name, a 32-bit little-endian size (0xFFFFFFFF for a folder)
and the data.

Usage: make-package.py OUTPUT MEMBER...
  NAME=PATH     file member NAME with the bytes of PATH
  NAME/         folder member NAME (no data)
  --lib PATH    shared library: member named by its soname, with the bytes of
                the file PATH resolves to
  --needed-by MODULE
                the --lib entries after it are packed only when MODULE lists
                their soname among the libraries it needs
"""
import os
import struct
import subprocess
import sys

FOLDER_SIZE = 0xFFFFFFFF
MAX_NAME = 4095  # the reader's name buffer holds 4096 bytes with the NUL


def elf_dynamic(path, tag):
    """Values of one dynamic-section tag (SONAME, NEEDED) as readelf shows them."""
    out = subprocess.run(["readelf", "-d", path], check=True, capture_output=True,
                         text=True).stdout
    values = []
    for line in out.splitlines():
        if "(%s)" % tag in line and "[" in line:
            values.append(line[line.index("[") + 1:line.rindex("]")])
    return values


def member(name, data):
    raw = name.encode("mbcs" if os.name == "nt" else "latin-1")
    if not raw or len(raw) > MAX_NAME or b"\0" in raw:
        sys.exit("make-package: bad member name %r" % name)
    if data is not None and len(data) >= FOLDER_SIZE:
        sys.exit("make-package: member %s is too large" % name)
    size = FOLDER_SIZE if data is None else len(data)
    return struct.pack("<I", len(raw)) + raw + struct.pack("<I", size) + (data or b"")


def read(path):
    with open(path, "rb") as f:
        return f.read()


def main(argv):
    if len(argv) < 2:
        sys.exit(__doc__)
    output, args = argv[0], argv[1:]
    needed = None
    parts = []
    i = 0
    while i < len(args):
        arg = args[i]
        if arg == "--needed-by":
            needed = set(elf_dynamic(args[i + 1], "NEEDED"))
            i += 2
            continue
        if arg == "--lib":
            path = args[i + 1]
            sonames = elf_dynamic(path, "SONAME")
            soname = sonames[0] if sonames else os.path.basename(path)
            if needed is None or soname in needed:
                parts.append(member(soname, read(os.path.realpath(path))))
            i += 2
            continue
        if arg.endswith("/") and "=" not in arg:
            parts.append(member(arg[:-1].replace("/", "\\"), None))
        else:
            name, sep, path = arg.partition("=")
            if not sep:
                sys.exit("make-package: expected NAME=PATH, got %r" % arg)
            parts.append(member(name, read(path)))
        i += 1
    tmp = output + ".tmp"
    with open(tmp, "wb") as f:
        for p in parts:
            f.write(p)
    os.replace(tmp, output)


if __name__ == "__main__":
    main(sys.argv[1:])
