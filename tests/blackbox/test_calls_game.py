"""A whole day's turn as a caller on a pty plays it: two full games scored against the
dictionary, the word list and the totals on the caller's screen, the sysop console showing the
same, the player file afterwards, the score screen and the farewell; then a second call the same
day, which is refused and offered a missed day."""
import atexit
import functools
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from doorcall import (Call, Checks, make_door, play_full_game, player, remove_door, run_cases,
                      seed_player_file, write_dropfile)
from calltools import (day_marks, grid_letters, listed_words, mirror_difference, num, ranked,
                       rows_of, score_grid, score_screen_rows, set_game_letters, shows_at,
                       status_leak)

TODAY = "06-15-2026"
FAKETIME = "@2026-06-15 12:00:00"
# Rows of the first game's grid: both diagonals (SONNET, VAULTS), a six-letter row, a
# five-letter row, a row with two five-letter words and a row with two overlapping four-letter
# words, of which only the first counts. Cell 29 (E5) is dealt as a wildcard.
ROWS = ["SHORTS", "XOQJTZ", "MANLYQ", "FAUNTQ", "CABLER", "VQXZJT"]
# The second game's rows each hold three four-letter words and nothing longer: eighteen words
# are listed, more than the right-hand side has rows for, and each row counts once.
LONG_LIST_ROWS = ["TOMEND", "WAREAR", "LOREST", "PILEAN", "MANEWT", "HAREAP"]

checks = Checks("calls: a day's turn")
door = make_door(games=2, days=1)
atexit.register(remove_door, door)
seed_player_file(door, TODAY)
first_letters = grid_letters(ROWS, wildcards=(29,))
set_game_letters(door, 15, 1, first_letters)
second_letters = grid_letters(LONG_LIST_ROWS)
set_game_letters(door, 15, 2, second_letters)
dropfile = write_dropfile(door, "DORINFO")


def check_scored(call, grid, label):
    """The end of a scored game on the caller's screen against the reckoning. The first
    thirteen found words stand at column 60 from row 5 down; any further ones must be shown
    somewhere above the prompt row without touching the table below it."""
    expected = score_grid(grid)
    checks.check(shows_at(call.caller, 3, 60, " Words - Points"), f"{label}: word list heading")
    listed = listed_words(expected["found"])
    for row, text in listed[:13]:
        checks.check(shows_at(call.caller, row, 60, text),
                     f"{label}: word list row {row} reads {text!r} (screen {call.caller.row(row)[59:75]!r})")
    if len(listed) <= 11:
        checks.check(call.caller.row(len(listed) + 5)[59:75].strip() == "",
                     f"{label}: nothing listed after the found words")
    if len(listed) > 13:
        rest = [(w, p) for w, p in expected["found"][13:]]
        shown = " ".join(call.caller.row(r)[:21] for r in range(3, 18))
        at = 0
        missing = []
        for word, points in rest:
            found_at = shown.find(word, at)
            if found_at < 0 or num(points).strip() not in shown[found_at:found_at + 12]:
                missing.append(word)
            else:
                at = found_at + len(word)
        checks.check(not missing, f"{label}: the words beyond row 17 shown in order at the left ({missing})")
        # (Columns 37 on of rows 20 to 22 show the word being checked, by design.)
        below = [call.caller.row(18)] + [call.caller.row(r)[:36] for r in range(19, 24)]
        checks.check(not any(w in row for w, _ in expected["found"] for row in below),
                     f"{label}: no word runs into the prompt row or the table")
        checks.check(shows_at(call.caller, 20, 1, "\u2502       Player Name       \u2502 Score \u2502") and
                     call.caller.row(19).startswith("\u250c" + "\u2500" * 25 + "\u252c") and
                     call.caller.row(23).startswith("\u2514" + "\u2500" * 25 + "\u2534"),
                     f"{label}: the score table below stays whole")
    checks.check(shows_at(call.caller, 20, 37,
                          "CHECKING COMPLETED.      " + num(expected["total"]) + " points "),
                 f"{label}: checking line with the total {expected['total']}")
    checks.check(shows_at(call.caller, 22, 37, " This games total points " + num(expected["total"])),
                 f"{label}: the game's total line")
    return expected


@functools.cache
def the_days_turn(checks):
    """The first call, playing the day's two games, with its checks; made once and shared by
    the cases that follow it. Returns the player file it left."""
    call = Call(door, dropfile, console=True, faketime=FAKETIME)
    call.expect("Your Choice")
    difference = mirror_difference(call)
    checks.check(difference is None, f"menu: console mirrors the caller ({difference})")
    checks.check(call.console.row(25).startswith(" Jane Caller"), "console row 25 names the caller")
    call.send("3")
    call.expect("Put letter in Grid")
    call.settle(0.3)
    checks.check(shows_at(call.caller, 2, 32, "Day = 6 / 15 / 2026 "), "play screen: the date line")
    checks.check(shows_at(call.caller, 22, 40, "Playing game # 1 of  2 games."),
                 "play screen: game 1 of 2")
    checks.check(shows_at(call.caller, 5, 12, first_letters[0]), "play screen: the first letter dealt")
    checks.check(shows_at(call.caller, 22, 1, "\u2502Jane Caller              \u2502 0     \u2502"),
                 "play screen: name and score 0 in the table")
    difference = mirror_difference(call)
    checks.check(difference is None, f"play screen: console mirrors the caller ({difference})")

    grid1 = play_full_game(call, first_letters)
    checks.check(grid1 == "".join(ROWS[r][c] for c in range(6) for r in range(6)),
                 "game 1: the grid holds the letters placed, the wildcard as E")
    call.expect("Play another Game? Y/N")
    call.settle(0.3)
    game1 = check_scored(call, grid1, "game 1")
    checks.check(game1["total"] == 335 and ("SONNET", 100) in game1["found"] and
                 ("AUNT", 10) in game1["found"], "game 1: diagonals 100, AUNT listed but cancelled")
    difference = mirror_difference(call)
    checks.check(difference is None, f"end of game: console mirrors the caller ({difference})")

    call.send("Y")
    call.expect("Playing game # 2 of  2 games.")
    call.settle(0.3)
    checks.check(shows_at(call.caller, 22, 1, "\u2502Jane Caller              \u2502 335   \u2502"),
                 "game 2: the table shows the month score after game 1")
    checks.check(shows_at(call.caller, 5, 12, second_letters[0]), "game 2: dealt from the day's second letter set")
    grid2 = play_full_game(call, second_letters)
    call.expect("View The Top 12 Scores? ", 20)
    call.settle(0.3)
    game2 = check_scored(call, grid2, "game 2")
    checks.check(len(game2["found"]) == 18 and game2["total"] == 60,
                 "game 2: eighteen words listed, one per row counted")
    checks.check("Play another Game?" not in call.caller.text(),
                 "after the last game of the day no further game is offered")
    checks.check(b"Updating Score Files...  " in call.received and
                 b" Writing Bulletins ...   " in call.received, "score update and bulletin messages")

    total = game1["total"] + game2["total"]
    best = max(game1["total"], game2["total"])
    row = player(door, "Jane Caller")
    checks.check(row is not None, "player file: the caller has a row")
    if row:
        checks.check(row["total"] == total, f"player file: month total {row['total']} == {total}")
        checks.check(row["best"] == best, f"player file: best game {row['best']} == {best}")
        checks.check(row["marks"] == day_marks(6, 2026, played=(15,)),
                     f"player file: day 15 marked played, June has no day 31 ({row['marks']})")
        checks.check(row["played"] == TODAY and row["laston"] == TODAY, "player file: both dates today")

    call.send("Y")
    call.expect("Press Any Key ")
    call.settle(0.3)
    rows = ranked([{"name": "Jane Caller", "laston": TODAY, "total": total,
                    "marks": day_marks(6, 2026, played=(15,))}])[:12]
    expected_screen = score_screen_rows("No One Yet", 0, rows)
    shown = rows_of(call.caller, 1, 20)
    bad = [n + 1 for n in range(20) if shown[n] != expected_screen[n]]
    checks.check(not bad, f"score screen rows 1..20 as laid out (rows differing: {bad})")
    for n in bad[:3]:
        print(f"     want {expected_screen[n - 1]!r}\n     got  {shown[n - 1]!r}")
    checks.check(shows_at(call.caller, 21, 34, "Press Any Key "), "score screen: Press Any Key")
    difference = mirror_difference(call)
    checks.check(difference is None, f"score screen: console mirrors the caller ({difference})")

    call.send(" ")
    call.expect("Returning you to Test BBS")
    checks.check(shows_at(call.caller, 6, 1, "Sam Sysop and Tam Orvendel thanks you for playing this game!"),
                 "farewell: thanks line on row 6")
    checks.check(shows_at(call.caller, 8, 1, "Returning you to Test BBS"), "farewell: row 8")
    checks.check(call.wait_exit(15) == 0, "the call ends with status 0")
    checks.check(not status_leak(call), f"no status-line text reached the caller {status_leak(call)}")
    checks.check(call.caller.row(24).strip() == "" and call.caller.row(25).strip() == "",
                 "the caller's rows 24 and 25 stay empty")
    call.close()
    with open(os.path.join(door, "VEXLO.ply"), "rb") as f:
        saved = f.read()
    checks.check(len(saved) == 4200, "player file is 4200 bytes")
    return saved


def case_a_days_turn(checks):
    the_days_turn(checks)


def case_same_day_again(checks):
    """The same caller again on the same day: the turn is played, days 1..14 are open."""
    saved = the_days_turn(checks)
    again = Call(door, dropfile, faketime=FAKETIME)
    again.expect(" SORRY, BUT YOU ALREADY PLAYED TODAY'S TURN !")
    checks.check(shows_at(again.caller, 17, 17, " SORRY, BUT YOU ALREADY PLAYED TODAY'S TURN !"),
                 "second call: refusal on row 17 over the title screen")
    checks.check("T H E   Q U I L L E T" in again.caller.row(12), "second call: the title stands behind")
    again.expect(" MAKEUP A MISSED DAY?", 10)
    checks.check(shows_at(again.caller, 17, 17, " YOU MISSED SOME DAYS . . . . . . . .        "),
                 "second call: missed days on row 17")
    checks.check(shows_at(again.caller, 18, 17, " MAKEUP A MISSED DAY?                        "),
                 "second call: makeup offer on row 18")
    again.send("N")
    again.expect("View The Top 12 Scores? ")
    again.send("N")
    again.expect("Returning you to Test BBS")
    checks.check(again.wait_exit(15) == 0, "second call ends with status 0")
    again.close()
    with open(os.path.join(door, "VEXLO.ply"), "rb") as f:
        checks.check(f.read() == saved, "second call leaves the player file as it was")


run_cases(checks, globals())
