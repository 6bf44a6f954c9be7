#!/usr/bin/env python3
"""The Windows console that refuses the listing: userlist runs under wine on
a pseudo-terminal, where wine gives its programs a console, with standard
output on that console opened for reading alone (CONREAD starts it so): a
handle with a console mode, as a terminal has, on which every write fails.

    console.py USERLIST MKUSERBBS CONREAD

Both ways to the console fail alike: the console's own, in UTF-8 through
the code page, and the bytes themselves (USERLIST_CODEPAGE=raw); each for
a listing far longer than one piece of the console's writes and one block
of the lister's, and for a sparse user file of 100 GiB, which stands for
one that never ends: only a run that stops at the first failed write gets
through it in time. Each ends with the write report and status 1.
USERLIST_EMULATOR runs the Windows programs. Exits 77 (skipped) where the
machine has no pseudo-terminal, or fails then when USERLIST_NEED_ALL=1.
"""
import os
import pty
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

REPORT = b"\r\nFile I/O Error!\r\n\tError writing standard output\r\n"
# A run that stops at the failed write takes a second or two under wine.
LIMIT = 60

failed = 0


def fail(what):
    global failed
    print("FAIL: " + what)
    failed += 1


def lack(what):
    if os.environ.get("USERLIST_NEED_ALL") == "1":
        print("FAIL: this machine lacks %s (USERLIST_NEED_ALL=1)" % what)
        sys.exit(1)
    print("skipped: this machine lacks %s" % what)
    sys.exit(77)


def command(*args):
    return os.environ.get("USERLIST_EMULATOR", "").split() + list(args)


def on_console(scratch, folder, conread, tool, env):
    """The tool's standard error and status, run by conread on a console:
    wine gives one to a program on a pseudo-terminal. A run that overruns
    is ended."""
    # Wine starts a program's child outside its parent's tree, but in its
    # process group: the run's own, whose leader, once this script has gone
    # (cut off however it was), takes the scratch folder away and ends it.
    group = subprocess.Popen(["sh", "-c", 'while kill -0 "$0" 2>/dev/null; do sleep 1; done; '
                              'rm -rf "$1"; kill -KILL 0', str(os.getpid()), scratch],
                             process_group=0)
    master, slave = pty.openpty()
    err = tempfile.TemporaryFile()
    proc = subprocess.Popen(command(conread, os.path.basename(tool)), cwd=folder, env=env,
                            stdin=slave, stdout=slave, stderr=err, process_group=group.pid)
    os.close(slave)
    deadline = time.monotonic() + LIMIT
    status = None
    # What reaches the terminal is wine's own; it is read so that no write
    # of wine's waits on a full terminal.
    while status is None:
        ready, _, _ = select.select([master], [], [], 0.1)
        if ready:
            try:
                os.read(master, 65536)
            except OSError:
                pass
        status = proc.poll()
        if status is None and time.monotonic() > deadline:
            status = "still running after %d s" % LIMIT
    os.killpg(group.pid, signal.SIGKILL)
    proc.wait()
    group.wait()
    os.close(master)
    err.seek(0)
    return err.read(), status


def main():
    tool, mkuserbbs, conread = sys.argv[1:4]
    try:
        os.close(os.openpty()[0])
    except OSError:
        lack("a pseudo-terminal")
    env = dict(os.environ)
    env.pop("USERLIST_CODEPAGE", None)
    with tempfile.TemporaryDirectory() as top:
        long_file = os.path.join(top, "long")
        endless = os.path.join(top, "endless")
        for folder in (long_file, endless):
            os.mkdir(folder)
            # The tool is started by name, from its own folder's copy, as
            # conread takes a Windows command line.
            shutil.copy(tool, folder)
        # Five thousand lines of 64 bytes: 78 of the console's pieces of
        # 4096 characters, more than two of the lister's blocks.
        with open(os.path.join(long_file, "USER.BBS"), "wb") as f:
            subprocess.run(command(mkuserbbs, "-n", "5000"), stdout=f, env=env, check=True)
        with open(os.path.join(endless, "USER.BBS"), "wb") as f:
            f.truncate(100 << 30)
        cases = 0
        for setting in (None, "raw"):
            run_env = dict(env)
            if setting:
                run_env["USERLIST_CODEPAGE"] = setting
            for folder, what in ((long_file, "5000 users"), (endless, "a sparse file of 100 GiB")):
                name = "%s, code page %s" % (what, setting or "default")
                err, status = on_console(top, folder, conread, tool, run_env)
                cases += 1
                wrong = []
                if status != 1:
                    wrong.append("status %s, not 1" % status)
                if err != REPORT:
                    wrong.append("standard error %r, not %r" % (err, REPORT))
                if wrong:
                    fail("%s: %s" % (name, "; ".join(wrong)))
    print("console: %d cases, %d failed" % (cases, failed))
    sys.exit(1 if failed else 0)


main()
