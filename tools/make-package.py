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
                the --lib entries after it are packed only when MODULE needs
                them, directly or through another of those libraries; they
                keep their order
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
    module = None
    entries = []  # (name, data path) for files, (name, None) for folders
    libs = []     # (soname, file, needed sonames), in the order given
    i = 0
    while i < len(args):
        arg = args[i]
        if arg in ("--needed-by", "--lib"):
            if i + 1 >= len(args):
                sys.exit("make-package: %s needs a path" % arg)
            path = args[i + 1]
            if arg == "--needed-by":
                module = path
            else:
                sonames = elf_dynamic(path, "SONAME")
                soname = sonames[0] if sonames else os.path.basename(path)
                libs.append((soname, os.path.realpath(path), elf_dynamic(path, "NEEDED")))
                entries.append((soname, libs[-1][1]))
            i += 2
            continue
        if arg.endswith("/") and "=" not in arg:
            entries.append((arg[:-1].replace("/", "\\"), None))
        else:
            name, sep, path = arg.partition("=")
            if not sep:
                sys.exit("make-package: expected NAME=PATH, got %r" % arg)
            entries.append((name, path))
        i += 1

    if module is not None:
        # Libraries the module loads: what it needs, and what those need in turn.
        needed = set(elf_dynamic(module, "NEEDED"))
        grew = True
        while grew:
            grew = False
            for soname, _, deps in libs:
                if soname in needed and not needed.issuperset(deps):
                    needed.update(deps)
                    grew = True
        lib_names = {soname for soname, _, _ in libs}
        entries = [e for e in entries if e[0] not in lib_names or e[0] in needed]

    tmp = output + ".tmp"
    with open(tmp, "wb") as f:
        for name, path in entries:
            f.write(member(name, None if path is None else read(path)))
    os.replace(tmp, output)


if __name__ == "__main__":
    main(sys.argv[1:])
