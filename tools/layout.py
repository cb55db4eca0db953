#!/usr/bin/env python3
"""The rooms of the code and the arrows between them: every #include of a file in one room that names a
file of another room is an arrow to that room, whatever its form ("room/file.h", <room/file.h>,
"../room/file.h", a name beside the including file). A room may use only the rooms before it in
ORDER; an arrow that points back is a finding, printed with the file and the line, and the exit
status is 1. Each room's names stand in the namespace of the room's own name (nested ones
below it, and unnamed ones, allowed), so a qualified name says which folder it lives in: a file
that opens another room's namespace is a finding too.

    python3 tools/layout.py            check, print findings
    python3 tools/layout.py --table    lines per room and the arrows between rooms
    python3 tools/layout.py --top DIR  check another tree laid out the same way"""
import os
import re
import sys
from collections import defaultdict

ORDER = ["common", "doorkit", "formats", "lettergen", "league", "state", "rules", "store", "publish",
         "sysop", "game"]
# The file formats and the letter generator (vexldat and the letter sets the door checks against)
# stand apart from the door kit: a reader hands its problems to its caller, which decides what the
# sysop is told, so the formats need nothing above common, and vexldat needs only the formats.
ALLOWED = {"formats": {"common"}, "lettergen": {"common", "formats"}}
INCLUDE = re.compile(r'^\s*#\s*include\s*(?:"([^"]+)"|<([^>]+)>)')
# A namespace opened (not an alias such as `namespace fs = std::filesystem;`).
NAMESPACE = re.compile(r'^\s*(?:inline\s+)?namespace\s+([A-Za-z_][\w:]*)\s*\{')


# Libraries' namespaces a room may open to declare what it uses of them.
OUTSIDE = {"std", "CLI"}


def foreign_namespace(room, line):
    """The namespace a line opens when it is neither the room's own (or one nested in it) nor a
    library's."""
    m = NAMESPACE.match(line)
    if not m:
        return None
    name = m.group(1)
    if name == room or name.startswith(room + "::") or name.split("::")[0] in OUTSIDE:
        return None
    return name


def included_room(top, path, line):
    """The room of the file an #include line names, or None for a system header or a name that
    leads out of the rooms. A quoted name is looked for beside the including file first, as the
    compiler does; every name is then taken from the top of the tree, where the build's include
    path starts."""
    m = INCLUDE.match(line)
    if not m:
        return None
    name = m.group(1) or m.group(2)
    target = os.path.normpath(os.path.join(top, name))
    if m.group(1):
        beside = os.path.normpath(os.path.join(os.path.dirname(path), name))
        if os.path.exists(beside):
            target = beside
    first = os.path.relpath(target, top).split(os.sep)[0]
    return first if first in ORDER else None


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
    if "--top" in sys.argv:
        top = os.path.abspath(sys.argv[sys.argv.index("--top") + 1])
    lines = defaultdict(int)
    arrows = defaultdict(int)
    findings = []
    for room, path in room_files(top):
        with open(path, encoding="utf-8", errors="replace") as f:
            text = f.read().splitlines()
        lines[room] += len(text)
        for number, line in enumerate(text, 1):
            opened = foreign_namespace(room, line)
            if opened is not None:
                findings.append(f"{os.path.relpath(path, top)}:{number}: {room} opens namespace "
                                f"{opened}, not its own")
            target = included_room(top, path, line)
            if target is None:
                continue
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
