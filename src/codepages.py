#!/usr/bin/python3
"""Writes codepages.cpp: the characters of the bytes 0x80 to 0xFF in each
DOS code page that userlist can show, taken from Python's codecs, which
follow the same public mappings as iconv.

    python3 src/codepages.py > src/codepages.cpp && clang-format -i src/codepages.cpp
"""
import sys

PAGES = (437, 850, 852, 866)


def table(page):
    return [ord(bytes([b]).decode("cp%d" % page)) for b in range(0x80, 0x100)]


def main():
    out = sys.stdout
    out.write("// Written by codepages.py from Python's codecs; not to be edited by hand.\n")
    out.write('#include "codepage.h"\n\n')
    out.write("const CodePage CODE_PAGES[CODE_PAGE_COUNT] = {\n")
    for page in PAGES:
        chars = table(page)
        out.write("    {%d,\n     {\n" % page)
        for row in range(0, 128, 8):
            cells = ", ".join("0x%04X" % c for c in chars[row:row + 8])
            out.write("\t %s,\n" % cells)
        out.write("     }},\n")
    out.write("};\n")


if __name__ == "__main__":
    main()
