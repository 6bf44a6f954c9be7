#!/usr/bin/env python3
"""Checks every entry of the code page tables in codepages.cpp against
iconv's conversion of the same byte, and that there is a table for each
code page that codepage.h names. A byte that iconv refuses, one that its
code page leaves undefined, must be "?".

    codepages_iconv.py CODEPAGES_CPP CODEPAGE_H
"""
import re
import shutil
import subprocess
import sys


def tables(source):
    """The tables of the file: code page number to its 128 characters."""
    found = {}
    for m in re.finditer(r"\{(\d+),\s*\{([^}]*)\}", source):
        found[int(m.group(1))] = [int(x, 16) for x in re.findall(r"0x([0-9A-Fa-f]+)", m.group(2))]
    return found


def convert(page, data):
    """The characters of data in a code page by iconv, or None if it refuses."""
    run = subprocess.run(["iconv", "-f", "CP%d" % page, "-t", "UTF-32BE"],
                         input=data, capture_output=True)
    if run.returncode != 0:
        return None
    return [int.from_bytes(run.stdout[i:i + 4], "big") for i in range(0, len(run.stdout), 4)]


def iconv(page):
    """The characters of the bytes 0x80 to 0xFF of a code page, by iconv; "?"
    for a byte that it refuses."""
    chars = convert(page, bytes(range(0x80, 0x100)))
    if chars is not None:
        return chars
    return [(convert(page, bytes([b])) or [ord("?")])[0] for b in range(0x80, 0x100)]


def numbers(header):
    """The code pages that CODE_PAGE_NUMBERS names."""
    m = re.search(r"CODE_PAGE_NUMBERS\[\]\s*=\s*\{([^}]*)\}", header)
    return [int(x) for x in re.findall(r"\d+", m.group(1))]


def main():
    if shutil.which("iconv") is None:
        print("FAIL: iconv is not installed (package libc-bin)")
        return 1
    found = tables(open(sys.argv[1], encoding="utf-8").read())
    named = numbers(open(sys.argv[2], encoding="utf-8").read())
    failed = 0
    if list(found) != named:
        print("FAIL: tables for %s, where codepage.h names %s" % (list(found), named))
        failed += 1
    for page, chars in sorted(found.items()):
        want = iconv(page)
        if len(chars) != 128:
            print("FAIL: code page %d: %d entries" % (page, len(chars)))
            failed += 1
            continue
        for byte, (got, good) in enumerate(zip(chars, want), 0x80):
            if got != good:
                print("FAIL: code page %d, byte 0x%02X: U+%04X, iconv gives U+%04X" % (page, byte, got, good))
                failed += 1
    print("code pages: %d tables checked, %d failed" % (len(found), failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
