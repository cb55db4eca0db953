"""What a save leaves behind, seen from outside as a BBS runs the door: the bulletins always
agree with the player file they were published from (after a dropped call too, and while other
nodes save at the same moment, whoever holds the door's lock finds them agreeing); a save that
another node's new month refused publishes nothing and tells the caller so in one line; a
file-size limit fails the save with a message and an orderly end instead of killing the door; a
caller without a name is refused before anything is saved; damaged dates and day marks of player
slots are not carried on; the --log file records every save, the monthly maintenance and a
skipped bulletin; and the game's total clears the rest of its field on the status box."""
import fcntl
import os
import resource
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import calltools as ct  # noqa: E402
import doorcall as dc  # noqa: E402
import faultcall as fc  # noqa: E402

# Ten times speed: the game's pauses pass quickly; the date stays the 10th.
FAST = "@2026-03-10 12:00:00 x10"
FULL_GAME = "3" + fc.full_game_keys()
QUICK_GAME = "3" + fc.QUIT_GAME_KEYS + "N"  # play, quit at once, no top scores
ONE_GAME_A_CALL = {"games": 1, "days": 1}


def bulletin_problems(door, plain="BULLET1.TXT", colour="BULLET2.TXT"):
    """What keeps the two bulletins from being exactly what the player file on disk gives."""
    rows = dc.read_players(door)
    if rows is None:
        return ["no player file"]
    champion = rows[0]
    listed = rows[1:13]
    problems = []
    for name, lines in ((plain, ct.plain_bulletin(champion["name"], champion["best"], listed)),
                        (colour, ct.colour_bulletin(champion["name"], champion["best"], listed))):
        path = os.path.join(door, name)
        if not os.path.exists(path):
            problems.append(f"{name} is missing")
        elif open(path, "rb").read() != ct.bulletin_bytes(lines):
            problems.append(f"{name} does not show the player file's table")
    return problems


def read_log(path):
    return open(path, encoding="latin-1").read() if os.path.exists(path) else ""


def logged(rec, log, line, what):
    """Checks that the log at `log` holds `line`; the log is shown only when it does not."""
    text = read_log(log)
    rec.check(line in text, what if line in text else f"{what}; the log was:\n{text}")


def temporaries(door):
    return [n for n in os.listdir(door) if n.upper().startswith("VEXLO.PLY.") or ".tmp" in n]


# ---- A dropped call --------------------------------------------------------------------------

def dropped_call(rec):
    """The line drops at "Play another Game?": the save on the way out keeps the game and
    publishes it."""
    door = fc.make_word_door(games=3, days=3)
    log = os.path.join(door, "vexlo.log")
    call = fc.start_call(door, fake=FAST, args=["--log", log])
    try:
        call.expect("Your Choice", 20)
        call.send(FULL_GAME)
        call.expect("Play another Game?", 60)
        call.hang_up()
        rec.check(call.wait_exit(20) == 0, "the dropped call ends with status 0")
        jane = dc.player(door, "Jane Caller")
        rec.check(jane is not None and jane["total"] == fc.WORDS_POINTS,
                  f"the game was saved on the way out ({jane})")
        problems = bulletin_problems(door)
        rec.check(not problems, f"the bulletins show the save on the way out {problems}")
        logged(rec, log, f"save: Jane Caller, {fc.WORDS_POINTS} points this month: ok",
               "the log records the save")
    finally:
        call.close()
        dc.remove_door(door)


# ---- Two nodes saving together ---------------------------------------------------------------

class LockWatcher(threading.Thread):
    """Whenever the player file changes, takes the door's lock (as any node would) and, holding it,
    checks that the bulletins agree with the file and that nothing touches them while the lock
    is held."""

    def __init__(self, door):
        super().__init__(daemon=True)
        self.door = door
        self.stop = threading.Event()
        self.problems = []
        self.looks = 0

    def stamp(self, name):
        try:
            st = os.stat(os.path.join(self.door, name))
            return (st.st_ino, st.st_mtime_ns, st.st_size)
        except FileNotFoundError:
            return None

    def run(self):
        seen = self.stamp("VEXLO.ply")
        lock = os.open(os.path.join(self.door, "VEXLO.LCK"), os.O_RDWR | os.O_CREAT, 0o666)
        try:
            while not self.stop.is_set():
                now = self.stamp("VEXLO.ply")
                if now == seen:
                    time.sleep(0.0005)
                    continue
                fcntl.flock(lock, fcntl.LOCK_EX)
                try:
                    seen = self.stamp("VEXLO.ply")
                    before = [self.stamp(n) for n in ("BULLET1.TXT", "BULLET2.TXT")]
                    problems = bulletin_problems(self.door)
                    time.sleep(0.3)
                    after = [self.stamp(n) for n in ("BULLET1.TXT", "BULLET2.TXT")]
                finally:
                    fcntl.flock(lock, fcntl.LOCK_UN)
                self.looks += 1
                if problems:
                    self.problems.append(f"with the lock held: {problems}")
                if before != after:
                    self.problems.append("a bulletin was written while another held the lock")
        finally:
            os.close(lock)


def nodes_saving_together(rec):
    door = fc.make_word_door(**ONE_GAME_A_CALL)
    # Bulletins as they stood before: the month's first save must replace them.
    for name in ("BULLET1.TXT", "BULLET2.TXT"):
        with open(os.path.join(door, name), "wb") as f:
            f.write(b"yesterday's bulletin\r\n")
    watcher = LockWatcher(door)
    names = [f"Together Caller{n}" for n in range(1, 5)]
    calls = [fc.start_call(door, name=name, fake=FAST, node=n, mode="pty" if n % 2 else "fd")
             for n, name in enumerate(names, start=1)]
    try:
        for call in calls:
            call.expect("Your Choice", 20)
        watcher.start()
        for call in calls:
            call.send(FULL_GAME + "N")
        statuses = [call.wait_exit(60) for call in calls]
        rec.check(statuses == [0] * len(calls), f"every call ends with status 0 {statuses}")
        watcher.stop.set()
        watcher.join(5)
        rec.check(watcher.looks > 0, "the watcher saw the saves")
        rec.check(not watcher.problems, f"bulletins and player file agree under the lock "
                                        f"{watcher.problems[:3]}")
        problems = bulletin_problems(door)
        rec.check(not problems, f"the last save's bulletins stay {problems}")
        rows = [r["name"] for r in dc.read_players(door)]
        rec.check(all(n in rows for n in names), "every caller has a row")
    finally:
        watcher.stop.set()
        for call in calls:
            call.close()
        dc.remove_door(door)


# ---- A save the new month refused -----------------------------------------------------------

def month_closed_during_the_call(rec):
    """Another node starts April while a caller of March plays: the March scores are refused, the
    April bulletins that node published stay, and the caller hears why in one line."""
    door = fc.make_word_door(**ONE_GAME_A_CALL)
    log = os.path.join(door, "vexlo.log")
    call = fc.start_call(door, fake=FAST, args=["--log", log])
    try:
        call.expect("Your Choice", 20)
        april = fc.player_file_bytes(champion=("March Leader", 900, 300, "2" * 31),
                                     stamp="04-01-2026")
        fc.write_player_file(door, april)
        for name in ("BULLET1.TXT", "BULLET2.TXT"):
            with open(os.path.join(door, name), "wb") as f:
                f.write(b"April's bulletin\r\n")
        call.send(QUICK_GAME)
        fc.expect_sent(call, "This month's scores were already closed", 30)
        rec.check(call.wait_exit(30) == 0, "the call ends with status 0")
        rec.check(fc.player_file(door) == april, "the new month's file is untouched")
        for name in ("BULLET1.TXT", "BULLET2.TXT"):
            rec.check(open(os.path.join(door, name), "rb").read() == b"April's bulletin\r\n",
                      f"{name}: no bulletin from the refused table")
        logged(rec, log, "save: Jane Caller, 0 points this month: not saved: A new month",
               "the log records the refused save")
        rec.check(not call.caller.sent_since("Writing Bulletins", 0),
                  "the caller is not told of bulletins that were not written")
    finally:
        call.close()
        dc.remove_door(door)


# ---- A file-size limit ---------------------------------------------------------------------

def limit_file_size():
    # 2 kB: the lock file and the log fit, the player file (4200 bytes) does not.
    resource.setrlimit(resource.RLIMIT_FSIZE, (2048, 2048))


def file_size_limit(rec):
    door = fc.make_word_door(**ONE_GAME_A_CALL)
    before = fc.player_file(door)
    call = fc.start_call(door, fake=FAST, preexec=limit_file_size)
    try:
        call.expect("Your Choice", 20)
        call.send(FULL_GAME + "N")
        status = call.wait_exit(60)
        rec.check(status == 0, f"the door ends in order with status 0, not by a signal ({status})")
        err = call.stderr()
        rec.check("not saved" in err and "file-size limit" in err,
                  f"the sysop reads why the scores were not saved:\n{err}")
        rec.check(fc.player_file(door) == before, "the player file on disk is the old, whole one")
        rec.check(not temporaries(door), f"no temporary file is left {temporaries(door)}")
        rec.check(not os.path.exists(os.path.join(door, "BULLET1.TXT")),
                  "no bulletin from scores that were not saved")
    finally:
        call.close()
        dc.remove_door(door)


# ---- A caller without a name ---------------------------------------------------------------

def nameless_caller(rec, kind):
    door = fc.make_word_door()
    before = fc.player_file(door)
    call = fc.start_call(door, name="", kind=kind, fake=FAST)
    try:
        status = call.wait_exit(20)
        rec.check(status == 0, f"{kind}: the call ends by itself with status 0")
        rec.check(not call.caller.sent_since("Your Choice", 0), f"{kind}: no game is offered")
        rec.check(call.caller.sent_since("Please let the sysop know.", 0),
                  f"{kind}: the caller is told to tell the sysop")
        err = call.stderr()
        rec.check("no caller name" in err, f"{kind}: the sysop reads why:\n{err}")
        rec.check(fc.player_file(door) == before, f"{kind}: nothing is saved")
    finally:
        call.close()
        dc.remove_door(door)


# ---- Damaged player slots ------------------------------------------------------------------

def damaged_slots(rec):
    """Bob's slot holds a torn date and day marks that are no marks; when Jane's save writes the
    file back, Bob's row carries neither on."""
    bob_marks = "X2?" + "0" * 28
    door = fc.make_word_door(players=[{"name": "Bob Damaged", "total": 500, "best": 200,
                                       "marks": bob_marks, "played": "99-99-9999",
                                       "laston": "ab-cd-efgh"}], **ONE_GAME_A_CALL)
    call = fc.start_call(door, fake=FAST)
    try:
        call.expect("Your Choice", 20)
        call.send(FULL_GAME + "N")
        rec.check(call.wait_exit(60) == 0, "the call ends with status 0")
        problems = fc.file_problems(door)
        rec.check(not problems, f"the written file is sound {problems}")
        bob = dc.player(door, "Bob Damaged")
        rec.check(bob is not None and bob["marks"] == "020" + "0" * 28 and
                  bob["laston"] == " " * 10 and bob["played"] == " " * 10 and bob["total"] == 500,
                  f"Bob keeps his points and his played day, the damage reads as a new row's ({bob})")
        problems = bulletin_problems(door)
        rec.check(not problems, f"the bulletins agree {problems}")
    finally:
        call.close()
        dc.remove_door(door)


# ---- The log of the monthly maintenance and a skipped bulletin ------------------------------

def maintenance_and_skipped_bulletin_logged(rec):
    door = dc.make_door(games=1, days=1, letters_seed=None, bulletin1="no/such/dir/B1.TXT")
    fc.write_word_letters(door)
    fc.write_player_file(door, fc.player_file_bytes(
        [{"name": "February Leader", "total": 900, "best": 300, "played": "02-20-2026",
          "laston": "02-20-2026"}], champion=("January Champ", 700, 200, "0" * 31),
        stamp="02-01-2026"))
    log = os.path.join(door, "vexlo.log")
    call = fc.start_call(door, name="March Caller", fake="@2026-03-01 09:00:00 x10",
                         args=["--log", log])
    try:
        call.expect("Your Choice", 30)
        call.send(QUICK_GAME)
        rec.check(call.wait_exit(30) == 0, "the call ends with status 0")
        logged(rec, log, "monthly maintenance for March 2026 ran: vexldat exit status 0; new "
               "champion February Leader with 900 points",
               "the log records the maintenance, vexldat's status and the champion")
        logged(rec, log, "bulletin no/such/dir/B1.TXT skipped", "the log records the skipped bulletin")
        logged(rec, log, "save: March Caller, 0 points this month: ok", "the log records the save")
        colour = open(os.path.join(door, "BULLET2.TXT"), "rb").read()
        rec.check(b"February Leader" in colour and b"March Caller" in colour,
                  "the colour bulletin shows the new month")
    finally:
        call.close()
        dc.remove_door(door)


# ---- The total on the status box -----------------------------------------------------------

def total_clears_its_field(rec):
    door = fc.make_word_door()
    call = fc.start_call(door, fake=FAST)
    try:
        call.expect("Your Choice", 20)
        call.send("3" + fc.QUIT_GAME_KEYS)
        call.expect("Play another Game?", 30)
        call.settle(0.2)
        shown = call.caller.row(22)[36:68]
        rec.check(shown == " This games total points  0".ljust(32),
                  f"row 22 from column 37 holds the total and blanks only: {shown!r}")
    finally:
        call.close()
        dc.remove_door(door)


def main():
    checks = dc.Checks("files: what a save leaves")
    ct.run_parallel(checks, [
        ("a dropped call", dropped_call),
        ("the month closed during the call", month_closed_during_the_call),
        ("a file-size limit", file_size_limit),
        ("DORINFO without a name", lambda rec: nameless_caller(rec, "DORINFO")),
        ("DOOR32.SYS without a name", lambda rec: nameless_caller(rec, "DOOR32")),
        ("damaged player slots", damaged_slots),
        ("the maintenance in the log", maintenance_and_skipped_bulletin_logged),
        ("the total's field", total_clears_its_field),
    ])
    for round_number in range(1, 4):
        ct.run_parallel(checks, [(f"four nodes saving together, round {round_number}",
                                  nodes_saving_together)])
    checks.finish()


if __name__ == "__main__":
    main()
