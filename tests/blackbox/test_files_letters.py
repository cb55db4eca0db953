"""The files a call reads and the links a sysop lays, seen from outside: a damaged letter file is
kept beside the new one and the sysop is told where; vexldat replaces the letter file under the
case it has; configuration line 13 with blanks at its end, or naming the dictionary directory in
another case, still finds the words; vexldat's temporary files from a killed run are cleared by
the next maintenance; a VEXLO.LCK that is a link is not followed; a bulletin that is a link is
written through to its target."""
import os
import re
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import calltools as ct  # noqa: E402
import doorcall as dc  # noqa: E402
import faultcall as fc  # noqa: E402

FAST = "@2026-03-10 12:00:00 x10"
FULL_GAME = "3" + fc.full_game_keys() + "N"
QUICK_GAME = "3" + fc.QUIT_GAME_KEYS + "N"
ONE_GAME_A_CALL = {"games": 1, "days": 1}
LETTER_LINE = re.compile(rb"([A-Z*]{266}\r\n){31}")


def letter_file_sound(path):
    return os.path.exists(path) and LETTER_LINE.fullmatch(open(path, "rb").read()) is not None


# ---- A damaged letter file -------------------------------------------------------------------

def damaged_letter_file(rec):
    door = fc.make_word_door()
    path = os.path.join(door, "VEXLO.DAT")
    damaged = bytearray(open(path, "rb").read())
    damaged[4 * 268 + 7] = ord("#")  # a stray character in day 5's first game
    with open(path, "wb") as f:
        f.write(damaged)
    call = fc.start_call(door, fake=FAST)
    try:
        call.expect("Your Choice", 30)
        call.send("4")
        rec.check(call.wait_exit(20) == 0, "the call ends with status 0")
        kept = os.path.join(door, "VEXLO.DAT.bad-2026-03-10")
        rec.check(os.path.exists(kept) and open(kept, "rb").read() == bytes(damaged),
                  f"the damaged file is kept as it was {sorted(os.listdir(door))}")
        rec.check(letter_file_sound(path), "new letters were drawn")
        err = call.stderr()
        rec.check("stray character on line 5" in err and "VEXLO.DAT.bad-2026-03-10" in err,
                  f"the sysop reads what happened and where the old file is:\n{err}")
    finally:
        call.close()
        dc.remove_door(door)


def vexldat_replaces_the_file_under_its_case(rec):
    door = dc.make_door(letters_seed=None)
    try:
        with open(os.path.join(door, "vexlo.dat"), "wb") as f:
            f.write(b"last month's letters\r\n")
        result = subprocess.run([dc.VEXLDAT, "--seed", "7"], cwd=door, capture_output=True,
                                timeout=30)
        rec.check(result.returncode == 0, f"vexldat ends with status 0 {result.stderr!r}")
        names = sorted(n for n in os.listdir(door) if n.upper() == "VEXLO.DAT")
        rec.check(names == ["vexlo.dat"], f"one letter file, under the case it had {names}")
        rec.check(letter_file_sound(os.path.join(door, "vexlo.dat")), "it holds the new letters")
    finally:
        dc.remove_door(door)


# ---- Configuration line 13 -----------------------------------------------------------------

def dictionary_line(rec, label, make_line):
    """A whole game of six column words: 300 points when the dictionary is found."""
    door = fc.make_word_door(**ONE_GAME_A_CALL)
    try:
        dc.write_lines(os.path.join(door, "VEXLO.CFG"),
                       dc.config_lines(games=1, days=1, dictionary=make_line(door)))
        call = fc.start_call(door, fake=FAST)
        try:
            call.expect("Your Choice", 20)
            call.send(FULL_GAME)
            rec.check(call.wait_exit(60) == 0, f"{label}: the call ends with status 0")
            jane = dc.player(door, "Jane Caller")
            rec.check(jane is not None and jane["total"] == fc.WORDS_POINTS,
                      f"{label}: the words are found ({jane})")
            err = call.stderr()
            rec.check("Dictionary file" not in err, f"{label}: no dictionary file is missing:\n{err}")
        finally:
            call.close()
    finally:
        dc.remove_door(door)


def copied_dictionary(door, name):
    shutil.copytree(dc.DICT, os.path.join(door, name))


def other_case_line(door):
    copied_dictionary(door, "Words")
    return "WORDS\\"


def other_case_absolute_line(door):
    os.makedirs(os.path.join(door, "BBS"))
    copied_dictionary(door, os.path.join("BBS", "Dict"))
    return os.path.join(door, "bbs", "DICT") + "/"


# ---- Leftovers and links -------------------------------------------------------------------

def vexldat_leftovers_cleared(rec):
    door = dc.make_door(games=1, days=1, letters_seed=None)
    fc.write_word_letters(door)
    fc.write_player_file(door, fc.player_file_bytes(stamp="02-01-2026"))
    for name in ("VEXLO.DAT.tmpA1b2C3", "VEXLO.DAT.tmpZz9Yy8", "VEXLO.DAT.keep"):
        with open(os.path.join(door, name), "w") as f:
            f.write("half a month\r\n")
    call = fc.start_call(door, fake="@2026-03-01 09:00:00 x10")
    try:
        call.expect("Your Choice", 30)
        call.send("4")
        rec.check(call.wait_exit(20) == 0, "the call ends with status 0")
        left = sorted(n for n in os.listdir(door) if n.upper().startswith("VEXLO.DAT."))
        rec.check(left == ["VEXLO.DAT.keep"], f"the killed run's temporaries are gone {left}")
        rec.check(letter_file_sound(os.path.join(door, "VEXLO.DAT")), "the new month's letters")
    finally:
        call.close()
        dc.remove_door(door)


def lock_file_link(rec):
    door = fc.make_word_door(**ONE_GAME_A_CALL)
    outside = door + "-outside"
    os.makedirs(outside)
    target = os.path.join(outside, "made-by-the-door")
    os.symlink(target, os.path.join(door, "VEXLO.LCK"))
    call = fc.start_call(door, fake=FAST)
    try:
        call.expect("Your Choice", 20)
        call.send(FULL_GAME)
        rec.check(call.wait_exit(60) == 0, "the call ends with status 0")
        rec.check(not os.path.exists(target), "no file is made where the lock link points")
        rec.check(os.path.islink(os.path.join(door, "VEXLO.LCK")), "the link is left as it was")
        jane = dc.player(door, "Jane Caller")
        rec.check(jane is not None and jane["total"] == fc.WORDS_POINTS, f"the game is saved ({jane})")
    finally:
        call.close()
        dc.remove_door(door)
        shutil.rmtree(outside, ignore_errors=True)


def bulletin_links(rec):
    door = fc.make_word_door(**ONE_GAME_A_CALL)
    text = os.path.join(door, "text")
    os.makedirs(text)
    with open(os.path.join(text, "vexlo1.asc"), "wb") as f:
        f.write(b"old\r\n")
    os.symlink(os.path.join(text, "vexlo1.asc"), os.path.join(door, "BULLET1.TXT"))
    # A relative link to a file not made yet.
    os.symlink("text/vexlo2.ans", os.path.join(door, "BULLET2.TXT"))
    call = fc.start_call(door, fake=FAST)
    try:
        call.expect("Your Choice", 20)
        call.send(FULL_GAME)
        rec.check(call.wait_exit(60) == 0, "the call ends with status 0")
        for link, target in (("BULLET1.TXT", "vexlo1.asc"), ("BULLET2.TXT", "vexlo2.ans")):
            rec.check(os.path.islink(os.path.join(door, link)), f"{link} is still a link")
            path = os.path.join(text, target)
            body = open(path, "rb").read() if os.path.exists(path) else b""
            rec.check(b"Jane Caller" in body, f"{link}: the bulletin is written to {target}")
        strays = [n for n in os.listdir(text) if n not in ("vexlo1.asc", "vexlo2.ans")]
        rec.check(not strays, f"no temporary file is left beside the targets {strays}")
    finally:
        call.close()
        dc.remove_door(door)


def main():
    checks = dc.Checks("files: letters, configuration and links")
    ct.run_parallel(checks, [
        ("a damaged letter file", damaged_letter_file),
        ("vexldat and a DOS-style vexlo.dat", vexldat_replaces_the_file_under_its_case),
        ("line 13 with blanks at its end",
         lambda rec: dictionary_line(rec, "blanks at the end", lambda door: dc.DICT + "  ")),
        ("line 13 in another case",
         lambda rec: dictionary_line(rec, "another case", other_case_line)),
        ("line 13 absolute, in another case",
         lambda rec: dictionary_line(rec, "absolute, another case", other_case_absolute_line)),
        ("vexldat's leftovers", vexldat_leftovers_cleared),
        ("a lock file that is a link", lock_file_link),
        ("bulletins that are links", bulletin_links),
    ])
    checks.finish()


if __name__ == "__main__":
    main()
