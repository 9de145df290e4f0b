#!/usr/bin/env python3
"""Builds DLLs to plant beside a Windows program, each named like a system DLL
and exporting what that DLL exports (as Wine's PE build of it lists them), so
that a program which loads it, statically or later, starts and goes on; the
DllMain of tests/setup/planted_dll.c writes a marker file when it is loaded.

Usage: planted_dlls.py OUTPUT_FOLDER NAME...   (NAME such as comctl32)
"""
import glob
import os
import re
import subprocess
import sys

HOST = "x86_64-w64-mingw32"
SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "planted_dll.c")


def system_dll(name):
    """Wine's 64-bit PE build of the system DLL."""
    found = glob.glob("/usr/lib/*/wine/x86_64-windows/%s.dll" % name) + \
        glob.glob("/usr/lib/wine/x86_64-windows/%s.dll" % name)
    if not found:
        sys.exit("planted_dlls: no Wine PE file for %s" % name)
    return found[0]


def exports(path):
    """[(ordinal, name or None)] of every export of a PE file."""
    dump = subprocess.run([HOST + "-objdump", "-p", path], capture_output=True, text=True, check=True).stdout
    base = int(re.search(r"Export Address Table -- Ordinal Base (\d+)", dump).group(1))
    table = dump[dump.index("Export Address Table -- Ordinal Base"):]
    ordinals = [int(m.group(1)) for m in re.finditer(r"^\s*\[\s*\d+\] \+base\[\s*(\d+)\]", table, re.M)]
    names_part = dump[dump.index("[Ordinal/Name Pointer] Table"):]
    named = {}
    for m in re.finditer(r"^\s*\[\s*(\d+)\] (\S+)\s*$", names_part, re.M):
        named.setdefault(int(m.group(1)) + base, m.group(2))
    return [(ordinal, named.get(ordinal)) for ordinal in ordinals]


def build(folder, name):
    lines = ["LIBRARY %s.dll" % name, "EXPORTS"]
    for ordinal, export in exports(system_dll(name)):
        if export:
            lines.append("  %s=PlantedStub @%d" % (export, ordinal))
        else:
            lines.append("  Ordinal%d=PlantedStub @%d NONAME" % (ordinal, ordinal))
    definition = os.path.join(folder, name + ".def")
    with open(definition, "w") as f:
        f.write("\n".join(lines) + "\n")
    subprocess.run([HOST + "-gcc", "-shared", "-O2", "-static-libgcc", "-o", os.path.join(folder, name + ".dll"),
                    SOURCE, definition], check=True)


def main(folder, names):
    os.makedirs(folder, exist_ok=True)
    for name in names:
        build(folder, name)


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2:])
