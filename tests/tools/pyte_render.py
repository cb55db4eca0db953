#!/usr/bin/python3
"""Renders a CP437 byte stream with pyte, as a caller's ANSI terminal would show it.

Usage: pyte_render.py FILE COLUMNS ROWS [--utf8]

The file holds CP437 bytes, or UTF-8 with --utf8 (what a console renderer writes to a terminal).
Prints "cursor ROW COL" (1-based), then one line per cell:
"ROW COL CODEPOINT FG BG BOLD BLINK", colours as ANSI numbers (0..7) or -1 for the terminal's
default; BLINK is -1 when this pyte does not record it.
"""
import sys

import pyte

COLOURS = {"black": 0, "red": 1, "green": 2, "brown": 3, "yellow": 3, "blue": 4,
           "magenta": 5, "cyan": 6, "white": 7}


def colour(name):
    return COLOURS.get(name, -1)


def blink(cell):
    """1 or 0, or -1 where this pyte does not keep blinking."""
    if not hasattr(cell, "blink"):
        return -1
    return 1 if cell.blink else 0


def main():
    path, columns, rows = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    encoding = "utf-8" if "--utf8" in sys.argv[4:] else "cp437"
    with open(path, "rb") as f:
        text = f.read().decode(encoding, errors="replace")
    screen = pyte.Screen(columns, rows)
    stream = pyte.Stream(screen)
    stream.feed(text)
    out = ["cursor %d %d" % (screen.cursor.y + 1, screen.cursor.x + 1)]
    for y in range(rows):
        line = screen.buffer[y]
        for x in range(columns):
            cell = line[x]
            ch = cell.data or " "
            out.append("%d %d %d %d %d %d %d" % (y + 1, x + 1, ord(ch[0]), colour(cell.fg),
                                                 colour(cell.bg), 1 if cell.bold else 0,
                                                 blink(cell)))
    sys.stdout.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
