"""The player file across calls, as the month's callers leave it: a returning caller who climbs
the ranking and saves twice in one call, the fiftieth caller of a month taking the last row,
a caller whose name begins another player's name, and one whose name begins with "No One" (refused).
Each call is a case of its own; ctest runs them side by side."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from doorcall import (Call, Checks, make_door, play_full_game, read_players, remove_door,
                      run_cases, write_dropfile)
from calltools import (day_marks, grid_letters, quit_game, score_grid,
                       set_game_letters, write_player_file)

FAKETIME = "@2026-06-10 12:00:00"
ROWS = ["SHORTS", "XOQJTZ", "MANLYQ", "FAUNTQ", "CABLER", "VQXZJT"]


def someone(name, total, played=(1,)):
    return {"name": name, "total": total, "best": total, "marks": day_marks(6, 2026, played=played),
            "laston": "06-05-2026"}


def finish(call, rec):
    call.expect("View The Top 12 Scores? ", 20)
    call.send("N")
    call.expect("Returning you to Test BBS")
    rec.check(call.wait_exit(15) == 0, "the call ends with status 0")
    call.close()


def case_climber(rec):
    """Row 9 with 100 points scores 335 and lands in row 3; a makeup day in the same call saves
    again into row 3, and the player now in row 9 keeps his figures."""
    others = [someone("Top Dog", 1000), someone("Second", 420), someone("Third", 410),
              someone("Fourth", 400), someone("Fifth", 390), someone("Sixth", 380),
              someone("Seventh", 370)]
    me = {"name": "Jane Caller", "total": 100, "best": 60, "laston": "06-05-2026",
          "marks": day_marks(6, 2026, played=set(range(1, 10)) - {4})}
    door = make_door(games=1, days=2)
    write_player_file(door, "06-01-2026", others + [me])
    letters = grid_letters(ROWS, wildcards=(29,))
    set_game_letters(door, 10, 1, letters)
    dropfile = write_dropfile(door, "DORINFO")
    try:
        call = Call(door, dropfile, faketime=FAKETIME)
        call.expect("Your Choice")
        call.send("3")
        points = score_grid(play_full_game(call, letters))["total"]
        call.expect("Play Another Day ? (Y/N)   ", 15)
        rec.check(points == 335, f"the game scored {points}")
        call.send("Y")
        call.expect(" What Day to Make Up?", 15)
        rows = read_players(door)
        rec.check(rows[2]["name"] == "Jane Caller" and rows[2]["total"] == 435 and rows[2]["best"] == 335,
                  "after the first save the caller is in row 3 with 435 points, best 335")
        call.send("4\r")
        call.expect("Day = 6 / 4 / 2026")
        quit_game(call)
        finish(call, rec)
        rows = read_players(door)
        names = [r["name"] for r in rows[1:10]]
        rec.check(names == ["Top Dog", "Jane Caller", "Second", "Third", "Fourth", "Fifth", "Sixth",
                            "Seventh", "No One Yet"], f"ranking after both saves {names}")
        rec.check(rows[2]["marks"] == day_marks(6, 2026, all_played_through=10),
                  "the second save stored days 4 and 10 into row 3")
        rec.check(rows[8]["name"] == "Seventh" and rows[8]["total"] == 370 and
                  rows[8]["marks"] == others[-1]["marks"], "the player now in row 9 keeps his figures")
        rec.check(sum(r["name"] == "Jane Caller" for r in rows) == 1, "the caller has one row")
    finally:
        remove_door(door)


def case_fiftieth_caller(rec):
    """49 players this month: a new caller takes row 50, the lowest, and ranks by points."""
    others = [someone(f"Player {n:02d}", 1000 - 10 * n) for n in range(49)]
    door = make_door(games=1, days=1)
    write_player_file(door, "06-01-2026", others)
    dropfile = write_dropfile(door, "DORINFO", name="Newcomer Fifty")
    try:
        call = Call(door, dropfile, faketime=FAKETIME)
        call.expect("Your Choice")
        call.send("3")
        quit_game(call)
        finish(call, rec)
        rows = read_players(door)
        rec.check(len(rows) == 50, "still 50 slots")
        rec.check([r["name"] for r in rows[1:49]] == [p["name"] for p in others[:48]],
                  "the 48 best stay in their rows")
        rec.check(rows[49]["name"] == "Newcomer Fifty" and rows[49]["marks"] == day_marks(6, 2026, played=(10,)),
                  "row 50 now holds the new caller")
        rec.check(all(r["name"] != "Player 48" for r in rows), "the lowest player was replaced")
    finally:
        remove_door(door)


def case_name_prefix(rec):
    """Stored Annette Ray, caller Ann: Ann gets a row of her own."""
    door = make_door(games=1, days=1)
    annette = someone("Annette Ray", 500)
    write_player_file(door, "06-01-2026", [annette])
    dropfile = write_dropfile(door, "DORINFO", name="Ann")
    try:
        call = Call(door, dropfile, faketime=FAKETIME)
        call.expect("Your Choice")
        call.send("3")
        quit_game(call)
        finish(call, rec)
        rows = read_players(door)
        rec.check(rows[1]["name"] == "Annette Ray" and rows[1]["total"] == 500 and
                  rows[1]["marks"] == annette["marks"], "Annette Ray's row is untouched")
        rec.check(rows[2]["name"] == "Ann" and rows[2]["marks"] == day_marks(6, 2026, played=(10,)),
                  "Ann has the next row")
    finally:
        remove_door(door)


def case_no_one_name(rec):
    """A caller whose name begins "No One" (the door's name for an empty slot) is refused at the
    start as a nameless caller is: his row would read as empty, be hidden from the standings and
    be taken by the next new caller, while the log said his points were saved."""
    door = make_door(games=1, days=1)
    write_player_file(door, "06-01-2026", [someone("Some Player", 50)])
    before = open(os.path.join(door, "VEXLO.ply"), "rb").read()
    dropfile = write_dropfile(door, "DORINFO", name="No One Special")
    try:
        call = Call(door, dropfile, faketime=FAKETIME, args=("--log", os.path.join(door, "call.log")))
        call.expect("Sorry, VEXLO cannot run right now.")
        call.wait_exit(15)
        call.close()
        with open(os.path.join(door, "call.log"), encoding="latin-1") as f:
            log = f.read()
        rec.check('begins "No One"' in log, f"the sysop reads why: {log[-400:]!r}")
        rec.check("save:" not in log, "nothing is reported saved")
        rec.check(open(os.path.join(door, "VEXLO.ply"), "rb").read() == before, "the player file is untouched")
    finally:
        remove_door(door)


run_cases(Checks("calls: the month's players"), globals())
