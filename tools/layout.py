#!/usr/bin/env python3
"""The arrows between the rooms of the code: every #include "room/file.h" of a file in one room
is an arrow to that room. A room may use only the rooms before it in ORDER; an arrow that points
back is a finding, printed with the file and the line, and the exit status is 1.

    python3 tools/layout.py            check, print findings
    python3 tools/layout.py --table    lines per room and the arrows between rooms"""
import os
import re
import sys
from collections import defaultdict

ORDER = ["common", "doorkit", "formats", "lettergen", "league", "state", "rules", "store", "publish",
         "sysop", "game"]
# The letter generator (vexldat and the letter sets the door checks against) stands apart from the
# door kit: it may use only these.
ALLOWED = {"lettergen": {"common", "formats"}}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z]+)/[^"]+"')


def room_files(top):
    for room in ORDER:
        for folder, _, names in os.walk(os.path.join(top, room)):
            for name in sorted(names):
                if name.endswith((".cpp", ".h", ".in")):
                    yield room, os.path.join(folder, name)


def allowed(room, target):
    if target == room:
        return True
    if room in ALLOWED:
        return target in ALLOWED[room]
    return target in ORDER and ORDER.index(target) < ORDER.index(room)


def main():
    top = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    lines = defaultdict(int)
    arrows = defaultdict(int)
    findings = []
    for room, path in room_files(top):
        with open(path, encoding="utf-8", errors="replace") as f:
            text = f.read().splitlines()
        lines[room] += len(text)
        for number, line in enumerate(text, 1):
            m = INCLUDE.match(line)
            if not m or m.group(1) not in ORDER:
                continue
            target = m.group(1)
            if target != room:
                arrows[(room, target)] += 1
            if not allowed(room, target):
                findings.append(f"{os.path.relpath(path, top)}:{number}: {room} uses {target}, "
                                f"which comes after it")
    if "--table" in sys.argv:
        for room in ORDER:
            print(f"{room:10} {lines[room]:6} lines  uses: " +
                  ", ".join(f"{t} ({n})" for (r, t), n in sorted(arrows.items()) if r == room))
    for finding in findings:
        print(finding)
    return 1 if findings else 0


if __name__ == "__main__":
    sys.exit(main())
