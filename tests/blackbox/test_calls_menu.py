"""The main menu as a caller and the sysop see it: the instructions (twenty lines and the
shorter menu), the score screen, quitting with the farewell texts, the December greeting, a
sysop named Orvendel, and the first call of a new month, which runs the monthly maintenance and
crowns last month's leader. The console must show what the caller sees, and the caller never
gets the status line."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from doorcall import (Call, Checks, make_door, read_players, remove_door, run_cases, seed_player_file,
                      write_dropfile)
from calltools import (day_marks, mirror_difference, ranked, rows_of,
                       score_screen_rows, shows_at, status_leak, wait_received, write_player_file)

INSTRUCTIONS = [
    (12, "                            VEXLO  Instructions  "),
    (4, "OBJECT OF THE GAME:"),
    (11, "    To make as many 4, 5, or 6 letter words in the 6 X 6 grid as possible, "),
    (11, " horizontally or vertically.  "),
    (14, "    When the letter appears, either place it in the grid or holding area."),
    (14, "You can also discard letters (once discarded they are gone forever from the "),
    (14, "game). The letter in the holding space can be used anytime. "),
    (13, "When a * appears for the letter, the player can use any letter for that turn"),
    (10, "    Bonus points are awarded if you can make 6 letter words on either of the"),
    (10, "two diagonals (left to right only). "),
    (15, "   Once the letters are all used, your score will be calculated as follows: "),
    (15, "            100 points for either diagonal 6 letter word  "),
    (15, "             50 points for any other 6 letter words       "),
    (15, "             25 points for any 5 letter words             "),
    (15, "             10 points for any 4 letter words             "),
    (4, "   Proper nouns, abbreviations, contractions, hyphenated words, and foreign"),
    (4, "words that are not in an English dictionary are NOT allowed."),
    (3, "   4 or 5 letter words are considered valid only if not part of other words, "),
    (3, " I.E.  The word SHORT would be invalid if the word SHORTS was validated, or"),
    (3, " the word BUST wouldn't be accepted if BUSTED was validated.    "),
]
PC_TO_PYTE = ["black", "blue", "green", "cyan", "red", "magenta", "brown", "white"]
THANKS = "Sam Sysop and Tam Orvendel thanks you for playing this game!"
GREETING = "Tam Orvendel and Sam Sysop ,Wish You and Your Family A Merry Christmas"


def colour_of(screen, row, col):
    char = screen.screen.buffer[row - 1][col - 1]
    return char.fg, char.bold


def check_instructions(rec, call, label):
    call.expect("    Your Choice ?      ")
    call.settle(0.3)
    bad = [k for k, (_, text) in enumerate(INSTRUCTIONS, 1) if call.caller.row(k) != text.ljust(80)]
    rec.check(not bad, f"{label}: the twenty lines, blanks and all (rows differing: {bad})")
    wrong = []
    for k, (colour, text) in enumerate(INSTRUCTIONS, 1):
        col = len(text) - len(text.lstrip()) + 1
        if colour_of(call.caller, k, col) != (PC_TO_PYTE[colour % 8], colour >= 8):
            wrong.append((k, colour, colour_of(call.caller, k, col)))
    rec.check(not wrong, f"{label}: each line in its colour (wrong: {wrong})")
    rec.check(call.caller.row(21).strip() == "", f"{label}: row 21 empty")
    rec.check(shows_at(call.caller, 22, 8, "    2 -  View Scores                ") and
              shows_at(call.caller, 22, 44, "    3 -  Play Game            ") and
              shows_at(call.caller, 23, 44, "    4 -  Quit to BBS          ") and
              shows_at(call.caller, 23, 8, "    Your Choice ?      "),
              f"{label}: the shorter menu on rows 22 and 23")
    difference = mirror_difference(call)
    rec.check(difference is None, f"{label}: console mirrors the caller ({difference})")


def case_menu(rec):
    door = make_door()
    seed_player_file(door, "06-15-2026")
    dropfile = write_dropfile(door, "DORINFO")
    try:
        call = Call(door, dropfile, console=True, faketime="@2026-06-15 12:00:00")
        call.expect("Your Choice")
        call.settle(0.3)
        menu = [(17, 8, "    1 -  View Instructions          "), (18, 8, "    2 -  View Scores                "),
                (17, 44, "    3 -  Play Game            "), (18, 44, "    4 -  Quit to BBS          "),
                (19, 28, "    Your Choice ?      ")]
        rec.check(all(shows_at(call.caller, r, c, t) for r, c, t in menu), "main menu on rows 17 to 19")
        rec.check(all(call.caller.row(r)[:2] == "\u2592\u2592" and call.caller.row(r)[77:79] == "\u2592\u2592"
                      for r in range(1, 24)), "the title's shaded frame on rows 1 to 23")
        difference = mirror_difference(call)
        rec.check(difference is None, f"menu: console mirrors the caller ({difference})")

        call.send("1")
        check_instructions(rec, call, "instructions")
        call.send("1")
        rec.check(wait_received(call, lambda got: got.count(b"OBJECT OF THE GAME:") == 2),
                  "instructions again: written anew")
        check_instructions(rec, call, "instructions again")

        call.send("2")
        call.expect("Last Month Champ")
        call.expect("    Your Choice ?      ")
        call.settle(0.3)
        rows = ranked([{"name": "Jane Caller", "laston": "06-15-2026", "total": 0,
                        "marks": day_marks(6, 2026)}])[:12]
        want = score_screen_rows("No One Yet", 0, rows)
        bad = [n for n in range(1, 21) if call.caller.row(n) != want[n - 1]]
        rec.check(not bad, f"scores: rows 1..20 as laid out, the caller's new row first (rows differing: {bad})")
        rec.check(shows_at(call.caller, 21, 8, "    1 -  View Instructions    ") and
                  shows_at(call.caller, 21, 44, "    3 -  Play Game            ") and
                  shows_at(call.caller, 22, 44, "    4 -  Quit to BBS          ") and
                  shows_at(call.caller, 22, 8, "    Your Choice ?      "),
                  "scores: the shorter menu on rows 21 and 22")
        difference = mirror_difference(call)
        rec.check(difference is None, f"scores: console mirrors the caller ({difference})")

        call.send("4")
        call.expect("Returning you to Test BBS")
        rec.check(shows_at(call.caller, 6, 1, THANKS), "farewell: thanks line on row 6")
        rec.check(shows_at(call.caller, 8, 1, "Returning you to Test BBS"), "farewell: row 8")
        rec.check(call.caller.row(4).strip() == "", "farewell: no greeting in June")
        rec.check(call.wait_exit(15) == 0, "quit: status 0")
        rec.check(all(call.caller.row(n).strip() == "" for n in range(1, 26)),
                  "quit: the screen is cleared at the end")
        rec.check(not status_leak(call), f"no status-line text reached the caller {status_leak(call)}")
        rec.check(all(call.caller.row(n).strip() == "" for n in (24, 25)), "caller rows 24, 25 empty")
        players = read_players(door)
        rec.check(players[1]["name"] == "No One Yet", "quitting from the menu stores no row")
        call.close()
    finally:
        remove_door(door)


def farewell(faketime, seed_date, sysop=("Sam", "Sysop")):
    def scenario(rec):
        door = make_door(sysop=sysop)
        seed_player_file(door, seed_date)
        dropfile = write_dropfile(door, "DORINFO")
        try:
            call = Call(door, dropfile, faketime=faketime)
            call.expect("Your Choice")
            call.send("4")
            call.expect("Returning you to", 15)
            if sysop[1] == "Orvendel":
                rec.check(shows_at(call.caller, 6, 1, " Tam Orvendel thanks you for playing this game!" + " " * 10),
                          "the thanks line without the sysop's own name")
            elif seed_date.startswith("12-24"):
                rec.check(shows_at(call.caller, 4, 1, GREETING), "the greeting on row 4")
                rec.check(shows_at(call.caller, 6, 1, THANKS), "then the thanks line")
                rec.check(call.received.index(GREETING.encode()) < call.received.index(THANKS.encode()),
                          "the greeting comes first")
            else:
                rec.check(b"Merry Christmas" not in call.received, "no greeting")
                rec.check(shows_at(call.caller, 6, 1, THANKS), "the thanks line")
            rec.check(call.wait_exit(15) == 0, "status 0")
            call.close()
        finally:
            remove_door(door)
    return scenario


def case_new_month(rec):
    """The first call in June finds May's file: the maintenance message, fresh letters, May's
    leader as champion, and the champion on the score screen."""
    door = make_door()
    may = [{"name": "Bob Baker", "total": 900, "best": 300, "marks": day_marks(5, 2026, played=(1, 2, 3))},
           {"name": "Alice Archer", "total": 120, "best": 60, "marks": day_marks(5, 2026, played=(4,))}]
    write_player_file(door, "05-01-2026", may)
    old_letters = open(os.path.join(door, "VEXLO.DAT"), "rb").read()
    dropfile = write_dropfile(door, "DORINFO")
    try:
        call = Call(door, dropfile, console=True, faketime="@2026-06-15 12:00:00")
        call.expect("Your Choice", 20)
        rec.check(b"\x1b[7;5HRunning Monthly Maintenance for June      .. Please Wait" in call.received,
                  "the maintenance message at row 7, column 5")
        rows = read_players(door)
        rec.check(rows[0]["name"] == "Bob Baker" and rows[0]["best"] == 900 and rows[0]["total"] == 300 and
                  rows[0]["played"] == "06-15-2026" and rows[0]["marks"] == may[0]["marks"],
                  "slot 1: May's leader, his total where the champion's points are read, dated today")
        rec.check(all(r["name"] == "No One Yet" and r["total"] == 0 and r["played"] == "06-15-2026"
                      for r in rows[1:]), "slots 2..50 empty, dated today")
        rec.check(open(os.path.join(door, "VEXLO.DAT"), "rb").read() != old_letters,
                  "a fresh letter file for the month")
        call.send("2")
        call.expect("    Your Choice ?      ")
        call.settle(0.3)
        rec.check(shows_at(call.caller, 4, 6, " " * 10 + "Bob Baker".ljust(25) + " With  900  Points !"),
                  "the score screen shows last month's champion")
        difference = mirror_difference(call)
        rec.check(difference is None, f"scores: console mirrors the caller ({difference})")
        call.send("4")
        rec.check(call.wait_exit(15) == 0, "status 0")
        call.close()
    finally:
        remove_door(door)


def time_gate(minutes):
    """20 minutes left is too little for a turn: the refusal over the title, then only the
    last farewell line. 21 minutes pass."""
    def scenario(rec):
        door = make_door()
        seed_player_file(door, "06-15-2026")
        dropfile = write_dropfile(door, "DORINFO", minutes=minutes)
        try:
            call = Call(door, dropfile, faketime="@2026-06-15 12:00:00")
            if minutes > 20:
                call.expect("Your Choice")
                rec.check(b"ENOUGH SYSTEM TIME" not in call.received, "no refusal")
                call.send("4")
            else:
                call.expect("SORRY, BUT YOU DON'T HAVE ENOUGH SYSTEM TIME TO PLAY TODAY'S TURN")
                rec.check(shows_at(call.caller, 17, 9,
                                   "SORRY, BUT YOU DON'T HAVE ENOUGH SYSTEM TIME TO PLAY TODAY'S TURN"),
                          "the refusal on row 17, column 9")
                rec.check("T H E   Q U I L L E T" in call.caller.row(12), "over the title screen")
            call.expect("Returning you to Test BBS", 10)
            if minutes <= 20:
                rec.check(b"thanks you for playing" not in call.received, "the short farewell only")
                rec.check(b"Your Choice" not in call.received, "no menu")
            rec.check(call.wait_exit(15) == 0, "status 0")
            call.close()
        finally:
            remove_door(door)
    return scenario


def case_december_24(checks):
    farewell("@2026-12-24 09:00:00", "12-24-2026")(checks)


def case_december_26(checks):
    farewell("@2026-12-26 09:00:00", "12-26-2026")(checks)


def case_sysop_orvendel(checks):
    farewell("@2026-06-15 12:00:00", "06-15-2026", ("Tam", "Orvendel"))(checks)


def case_20_minutes_left(checks):
    time_gate(20)(checks)


def case_21_minutes_left(checks):
    time_gate(21)(checks)


run_cases(Checks("calls: menu and farewell"), globals())
