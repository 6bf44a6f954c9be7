#!/usr/bin/env python3
"""End-to-end tests of a live board: userlist lists a user file of 10^5
records while a second process changes it as the board does, rewriting
records in place, appending new users, and packing the file (truncating it).
The listing goes into a pipe that is read slowly, so that the changes land
in the middle of the scan.

    live.py USERLIST MKUSERBBS

USERLIST_EMULATOR, when set, is the emulator of a cross build, which runs
both programs.
Every line written must be well formed, and the run must end with
"End of input." and status 0, or a read report and status 1: never a crash
or a hang.
"""
import os
import re
import shlex
import subprocess
import sys
import tempfile
import threading
import time

RECORDS = 100_000
REC_LEN = 180
LETTERS = b"DLNWPFECA-SHT "
# Lines end as the platform's do: CR LF for a Windows build under wine.
END = b"\r\n" if sys.argv[1].endswith(".exe") else b"\n"
LINE = 62 + len(END)
READ_REPORT = re.compile(rb"(\r?\n)File I/O Error!\1\tError reading USER\.BBS \(\d+\)\1")


def record(name):
    rec = bytearray(REC_LEN)
    rec[0:len(name)] = name
    rec[36:41] = b"Moved"
    rec[140:142] = (3).to_bytes(2, "little")
    return bytes(rec)


def rewrite(path, run):
    """Rewrites records ahead of the scan and behind it, over and over."""
    new = [record(b"Renamed User %d" % i) for i in range(2)]
    with open(path, "r+b", buffering=0) as f:
        i = 0
        while run.poll() is None:
            at = (i * 7919) % RECORDS
            f.seek(at * REC_LEN)
            f.write(new[i % 2])
            i += 1
            changes[0] = i
            time.sleep(0.0002)


def append(path, run):
    """Appends new users until the listing ends."""
    with open(path, "ab", buffering=0) as f:
        i = 0
        while run.poll() is None and i < 200_000:
            f.write(record(b"New User %d" % i))
            i += 1
            changes[0] = i
            time.sleep(0.0002)


def pack(path, run):
    """Cuts the file to half, then to a tenth, while it is being listed;
    notes for each cut that came while the listing was still going the
    records kept and the lines that the reader had by then."""
    for keep in (RECORDS // 2, RECORDS // 10):
        time.sleep(0.15)
        if run.poll() is not None:
            break
        had = received[0] // LINE
        os.truncate(path, keep * REC_LEN)
        cuts.append((keep, had))
        changes[0] += 1


# What the board has done while the listing is read: changes made, bytes
# read, the cuts of a pack.
changes = [0]
received = [0]
cuts = []
# The lines that the tool may have written past what the reader had when
# the file was cut: the pipe's 64 KiB, the lister's block of lines and the
# chunk in hand, well over.
SLACK = 4000


def well_formed(out):
    if len(out) % LINE:
        return "output of %d bytes is not whole lines" % len(out)
    for at in range(0, len(out), LINE):
        line = out[at:at + LINE]
        if (line[0] not in LETTERS or line[1:2] != b" " or line[22:23] != b" " or
                line[47:48] != b" " or line[62:] != END or b"\n" in line[:62]):
            return "bad line %d: %r" % (at // LINE + 1, line)
    return None


def live(name, change, mkuserbbs, userlist, emulator, folder):
    path = os.path.join(folder, "USER.BBS")
    # The tool's settings are the test's, not its caller's.
    env = {k: v for k, v in os.environ.items() if k != "USERLIST_CODEPAGE"}
    env["LC_ALL"] = "C"
    with open(path, "wb") as f:
        subprocess.run(emulator + [mkuserbbs, "-n", str(RECORDS)], stdout=f, check=True, env=env)
    run = subprocess.Popen(emulator + [userlist], cwd=folder, stdin=subprocess.DEVNULL,
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env)
    changes[0] = received[0] = 0
    cuts.clear()
    out = bytearray()
    writer = threading.Thread(target=change, args=(path, run))
    writer.start()
    # A reader slow enough that the scan takes about a second.
    while True:
        part = run.stdout.read1(8192)
        if not part:
            break
        out += part
        received[0] = len(out)
        time.sleep(0.001)
    # What the board did while the listing was still being written.
    changed = changes[0]
    try:
        err = run.stderr.read()
        status = run.wait(timeout=60)
    except subprocess.TimeoutExpired:
        run.kill()
        return "hangs"
    writer.join()
    problem = well_formed(bytes(out))
    if problem:
        return problem
    if status == 0 and err == b"End of input." + END:
        pass
    elif status == 1 and READ_REPORT.fullmatch(err):
        pass
    else:
        return "status %d with standard error %r" % (status, err)
    lines = len(out) // LINE
    if change is rewrite and lines != RECORDS:
        return "%d lines, not %d" % (lines, RECORDS)
    if change is append and lines < RECORDS:
        return "%d lines, fewer than the %d first users" % (lines, RECORDS)
    if not changed:
        return "the listing ended before the board could change the file"
    if change is pack:
        keep, had = cuts[-1]
        if lines > max(keep, had + SLACK):
            return ("%d lines: the listing went on past the packed file's end (%d records "
                    "kept, %d lines read when it was cut)" % (lines, keep, had))
    return None


def main():
    userlist, mkuserbbs = (os.path.abspath(a) for a in sys.argv[1:3])
    emulator = shlex.split(os.environ.get("USERLIST_EMULATOR", ""))
    passed = failed = 0
    for name, change in (("records rewritten in place", rewrite),
                         ("users appended", append), ("file packed", pack)):
        with tempfile.TemporaryDirectory() as folder:
            problem = live(name, change, mkuserbbs, userlist, emulator, folder)
        if problem:
            print("FAIL: %s: %s" % (name, problem))
            failed += 1
        else:
            passed += 1
    print("live: %d passed, %d failed" % (passed, failed))
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
