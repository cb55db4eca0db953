"""One call for each kind of drop file a BBS may hand the door: the caller's name, line speed
and minutes on the sysop's status line, and for two of them a quick game so the name reaches the
player file (a PCBoard name in capitals comes out in proper case; DOBBS.BAT carries no name and
the caller is "Unknown"). Each kind is a case of its own; ctest runs them side by side."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from doorcall import (Call, Checks, make_door, player, remove_door, run_cases, seed_player_file,
                      write_dropfile)
from calltools import day_marks, quit_game, status_leak

FAKETIME = "@2026-06-15 12:00:00"

# kind: name written, name shown, speed shown at column 42, minutes shown, play a game
KINDS = {
    "DORINFO": ("Jane Caller", "Jane Caller", "38400 BAUD,N,8,1", "60 min.", False),
    "DOOR.SYS": ("Jane Caller", "Jane Caller", "38400 Baud", "60 min.", False),
    "INFO.BBS": ("Jane Caller", "Jane Caller", "38400", "60 min.", False),
    "CALLINFO": ("Jane Caller", "Jane Caller", "9600 Baud", "60 min.", False),
    "SFDOORS": ("Jane Caller", "Jane Caller", "38400 Baud", "60 min.", False),
    "CHAIN.TXT": ("Jane Caller", "Jane Caller", "38400", "60 min.", False),
    "PCBOARD": ("JANE CALLER", "Jane Caller", "38400", "60 min.", True),
    "DOBBS": ("Jane Caller", "Unknown", "38400", "180 min.", True),
    "DOOR32": ("Jane Caller", "Jane Caller", "38400", "60 min.", False),
}


def scenario(kind, written, shown, speed, minutes, play):
    def run(rec):
        door = make_door(games=1, days=1)
        seed_player_file(door, "06-15-2026")
        dropfile = write_dropfile(door, kind, name=written)
        try:
            call = Call(door, dropfile, console=True, faketime=FAKETIME)
            call.expect("Your Choice")
            call.expect(minutes, 5, screen=call.console)
            status = call.console.row(25)
            rec.check(status.startswith(" " + shown + " "), f"status line names {shown!r} ({status!r})")
            rec.check(status[41:41 + len(speed)] == speed, f"status line speed {speed!r} at column 42")
            rec.check(status.rstrip().endswith(minutes), f"status line shows {minutes!r}")
            rec.check("(ANSI)" in call.console.row(24), "an ANSI call")
            if play:
                call.send("3")
                quit_game(call)
                call.expect("View The Top 12 Scores? ", 20)
                call.send("N")
            else:
                call.send("4")
            call.expect("Returning you to Test BBS")
            rec.check(call.wait_exit(15) == 0, "the call ends with status 0")
            rec.check(not status_leak(call) and shown.encode() not in call.received.split(b"Player Name")[0],
                      "the status line never reaches the caller")
            if play:
                row = player(door, shown)
                rec.check(row is not None and row["marks"] == day_marks(6, 2026, played=(15,)),
                          f"player file row under {shown!r} with day 15 played")
            call.close()
        finally:
            remove_door(door)
    return run


def case_dorinfo(checks):
    scenario("DORINFO", *KINDS["DORINFO"])(checks)


def case_door_sys(checks):
    scenario("DOOR.SYS", *KINDS["DOOR.SYS"])(checks)


def case_info_bbs(checks):
    scenario("INFO.BBS", *KINDS["INFO.BBS"])(checks)


def case_callinfo(checks):
    scenario("CALLINFO", *KINDS["CALLINFO"])(checks)


def case_sfdoors(checks):
    scenario("SFDOORS", *KINDS["SFDOORS"])(checks)


def case_chain_txt(checks):
    scenario("CHAIN.TXT", *KINDS["CHAIN.TXT"])(checks)


def case_pcboard(checks):
    scenario("PCBOARD", *KINDS["PCBOARD"])(checks)


def case_dobbs(checks):
    scenario("DOBBS", *KINDS["DOBBS"])(checks)


def case_door32(checks):
    scenario("DOOR32", *KINDS["DOOR32"])(checks)


# Every kind has its case.
assert {f"case_{k.lower().replace('.', '_')}" for k in KINDS} <= set(globals()), "a kind without a case"
run_cases(Checks("calls: every kind of drop file"), globals())
