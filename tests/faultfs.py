#!/usr/bin/env python3
"""A failing disk for the end-to-end tests: a FUSE file system that serves
one file, USER.BBS, whose bytes are those of FIXTURE and whose reads fail
with EIO from byte FAIL_AT on, as a bad sector does.

    faultfs.py FIXTURE FAIL_AT MOUNTPOINT LOG

A read that spans FAIL_AT delivers the bytes before it; one that starts at
or past it gets EIO; one that starts at or past the end of the file gets
nothing, whatever FAIL_AT is. The file may be opened for writing, as the
board's file is, but any write or truncation is refused and noted in LOG,
so that a test can show that nothing tried to change the user file.

Mounted in the foreground with direct_io, so that every read(2) of the
program under test reaches read() below with its own offset and size,
however that program buffers. Needs python3-fusepy and /dev/fuse.
"""
import errno
import os
import stat
import sys
import time

from fusepy import FUSE, FuseOSError, Operations

NAME = "/USER.BBS"


class FaultFS(Operations):
    def __init__(self, fixture, fail_at, log):
        self.fd = os.open(fixture, os.O_RDONLY)
        self.size = os.fstat(self.fd).st_size
        self.fail_at = fail_at
        self.log = log
        self.now = time.time()

    def note(self, what):
        with open(self.log, "a") as f:
            f.write(what + "\n")

    def getattr(self, path, fh=None):
        if path == "/":
            mode, size = stat.S_IFDIR | 0o755, 0
        elif path == NAME:
            mode, size = stat.S_IFREG | 0o644, self.size
        else:
            raise FuseOSError(errno.ENOENT)
        return {"st_mode": mode, "st_nlink": 1, "st_size": size, "st_uid": os.getuid(),
                "st_gid": os.getgid(), "st_atime": self.now, "st_mtime": self.now,
                "st_ctime": self.now}

    def readdir(self, path, fh):
        return [".", "..", NAME[1:]]

    def open(self, path, flags):
        if path != NAME:
            raise FuseOSError(errno.ENOENT)
        if flags & os.O_TRUNC:
            self.note("open with O_TRUNC")
            raise FuseOSError(errno.EROFS)
        return 0

    def read(self, path, size, offset, fh):
        if offset >= self.size:
            return b""
        if offset >= self.fail_at:
            raise FuseOSError(errno.EIO)
        end = min(offset + size, self.fail_at, self.size)
        return os.pread(self.fd, end - offset, offset)

    def write(self, path, data, offset, fh):
        self.note("write of %d bytes at %d" % (len(data), offset))
        raise FuseOSError(errno.EROFS)

    def truncate(self, path, length, fh=None):
        self.note("truncate to %d" % length)
        raise FuseOSError(errno.EROFS)


def main():
    if len(sys.argv) != 5:
        sys.exit("usage: faultfs.py FIXTURE FAIL_AT MOUNTPOINT LOG")
    fixture, fail_at, mountpoint, log = sys.argv[1:]
    FUSE(FaultFS(fixture, int(fail_at), log), mountpoint, foreground=True, nothreads=True,
         direct_io=True, fsname="faultfs")


if __name__ == "__main__":
    main()
