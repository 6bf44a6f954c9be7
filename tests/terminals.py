#!/usr/bin/env python3
"""No name can drive or break a terminal, in any kind of locale: userlist is
run on a pseudo-terminal, and in tmux, a real terminal emulator, on a user
file whose records hold every byte from 0x01 to 0xFF in each column.

    terminals.py USERLIST

For each locale, the bytes that reach the terminal hold no control byte but
the line end and none from 0x80 to 0x9F; in the UTF-8 locales they are
valid UTF-8 with no C1 character, and match iconv's conversion through
every code page. tmux draws each line 62 columns wide, the columns in
place and nothing past them. USERLIST_CODEPAGE=raw gives the bytes
themselves; a file and a pipe get them in every locale. A terminal that
goes away under the listing ends it with the write report.
USERLIST_EMULATOR, when set, runs the tool. Exits 77 (skipped) where the
machine has no pseudo-terminal or no tmux, or fails then when
USERLIST_NEED_ALL=1.
"""
import os
import pty
import select
import shutil
import subprocess
import sys
import tempfile
import time

# Each kind of locale, and whether its character set is UTF-8. None: the
# environment has no locale variable at all.
LOCALES = [
    ({"LC_ALL": "C.UTF-8"}, True),
    ({"LC_CTYPE": "UTF-8"}, True),
    ({"LANG": "de_DE.utf8@euro"}, True),
    ({"LC_ALL": "C"}, False),
    ({"LC_ALL": "POSIX"}, False),
    (None, False),
    ({"LANG": "en_US.ISO-8859-1"}, False),
    ({"LANG": "de_DE@euro"}, False),
    ({"LANG": "ja_JP.eucJP"}, False),
    ({"LANG": "zh_TW.BIG5"}, False),
    ({"LANG": "en_US.UTF-7"}, False),
    ({"LANG": "en_US.UTF7"}, False),
    ({"LC_ALL": "", "LC_CTYPE": "C", "LANG": "C.UTF-8"}, False),
]
CODE_PAGES = (437, 737, 775, 850, 852, 855, 857, 858, 860, 861, 862, 863, 865, 866, 869)
WIDTHS = (20, 24, 14)
# The width of tmux's pane: wider than a line, so that a line too long shows.
PANE = 80
OFFSETS = (0, 36, 93)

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


def texts():
    """The texts of the records: every byte from 0x01 to 0xFF, fourteen a
    record, so that each lies in each column; and an empty one."""
    every = bytes(range(1, 256))
    return [every[i:i + 14] for i in range(0, len(every), 14)] + [b""]


def user_file():
    records = bytearray()
    for t in texts():
        rec = bytearray(180)
        for at in OFFSETS:
            rec[at:at + len(t)] = t
        rec[140] = 3
        records += rec
    return bytes(records)


def lines(convert):
    """The listing, each text's bytes through convert."""
    out = []
    for t in texts():
        cols = [convert(t[:w]) + " " * (w - len(t[:w])) for w in WIDTHS]
        out.append("W " + " ".join(cols))
    return out


def marked(t, high):
    return "".join("?" if b < 0x20 or b == 0x7F or (high and b >= 0x80) else chr(b) for b in t)


CONVERTED = {}


def iconv(page, t):
    """t through code page page by iconv, the controls marked; "?" for a
    byte that iconv refuses."""
    out = ""
    for b in t:
        if b < 0x20 or b == 0x7F:
            out += "?"
        elif b < 0x80:
            out += chr(b)
        else:
            if (page, b) not in CONVERTED:
                run = subprocess.run(["iconv", "-f", "CP%d" % page, "-t", "UTF-8"],
                                     input=bytes([b]), capture_output=True)
                CONVERTED[page, b] = run.stdout.decode("utf-8") if run.returncode == 0 else "?"
            out += CONVERTED[page, b]
    return out


def environment(locale, extra=None):
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin")}
    env.update(locale or {})
    env.update(extra or {})
    return env


def command(tool):
    return os.environ.get("USERLIST_EMULATOR", "").split() + [tool]


def on_pty(tool, folder, env):
    """What the tool writes to a pseudo-terminal, and its standard error."""
    master, slave = pty.openpty()
    err = tempfile.TemporaryFile()
    proc = subprocess.Popen(command(tool), cwd=folder, env=env, stdin=subprocess.DEVNULL,
                            stdout=slave, stderr=err)
    os.close(slave)
    data = b""
    while True:
        ready, _, _ = select.select([master], [], [], 30)
        if not ready:
            proc.kill()
            break
        try:
            chunk = os.read(master, 65536)
        except OSError:
            break
        if not chunk:
            break
        data += chunk
    os.close(master)
    proc.wait()
    err.seek(0)
    return data, err.read(), proc.returncode


def terminal_closed(tool, folder):
    """A terminal that goes away under the listing, as a window closed: the
    first write that fails ends the run, with the write report, where the
    user file never ends."""
    zero = os.path.join(folder, "zero")
    os.mkdir(zero)
    os.symlink("/dev/zero", os.path.join(zero, "USER.BBS"))
    master, slave = pty.openpty()
    err = tempfile.TemporaryFile()
    proc = subprocess.Popen(command(tool), cwd=zero, env=environment({"LC_ALL": "C"}),
                            stdin=subprocess.DEVNULL, stdout=slave, stderr=err)
    os.close(slave)
    ready, _, _ = select.select([master], [], [], 30)
    if ready:
        os.read(master, 1)
    os.close(master)
    try:
        status = proc.wait(timeout=30)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()
        fail("terminal closed: the listing goes on without it")
        return
    err.seek(0)
    report = err.read()
    if status != 1 or report != b"\nFile I/O Error!\n\tError writing standard output\n":
        fail("terminal closed: status %s, standard error %r" % (status, report))


def check_bytes(name, data, utf8):
    """No control byte but CR LF; none from 0x80 to 0x9F; in UTF-8, valid
    UTF-8 with no C1 character."""
    text = data.replace(b"\r\n", b"")
    if utf8:
        try:
            chars = text.decode("utf-8")
        except UnicodeDecodeError as e:
            fail("%s: not UTF-8: %s" % (name, e))
            return
        bad = [c for c in chars if ord(c) < 0x20 or 0x7F <= ord(c) <= 0x9F]
    else:
        bad = [b for b in text if b < 0x20 or b >= 0x7F]
    if bad:
        fail("%s: control or high bytes reach the terminal: %r" % (name, bad[:8]))


def width(line):
    """The columns that a line of the screen shows: up to its last cell that
    is not blank. A screen cannot tell a blank written from one never
    written, and tmux keeps them up to the last cell written, or to the
    pane's edge, as its version has it."""
    return len(line.rstrip(" "))


def in_tmux(tool, folder, env, count):
    """The lines of the listing on the screen that tmux draws, each as
    capture-pane gives it, trailing blanks kept, once it shows count of
    them: the tool may end before tmux has drawn all it wrote."""
    # A server of its own for each case: one just killed may still hold the
    # last case's socket, and a new session there fails.
    in_tmux.servers += 1
    socket = os.path.join(folder, "tmux%d.socket" % in_tmux.servers)
    args = " ".join("%s=%s" % kv for kv in env.items() if kv[0] != "PATH")
    shell = "cd '%s' && env -i PATH=\"$PATH\" %s %s 2>/dev/null; tmux -S '%s' wait-for -S done; sleep 30" % (
        folder, args, " ".join(command(tool)), socket)
    tmux = ["tmux", "-S", socket, "-f", "/dev/null"]
    # tmux itself reads UTF-8, as a terminal emulator on a UTF-8 desktop
    # does, and runs the command through a plain sh, whatever the caller's
    # login shell and its startup files.
    tenv = dict(os.environ, LC_ALL="C.UTF-8", SHELL="/bin/sh")
    tenv.pop("USERLIST_CODEPAGE", None)
    subprocess.run(tmux + ["new-session", "-d", "-x", str(PANE), "-y", "40", shell], env=tenv,
                   check=True)
    try:
        subprocess.run(["timeout", "30"] + tmux + ["wait-for", "done"], env=tenv, check=True)
        deadline = time.monotonic() + 20
        while True:
            screen = subprocess.run(tmux + ["capture-pane", "-p", "-N", "-t", "0"], env=tenv,
                                    capture_output=True, check=True).stdout.decode("utf-8")
            drawn = [line for line in screen.split("\n") if line.startswith("W ")]
            if len(drawn) >= count or time.monotonic() > deadline:
                return drawn
            time.sleep(0.05)
    finally:
        subprocess.run(tmux + ["kill-server"], env=tenv, capture_output=True)


in_tmux.servers = 0


def main():
    tool = os.path.abspath(sys.argv[1])
    try:
        os.close(os.open(os.ttyname(pty.openpty()[1]), os.O_RDWR))
    except OSError:
        lack("a pseudo-terminal")
    if shutil.which("tmux") is None:
        lack("tmux")
    if shutil.which("iconv") is None:
        lack("iconv")
    folder = tempfile.mkdtemp()
    try:
        with open(os.path.join(folder, "USER.BBS"), "wb") as f:
            f.write(user_file())
        as_bytes = lines(lambda t: t.decode("latin-1"))
        ascii_lines = lines(lambda t: marked(t, True))
        for locale, utf8 in LOCALES:
            name = "locale %s" % (locale or "none")
            env = environment(locale)
            data, err, status = on_pty(tool, folder, env)
            if status != 0 or err != b"End of input.\n":
                fail("%s: status %s, standard error %r" % (name, status, err))
            check_bytes(name, data, utf8)
            want = lines(lambda t: iconv(437, t)) if utf8 else ascii_lines
            got = data.decode("utf-8" if utf8 else "latin-1", "replace").split("\r\n")
            if got[:-1] != want or got[-1] != "":
                fail("%s: the listing is not the one expected" % name)
            drawn = in_tmux(tool, folder, env, len(want))
            if len(drawn) != len(want) or any(width(line) > 62 for line in drawn):
                fail("%s: tmux draws lines of %s columns" % (name, sorted({width(l) for l in drawn})))
            elif [line.ljust(PANE) for line in drawn] != [line.ljust(PANE) for line in want]:
                fail("%s: tmux draws other lines than the listing" % name)
            # A file and a pipe get the bytes, in every locale.
            run = subprocess.run(command(tool), cwd=folder, env=env, capture_output=True,
                                 stdin=subprocess.DEVNULL)
            if run.stdout != ("\n".join(as_bytes) + "\n").encode("latin-1"):
                fail("%s: a pipe does not get the bytes" % name)
        terminal_closed(tool, folder)
        # Every code page on a UTF-8 terminal, as iconv has it; raw, the bytes.
        for page in CODE_PAGES:
            for setting in ("%d" % page, "cp%d" % page):
                data, _, _ = on_pty(tool, folder, environment({"LC_ALL": "C.UTF-8"},
                                                              {"USERLIST_CODEPAGE": setting}))
                check_bytes("code page %s" % setting, data, True)
                if data.decode("utf-8", "replace").split("\r\n")[:-1] != lines(
                        lambda t: iconv(page, t)):
                    fail("code page %s: not what iconv makes of the bytes" % setting)
        for locale, _ in LOCALES:
            data, _, _ = on_pty(tool, folder, environment(locale, {"USERLIST_CODEPAGE": "raw"}))
            if data.decode("latin-1").split("\r\n")[:-1] != lines(lambda t: marked(t, False)):
                fail("raw in locale %s: not the bytes, controls marked" % (locale or "none"))
    finally:
        shutil.rmtree(folder)
    print("terminals: %d locales, %d code pages, %d failed" % (len(LOCALES), len(CODE_PAGES), failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
