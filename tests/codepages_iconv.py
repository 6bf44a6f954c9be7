#!/usr/bin/python3
"""Checks every entry of the code page tables in codepages.cpp against
iconv's conversion of the same byte.

    codepages_iconv.py CODEPAGES_CPP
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


def iconv(page):
    """The characters of the bytes 0x80 to 0xFF of a code page, by iconv."""
    text = subprocess.run(["iconv", "-f", "CP%d" % page, "-t", "UTF-32BE"],
                          input=bytes(range(0x80, 0x100)), capture_output=True, check=True).stdout
    return [int.from_bytes(text[i:i + 4], "big") for i in range(0, len(text), 4)]


def main():
    if shutil.which("iconv") is None:
        print("FAIL: iconv is not installed (package libc-bin)")
        return 1
    found = tables(open(sys.argv[1], encoding="utf-8").read())
    failed = 0
    if sorted(found) != [437, 850, 852, 866]:
        print("FAIL: tables for %s" % sorted(found))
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
