"""`vexlo check` and a call meet a door directory the same way: for each directory of the table,
what check says of it is what a real call then does with it. Both read through the same
functions, so a dictionary check calls "ok" is one whose words a call scores, and one it calls an
error is one a call cannot use.

Each case lays out a door directory, runs `vexlo check` on it, then plays one whole game whose
first row spells SHORTS and reads the points the call saved."""
import os
import re
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from doorcall import (DICT, VEXLO, Call, Checks, config_lines, make_door, player,  # noqa: E402
                      play_full_game, remove_door, run_cases, seed_player_file, write_dropfile,
                      write_lines)
from calltools import grid_letters, set_game_letters  # noqa: E402

FAKETIME = "@2026-06-15 10:00:00 x10"
TODAY = "06-15-2026"
NAME = "Jane Caller"
# Row 1 spells SHORTS; no column, other row or diagonal is a word.
ROWS = ["SHORTS", "XQXQXQ", "QXQXQX", "XQXQXQ", "QXQXQX", "XQXQXQ"]

checks = Checks("check agrees with the call")


def copy_dictionary(target, spoil=None):
    os.makedirs(target)
    for name in os.listdir(DICT):
        if name.endswith(".dic"):
            data = open(os.path.join(DICT, name), "rb").read()
            if spoil:
                data = spoil(name, data)
            with open(os.path.join(target, name), "wb") as f:
                f.write(data)


def trailing_blank_after_shorts(name, data):
    return data.replace(b"\r\nSHORTS\r\n", b"\r\nSHORTS \r\n") if name == "S1.dic" else data


# (what, how the dictionary is laid out in the door directory -> line 13, check's verdict,
#  whether the call scores SHORTS)
def upper_case_line_for_lower_case_directory(door):
    copy_dictionary(os.path.join(door, "dict"))
    return "DICT/"


def dos_path_with_a_drive(door):
    copy_dictionary(os.path.join(door, "words"))
    return "C:\\WORDS"


def dos_path_from_the_root_with_a_trailing_backslash(door):
    copy_dictionary(os.path.join(door, "Words"))
    return "\\WORDS\\"


def a_word_line_with_a_trailing_blank(door):
    copy_dictionary(os.path.join(door, "dict"), trailing_blank_after_shorts)
    return "dict/"


def the_door_directory_itself(door):
    for name in os.listdir(DICT):
        if name.endswith(".dic"):
            shutil.copy(os.path.join(DICT, name), os.path.join(door, name.lower()))
    return "HOME"


def a_directory_that_is_not_there(door):
    return "nowhere/"


CASES = [
    ("line 13 DICT/ for a directory dict/", upper_case_line_for_lower_case_directory, "ok", True),
    ("line 13 C:\\WORDS for a directory words/", dos_path_with_a_drive, "ok", True),
    ("line 13 \\WORDS\\ for a directory Words/", dos_path_from_the_root_with_a_trailing_backslash, "ok",
     True),
    ("a word line 'SHORTS ' with a trailing blank", a_word_line_with_a_trailing_blank, "ok", True),
    ("line 13 HOME, files in lower case", the_door_directory_itself, "ok", True),
    ("line 13 names a missing directory", a_directory_that_is_not_there, "error", False),
]


def dictionary_verdict(door):
    result = subprocess.run([VEXLO, "check", "--dir", door], capture_output=True, timeout=60)
    lines = result.stdout.decode("latin-1").splitlines()
    verdicts = [line.split()[0] for line in lines if line.split()[1:2] == ["dictionary:"]]
    if "error" in verdicts:
        return "error", lines
    return ("ok" if verdicts else "none"), lines


def points_of_one_game(door):
    set_game_letters(door, 15, 1, grid_letters(ROWS))
    call = Call(door, write_dropfile(door, "DORINFO", name=NAME), faketime=FAKETIME)
    try:
        call.expect("Play Game", 10)
        call.send("3")
        play_full_game(call, grid_letters(ROWS))
        call.expect("View The Top 12 Scores?", 30)
        call.send("N")
        call.wait_exit(20)
    finally:
        call.close()
    row = player(door, NAME)
    return None if row is None else row["total"]


def call_refused(door):
    """True when a call says the door cannot run and leaves no row; else what happened."""
    call = Call(door, write_dropfile(door, "DORINFO", name=NAME), faketime=FAKETIME)
    try:
        if not call.wait_for("Sorry, VEXLO cannot run right now.", 20):
            return f"no refusal; screen was:\n{call.caller.text()}"
        call.wait_exit(20)
    finally:
        call.close()
    row = player(door, NAME)
    return True if row is None else f"a row was saved: {row}"


def agree(checks, lay_out):
    """One row of the table: its door directory through `vexlo check`, then through a call."""
    [(what, verdict, scores)] = [(w, v, s) for w, fn, v, s in CASES if fn is lay_out]
    door = make_door(games=1, days=1)
    try:
        seed_player_file(door, TODAY)
        line13 = lay_out(door)
        write_lines(os.path.join(door, "VEXLO.CFG"), config_lines(games=1, days=1, dictionary=line13))
        said, lines = dictionary_verdict(door)
        checks.check(said == verdict, f"{what}: check says {verdict} of the dictionary (said {said}: "
                                      f"{[line for line in lines if 'dictionary' in line]})")
        if not scores:
            # No dictionary to score with: the call deals no game and the caller's day stays open.
            refused = call_refused(door)
            checks.check(refused is True, f"{what}: the call deals no game and saves nothing ({refused})")
            return
        try:
            total = points_of_one_game(door)
        except AssertionError as failure:
            total = f"call stopped: {str(failure)[:300]}"
        checks.check(total == 50, f"{what}: the call scores SHORTS (saved total {total})")
    finally:
        remove_door(door)


# Each row of the table is a case of its own.
def case_upper_case_line_for_lower_case_directory(checks):
    agree(checks, upper_case_line_for_lower_case_directory)


def case_dos_path_with_a_drive(checks):
    agree(checks, dos_path_with_a_drive)


def case_dos_path_from_the_root_with_a_trailing_backslash(checks):
    agree(checks, dos_path_from_the_root_with_a_trailing_backslash)


def case_a_word_line_with_a_trailing_blank(checks):
    agree(checks, a_word_line_with_a_trailing_blank)


def case_the_door_directory_itself(checks):
    agree(checks, the_door_directory_itself)


def case_a_directory_that_is_not_there(checks):
    agree(checks, a_directory_that_is_not_there)


# ---- Files a save writes: what check says of each, and what a call tells the sysop ----------
#
# Each row lays out a door directory without a player file, so the call's maintenance writes the
# player file, the bulletins and the web files at once; check names the file (`subject`) an error
# and the call's note to the sysop says the same of it.

def player_file_is_a_directory(door):
    os.mkdir(os.path.join(door, "VEXLO.ply"))
    return {}


def blank_line_10(door):
    return {"bulletin1": ""}


def web_page_in_a_missing_directory(door):
    with open(os.path.join(door, "VEXLO.INI"), "w") as f:
        f.write("[web]\nhtml = " + os.path.join(door, "www", "index.html") + "\n")
    return {}


def player_file_longer_than_its_slots(door):
    seed_player_file(door, TODAY)
    with open(os.path.join(door, "VEXLO.ply"), "ab") as f:
        f.write(b"\0" * 100)
    return {}


# (what, lay-out, check's subject, its level, the reason both give, what the caller then sees)
FILE_CASES = [
    ("VEXLO.ply is a directory", player_file_is_a_directory, "player file", "error",
     "VEXLO.ply is a directory", "cannot run right now"),
    ("line 10 is blank", blank_line_10, "plain bulletin", "error", "no file is named", "Play Game"),
    ("[web] html names a missing directory", web_page_in_a_missing_directory, "web", "error",
     "does not exist", "Play Game"),
    ("VEXLO.ply is longer than 50 slots", player_file_longer_than_its_slots, "player file", "warning",
     "is longer than its 50 slots", "Play Game"),
]


def check_lines(door):
    result = subprocess.run([VEXLO, "check", "--dir", door], capture_output=True, timeout=60)
    return result.stdout.decode("latin-1").splitlines()


def agree_on_file(checks, lay_out):
    [(what, subject, level, reason, screen)] = [(w, s, v, r, c) for w, fn, s, v, r, c in FILE_CASES
                                                if fn is lay_out]
    door = make_door(games=1, days=1)
    try:
        config = lay_out(door)
        write_lines(os.path.join(door, "VEXLO.CFG"), config_lines(games=1, days=1, **config))
        said = [line for line in check_lines(door) if re.match(r"(ok|warning|error)\s+" + re.escape(subject) + ":", line)]
        checks.check(any(line.startswith(level) and reason in line for line in said),
                     f"{what}: check says {level} of the {subject}: {reason} (said {said})")
        call = Call(door, write_dropfile(door, "DORINFO", name=NAME), faketime=FAKETIME)
        try:
            call.expect(screen, 15)
            if screen == "Play Game":
                call.send("4")
            call.wait_exit(20)
        except AssertionError as failure:
            checks.check(False, f"{what}: the call stopped: {str(failure)[:300]}")
        notes = call.stderr()
        call.close()
        checks.check(reason in notes, f"{what}: the call tells the sysop that {reason} (notes: {notes[-400:]!r})")
    finally:
        remove_door(door)


def case_player_file_is_a_directory(checks):
    agree_on_file(checks, player_file_is_a_directory)


def case_blank_line_10(checks):
    agree_on_file(checks, blank_line_10)


def case_web_page_in_a_missing_directory(checks):
    agree_on_file(checks, web_page_in_a_missing_directory)


def case_player_file_longer_than_its_slots(checks):
    agree_on_file(checks, player_file_longer_than_its_slots)


# A row without its case would never run.
assert {"case_" + fn.__name__ for _, fn, _, _ in CASES} <= set(globals()), "a row without a case"
assert {"case_" + fn.__name__ for _, fn, _, _, _, _ in FILE_CASES} <= set(globals()), "a row without a case"
run_cases(checks, globals())
