"""Further days of a call as a caller sees them, with "today" set by faketime and the month's
day marks laid out in the player file: making up a missed day from the calendar, playing
ahead, the turn already played (with and without missed days), the makeup offer at the start,
and a month with every day played. Each is a case of its own; ctest runs them side by side."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from doorcall import (Call, Checks, letters, make_door, player, remove_door, run_cases,
                      write_dropfile)
from calltools import (day_marks, num, quit_game, shows_at, write_player_file)

FAKETIME = "@2026-06-10 12:00:00"
NAME = "Jane Caller"


def door_with(marks, games=1, days=3, total=400, best=150):
    door = make_door(games=games, days=days)
    write_player_file(door, "06-01-2026", [{"name": NAME, "total": total, "best": best,
                                            "marks": marks, "laston": "06-09-2026"}])
    return door, write_dropfile(door, "DORINFO")


def calendar(marks, play_day):
    """(row, column, text, colour) of every calendar cell."""
    missed = sum(1 for d in range(1, play_day + 1) if marks[d - 1] == "0")
    cells = []
    for k in range(1, 33):
        row, col = 7 + (k - 1) // 6, 10 + 10 * ((k - 1) % 6)
        if k == 32:
            cells.append((row, col, " Q=Quit", 12))
            continue
        mark = marks[k - 1]
        if missed > 0 and mark == "0" and k > play_day:
            cells.append((row, col, num(k) + "=Later", 11))
        elif mark == "0":
            cells.append((row, col, num(k) + "=Open", 15))
        elif mark == "1":
            cells.append((row, col, num(k) + "   ", 14))
        else:
            cells.append((row, col, num(k) + "=Played", 12))
    return cells


PYTE_COLOURS = {11: ("cyan", True), 12: ("red", True), 14: ("brown", True), 15: ("white", True)}


def check_calendar(rec, call, marks, play_day):
    call.expect("Monthly Playing Records")
    call.settle(0.3)
    rec.check(shows_at(call.caller, 5, 30, "Monthly Playing Records    "), "calendar heading")
    wrong = []
    for row, col, text, colour in calendar(marks, play_day):
        char = call.caller.screen.buffer[row - 1][col]
        fg, bold = PYTE_COLOURS[colour]
        if not shows_at(call.caller, row, col, text) or char.fg != fg or char.bold != bold:
            wrong.append((row, col, text, call.caller.row(row)[col - 1:col - 1 + len(text)], char.fg))
    rec.check(not wrong, f"calendar cells, texts and colours (wrong: {wrong[:4]})")


def end_call(rec, call, top_scores="N"):
    call.expect("View The Top 12 Scores? ", 20)
    call.send(top_scores)
    if top_scores == "Y":
        call.expect("Press Any Key ")
        call.send("x")
    call.expect("Returning you to Test BBS")
    rec.check(call.wait_exit(15) == 0, "the call ends with status 0")


def case_makeup_from_calendar(rec):
    """Today the 10th, days 3 and 7 open: the calendar marks 11..30 Later; 12 is not playable
    yet, 10 is played, 7 is played as a makeup day."""
    marks = day_marks(6, 2026, played=set(range(1, 10)) - {3, 7})
    door, dropfile = door_with(marks)
    try:
        call = Call(door, dropfile, faketime=FAKETIME)
        call.expect("Your Choice")
        call.send("3")
        call.expect("Day = 6 / 10 / 2026")
        quit_game(call)
        call.expect("Grid not completed")
        call.expect("Play Another Day ? (Y/N)   ", 15)
        call.send("Y")
        call.expect("Getting Makeup\\Ahead Days", 10)
        check_calendar(rec, call, marks[:9] + "2" + marks[10:], 10)
        call.expect(" What Day to Make Up?")
        call.send("12\r")
        call.expect("Day 12 Is Not Playable Yet    ")
        rec.check(shows_at(call.caller, 15, 12, "Day 12 Is Not Playable Yet    "), "an open day after today is refused")
        call.expect(" What Day to Make Up?", 10)
        call.send("10\r")
        call.expect("Day Already Played  .        ")
        rec.check(shows_at(call.caller, 15, 12, "Day Already Played  .        "), "today, now played, is refused")
        call.expect(" What Day to Make Up?", 10)
        call.send("7\r")
        call.expect("Day = 6 / 7 / 2026")
        call.expect("Put letter in Grid")
        rec.check(shows_at(call.caller, 5, 12, letters(door, 7, 1)[0]), "day 7 deals its own first letter")
        quit_game(call)
        call.expect("Play Another Day ? (Y/N)   ", 15)
        call.send("N")
        end_call(rec, call)
        row = player(door, NAME)
        rec.check(row and row["marks"] == day_marks(6, 2026, played=set(range(1, 11)) - {3}),
                  f"days 7 and 10 marked played, day 3 still open ({row and row['marks']})")
        rec.check(row and row["total"] == 400 and row["best"] == 150, "quit games add no points")
        rec.check(row and row["laston"] == "06-10-2026", "last on today")
        call.close()
    finally:
        remove_door(door)


def case_play_ahead(rec):
    """Today the 10th, days 1..9 played: after today's game the caller may play ahead; day 5
    is ignored, day 12 is played; with 2 days a call the call then ends by itself."""
    marks = day_marks(6, 2026, all_played_through=9)
    door, dropfile = door_with(marks, days=2)
    try:
        call = Call(door, dropfile, faketime=FAKETIME)
        call.expect("Your Choice")
        call.send("3")
        quit_game(call)
        call.expect("Play Another Day ? (Y/N)   ", 15)
        call.send("Y")
        check_calendar(rec, call, day_marks(6, 2026, all_played_through=10), 10)
        call.expect(" Play Ahead What Day?")
        call.send("5\r")
        call.settle(0.5)
        rec.check("Already" not in call.caller.text() and "Day = " not in call.caller.text(),
                  "a played day before today is ignored without a message")
        call.send("12\r")
        call.expect("Day = 6 / 12 / 2026")
        call.expect("Put letter in Grid")
        rec.check(shows_at(call.caller, 5, 12, letters(door, 12, 1)[0]), "day 12 deals its own first letter")
        quit_game(call)
        call.expect("Updating Score Files...", 15)
        rec.check("Play Another Day" not in call.caller.text(), "no third day with 2 days a call")
        end_call(rec, call)
        row = player(door, NAME)
        rec.check(row and row["marks"] == day_marks(6, 2026, played=(12,), all_played_through=10),
                  f"days 10 and 12 marked played ({row and row['marks']})")
        call.close()
    finally:
        remove_door(door)


def case_already_played(rec):
    """Days 1..10 played: the refusal, then the top scores on request, then the farewell."""
    door, dropfile = door_with(day_marks(6, 2026, all_played_through=10))
    try:
        before = open(os.path.join(door, "VEXLO.ply"), "rb").read()
        call = Call(door, dropfile, faketime=FAKETIME)
        call.expect(" SORRY, BUT YOU ALREADY PLAYED TODAY'S TURN !")
        rec.check(shows_at(call.caller, 17, 17, " SORRY, BUT YOU ALREADY PLAYED TODAY'S TURN !"),
                  "refusal on row 17")
        call.expect("View The Top 12 Scores? ", 10)
        rec.check(b"MISSED" not in call.received, "no makeup offer without a missed day")
        call.send("Y")
        call.expect("Press Any Key ")
        rec.check(call.caller.row(8)[5:30] == NAME.ljust(25) and "06-09-2026" in call.caller.row(8),
                  "the score screen shows the caller's row")
        call.send("x")
        call.expect("Returning you to Test BBS")
        rec.check(call.wait_exit(15) == 0, "the call ends with status 0")
        rec.check(open(os.path.join(door, "VEXLO.ply"), "rb").read() == before,
                  "the player file is untouched")
        call.close()
    finally:
        remove_door(door)


def case_makeup_at_start(rec):
    """Today played, days 4 and 8 open: the offer takes day 4; the menu then comes without the
    title being redrawn; after the game the calendar offers day 8, and Q ends the call."""
    marks = day_marks(6, 2026, played=set(range(1, 11)) - {4, 8})
    door, dropfile = door_with(marks)
    try:
        call = Call(door, dropfile, faketime=FAKETIME)
        call.expect(" MAKEUP A MISSED DAY?", 10)
        rec.check(shows_at(call.caller, 17, 17, " YOU MISSED SOME DAYS . . . . . . . .        "),
                  "missed days on row 17")
        call.send("Y")
        call.expect("Your Choice")
        call.settle(0.3)
        rec.check("MISSED" not in call.caller.text() and "MAKEUP" not in call.caller.text(),
                  "the missed-day messages are blanked")
        rec.check("T H E   Q U I L L E T" in call.caller.row(12), "the title stays behind the menu")
        since_offer = call.received[call.received.index(b"MAKEUP A MISSED DAY?"):]
        rec.check(b"\x1b[2J" not in since_offer, "no screen clearing between the offer and the menu")
        call.send("3")
        call.expect("Day = 6 / 4 / 2026")
        call.expect("Put letter in Grid")
        rec.check(shows_at(call.caller, 5, 12, letters(door, 4, 1)[0]), "day 4 deals its own first letter")
        quit_game(call)
        call.expect("Play Another Day ? (Y/N)   ", 15)
        call.send("Y")
        after = marks[:3] + "2" + marks[4:]
        check_calendar(rec, call, after, 10)
        call.expect(" What Day to Make Up?")
        call.send("q\r")
        end_call(rec, call)
        row = player(door, NAME)
        rec.check(row and row["marks"] == after, f"day 4 marked played, day 8 open ({row and row['marks']})")
        call.close()
    finally:
        remove_door(door)


def case_all_days_played(rec):
    """The 30th of June with days 1..29 played: after today's game nothing is left."""
    door, dropfile = door_with(day_marks(6, 2026, all_played_through=29))
    try:
        call = Call(door, dropfile, faketime="@2026-06-30 12:00:00")
        call.expect("Your Choice")
        call.send("3")
        quit_game(call)
        call.expect("Play Another Day ? (Y/N)   ", 15)
        call.send("Y")
        call.expect("   All days Played . . .", 10)
        rec.check(shows_at(call.caller, 18, 3, "   All days Played . . ."), "all days played on the prompt row")
        end_call(rec, call)
        row = player(door, NAME)
        rec.check(row and row["marks"] == day_marks(6, 2026, all_played_through=30), "day 30 marked")
        call.close()
    finally:
        remove_door(door)


def case_games_of_a_further_day(rec):
    """Two games a day, two days a call: today's two games, then a day played ahead gets its
    own two games, dealt from that day's first and second letter sets."""
    door, dropfile = door_with(day_marks(6, 2026, all_played_through=9), games=2, days=2)
    try:
        call = Call(door, dropfile, faketime=FAKETIME)
        call.expect("Your Choice")
        call.send("3")
        for day, game in ((10, 1), (10, 2), (12, 1), (12, 2)):
            call.expect(f"Playing game # {game} of  2 games.", 15)
            call.expect("Put letter in Grid")
            call.settle(0.2)
            rec.check(shows_at(call.caller, 2, 32, f"Day = 6 / {day} / 2026 ") and
                      shows_at(call.caller, 5, 12, letters(door, day, game)[0]),
                      f"day {day} game {game}: its date and its own letters")
            quit_game(call)
            if game == 1:
                call.expect("Play another Game? Y/N", 15)
                call.send("Y")
            elif day == 10:
                call.expect("Play Another Day ? (Y/N)   ", 15)
                call.send("Y")
                call.expect(" Play Ahead What Day?", 15)
                call.send("12\r")
        end_call(rec, call)
        row = player(door, NAME)
        rec.check(row and row["marks"] == day_marks(6, 2026, played=(12,), all_played_through=10),
                  "days 10 and 12 marked played")
        call.close()
    finally:
        remove_door(door)


run_cases(Checks("calls: further days"), globals())
