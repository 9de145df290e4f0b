#!/usr/bin/env python3
"""Checks what a PE build gives out with setup.exe for the libraries' licences:
velmora-windows-sources.tar.xz lies beside setup.exe and holds the four source
trees named in the build key of the FFmpeg that the build linked, each the
Debian source package of that version with Debian's patches applied (every
patch of the series recorded as applied, and present: each one comes off again
in reverse order), dav1d's cross file, that build key, the build script and a
README; its members are sorted, owned by root and stamped with one time.
setup.exe carries the agreement of setup/license.txt, which names the archive.

Usage: check_sources_archive.py WINDOWS_BUILD_FOLDER SOURCE_FOLDER
"""
import os
import re
import subprocess
import sys
import tarfile
import tempfile

ARCHIVE = "velmora-windows-sources.tar.xz"
TOP = "velmora-windows-sources"
LIBRARIES = ["ffmpeg", "opencore-amr", "dav1d", "zlib"]

failures = []


def check(condition, message):
    print(("ok    " if condition else "FAIL  ") + message)
    if not condition:
        failures.append(message)


def read(path, mode="rb"):
    with open(path, mode) as f:
        return f.read()


def linked_build_key(build):
    """The build key of the FFmpeg prefix that this PE build was configured with."""
    cache = read(os.path.join(build, "CMakeCache.txt"), "r")
    prefix = re.search(r"^VELMORA_FFMPEG_WINDOWS:\w+=(.*)$", cache, re.M).group(1)
    return read(os.path.join(prefix, "build.key"))


def debian_versions(key):
    """{library: Debian source version} from the key's first line."""
    first = key.decode().splitlines()[0]
    return dict(part.strip().split(" ", 1) for part in first.split(";"))


def upstream(version):
    """The upstream part of a Debian version: no epoch, no Debian revision."""
    return version.split(":", 1)[-1].rsplit("-", 1)[0]


def patch_lines(path):
    """The patches a quilt series or applied-patches file names, in order."""
    if not os.path.exists(path):
        return []
    lines = (line.split("#", 1)[0].strip() for line in read(path, "r").splitlines())
    return [line.split()[0] for line in lines if line]


def check_tree(tree, name, version):
    label = os.path.basename(tree)
    changelog = read(os.path.join(tree, "debian", "changelog"), "r").splitlines()[0]
    check(changelog.startswith("%s (%s)" % (name, version)),
          "%s is Debian's %s %s: %s" % (label, name, version, changelog))
    series = patch_lines(os.path.join(tree, "debian", "patches", "series"))
    applied = patch_lines(os.path.join(tree, ".pc", "applied-patches"))
    check(os.path.isdir(os.path.join(tree, ".pc")) and applied == series,
          "%s records Debian's patches as applied: %s" % (label, " ".join(series) or "(none)"))
    # Taking the patches off again succeeds only where each one is in the files.
    for patch in reversed(series):
        result = subprocess.run(["patch", "-R", "-p1", "-s", "-f", "--no-backup-if-mismatch", "-i",
                                 os.path.join("debian", "patches", patch)],
                                cwd=tree, capture_output=True, text=True)
        check(result.returncode == 0, "%s has %s applied %s" % (label, patch, result.stdout.strip()))


def main(build, source):
    setup = os.path.join(build, "setup.exe")
    archive = os.path.join(build, ARCHIVE)
    check(os.path.isfile(setup) and os.path.isfile(archive), "%s lies beside setup.exe" % ARCHIVE)
    if failures:
        return 1
    print("archive: %d bytes" % os.path.getsize(archive))
    key = linked_build_key(build)
    versions = debian_versions(key)
    check(sorted(versions) == sorted(LIBRARIES), "the build key names the four libraries: %s" % versions)

    with tarfile.open(archive, "r:xz") as tar:
        members = tar.getmembers()
        names = [m.name for m in members]
        check(names == sorted(names, key=lambda n: n.encode().split(b"/")), "members are in name order")
        check(all(m.uid == 0 and m.gid == 0 and m.uname in ("", "root") for m in members),
              "members are owned by root")
        check(len({m.mtime for m in members}) == 1, "members carry one time stamp")
        check(all(n == TOP or n.startswith(TOP + "/") for n in names), "members lie under %s/" % TOP)
        with tempfile.TemporaryDirectory() as scratch:
            tar.extractall(scratch)
            top = os.path.join(scratch, TOP)
            trees = {name: os.path.join(top, "%s-%s" % (name, upstream(versions.get(name, "?"))))
                     for name in LIBRARIES}
            found = sorted(e for e in os.listdir(top) if os.path.isdir(os.path.join(top, e)))
            check(found == sorted([os.path.basename(t) for t in trees.values()] + ["tools"]),
                  "the archive holds the four source trees: %s" % " ".join(found))
            for name, tree in trees.items():
                if os.path.isdir(tree):
                    check_tree(tree, name, versions[name])
            check(read(os.path.join(top, "build.key")) == key,
                  "build.key is the key of the FFmpeg that the build linked")
            cross = os.path.join(trees["dav1d"], "mingw-cross.txt")
            check(os.path.isfile(cross) and b"x86_64-w64-mingw32-gcc" in read(cross),
                  "dav1d's tree holds the cross file its configure line names")
            for script in ("ffmpeg-windows.sh", "cache-folder.sh"):
                path = os.path.join(top, "tools", script)
                check(os.path.isfile(path) and read(path) == read(os.path.join(source, "tools", script)),
                      "tools/%s is the build script" % script)
            readme = os.path.join(top, "README.txt")
            check(os.path.isfile(readme) and b"build.key" in read(readme), "README.txt tells what is inside")

    licence = read(os.path.join(source, "setup", "license.txt"))
    check(licence in read(setup), "setup.exe carries the agreement of setup/license.txt")
    check(ARCHIVE.encode() in licence, "the agreement names %s" % ARCHIVE)

    print("%d failed" % len(failures) if failures else "all checks passed")
    return 1 if failures else 0


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1], sys.argv[2]))
