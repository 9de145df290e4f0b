#!/usr/bin/env python3
"""Checks the shipped Windows programs of a PE build: setup.exe carries the setup
package, and setup.exe and every program and library in the package are 64-bit
PE files that import Windows system DLLs and the five FFmpeg DLLs only.

Usage: check_pe_programs.py WINDOWS_BUILD_FOLDER
"""
import os
import struct
import subprocess
import sys
import tempfile

FFMPEG_DLLS = ["avcodec-59.dll", "avformat-59.dll", "avutil-57.dll", "swscale-6.dll", "swresample-4.dll"]
MEMBERS = ["velmora.chm", "Velmora.exe", "app.dat"] + FFMPEG_DLLS
# The Windows system DLLs the programs and FFmpeg may import (names compare without case).
SYSTEM_DLLS = {"kernel32.dll", "user32.dll", "gdi32.dll", "advapi32.dll", "shell32.dll", "shlwapi.dll",
               "comctl32.dll", "comdlg32.dll", "ole32.dll", "msvcrt.dll", "bcrypt.dll"}

failures = []


def check(condition, message):
    print(("ok    " if condition else "FAIL  ") + message)
    if not condition:
        failures.append(message)


def members(package):
    """(name, data) of each member: a 32-bit little-endian name length, the name,
    a 32-bit size and the data, back to back."""
    at = 0
    while at + 8 <= len(package):
        (length,) = struct.unpack_from("<I", package, at)
        name = package[at + 4:at + 4 + length].decode("latin-1")
        (size,) = struct.unpack_from("<I", package, at + 4 + length)
        yield name, package[at + 8 + length:at + 8 + length + size]
        at += 8 + length + size


def check_pe(label, path, kind, allowed, what):
    description = subprocess.run(["file", "-b", path], capture_output=True, text=True).stdout.strip()
    check(description.startswith("PE32+ " + kind) and "x86-64" in description,
          "%s is a PE32+ %s: %s" % (label, kind, description))
    dump = subprocess.run(["x86_64-w64-mingw32-objdump", "-p", path], capture_output=True, text=True,
                          check=True).stdout
    imports = [line.split("DLL Name:")[1].strip() for line in dump.splitlines() if "DLL Name:" in line]
    others = [dll for dll in imports if dll.lower() not in allowed]
    check(imports and not others, "%s imports %s only: %s" % (label, what, " ".join(imports)))


def main(build):
    setup = os.path.join(build, "setup.exe")
    with open(setup, "rb") as f:
        setup_bytes = f.read()
    with open(os.path.join(build, "setup", "install.pkg"), "rb") as f:
        package = f.read()
    check(package in setup_bytes, "setup.exe carries the setup package")
    check_pe("setup.exe", setup, "executable (GUI)", SYSTEM_DLLS, "system DLLs")

    allowed = SYSTEM_DLLS | {dll.lower() for dll in FFMPEG_DLLS}
    found = list(members(package))
    check([name for name, _ in found] == MEMBERS, "package members: %s" % " ".join(n for n, _ in found))
    with tempfile.TemporaryDirectory() as scratch:
        for name, data in found:
            if not name.lower().endswith((".exe", ".dll")):
                continue
            path = os.path.join(scratch, name)
            with open(path, "wb") as f:
                f.write(data)
            kind = "executable (GUI)" if name.lower().endswith(".exe") else "executable (DLL)"
            check_pe("packaged " + name, path, kind, allowed, "system and FFmpeg DLLs")

    print("%d failed" % len(failures) if failures else "all checks passed")
    return 1 if failures else 0


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1]))
