"""A full game over an inherited socket (--io=fd:N) into a month that already has players, and
the two bulletins the call leaves for the BBS: the plain one and the colour-coded one, byte for
byte as their layout prescribes, with last month's champion, the twelve best players in ranked
order and the caller among them; the player file ranked the same way."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from doorcall import (Call, Checks, make_door, play_full_game, read_players, remove_door,
                      write_dropfile)
from calltools import (bulletin_bytes, colour_bulletin, day_marks, grid_letters,
                       mirror_difference, plain_bulletin, ranked, score_grid, set_game_letters,
                       status_leak, write_player_file)

TODAY = "06-15-2026"
FAKETIME = "@2026-06-15 12:00:00"
ROWS = ["SHORTS", "XOQJTZ", "MANLYQ", "FAUNTQ", "CABLER", "VQXZJT"]


def someone(name, total, best, played, laston="06-14-2026"):
    return {"name": name, "total": total, "best": best, "laston": laston,
            "marks": day_marks(6, 2026, played=played)}


# The month so far, in the file's order (not ranked: the call ranks them). One player has the
# total the caller will reach and must stay ahead of the caller; one has points but no day
# marked (average = points); one has a name of exactly 25 characters.
PLAYERS = [
    someone("Alice Archer", 120, 60, (1, 2)),
    someone("Bob Baker", 900, 300, (1, 2, 3, 4, 5, 6, 7)),
    someone("Tied Player", 335, 335, (14,)),
    someone("Carol Cooper", 35, 35, ()),
    someone("Maximilian Featherstonee", 1234, 400, tuple(range(1, 8))),
    someone("Dan Drummer", 10, 10, (3,), laston="06-03-2026"),
    someone("Eve Ember", 700, 200, (2, 4, 6)),
    someone("Frank Fuller", 50, 50, (5,)),
    someone("Gina Gold", 500, 250, (8, 9)),
    someone("Hal Hunter", 20, 20, (10,)),
    someone("Ivy Iron", 400, 100, (1, 3, 5, 7)),
    someone("Jack Jones", 60, 30, (11, 12)),
    someone("Kim Keel", 5, 5, (13,)),
    someone("Lou Lark", 0, 0, (12,)),
]
CHAMPION = ("Old Champion", 4321, 650, day_marks(5, 2026, all_played_through=20))

checks = Checks("calls: bulletins after a socket call")
door = make_door(games=1, days=1, bulletin2=os.path.join("news", "BULLET2.TXT"))
os.mkdir(os.path.join(door, "news"))
write_player_file(door, "06-01-2026", PLAYERS, champion=CHAMPION)
letters = grid_letters(ROWS, wildcards=(29,))
set_game_letters(door, 15, 1, letters)
dropfile = write_dropfile(door, "DORINFO")

try:
    call = Call(door, dropfile, mode="fd", console=True, faketime=FAKETIME)
    call.expect("Your Choice")
    call.send("3")
    grid = play_full_game(call, letters)
    call.expect("View The Top 12 Scores? ", 20)
    difference = mirror_difference(call)
    checks.check(difference is None, f"end of the call's game: console mirrors the caller ({difference})")
    total = score_grid(grid)["total"]
    checks.check(total == 335, f"the socket call scored the grid ({total})")
    call.send("N")
    call.expect("Returning you to Test BBS")
    checks.check(call.wait_exit(15) == 0, "the call ends with status 0")
    checks.check(not status_leak(call), "no status-line text reached the caller")
    call.close()

    caller = someone("Jane Caller", total, total, (15,), laston=TODAY)
    order = ranked(PLAYERS + [caller])
    top = order[:12]
    names = [p["name"] for p in top]
    checks.check(names.index("Tied Player") + 1 == names.index("Jane Caller"),
                 "an equal total reached later ranks behind")

    want_plain = bulletin_bytes(plain_bulletin(CHAMPION[0], CHAMPION[1], top))
    want_colour = bulletin_bytes(colour_bulletin(CHAMPION[0], CHAMPION[1], top))
    plain_path = os.path.join(door, "BULLET1.TXT")
    colour_path = os.path.join(door, "news", "BULLET2.TXT")
    checks.check(os.path.exists(plain_path) and os.path.exists(colour_path), "both bulletins written")
    got_plain = open(plain_path, "rb").read() if os.path.exists(plain_path) else b""
    got_colour = open(colour_path, "rb").read() if os.path.exists(colour_path) else b""
    for label, got, want in (("plain", got_plain, want_plain), ("colour", got_colour, want_colour)):
        lines = got.split(b"\r\n")
        checks.check(len(lines) == 21 and lines[-1] == b"", f"{label} bulletin: 20 lines, each ending CR LF")
        checks.check(b"\n" not in got.replace(b"\r\n", b""), f"{label} bulletin: no bare line feeds")
        checks.check(got == want, f"{label} bulletin reads byte for byte as laid out")
        if got != want:
            for n, (g, w) in enumerate(zip(lines, want.split(b"\r\n")), 1):
                if g != w:
                    print(f"     line {n}\n     want {w!r}\n     got  {g!r}")
                    break
    plain_lines = got_plain.split(b"\r\n")
    caller_line = plain_bulletin(CHAMPION[0], CHAMPION[1], [caller])[7].encode("cp437")
    checks.check(caller_line in plain_lines, "plain bulletin: the caller's row with date, points, 1 day, average")
    checks.check(all(len(line) == (75 if 8 <= n <= 19 else 74)
                     for n, line in enumerate(plain_lines[:20], 1)),
                 "plain bulletin: table rows 75 characters, the others 74")
    checks.check(b"    \xb3 Carol Cooper" in got_plain and b"      35 \xb3      0 \xb3     35 \xb3" in got_plain,
                 "plain bulletin: no day marked gives the points as the average")

    rows = read_players(door)
    checks.check(rows[0]["name"] == "Old Champion" and rows[0]["best"] == 4321 and rows[0]["total"] == 650,
                 "player file: the champion's slot is as it was")
    checks.check([r["name"] for r in rows[1:16]] == [p["name"] for p in order[:15]],
                 "player file: rows ranked by month total, ties in their old order")
    checks.check(all(r["name"] == "No One Yet" for r in rows[16:]), "player file: the rest empty")
except AssertionError as e:
    checks.check(False, f"call stopped: {e}")
finally:
    remove_door(door)
checks.finish()
