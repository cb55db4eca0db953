#!/usr/bin/env python3
"""tools/layout.py finds an arrow that points back whatever form its #include takes, and a room
that opens another room's namespace: each case plants one line in a copy of a small tree of
rooms and expects exactly that finding."""
import os
import subprocess
import sys
import tempfile

LAYOUT = os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))),
                      "tools", "layout.py")

# (what, the planted line in common/planted.cpp, whether it points back)
CASES = [
    ("quoted from the top", '#include "game/flow.h"', True),
    ("angle brackets", "#include <game/flow.h>", True),
    ("up and across", '#include "../game/flow.h"', True),
    ("through a dot", '#include "./../store/save.h"', True),
    ("spaced out", '#  include   "sysop/doorcheck.h"', True),
    ("no blank before the name", '#include"game/flow.h"', True),
    ("beside the file, same room", '#include "textnumber.h"', False),
    ("a system header", "#include <string>", False),
    ("down is allowed", '#include "common/textnumber.h"', False),
    ("another room's namespace", "namespace game {", True),
    ("another room's nested namespace", "namespace store::detail {", True),
    ("a namespace named like the room's start", "namespace commonplace {", True),
    ("the room's own namespace", "namespace common {", False),
    ("nested in the room's own", "namespace common::detail {", False),
    ("an unnamed namespace", "namespace {", False),
    ("a namespace alias", "namespace fs = std::filesystem;", False),
    ("a library's, to declare what is used of it", "namespace CLI {", False),
]

# (what, the file planted in, its line, whether it points back): the rooms that stand apart from
# the door kit although it comes before them.
APART = [
    ("the formats use the door kit", "formats/planted.cpp", '#include "doorkit/doorkit.h"', True),
    ("the formats use common", "formats/planted.cpp", '#include "common/textnumber.h"', False),
    ("vexldat uses the door kit", "lettergen/planted.cpp", '#include "doorkit/doorkit.h"', True),
    ("vexldat uses the formats", "lettergen/planted.cpp", '#include "formats/letterfile.h"', False),
]


def plant(top, planted, where="common/planted.cpp"):
    files = {
        "common/textnumber.h": "",
        "doorkit/doorkit.h": "",
        "formats/letterfile.h": "",
        where: planted + "\n",
        "game/flow.h": '#include "common/textnumber.h"\n',
        "store/save.h": "",
        "sysop/doorcheck.h": "",
    }
    for name, text in files.items():
        os.makedirs(os.path.join(top, os.path.dirname(name)), exist_ok=True)
        with open(os.path.join(top, name), "w") as f:
            f.write(text)


def main():
    failed = 0
    cases = [(what, "common/planted.cpp", planted, back) for what, planted, back in CASES] + APART
    for what, where, planted, back in cases:
        with tempfile.TemporaryDirectory(prefix="layout-") as top:
            plant(top, planted, where)
            run = subprocess.run([sys.executable, LAYOUT, "--top", top], capture_output=True, text=True)
        found = f"{where}:1:" in run.stdout
        if found != back or (run.returncode == 1) != back:
            failed += 1
            print(f"FAIL {what}: {planted!r} in {where} gave status {run.returncode}, output {run.stdout!r}")
    print(f"{len(cases) - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
