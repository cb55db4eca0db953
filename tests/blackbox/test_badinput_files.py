"""Black-box bad input in the door directory: the built vexlo started by a "BBS" on a pty with
drop files of every kind, configuration, letter, player and dictionary files that are empty, cut
short, binary, full of NUL bytes or absurdly large, and vexldat with a spoilt configuration.

Every run must end by itself with status 0 (a clear message, or the game played on and left from
the menu), never die of a signal or print a sanitizer report (run it with VEXLO_BIN pointing at
the sanitizer build to look for those), and never change a file it has no business changing.
The game's pauses run ten times faster under libfaketime."""
import os
import random
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from doorcall import (Call, Checks, DICT, VEXLDAT, config_lines, letters,  # noqa: E402
                      make_door, play_full_game, read_players, remove_door, sanitizer_env,
                      sanitizer_report, seed_player_file, spoilt_versions, write_dropfile,
                      write_lines)

TODAY = "06-15-2026"
FAKETIME = "@2026-06-15 10:00:00 x10"
KINDS = ["DORINFO", "DOOR.SYS", "INFO.BBS", "CALLINFO", "SFDOORS", "CHAIN.TXT", "PCBOARD",
         "DOBBS", "DOOR32"]
# What the caller or the sysop reads at an orderly end, or when the game plays on.
PHRASES = ("not found or BBS type not recognized", "DON'T HAVE ENOUGH SYSTEM TIME",
           "cannot run right now", "Play Game", "Returning you to", "Time Limit Exceeded")

checks = Checks("badinput_files")


def door_of_this_month():
    door = make_door(games=1, days=1)
    seed_player_file(door, TODAY)
    return door


def read(door, name):
    path = os.path.join(door, name)
    return open(path, "rb").read() if os.path.exists(path) else None


def run_call(door, dropfile, keys="C4"):
    """Starts a call, answers the ANSI warning and leaves from the menu (keys that do nothing
    elsewhere). Returns (exit status or "did not end", what the caller and the sysop were told,
    stderr)."""
    log = os.path.join(door, "door.log")
    call = Call(door, dropfile, args=["--log", log], faketime=FAKETIME, env=sanitizer_env())
    try:
        for key in keys:
            call.settle(0.3, 3)
            if call.proc.poll() is not None:
                break
            call.send(key)
        try:
            status = call.wait_exit(20)
        except AssertionError:
            status = "did not end"
        told = call.caller.text() + call.received.decode("latin-1", "replace")
        err = call.stderr()
        return status, told + err, err, read(door, "door.log") or b""
    finally:
        call.close()


def check_run(what, status, told, err, log):
    checks.check(status == 0, f"{what}: ends with status 0 (got {status})")
    report = sanitizer_report(err)
    checks.check(not report, f"{what}: no sanitizer report" + (f"\n{report}" if report else ""))
    # A local call draws on the pty through curses; only a remote call's words are checked.
    if b"line stdio" in log:
        checks.check(any(p in told for p in PHRASES),
                     f"{what}: a clear message or the menu" +
                     ("" if any(p in told for p in PHRASES) else f"\n{log.decode('latin-1')}\n{told[-2000:]}"))


def drop_files():
    door = door_of_this_month()
    players = read(door, "VEXLO.ply")
    try:
        for kind in KINDS:
            name = write_dropfile(door, kind, name="Pat Player")
            good = read(door, name)
            for label, data in spoilt_versions(good, 7):
                with open(os.path.join(door, name), "wb") as f:
                    f.write(data)
                what = f"{kind} drop file, {label}"
                check_run(what, *run_call(door, name))
                checks.check(read(door, "VEXLO.ply") == players, f"{what}: player file untouched")
            os.remove(os.path.join(door, name))
    finally:
        remove_door(door)


def configuration():
    good = "".join(line + "\r\n" for line in config_lines(dictionary=DICT)).encode()
    cases = spoilt_versions(good, 11)
    for number in ["99999999999", "-5", "NaN", "1e999"]:
        lines = config_lines(games=number, days=number, letter_set=number, sound=number,
                             dictionary=number)
        cases.append((f"every number {number}", "".join(l + "\r\n" for l in lines).encode()))
    for label, data in cases:
        door = door_of_this_month()
        try:
            players = read(door, "VEXLO.ply")
            with open(os.path.join(door, "VEXLO.CFG"), "wb") as f:
                f.write(data)
            dropfile = write_dropfile(door, "DORINFO")
            what = f"VEXLO.CFG {label}"
            check_run(what, *run_call(door, dropfile))
            checks.check(read(door, "VEXLO.ply") == players, f"{what}: player file untouched")
        finally:
            remove_door(door)


def letter_file():
    for label, data in spoilt_versions(b"A" * 266 + b"\r\n", 13) + [
            ("lower case", (b"a" * 266 + b"\r\n") * 31),
            ("digits", (b"7" * 266 + b"\r\n") * 31)]:
        door = door_of_this_month()
        try:
            players = read(door, "VEXLO.ply")
            with open(os.path.join(door, "VEXLO.DAT"), "wb") as f:
                f.write(data)
            dropfile = write_dropfile(door, "DORINFO")
            what = f"VEXLO.DAT {label}"
            status, told, err, log = run_call(door, dropfile)
            check_run(what, status, told, err, log)
            checks.check("Play Game" in told, f"{what}: made afresh, the game plays on")
            made = read(door, "VEXLO.DAT")
            # Letters in every line the game reads are taken as they are; anything else is
            # made afresh.
            checks.check(made == data or (made is not None and len(made) == 31 * 268),
                         f"{what}: kept as it was or made afresh whole")
            checks.check(read(door, "VEXLO.ply") == players, f"{what}: player file untouched")
        finally:
            remove_door(door)


def player_file():
    rng = random.Random(5)
    for label, data, refused in [
            ("empty", b"", True),
            ("shorter than a slot", b"No One Yet" + b" " * 40, True),
            ("NUL bytes", b"\0" * 4200, True),
            ("random bytes", bytes(rng.randrange(256) for _ in range(4200)), True),
            ("random bytes, ten megabytes", os.urandom(10 << 20), True)]:
        door = door_of_this_month()
        try:
            letters_before = read(door, "VEXLO.DAT")
            with open(os.path.join(door, "VEXLO.ply"), "wb") as f:
                f.write(data)
            dropfile = write_dropfile(door, "DORINFO")
            what = f"VEXLO.ply {label}"
            status, told, err, log = run_call(door, dropfile, keys="C34")
            check_run(what, status, told, err, log)
            if refused:
                checks.check("cannot run right now" in told, f"{what}: refused with a message")
                # With --log the sysop's note goes to the log.
                checks.check(b"VEXLO.ply" in log, f"{what}: the sysop is told which file")
            checks.check(read(door, "VEXLO.ply") == data, f"{what}: left as it was")
            checks.check(read(door, "VEXLO.DAT") == letters_before, f"{what}: no new month started")
        finally:
            remove_door(door)


def dictionary():
    """One whole game against a dictionary directory whose files are binary, lower case, unsorted,
    of megabyte lines, NUL bytes, or missing."""
    door = door_of_this_month()
    words = os.path.join(door, "words")
    os.mkdir(words)
    rng = random.Random(17)
    for n, letter in enumerate("ABCDEFGHIJKLMNOPQRSTUVWXYZ"):
        path = os.path.join(words, f"{letter}1.dic")
        source = open(os.path.join(DICT, f"{letter}1.dic"), "rb").read()
        kind = n % 6
        if kind == 0:
            data = bytes(rng.randrange(256) for _ in range(50000))
        elif kind == 1:
            data = source.lower()
        elif kind == 2:
            data = b"\r\n".join(reversed(source.split(b"\r\n")))
        elif kind == 3:
            data = b"X" * (1 << 20) + b"\r\n" + source
        elif kind == 4:
            data = b"\0" * 70000
        else:
            continue  # missing
        with open(path, "wb") as f:
            f.write(data)
    write_lines(os.path.join(door, "VEXLO.CFG"), config_lines(games=1, days=1, dictionary=words))
    try:
        dropfile = write_dropfile(door, "DORINFO")
        call = Call(door, dropfile, faketime=FAKETIME, env=sanitizer_env())
        try:
            call.expect("Play Game", 10)
            call.send("3")
            play_full_game(call, letters(door, 15, 1))
            call.expect("View The Top 12 Scores?", 30)
            call.send("N")
            status = call.wait_exit(20)
        except AssertionError as failure:
            status = f"failed: {failure}"[:400]
        err = call.stderr()
        call.close()
        checks.check(status == 0, f"spoilt dictionary: the game ends with status 0 (got {status})")
        report = sanitizer_report(err)
        checks.check(not report, "spoilt dictionary: no sanitizer report" + (f"\n{report}" if report else ""))
        me = [row for row in (read_players(door) or []) if row["name"] == "Jane Caller"]
        checks.check(len(me) == 1 and me[0]["marks"][14] == "2", "spoilt dictionary: the game was saved")
    finally:
        remove_door(door)


def vexldat_configuration():
    good = "".join(line + "\r\n" for line in config_lines()).encode()
    for label, data in spoilt_versions(good, 23):
        door = make_door(letters_seed=None)
        try:
            with open(os.path.join(door, "VEXLO.CFG"), "wb") as f:
                f.write(data)
            result = subprocess.run([VEXLDAT], cwd=door, capture_output=True, timeout=60,
                                    env={**os.environ, **sanitizer_env()})
            err = result.stderr.decode("latin-1", "replace")
            what = f"vexldat with VEXLO.CFG {label}"
            checks.check(result.returncode in (0, 1), f"{what}: status 0 or 1 (got {result.returncode})")
            report = sanitizer_report(err)
            checks.check(not report, f"{what}: no sanitizer report" + (f"\n{report}" if report else ""))
            made = read(door, "VEXLO.DAT")
            if result.returncode == 0:
                checks.check(made is not None and len(made) == 31 * 268, f"{what}: a whole letter file")
            else:
                checks.check(made is None and "vexldat:" in err, f"{what}: a message and no file")
        finally:
            remove_door(door)


drop_files()
configuration()
letter_file()
player_file()
dictionary()
vexldat_configuration()
checks.finish()
