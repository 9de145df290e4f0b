#!/usr/bin/python3
"""A read-only FUSE filesystem holding a copy of one file, whose reads fail
with EIO as a failing disk's do once they reach past a given offset. Needs
Debian's python3-fusepy, which serves /usr/bin/python3.

Usage: failing_reads_fs.py SOURCE FAIL_FROM MOUNTPOINT
Mounts, goes to the background once the file can be read, and serves until
unmounted (fusermount -u MOUNTPOINT)."""
import errno
import os
import stat
import sys

from fusepy import FUSE, FuseOSError, Operations


class FailingReads(Operations):
    def __init__(self, source, fail_from):
        self.name = "/" + os.path.basename(source)
        with open(source, "rb") as f:
            self.data = f.read()
        self.fail_from = fail_from

    def getattr(self, path, fh=None):
        if path == "/":
            return dict(st_mode=stat.S_IFDIR | 0o555, st_nlink=2)
        if path == self.name:
            return dict(st_mode=stat.S_IFREG | 0o444, st_nlink=1, st_size=len(self.data))
        raise FuseOSError(errno.ENOENT)

    def readdir(self, path, fh):
        return [".", "..", self.name[1:]]

    def read(self, path, size, offset, fh):
        if offset < len(self.data) and offset + size > self.fail_from:
            raise FuseOSError(errno.EIO)
        return self.data[offset:offset + size]


if __name__ == "__main__":
    source, fail_from, mountpoint = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    # direct_io: every read reaches this filesystem as the reader asked for
    # it, none is served from or widened by the page cache.
    FUSE(FailingReads(source, fail_from), mountpoint, foreground=False, ro=True, direct_io=True)
