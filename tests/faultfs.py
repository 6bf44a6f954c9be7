#!/usr/bin/env python3
"""Failing disks for the end-to-end tests: a FUSE file system that serves,
for each folder NAME of CASES, one file, NAME/USER.BBS, whose bytes are
those of CASES/NAME/fixture and whose reads fail with EIO from byte
CASES/NAME/fail_at on, as a bad sector does.

    faultfs.py CASES MOUNTPOINT

A read that spans FAIL_AT delivers the bytes before it; one that starts at
or past it gets EIO; one that starts at or past the end of the file gets
nothing, whatever FAIL_AT is. The file may be opened for writing, as the
board's file is, but any write or truncation is refused and noted in
CASES/NAME/disk.log, so that a test can show that nothing tried to change
the user file. One mount serves every case, so that a busy machine starts
one file system, not one a case.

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

NAME = "USER.BBS"


class Disk:
    """One case's file."""

    def __init__(self, folder):
        self.fd = os.open(os.path.join(folder, "fixture"), os.O_RDONLY)
        self.size = os.fstat(self.fd).st_size
        with open(os.path.join(folder, "fail_at")) as f:
            self.fail_at = int(f.read())
        self.log = os.path.join(folder, "disk.log")


class FaultFS(Operations):
    def __init__(self, cases):
        self.disks = {name: Disk(os.path.join(cases, name)) for name in os.listdir(cases)
                      if os.path.isfile(os.path.join(cases, name, "fixture"))}
        self.now = time.time()

    def disk(self, path):
        parts = path.strip("/").split("/")
        if len(parts) != 2 or parts[1] != NAME or parts[0] not in self.disks:
            raise FuseOSError(errno.ENOENT)
        return self.disks[parts[0]]

    def note(self, path, what):
        with open(self.disk(path).log, "a") as f:
            f.write(what + "\n")

    def getattr(self, path, fh=None):
        parts = path.strip("/").split("/")
        if path == "/" or (len(parts) == 1 and parts[0] in self.disks):
            mode, size = stat.S_IFDIR | 0o755, 0
        else:
            mode, size = stat.S_IFREG | 0o644, self.disk(path).size
        return {"st_mode": mode, "st_nlink": 1, "st_size": size, "st_uid": os.getuid(),
                "st_gid": os.getgid(), "st_atime": self.now, "st_mtime": self.now,
                "st_ctime": self.now}

    def readdir(self, path, fh):
        if path == "/":
            return [".", ".."] + sorted(self.disks)
        if path.strip("/") in self.disks:
            return [".", "..", NAME]
        raise FuseOSError(errno.ENOENT)

    def open(self, path, flags):
        self.disk(path)
        if flags & os.O_TRUNC:
            self.note(path, "open with O_TRUNC")
            raise FuseOSError(errno.EROFS)
        return 0

    def read(self, path, size, offset, fh):
        disk = self.disk(path)
        if offset >= disk.size:
            return b""
        if offset >= disk.fail_at:
            raise FuseOSError(errno.EIO)
        end = min(offset + size, disk.fail_at, disk.size)
        return os.pread(disk.fd, end - offset, offset)

    def write(self, path, data, offset, fh):
        self.note(path, "write of %d bytes at %d" % (len(data), offset))
        raise FuseOSError(errno.EROFS)

    def truncate(self, path, length, fh=None):
        self.note(path, "truncate to %d" % length)
        raise FuseOSError(errno.EROFS)


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: faultfs.py CASES MOUNTPOINT")
    cases, mountpoint = sys.argv[1:]
    FUSE(FaultFS(cases), mountpoint, foreground=True, nothreads=True, direct_io=True,
         fsname="faultfs")


if __name__ == "__main__":
    main()
