#!/usr/bin/python3
"""A writable FUSE filesystem held in memory that accepts every write but
fails to put the files on its disk: fsync fails with EIO, as a network disk
(SMB, NFS) reports a write failure only when the data are written back.
It also lists a file "unreadable.3gp" whose entry cannot be read (EIO), as
a damaged entry or one on a disk that stopped answering. Needs Debian's
python3-fusepy, which serves /usr/bin/python3.

Usage: failing_writeback_fs.py MOUNTPOINT
Mounts, goes to the background once mounted, and serves until unmounted
(fusermount -u MOUNTPOINT)."""
import errno
import stat
import sys
import time

from fusepy import FUSE, FuseOSError, Operations

UNREADABLE = "/unreadable.3gp"


class FailingWriteback(Operations):
    def __init__(self):
        self.files = {}  # name ("/x.3gp") -> bytearray
        self.now = time.time()

    def _file(self, path):
        if path not in self.files:
            raise FuseOSError(errno.ENOENT)
        return self.files[path]

    def getattr(self, path, fh=None):
        times = dict(st_atime=self.now, st_mtime=self.now, st_ctime=self.now)
        if path == "/":
            return dict(st_mode=stat.S_IFDIR | 0o777, st_nlink=2, **times)
        if path == UNREADABLE:
            raise FuseOSError(errno.EIO)
        return dict(st_mode=stat.S_IFREG | 0o666, st_nlink=1, st_size=len(self._file(path)), **times)

    def readdir(self, path, fh):
        return [".", "..", UNREADABLE[1:]] + [name[1:] for name in self.files]

    def create(self, path, mode, fi=None):
        if path == UNREADABLE:
            raise FuseOSError(errno.EIO)
        self.files[path] = bytearray()
        return 0

    def open(self, path, flags):
        self._file(path)
        return 0

    def read(self, path, size, offset, fh):
        return bytes(self._file(path)[offset:offset + size])

    def write(self, path, data, offset, fh):
        data_file = self._file(path)
        if len(data_file) < offset:
            data_file.extend(b"\0" * (offset - len(data_file)))
        data_file[offset:offset + len(data)] = data
        return len(data)

    def truncate(self, path, length, fh=None):
        data_file = self._file(path)
        del data_file[length:]
        data_file.extend(b"\0" * (length - len(data_file)))

    def unlink(self, path):
        self._file(path)
        del self.files[path]

    def utimens(self, path, times=None):
        return 0

    def chmod(self, path, mode):
        return 0

    def chown(self, path, uid, gid):
        return 0

    def flush(self, path, fh):
        return 0

    def release(self, path, fh):
        return 0

    def fsync(self, path, datasync, fh):
        raise FuseOSError(errno.EIO)


if __name__ == "__main__":
    FUSE(FailingWriteback(), sys.argv[1], foreground=False, direct_io=True)
