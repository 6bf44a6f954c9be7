#!/usr/bin/env python3
"""Writes codepages.cpp: the characters of the bytes 0x80 to 0xFF in each
DOS code page that userlist can show, taken from Python's codecs, which
follow the same public mappings as iconv. A byte that a code page leaves
undefined is shown as "?".

    python3 src/codepages.py > src/codepages.cpp && clang-format -i src/codepages.cpp
"""
import sys

# The numbers, in the order of CODE_PAGE_NUMBERS in codepage.h.
PAGES = (437, 737, 775, 850, 852, 855, 857, 858, 860, 861, 862, 863, 865, 866, 869)


def char(page, byte):
    try:
        c = ord(bytes([byte]).decode("cp%d" % page))
    except UnicodeDecodeError:
        return ord("?")
    # to_utf8 writes one, two or three bytes: no character of a code page
    # lies below 0x80 or past the first plane.
    assert 0x80 <= c <= 0xFFFF, (page, byte)
    return c


def main():
    out = sys.stdout
    out.write("// Written by codepages.py from Python's codecs; not to be edited by hand.\n")
    out.write('#include "codepage.h"\n\n')
    out.write("const CodePage CODE_PAGES[CODE_PAGE_COUNT] = {\n")
    for page in PAGES:
        chars = [char(page, b) for b in range(0x80, 0x100)]
        out.write("    {%d,\n     {\n" % page)
        for row in range(0, 128, 8):
            cells = ", ".join("0x%04X" % c for c in chars[row:row + 8])
            out.write("\t %s,\n" % cells)
        out.write("     }},\n")
    out.write("};\n")


if __name__ == "__main__":
    main()
