"""One call in each emulation the drop file can ask for. ANSI: the caller's terminal (pyte)
shows what the console shows, in the play screen's colours. AVATAR: the caller gets ^V^A and
^V^H commands and no ANSI sequences; a small AVATAR terminal renders them and must match the
console. Plain ASCII: the warning, C to go on (or L to leave), no colour or cursor sequences;
the only ESC bytes are the ones the day question's input field sends in every emulation
(ESC [ 2 D, back to the start of the field)."""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from doorcall import (Call, Checks, make_door, player, remove_door, run_cases, seed_player_file,
                      write_dropfile)
from calltools import (AvatarScreen, ByteScript, mirror_difference, rows_of, shows_at,
                       status_leak)

FAKETIME = "@2026-06-15 12:00:00"
WARNING = (b"This game uses extensive Ansi graphics .\r\nAnsi not detected ! \r\n"
           b"You may end up with garbage characters .\r\non your screen if you continue .....\r\n"
           b"Do you want to continue ..(C)..\r\nor do you want to leave ..(L)..\r\n")
GRID_TOP = " \u250c" + "\u2500\u2500\u2500\u2500\u252c" * 5 + "\u2500\u2500\u2500\u2500\u2510"


def new_door(emulation):
    door = make_door()
    seed_player_file(door, "06-15-2026")
    return door, write_dropfile(door, "DORINFO", emulation=emulation)


def finish_through_calendar(rec, call):
    """From a play prompt: quit the game, decline another game, ask for another day, answer
    the day question with Q, decline the top scores. Goes by the bytes received, so it serves
    every emulation. Returns the bytes the caller got from the day question on."""
    script = ByteScript(call)
    script.send("Q")
    script.expect("Sure")
    script.send("Y")
    script.expect("Really Quit")
    script.send("Y")
    script.expect("Play another Game? Y/N", 15)
    script.send("N")
    script.expect("Play Another Day ? (Y/N)", 10)
    script.send("Y")
    script.expect("What Day to Make Up?", 10)
    start = call.received.rindex(b"What Day to Make Up?")
    script.send("Q\r")
    script.expect("View The Top 12 Scores? ", 15)
    script.send("N")
    script.expect("Returning you to Test BBS")
    rec.check(call.wait_exit(15) == 0, "the call ends with status 0")
    return call.received[start:]


def avatar_mirror(rec, call, label):
    call.settle(0.3)
    screen = AvatarScreen()
    screen.feed(call.received)
    mine, theirs = rows_of(screen), rows_of(call.console)
    bad = [n + 1 for n in range(23) if mine[n] != theirs[n]]
    rec.check(not bad, f"{label}: the caller's AVATAR screen reads as the console (rows differing: {bad})")
    for n in bad[:2]:
        print(f"     caller  {mine[n - 1]!r}\n     console {theirs[n - 1]!r}")
    rec.check(not screen.unknown, f"{label}: only colour and cursor commands ({set(screen.unknown)})")
    return screen


def case_ansi_call(rec):
    door, dropfile = new_door(1)
    try:
        call = Call(door, dropfile, console=True, faketime=FAKETIME)
        call.expect("Your Choice")
        rec.check(b"This game uses extensive Ansi" not in call.received, "no ANSI warning")
        rec.check(call.wait_for("(ANSI)", screen=call.console), "status line says ANSI")
        call.send("3")
        call.expect("Put letter in Grid")
        difference = mirror_difference(call)
        rec.check(difference is None, f"play screen: console mirrors the caller ({difference})")
        buf = call.caller.screen.buffer
        rec.check(shows_at(call.caller, 4, 25, GRID_TOP), "play screen: the grid's top line")
        rec.check((buf[3][25].fg, buf[3][25].bold) == ("blue", True), "the grid in light blue")
        rec.check((buf[0][26].fg, buf[0][26].bold) == ("white", True), "the title in white")
        rec.check((buf[3][9].fg, buf[3][9].bold) == ("cyan", False), "the letter boxes in cyan")
        rec.check((buf[4][11].fg, buf[4][11].bold) == ("brown", True), "the dealt letter in yellow")
        rec.check(b"\x16" not in call.received, "no AVATAR commands")
        rec.check(re.search(rb"\x1b\[\d+;\d+H", call.received) and b"\x1b[1m\x1b[34m" in call.received,
                  "cursor and colour sequences in ANSI")
        finish_through_calendar(rec, call)
        rec.check(not status_leak(call), "no status-line text reached the caller")
        call.close()
    finally:
        remove_door(door)


def case_avatar_call(rec):
    door, dropfile = new_door(2)
    try:
        call = Call(door, dropfile, console=True, faketime=FAKETIME)
        call.expect("Your Choice", 10, screen=call.console)
        rec.check(b"This game uses extensive Ansi" not in call.received, "AVATAR counts as ANSI-capable")
        rec.check(call.wait_for("(AVT)", screen=call.console), "status line says AVT")
        avatar_mirror(rec, call, "menu")
        call.send("3")
        call.expect("Put letter in Grid", 10, screen=call.console)
        rec.check(shows_at(call.console, 4, 25, GRID_TOP) and
                  shows_at(call.console, 1, 24, "V E X L O  The Quillet Word Game "),
                  "the console shows the play screen")
        avatar_mirror(rec, call, "play screen")
        rec.check(b"\x16\x01" in call.received and b"\x16\x08" in call.received,
                  "the caller gets ^V^A colours and ^V^H cursor moves")
        rec.check(b"\x16\x08\x05\x0c" in call.received, "the WORKING letter placed with ^V^H 5 12")
        rec.check(b"\x1b" not in call.received, "no ESC byte at all up to the play screen")
        tail = finish_through_calendar(rec, call)
        sequences = set(re.findall(rb"\x1b\[[0-9;]*[A-Za-z]", call.received))
        rec.check(sequences == {b"\x1b[2D", b"\x1b[0m"} and b"\x1b[2D" in tail,
                  f"ESC sequences: the input field's ESC[2D and the colour reset at the end ({sequences})")
        farewell = call.received.rindex(b"Returning you to Test BBS")
        rec.check(call.received.count(b"\x1b[0m") == 1 and call.received.index(b"\x1b[0m") > farewell,
                  "the one ESC[0m is the reset when the door ends")
        rec.check(call.received.count(b"\x1b") == call.received.count(b"\x1b[2D") + 1, "no other ESC bytes")
        call.close()
    finally:
        remove_door(door)


def case_ascii_call(rec):
    door, dropfile = new_door(0)
    try:
        call = Call(door, dropfile, console=True, faketime=FAKETIME)
        call.expect("or do you want to leave ..(L)..")
        rec.check(WARNING in call.received, "the six warning lines")
        rec.check(call.wait_for("(ASCII)", screen=call.console), "status line says ASCII")
        call.send("x")
        call.settle(0.3)
        rec.check(b"Your Choice" not in call.received, "keys other than C and L are ignored")
        call.send("c")
        call.expect("Your Choice", 10, screen=call.console)
        call.send("3")
        call.expect("Put letter in Grid", 10, screen=call.console)
        call.settle(0.3)
        rec.check("(G S or D)" in call.console.text(), "the console shows the prompt")
        teletype = AvatarScreen(rows=23)
        teletype.feed(call.received)
        bad = [n for n in range(1, 24) if teletype.row(n) != call.console.row(n)]
        rec.check(not bad, f"a plain terminal's screen reads as the console (rows differing: {bad})")
        rec.check(b"\x1b" not in call.received and b"\x16" not in call.received,
                  "no ESC and no AVATAR byte up to the play screen")
        rec.check(b"\x0c" in call.received, "screens cleared with form feeds")
        tail = finish_through_calendar(rec, call)
        sequences = set(re.findall(rb"\x1b\[[0-9;]*[A-Za-z]", call.received))
        rec.check(sequences == {b"\x1b[2D"} and b"\x1b[2D" in tail,
                  f"only the day question's ESC[2D reaches an ASCII caller ({sequences})")
        rec.check(call.received.count(b"\x1b") == call.received.count(b"\x1b[2D"), "no other ESC bytes")
        rec.check(b"@X" not in call.received, "no colour code text reaches the caller")
        call.close()
    finally:
        remove_door(door)


def case_ascii_leave(rec):
    door, dropfile = new_door(0)
    try:
        call = Call(door, dropfile, faketime=FAKETIME)
        call.expect("or do you want to leave ..(L)..")
        call.send("L")
        rec.check(call.wait_exit(15) == 0, "L ends the call with status 0")
        rec.check(b"Returning you to Test BBS" in call.received and
                  b"Sam Sysop and Tam Orvendel thanks you" in call.received, "through the farewell")
        rec.check(b"Your Choice" not in call.received, "without the menu")
        rec.check(player(door, "Jane Caller") is None, "and without a row in the player file")
        call.close()
    finally:
        remove_door(door)


run_cases(Checks("calls: emulations"), globals())
