#!/usr/bin/env python3
"""What the README and the manual page tell an operator, against the tool
and the machines it runs on: every message that the tool's source can
print is in both, and in the manual of Windows and of DOS, which with
their readmes speak of nothing of Linux; its tables say which file runs
on each Raspberry Pi, and what those machines and kernels print; every file name of
a release names the project's version, the changelog's newest; and the
README's prose is short.

    docs.py SOURCE_DIR
"""
import os
import re
import shutil
import subprocess
import sys

src = sys.argv[1]
passed = failed = 0


def check(name, ok, detail=""):
    global passed, failed
    if ok:
        passed += 1
    else:
        failed += 1
        print(f"FAIL: {name}" + (f": {detail}" if detail else ""))


def read(path):
    with open(os.path.join(src, path), encoding="utf-8") as f:
        return f.read()


def flat(text):
    return " ".join(text.split())


readme = read("README.md")
version = re.search(r"project\(userlist VERSION ([0-9.]+)", read("CMakeLists.txt")).group(1)


# Every message: each string literal of the tool's source that holds words
# (a space or a "!"), cut at its formatting directives, whose pieces of
# text must each appear in the README and the rendered manual. The tables
# of code pages and the DOS start-up code hold no messages.
def messages():
    pieces = set()
    for name in sorted(os.listdir(os.path.join(src, "src"))):
        if not name.endswith((".cpp", ".h")) or name in ("codepages.cpp", "dos_runtime.cpp"):
            continue
        for line in read(os.path.join("src", name)).splitlines():
            if line.lstrip().startswith(("//", "#include")):
                continue
            for literal in re.findall(r'"((?:[^"\\]|\\.)*)"', line):
                if " " not in literal and "!" not in literal:
                    continue
                text = literal.replace("\\n", " ").replace("\\t", " ")
                for piece in re.split(r"%[-+ #0-9.]*[a-z]*", text):
                    piece = piece.strip(" :()=")
                    if sum(c.isalpha() for c in piece) > 1:
                        pieces.add(piece)
    return pieces


if shutil.which("groff") is None:
    if os.environ.get("USERLIST_NEED_ALL") == "1":
        print("FAIL: this machine lacks groff (USERLIST_NEED_ALL=1)")
        sys.exit(1)
    print("skipped: this machine lacks groff (apt-get install groff-base)")
    sys.exit(77)
found = messages()
check("messages found in the source", len(found) >= 5, f"only {sorted(found)}")


def render(*registers):
    """The manual as text, one paragraph to a line, for each system as its
    package carries it: groff's warnings are failures too."""
    done = subprocess.run(["groff", "-man", "-Tascii", "-ww", "-rLL=4000n", "-P-cbou",
                           *registers, os.path.join(src, "docs", "userlist.1")],
                          capture_output=True, text=True)
    check(f"the manual renders {' '.join(registers) or 'for Linux'} without a warning",
          done.returncode == 0 and not done.stderr, done.stderr.strip())
    return done.stdout


manual = render()
for where, text in (("README.md", readme.replace("`", "")), ("the manual", manual)):
    text = flat(text)
    for piece in sorted(found):
        check(f"{where} names the message {piece!r}", piece in text)
    check(f"{where} names the null device's report", "Error opening /dev/null" in text)

# The Windows and DOS zips' texts, the manual rendered for each and its
# readme: every message, the null device's report as DOS prints it and
# not on Windows, where a closed stream's number stays in use and no
# stand-in is opened, and nothing of Linux's: no command, path, user or
# signal that the system has not.
unix = re.compile(r"\b(?:grep|cp|sudo|apt|dpkg|root|SIGPIPE|iconv|chmod|chattr|head|wc|ls|man"
                  r"|locale|LC_ALL|LC_CTYPE|LANG|UTF-8|Linux|Debian)\b|named pipe|/usr/|/dev/|~/"
                  r"|\b[a-z]+\(\d\)")
for system, register, readme_file, null in (("Windows", "-rwindows=1", "windows-readme.txt", False),
                                            ("DOS", "-rdos=1", "dos-readme.txt", True)):
    text = flat(render(register))
    for piece in sorted(found):
        check(f"the {system} manual names the message {piece!r}", piece in text)
    check(f"the {system} manual {'names' if null else 'leaves out'} the null device's report",
          ("Error opening NUL" in text) == null)
    for where, words in ((f"the {system} manual", text),
                         (f"docs/{readme_file}", flat(read(os.path.join("docs", readme_file))))):
        said = sorted({m.group(0) for m in unix.finditer(words)})
        check(f"{where} speaks of no other system", not said, f"says {said}")
        # wine runs the tests, never the reader's tool.
        check(f"{where} speaks of no wine", not re.search(r"\bwine\b", words, re.I))

# Each command of the manual's examples and recipes follows its platform's
# prompt, by which tests/tryit.sh finds and runs it: a line of a display
# block there without one would be run by nothing.
section = None
display = False
for number, line in enumerate(read(os.path.join("docs", "userlist.1")).splitlines(), 1):
    if line.startswith(".SH "):
        section = line[4:].strip('"')
    elif line == ".nf":
        display = True
    elif line == ".fi":
        display = False
    elif display and section in ("EXAMPLES", "FILES") and not line.startswith((".", "\\\"")):
        check(f"userlist.1:{number}: a command after its prompt",
              re.match(r"(\$ |[A-Z]:\\\[rs\][^>]*>)\\fB", line), line)

# The Raspberry Pis: model, Raspberry Pi OS, what dpkg --print-architecture
# and uname -m print there (a Pi 4, 400 or 5 boots a 64-bit kernel under
# the 32-bit system too), and the file that installs and runs on it. The
# ARMv6 ones run no armhf package of Debian's, which needs ARMv7.
armel = f"userlist-{version}-linux-armel.tar.gz"
armhf = f"userlist_{version}_armhf.deb"
arm64 = f"userlist_{version}_arm64.deb"
pis = [
    ("1", "32-bit", "armhf", "armv6l", armel),
    ("Zero", "32-bit", "armhf", "armv6l", armel),
    ("Zero W", "32-bit", "armhf", "armv6l", armel),
    ("2", "32-bit", "armhf", "armv7l", armhf),
    ("3", "32-bit", "armhf", "armv7l", armhf),
    ("3+", "32-bit", "armhf", "armv7l", armhf),
    ("Zero 2 W", "32-bit", "armhf", "armv7l", armhf),
    ("4", "32-bit", "armhf", "aarch64", armhf),
    ("400", "32-bit", "armhf", "aarch64", armhf),
    ("5", "32-bit", "armhf", "aarch64", armhf),
    ("3", "64-bit", "arm64", "aarch64", arm64),
    ("3+", "64-bit", "arm64", "aarch64", arm64),
    ("Zero 2 W", "64-bit", "arm64", "aarch64", arm64),
    ("4", "64-bit", "arm64", "aarch64", arm64),
    ("400", "64-bit", "arm64", "aarch64", arm64),
    ("5", "64-bit", "arm64", "aarch64", arm64),
]

def table(after):
    """The rows of the first table after the line that starts with AFTER."""
    lines = readme[readme.index(after):].splitlines()
    start = next(i for i, line in enumerate(lines) if line.startswith("|"))
    rows = []
    for line in lines[start:]:
        if not line.startswith("|"):
            break
        rows.append([cell.strip().strip("`") for cell in line.strip("|").split("|")])
    return rows[2:]


rows = table("| Raspberry Pi |")
for model, system, dpkg, machine, file in pis:
    said = [r for r in rows if model in [m.strip() for m in r[0].split(",")] and r[1] == system]
    check(f"README's table: Pi {model}, {system}", said == [[said[0][0], system, dpkg, machine, file]]
          if said else False, f"says {said}")

# The static archives by uname -m: what Linux calls each machine, and
# Debian's name of it, the archive's; every machine that the build packs
# for, and no other.
kernels = {"x86_64": "amd64", "aarch64": "arm64", "armv7l": "armhf", "armv6l": "armel",
           "i686": "i386", "s390x": "s390x", "ppc64le": "ppc64el", "mips64": "mips64el",
           "riscv64": "riscv64"}
lines = readme[readme.index("\n| `uname -m` |") + 1:].splitlines()
said = dict(zip([c.strip().strip("`") for c in lines[0].strip("|").split("|")][1:],
                [c.strip() for c in lines[2].strip("|").split("|")][1:]))
check("README's table of uname -m", said == kernels, f"says {said}")
toolchains = os.path.join(src, "cmake", "toolchains")
built = {"amd64"} | {m.group(1) for name in os.listdir(toolchains)
                     for m in [re.search(r"set\(USERLIST_ARCH (\w+)\)",
                                         read(os.path.join("cmake", "toolchains", name)))] if m}
check("the archives named are those built", set(kernels.values()) == built,
      f"built {sorted(built)}")

# The version: every file name of a release, and every title, in the
# README and in docs/ names the project's version, which is also the newest
# entry of the changelog.
named = re.compile(r"userlist[-_ ]v?(\d+\.\d+\.\d+)", re.I)
for name in ["README.md"] + sorted(os.path.join("docs", n) for n in os.listdir(os.path.join(src, "docs"))
                                   if n != "changelog"):
    said = sorted({m.group(1) for m in named.finditer(read(name))} - {version})
    check(f"{name} names version {version} alone", not said, f"also {said}")
newest = re.match(r"userlist \(([^)]*)\)", read(os.path.join("docs", "changelog")))
check("the changelog's newest entry is the project's version",
      newest is not None and newest.group(1) == version, newest.group(0) if newest else "none")

# The README, outside blocks of code, read in a few minutes: at most 1,200
# words with its tables, 800 of them prose.
outside = re.sub(r"^```.*?^```$", "", readme, flags=re.S | re.M)
words = len(" ".join(line for line in outside.splitlines() if not line.startswith("|")).split())
tables = len(outside.split())
print(f"README.md: {words} words of prose, {tables} with its tables")
check("README.md's prose is at most 800 words", words <= 800, f"{words} words")
check("README.md is at most 1,200 words outside code", tables <= 1200, f"{tables} words")

print(f"docs: {passed} passed, {failed} failed, 0 skipped")
sys.exit(1 if failed else 0)
