"""A caller whose terminal speaks UTF-8 (--utf8): what the caller receives is valid UTF-8 and,
decoded as such, shows the title's shading and blocks and the play screen's and the score
screen's box characters where the CP437 screens have them, the same as the sysop console."""
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from doorcall import VEXLO, Call, Checks, make_door, remove_door, seed_player_file, write_dropfile
from calltools import (day_marks, mirror_difference, ranked, rows_of, score_screen_rows,
                       shows_at, status_leak)

checks = Checks("calls: a UTF-8 caller")
usage = subprocess.run([VEXLO, "--help"], capture_output=True, text=True).stdout
if "--utf8" not in usage:
    print("skip this vexlo has no --utf8 option")
    checks.finish()

H, V = "\u2500", "\u2502"


def grid_line(i):
    if i == 1:
        return " \u250c" + (H * 4 + "\u252c") * 5 + H * 4 + "\u2510"
    if i == 13:
        return " \u2514" + (H * 4 + "\u2534") * 5 + H * 4 + "\u2518 "
    if i % 2 == 0:
        return " " + V + ("    " + V) * 6
    return " \u251c" + (H * 4 + "\u253c") * 5 + H * 4 + "\u2524"


door = make_door()
seed_player_file(door, "06-15-2026")
dropfile = write_dropfile(door, "DORINFO")
try:
    # The score screen's box, row by row, from the menu of a first call.
    call = Call(door, dropfile, console=True, faketime="@2026-06-15 12:00:00", args=["--utf8"],
                encoding="utf-8")
    call.expect("Your Choice")
    call.send("2")
    call.expect("Last Month Champ")
    call.expect("    Your Choice ?      ")
    call.settle(0.3)
    rows = ranked([{"name": "Jane Caller", "laston": "06-15-2026", "total": 0,
                    "marks": day_marks(6, 2026)}])[:12]
    want = score_screen_rows("No One Yet", 0, rows)
    shown = rows_of(call.caller, 1, 20)
    bad = [n for n in range(1, 21) if shown[n - 1] != want[n - 1]]
    checks.check(not bad, f"score screen: rows 1..20 in Unicode box characters (rows differing: {bad})")
    call.send("4")
    call.expect("Returning you to Test BBS")
    checks.check(call.wait_exit(15) == 0, "the call ends with status 0")
    try:
        call.received.decode("utf-8", errors="strict")
        valid = True
    except UnicodeDecodeError:
        valid = False
    checks.check(valid, "everything the caller received is valid UTF-8")
    checks.check(b"\xe2\x94\x8c" in call.received, "a box corner goes out as its UTF-8 bytes")
    checks.check(not status_leak(call), "no status-line text reached the caller")
    call.close()

    # The title and the play screen in a second call, which ends with the caller dropping.
    call = Call(door, dropfile, console=True, faketime="@2026-06-15 12:00:00", args=["--utf8"],
                encoding="utf-8")
    call.expect("Your Choice")
    call.settle(0.3)
    checks.check(call.caller.row(1).startswith("\u2592" * 79), "title: the shaded bar in light shade")
    checks.check("\u2588" * 66 in call.caller.row(10), "title: the red bar of full blocks")
    checks.check("\u2580" in call.caller.row(14) and "\u2584" in call.caller.text(), "title: half blocks")
    difference = mirror_difference(call)
    checks.check(difference is None, f"menu: console mirrors the caller ({difference})")

    call.send("3")
    call.expect("Put letter in Grid")
    call.settle(0.3)
    bad = [i for i in range(1, 14) if not shows_at(call.caller, i + 3, 25, grid_line(i))]
    checks.check(not bad, f"play screen: the grid's thirteen lines (lines differing: {bad})")
    boxes = all(shows_at(call.caller, top, col, " \u250c" + H * 4 + "\u2510") and
                shows_at(call.caller, top + 1, col, " " + V) and
                shows_at(call.caller, top + 1, col + 6, V) and
                shows_at(call.caller, top + 2, col, " \u2514" + H * 4 + "\u2518")
                for top in (4, 9) for col in (8, 68))
    checks.check(boxes, "play screen: the four letter boxes")
    checks.check(shows_at(call.caller, 19, 1, "\u250c" + H * 25 + "\u252c" + H * 7 + "\u252c" + H * 42 + "\u2510") and
                 shows_at(call.caller, 21, 1, "\u251c" + H * 25 + "\u253c" + H * 7 + "\u2524") and
                 shows_at(call.caller, 23, 1, "\u2514" + H * 25 + "\u2534" + H * 7 + "\u2534" + H * 42 + "\u2518"),
                 "play screen: the score table's box")
    difference = mirror_difference(call)
    checks.check(difference is None, f"play screen: console mirrors the caller ({difference})")
    call.hang_up()
    checks.check(call.wait_exit(15) == 0, "a dropped line mid-game ends the door with status 0")
    call.close()
except AssertionError as e:
    checks.check(False, f"call stopped: {e}")
finally:
    remove_door(door)
checks.finish()
