#!/usr/bin/env python3
"""Draws what a program wrote to a terminal as the screen shows it, for the
sequences that wine's console sends to a Unix terminal: hide and show the
cursor, erase to the end of the line, move right, up, down and to a place,
carriage return and line feed. Reads standard input and writes each line of
the screen, trailing spaces cut, up to the last line written.
"""
import re
import sys

SEQUENCE = re.compile(rb"\x1b\[([0-9;?]*)([A-Za-z])")


def draw(data):
    screen = {}
    row = col = 0
    at = 0
    while at < len(data):
        m = SEQUENCE.match(data, at)
        if m:
            args, verb = m.group(1), m.group(2)
            numbers = [int(n) for n in args.split(b";") if n.isdigit()]
            n = numbers[0] if numbers else 1
            line = screen.setdefault(row, bytearray())
            if verb == b"K":
                del line[col:]
            elif verb == b"C":
                col += n
            elif verb == b"D":
                col = max(0, col - n)
            elif verb == b"A":
                row = max(0, row - n)
            elif verb == b"B":
                row += n
            elif verb == b"H":
                row = (numbers[0] if numbers else 1) - 1
                col = (numbers[1] if len(numbers) > 1 else 1) - 1
            at = m.end()
            continue
        byte = data[at]
        at += 1
        if byte == 0x0D:
            col = 0
        elif byte == 0x0A:
            row += 1
        else:
            line = screen.setdefault(row, bytearray())
            if len(line) < col:
                line.extend(b" " * (col - len(line)))
            line[col:col + 1] = bytes([byte])
            col += 1
    last = max((r for r, line in screen.items() if line.strip()), default=-1)
    return b"".join(bytes(screen.get(r, b"")).rstrip(b" ") + b"\n" for r in range(last + 1))


if __name__ == "__main__":
    sys.stdout.buffer.write(draw(sys.stdin.buffer.read()))
