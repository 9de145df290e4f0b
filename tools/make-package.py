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

Names are written in Windows code page 1252, with '\\' between folders ('/'
in a name becomes '\\'). Refused, with one line on stderr, a non-zero exit and
no package written (an earlier OUTPUT stays as it was): an input file that
cannot be read; a name outside code page 1252; a name that the setup program's
reader refuses too: one that could reach outside the destination folder (a
leading '\\', any ':', a component that is empty or of dots and spaces only,
such as '.' and '..'), one with a component that is a Windows device (CON, PRN,
AUX, NUL, COM0-COM9, LPT0-LPT9, COM and LPT with the superscript digits 1, 2
and 3 (such as COM¹), CONIN$, CONOUT$, in any case and with any extension,
such as nul.txt), one holding a character below 0x20, and the
installed-file list's own name uninst.dat (in any case); and two members of one
name as Windows compares them (without case, each component without its
trailing dots and spaces).
"""
import os
import struct
import subprocess
import sys

FOLDER_SIZE = 0xFFFFFFFF
MAX_NAME = 4095  # the reader's name buffer holds 4096 bytes with the NUL
INSTALLED_FILE_LIST = "uninst.dat"
# COM and LPT take a port's number: a digit, or a superscript 1, 2 or 3.
DEVICES = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"} | \
    {port + digit for port in ("COM", "LPT") for digit in "0123456789\u00b9\u00b2\u00b3"}


class PackError(Exception):
    """A refused input; its text is the one line the packer prints."""


def quoted(text):
    """A name or path for the message, quoted, kept on one line."""
    return "'%s'" % "".join(c if c.isprintable() else "?" for c in text)


def read(path, whole=True):
    """The file's bytes (with whole False: only a check that it can be read)."""
    try:
        with open(path, "rb") as f:
            return f.read() if whole else b""
    except OSError as e:
        raise PackError("cannot read %s: %s" % (quoted(path), e.strerror))


def readable(path):
    read(path, whole=False)
    return path


def elf_dynamic(path, tag):
    """Values of one dynamic-section tag (SONAME, NEEDED) as readelf shows them."""
    try:
        result = subprocess.run(["readelf", "-d", readable(path)], capture_output=True, text=True)
    except OSError as e:
        raise PackError("cannot run readelf: %s" % e.strerror)
    if result.returncode != 0:
        raise PackError("readelf cannot read %s" % quoted(path))
    values = []
    for line in result.stdout.splitlines():
        if "(%s)" % tag in line and "[" in line:
            values.append(line[line.index("[") + 1:line.rindex("]")])
    return values


def member_name(name):
    """The name with '\\' between folders, once it is known to fit code page
    1252 and the reader, and to be one that the reader does not refuse."""
    name = name.replace("/", "\\")
    if not name:
        raise PackError("empty member name")
    try:
        raw = name.encode("cp1252")
    except UnicodeEncodeError:
        raise PackError("member name %s is not in code page 1252" % quoted(name))
    if len(raw) > MAX_NAME or b"\0" in raw:
        raise PackError("member name %s does not fit the reader" % quoted(name))
    if ":" in name or any(not part.strip(". ") for part in name.split("\\")):
        raise PackError("member name %s could reach outside the destination folder" % quoted(name))
    if any(is_device(part) for part in name.split("\\")):
        raise PackError("member name %s names a Windows device" % quoted(name))
    if any(ord(c) < 0x20 for c in name):
        raise PackError("member name %s holds a control character" % quoted(name))
    if same_file_key(name) == INSTALLED_FILE_LIST:
        raise PackError("member name %s is the installed-file list's" % quoted(name))
    return name


def is_device(component):
    """A component that Windows opens as a device, in any folder and with any
    extension: its part before the first dot, without trailing spaces."""
    return component.split(".")[0].rstrip(" ").upper() in DEVICES


def same_file_key(name):
    """What Windows compares when it looks a name up."""
    return "\\".join(part.rstrip(". ") for part in name.split("\\")).lower()


def member(name, data):
    if data is not None and len(data) >= FOLDER_SIZE:
        raise PackError("member %s is too large" % quoted(name))
    raw = name.encode("cp1252")
    size = FOLDER_SIZE if data is None else len(data)
    return struct.pack("<I", len(raw)) + raw + struct.pack("<I", size) + (data or b"")


def parse(args):
    """(module, entries, libs): entries are (name, data path) for files and
    (name, None) for folders; libs are (soname, file, needed sonames)."""
    module = None
    entries = []
    libs = []
    i = 0
    while i < len(args):
        arg = args[i]
        if arg in ("--needed-by", "--lib"):
            if i + 1 >= len(args):
                raise PackError("%s needs a path" % arg)
            path = args[i + 1]
            if arg == "--needed-by":
                module = path
            else:
                sonames = elf_dynamic(path, "SONAME")
                soname = member_name(sonames[0] if sonames else os.path.basename(path))
                libs.append((soname, os.path.realpath(path), elf_dynamic(path, "NEEDED")))
                entries.append((soname, libs[-1][1]))
            i += 2
            continue
        if arg.endswith("/") and "=" not in arg:
            entries.append((member_name(arg[:-1]), None))
        else:
            name, sep, path = arg.partition("=")
            if not sep:
                raise PackError("expected NAME=PATH, got %s" % quoted(arg))
            entries.append((member_name(name), readable(path)))
        i += 1
    return module, entries, libs


def needed_only(module, entries, libs):
    """The entries without the libraries that the module does not load: what it
    needs, and what those need in turn."""
    needed = set(elf_dynamic(module, "NEEDED"))
    grew = True
    while grew:
        grew = False
        for soname, _, deps in libs:
            if soname in needed and not needed.issuperset(deps):
                needed.update(deps)
                grew = True
    lib_names = {soname for soname, _, _ in libs}
    return [e for e in entries if e[0] not in lib_names or e[0] in needed]


def check_unique(entries):
    seen = {}
    for name, _ in entries:
        key = same_file_key(name)
        if key in seen:
            raise PackError("member names %s and %s name the same file" % (quoted(seen[key]), quoted(name)))
        seen[key] = name


def write_package(output, entries):
    """Writes the package beside OUTPUT first, so that OUTPUT is replaced only
    by a whole package."""
    tmp = output + ".tmp"
    try:
        with open(tmp, "wb") as f:
            for name, path in entries:
                f.write(member(name, None if path is None else read(path)))
        os.replace(tmp, output)
    except OSError as e:
        raise PackError("cannot write %s: %s" % (quoted(output), e.strerror))
    finally:
        if os.path.exists(tmp):
            os.remove(tmp)


def main(argv):
    if len(argv) < 2:
        sys.exit(__doc__)
    output = argv[0]
    module, entries, libs = parse(argv[1:])
    if module is not None:
        entries = needed_only(module, entries, libs)
    check_unique(entries)
    write_package(output, entries)


if __name__ == "__main__":
    try:
        main(sys.argv[1:])
    except PackError as e:
        sys.exit("make-package: %s" % e)
