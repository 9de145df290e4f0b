#!/usr/bin/env python3
"""Checks the shipped Windows programs of a PE build: setup.exe carries the setup
package, and setup.exe and every program and library in the package are 64-bit
PE files that import Windows system DLLs and the five FFmpeg DLLs only. The
package ends with the licence texts of FFmpeg and of the libraries linked into
its DLLs. setup.exe carries an application manifest that asks for
administrator rights, the packaged Velmora.exe one that runs it with the
rights of its user, both naming Windows 7, 8, 8.1 and 10/11 as supported.
setup.exe, which runs as administrator from wherever it was downloaded to,
imports at start only DLLs that Windows always takes from its system folder
(its known DLLs): it names Common Controls 6 in its manifest and loads
COMCTL32.dll late.

Usage: check_pe_programs.py WINDOWS_BUILD_FOLDER
"""
import os
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

FFMPEG_DLLS = ["avcodec-59.dll", "avformat-59.dll", "avutil-57.dll", "swscale-6.dll", "swresample-4.dll"]
LICENSES = ["dav1d-COPYING.txt", "ffmpeg-COPYING.GPLv3.txt", "ffmpeg-COPYING.LGPLv3.txt",
            "opencore-amr-LICENSE.txt", "opencore-amr-NOTICE.txt", "zlib-LICENSE.txt"]
MEMBERS = ["velmora.chm", "Velmora.exe", "app.dat"] + FFMPEG_DLLS + LICENSES
# A line of each licence text, which tells it from the others.
LICENSE_MARKS = {
    "dav1d-COPYING.txt": b"VideoLAN and dav1d authors",
    "ffmpeg-COPYING.GPLv3.txt": b"GNU GENERAL PUBLIC LICENSE\n                       Version 3",
    "ffmpeg-COPYING.LGPLv3.txt": b"GNU LESSER GENERAL PUBLIC LICENSE\n                       Version 3",
    "opencore-amr-LICENSE.txt": b"Apache License\nVersion 2.0",
    "opencore-amr-NOTICE.txt": b"Copyright (C) 2009 PacketVideo",
    "zlib-LICENSE.txt": b"Jean-loup Gailly and Mark Adler",
}
# Windows 7, 8, 8.1 and 10/11, as the compatibility section names them.
SUPPORTED_OS = {"{35138b9a-5d96-4fbd-8e2d-a2440225f93a}", "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",
                "{1f676c76-80e1-4239-95bb-83d0f6d0da78}", "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"}
RT_MANIFEST = 24
ASM_V1 = "{urn:schemas-microsoft-com:asm.v1}"
ASM_V3 = "{urn:schemas-microsoft-com:asm.v3}"
COMPATIBILITY = "{urn:schemas-microsoft-com:compatibility.v1}"
# The Windows system DLLs the programs and FFmpeg may import (names compare without case).
SYSTEM_DLLS = {"kernel32.dll", "user32.dll", "gdi32.dll", "advapi32.dll", "shell32.dll", "shlwapi.dll",
               "comctl32.dll", "comdlg32.dll", "ole32.dll", "oleaut32.dll", "msvcrt.dll", "bcrypt.dll"}

# Windows' known DLLs among those: loaded from the system folder whatever the
# search order, so that a DLL of the same name beside a program is never taken.
KNOWN_DLLS = {"kernel32.dll", "user32.dll", "gdi32.dll", "advapi32.dll", "shell32.dll", "shlwapi.dll",
              "comdlg32.dll", "ole32.dll", "oleaut32.dll", "msvcrt.dll"}
COMMON_CONTROLS = ("Microsoft.Windows.Common-Controls", "6.0.0.0", "6595b64144ccf1df")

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


def resources(pe, wanted_type):
    """{id: data} of the resources of one numbered type in a PE file's resource
    section (type, name and language directories)."""
    (header,) = struct.unpack_from("<I", pe, 0x3C)
    sections, optional_size = struct.unpack_from("<H12xH", pe, header + 6)
    table = header + 24 + optional_size
    (rsrc_rva,) = struct.unpack_from("<I", pe, header + 24 + 112 + 2 * 8)  # data directory 2
    section = None
    for i in range(sections):
        _, size, rva, raw_size, raw = struct.unpack_from("<8sIIII", pe, table + 40 * i)
        if rva <= rsrc_rva < rva + max(size, raw_size):
            section = (rva, raw)
    if section is None:
        return {}
    base = rsrc_rva - section[0] + section[1]

    def entries(offset):
        named, numbered = struct.unpack_from("<12xHH", pe, base + offset)
        for i in range(named + numbered):
            ident, target = struct.unpack_from("<II", pe, base + offset + 16 + 8 * i)
            yield ident, target

    found = {}
    for type_id, types in entries(0):
        if type_id != wanted_type or not types & 0x80000000:
            continue
        for name_id, names in entries(types & 0x7FFFFFFF):
            for _, leaf in entries(names & 0x7FFFFFFF):
                data_rva, size = struct.unpack_from("<II", pe, base + leaf)
                at = data_rva - section[0] + section[1]
                found[name_id] = pe[at:at + size]
    return found


def check_manifest(label, pe, level, common_controls=False):
    """The application manifest (RT_MANIFEST 1) asks for this execution level,
    names the supported Windows versions and, when asked, depends on Common
    Controls 6."""
    manifests = resources(pe, RT_MANIFEST)
    check(list(manifests) == [1], "%s carries one application manifest (RT_MANIFEST 1)" % label)
    if 1 not in manifests:
        return
    root = ElementTree.fromstring(manifests[1])
    levels = [e.get("level") for e in root.iter(ASM_V3 + "requestedExecutionLevel")]
    supported = {e.get("Id") for e in root.iter(COMPATIBILITY + "supportedOS")}
    check(root.tag == ASM_V1 + "assembly" and levels == [level],
          "%s's manifest asks for %s: %s" % (label, level, levels))
    check(supported == SUPPORTED_OS, "%s's manifest names Windows 7 to 11 as supported: %s"
          % (label, " ".join(sorted(supported))))
    if common_controls:
        dependencies = [(e.get("name"), e.get("version"), e.get("publicKeyToken"))
                        for e in root.iter(ASM_V1 + "assemblyIdentity")]
        check(dependencies == [COMMON_CONTROLS], "%s's manifest depends on Common Controls 6: %s"
              % (label, dependencies))


def check_pe(label, path, kind, allowed, what):
    description = subprocess.run(["file", "-b", path], capture_output=True, text=True).stdout.strip()
    check(description.startswith("PE32+ " + kind) and "x86-64" in description,
          "%s is a PE32+ %s: %s" % (label, kind, description))
    dump = subprocess.run(["x86_64-w64-mingw32-objdump", "-p", path], capture_output=True, text=True,
                          check=True).stdout
    imports = [line.split("DLL Name:")[1].strip() for line in dump.splitlines() if "DLL Name:" in line]
    others = [dll for dll in imports if dll.lower() not in allowed]
    check(imports and not others, "%s imports %s only: %s" % (label, what, " ".join(imports)))
    return imports


def main(build):
    setup = os.path.join(build, "setup.exe")
    with open(setup, "rb") as f:
        setup_bytes = f.read()
    with open(os.path.join(build, "setup", "install.pkg"), "rb") as f:
        package = f.read()
    check(package in setup_bytes, "setup.exe carries the setup package")
    check_pe("setup.exe", setup, "executable (GUI)", KNOWN_DLLS, "known DLLs")
    check_manifest("setup.exe", setup_bytes, "requireAdministrator", common_controls=True)
    check(b"COMCTL32.dll\0" in setup_bytes, "setup.exe loads COMCTL32.dll late (delay-loaded)")

    allowed = SYSTEM_DLLS | {dll.lower() for dll in FFMPEG_DLLS}
    found = list(members(package))
    check([name for name, _ in found] == MEMBERS, "package members: %s" % " ".join(n for n, _ in found))
    for name, data in found:
        if name in LICENSE_MARKS:
            check(LICENSE_MARKS[name] in data, "%s is its licence text (%d bytes)" % (name, len(data)))
        if name == "Velmora.exe":
            check_manifest("packaged Velmora.exe", data, "asInvoker")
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
