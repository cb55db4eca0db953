"""A caller's cursor keys and Backspace on a pty, as a terminal sends them: an arrow (CSI
"ESC [ C", SS3 "ESC O A") at the wildcard prompt picks no letter and at "Grid Column (A-F)" picks
no column; at the day prompt DEL rubs out like BS, and a lone ESC still clears the field once
nothing has followed it for about half a second."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from doorcall import Call, Checks, make_door, remove_door, write_dropfile  # noqa: E402
from calltools import (ByteScript, day_marks, quit_game, set_game_letters,  # noqa: E402
                       write_player_file)

NAME = "Jane Caller"
ARROWS = [b"\x1b[C", b"\x1b[D", b"\x1b[A", b"\x1bOA", b"\x1bOC", b"\x1b[1;5C"]

checks = Checks("calls: cursor keys and DEL")
door = make_door(games=3, days=3)
write_player_file(door, "06-01-2026", [{"name": NAME, "total": 400, "best": 150,
                                        "marks": day_marks(6, 2026, all_played_through=9),
                                        "laston": "06-09-2026"}])
# Day 10's first game opens with a wildcard.
set_game_letters(door, 10, 1, "*" + "ABCDEFGHIJKLMNOPRSTUVWXYSTONEAREAQZ" + "QZ")
dropfile = write_dropfile(door, "DORINFO")


def typed_at_prompt(s, call, keys, what):
    """Sends keys once the prompt has settled; they must bring nothing at all."""
    call.settle(0.3)
    s.send(keys)
    call.settle(0.6)
    got = call.received[s.mark:]
    checks.check(not got, f"{what} (got {got[:80]!r})")


try:
    call = Call(door, dropfile, faketime="@2026-06-10 12:00:00")
    s = ByteScript(call)
    call.expect("Your Choice")
    s.send("3")
    s.expect("Wildcard - User Choice ... Pick a letter ( A to Z )  ")
    typed_at_prompt(s, call, b"".join(ARROWS), "arrows at the wildcard prompt pick no letter")
    s.send("E")
    s.expect("Put letter in Grid, Save or Discard ? (G S or D)  ?  ")
    s.send("G")
    s.expect("Grid Column (A-F)  ?  ")
    typed_at_prompt(s, call, b"\x1b[C", "ESC [ C at the column prompt picks no column C")
    typed_at_prompt(s, call, b"".join(ARROWS), "no arrow picks a column")
    s.send("A")
    s.expect("Grid Row  (1-6) ? ")
    s.send("1")
    s.expect("Sure  (Y/N)   ? ")
    s.send("Y")
    quit_game(call)
    s.expect("Play another Game? Y/N", 15)
    s.send("N")
    s.expect("Play Another Day ? (Y/N)", 10)
    s.send("Y")
    s.expect(" Play Ahead What Day?", 10)
    call.settle(0.3)

    # DEL rubs out the 5; the field then takes Q, which quits the day question.
    s.send("5")
    s.expect("5")
    s.send(b"\x7f")
    checks.check(s.seen(b"\b \b", 5), "DEL rubs out the last key on the caller's screen")
    # A lone ESC clears the field once its time-out has passed, with no key after it.
    s.send("7")
    s.expect("7")
    s.send(b"\x1b")
    checks.check(s.seen(b"\b \b", 5), "a lone ESC clears the field by itself")
    typed_at_prompt(s, call, b"\x1b[D", "a cursor key in the day field is neither typed nor echoed")
    s.send("Q\r")
    # Q quits the day question only when it is all the field holds.
    checks.check(s.seen("View The Top 12 Scores? ", 15),
                 "the field holds just Q after DEL, ESC and a cursor key")
    s.send("N")
    s.expect("Returning you to Test BBS", 15)
    checks.check(call.wait_exit(15) == 0, "the call ends with status 0")
    call.close()
except AssertionError as failure:
    checks.check(False, str(failure)[:1500])
finally:
    remove_door(door)
checks.finish()
