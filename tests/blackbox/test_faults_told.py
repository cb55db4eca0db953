"""Every failure reaches someone: a save that cannot be written tells the caller and shows the
table as it stands on disk, with one note for the sysop; a note the log cannot take (its disk
full) goes on to stderr, and one that neither the log, stderr nor syslog takes lands in the file
of last resort in the door user's home; the drop-file error line shows on the terminal the door
was started on and on stderr; a mistyped sysop command is refused with the list; a call without
a dictionary deals no game and leaves the day open."""
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import doorcall as dc  # noqa: E402
import faultcall as fc  # noqa: E402
from cases import run_cases  # noqa: E402

FAST = "@2026-03-10 12:00:00 x10"
FULL_GAME = "3" + fc.full_game_keys()
ONE_GAME_A_CALL = {"games": 1, "days": 1}
NOT_KEPT = "Your score could not be kept today; the sysop has been told."
CANNOT_RUN = "Sorry, VEXLO cannot run right now."
OLD_TIMER = {"name": "Old Timer", "total": 120, "best": 120, "marks": fc.marks_with([3])}


def read(path):
    return open(path, encoding="latin-1").read() if os.path.exists(path) else ""


def spoil_saves(door):
    """A directory where the lock file should be: no save can take the lock."""
    os.mkdir(os.path.join(door, "VEXLO.LCK"))


def play_to_top_scores(call):
    call.expect("Your Choice", 20)
    call.send(FULL_GAME)
    call.expect("View The Top 12 Scores?", 60)
    call.send("Y")
    call.expect("Press Any Key", 20)


# ---- A save that cannot be written ---------------------------------------------------------

def case_save_not_kept(rec):
    """The caller hears that the game was not kept, and the top twelve are the file's."""
    door = fc.make_word_door(players=[OLD_TIMER], **ONE_GAME_A_CALL)
    log = os.path.join(door, "vexlo.log")
    spoil_saves(door)
    before = fc.player_file(door)
    call = fc.start_call(door, fake=FAST, args=["--log", log])
    try:
        play_to_top_scores(call)
        screen = call.caller.text()
        sent = call.caller.sent_since(NOT_KEPT, 0)
        rec.check(sent, "the caller is told the score was not kept")
        rec.check("Old Timer" in screen, f"the table on disk is shown:\n{screen}")
        rec.check("Jane Caller" not in screen,
                  f"the score that was not kept is not in the table shown:\n{screen}")
        call.send(" ")
        call.wait_exit(30)
        rec.check(fc.player_file(door) == before, "the player file is unchanged")
        text = read(log)
        notes = [line for line in text.splitlines() if "not saved" in line]
        # The save in the game and the one on the way out each tell once.
        rec.check(1 <= len(notes) <= 2 and len(set(n.split(": ", 1)[1] for n in notes)) == 1,
                  f"each failed save leaves one line in the log:\n{text}")
        rec.check(all("note:" in n for n in notes), f"the log's lines are the sysop's notes:\n{text}")
    finally:
        call.close()
        dc.remove_door(door)


# ---- Notes past the log --------------------------------------------------------------------

def small_tmpfs():
    """A 64 kB tmpfs, filled up; None where mounting is not allowed."""
    where = tempfile.mkdtemp(prefix="vexlo-fulldisk-")
    if subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64k", "tmpfs", where],
                      capture_output=True).returncode != 0:
        os.rmdir(where)
        return None
    fd = os.open(os.path.join(where, "filler"), os.O_WRONLY | os.O_CREAT, 0o600)
    try:
        while os.write(fd, b"x" * 512) > 0:
            pass
    except OSError:
        pass
    os.close(fd)
    return where


def drop_tmpfs(where):
    subprocess.run(["umount", where], capture_output=True)
    os.rmdir(where)


def with_no_syslog(command):
    """`command` where no syslog daemon listens: as it stands on a machine without /dev/log,
    else in a mount namespace where /dev/log is no socket."""
    if not os.path.exists("/dev/log"):
        return command
    return ["unshare", "-m", "sh", "-c", 'mount --bind /dev/null /dev/log && exec "$@"', "sh"] + command


def failed_save_call(door, home, stderr, args=()):
    """A call whose save fails, in a world without syslog, with `home` as $HOME; played to the
    end. Returns what the call left on stderr (a pipe) and in the home's file of last resort."""
    saved = dc.VEXLO
    wrapper = os.path.join(home, "run-vexlo")
    with open(wrapper, "w") as f:
        f.write("#!/bin/sh\nexec " + " ".join(with_no_syslog([saved])) + ' "$@"\n')
    os.chmod(wrapper, 0o755)
    dc.VEXLO = wrapper
    saved_home = os.environ.get("HOME")
    os.environ["HOME"] = home
    try:
        call = fc.start_call(door, fake=FAST, stderr=stderr, args=list(args))
    finally:
        dc.VEXLO = saved
        if saved_home is None:
            del os.environ["HOME"]
        else:
            os.environ["HOME"] = saved_home
    try:
        play_to_top_scores(call)
        call.send(" ")
        call.wait_exit(30)
        return call.stderr(), read(os.path.join(home, "vexlo-notes.log")), call.received
    finally:
        call.close()


# Where the note of a failed save goes, by what is there to take it: (label, a log on a full
# disk, stderr a pipe rather than the caller's pty, where the note must be).
NOTE_PLACES = [
    ("full log, stderr a pipe", True, "pipe", "stderr"),
    ("full log, stderr the caller's pty", True, "line", "home"),
    ("no log, stderr the caller's pty", False, "line", "home"),
]


def case_note_reaches_the_next_place(rec):
    where = small_tmpfs()
    if where is None:
        rec.check(os.geteuid() != 0, "only root may mount the small disk")
        return
    try:
        for label, full_log, stderr, place in NOTE_PLACES:
            door = fc.make_word_door(players=[OLD_TIMER], **ONE_GAME_A_CALL)
            spoil_saves(door)
            home = tempfile.mkdtemp(prefix="vexlo-home-")
            args = ["--log", os.path.join(where, "vexlo.log")] if full_log else []
            try:
                err, notes, received = failed_save_call(door, home, stderr, args)
            finally:
                dc.remove_door(door)
                shutil.rmtree(home, ignore_errors=True)
            got = {"stderr": err, "home": notes}[place]
            rec.check("not saved" in got, f"{label}: the note reached {place}: {err!r} {notes!r}")
            rec.check(b"not saved" not in received, f"{label}: the caller never sees the note")
    finally:
        drop_tmpfs(where)


# ---- The log's own safety ------------------------------------------------------------------

def plant_fifo(path):
    os.mkfifo(path, 0o666)


def plant_strangers_log(path):
    with open(path, "w") as f:
        f.write("a stranger's log\n")
    os.chmod(path, 0o666)
    os.chown(path, 65534, 65534)  # nobody's


def plant_hard_link(path):
    target = path + ".target"
    with open(target, "w") as f:
        f.write("another file of the door's user\n")
    os.link(target, path)


# label, what stands at the log's path before the call
REFUSED_LOGS = [
    ("a FIFO", plant_fifo),
    ("a stranger's 0666 log", plant_strangers_log),
    ("a hard link", plant_hard_link),
]


def case_log_refused_unless_the_doors_own(rec):
    """The log is appended to only when it is the door user's own regular file with one name;
    else the call goes on and the note of the refusal is at the next place, stderr."""
    for label, plant in REFUSED_LOGS:
        door = fc.make_word_door()
        log = os.path.join(door, "vexlo.log")
        plant(log)
        before = None if label == "a FIFO" else open(log, "rb").read()
        call = fc.start_call(door, fake=FAST, args=["--log", log])
        try:
            rec.check(call.wait_for("Your Choice", 20), f"{label}: the call starts, without hanging")
            call.send("4")
            status = call.wait_exit(20)
            rec.check(status == 0, f"{label}: the call ends in order ({status})")
            err = call.stderr()
            rec.check("cannot open the log" in err, f"{label}: the refusal is noted on stderr: {err!r}")
            if before is not None:
                rec.check(open(log, "rb").read() == before, f"{label}: nothing was appended to it")
        finally:
            call.close()
            dc.remove_door(door)


def case_check_names_where_notes_go(rec):
    for label, plant, expected in (("a log of its own", None, "(takes them)"),
                                   ("a FIFO", plant_fifo, "(refuses them: it is not a regular file)"),
                                   ("a hard link", plant_hard_link, "(refuses them: it has 2 names")):
        door = fc.make_word_door()
        try:
            if plant:
                plant(os.path.join(door, "vexlo.log"))
            with open(os.path.join(door, "VEXLO.INI"), "w") as f:
                f.write("[door]\nlog = vexlo.log\n")
            check = subprocess.run([dc.VEXLO, "check"], cwd=door, capture_output=True, timeout=30)
            lines = [line for line in check.stdout.decode("latin-1").splitlines() if " notes: " in line]
            rec.check(len(lines) == 1 and "vexlo.log " + expected in lines[0],
                      f"{label}: check says where notes go: {lines}")
            rec.check(len(lines) == 1 and lines[0].startswith("ok" if plant is None else "warning"),
                      f"{label}: a log that refuses notes is a warning: {lines}")
        finally:
            dc.remove_door(door)


# ---- What check calls things -----------------------------------------------------------------

def set_config_line(door, number, value):
    path = os.path.join(door, "VEXLO.CFG")
    lines = open(path, encoding="latin-1", newline="").read().split("\r\n")
    lines[number - 1] = value
    with open(path, "w", newline="", encoding="latin-1") as f:
        f.write("\r\n".join(lines))


def unreadable_letters(door):
    os.chmod(os.path.join(door, "VEXLO.DAT"), 0)


def strangers_player_file(door):
    os.chown(os.path.join(door, "VEXLO.ply"), 0, 0)


# label, what is done to a door of nobody's, a line check must show (run as nobody)
CHECK_CAUSES = [
    ("games per day 9", lambda d: set_config_line(d, 6, "9"),
     'warning VEXLO.CFG: line 6, games per day: "9" is outside 1..3; a call uses 3'),
    ("letter set 0", lambda d: set_config_line(d, 9, "0"),
     'warning VEXLO.CFG: line 9, letter set: "0" is outside 1..5; a call uses 1'),
    ("an unreadable letter file", unreadable_letters, "cannot be read"),
    ("root's player file", strangers_player_file, "belongs to root; the next save replaces it"),
]


def case_check_names_the_real_cause(rec):
    nobody = 65534
    for label, spoil, expected in CHECK_CAUSES:
        door = fc.make_word_door()
        try:
            os.chmod(door, 0o755)
            for root, _, files in os.walk(door):
                for name in files:
                    os.chown(os.path.join(root, name), nobody, nobody)
            os.chown(door, nobody, nobody)
            spoil(door)
            check = subprocess.run(["setpriv", "--reuid", str(nobody), "--regid", str(nobody), "--clear-groups",
                                    dc.VEXLO, "check"], cwd=door, capture_output=True, timeout=30)
            out = check.stdout.decode("latin-1")
            rec.check(expected in out, f"{label}: check says {expected!r}:\n{out}")
            rec.check(" is short" not in out, f"{label}: nothing is called short that is not:\n{out}")
        finally:
            dc.remove_door(door)


# ---- The drop-file error and a mistyped command --------------------------------------------

def case_drop_file_error_where_started(rec):
    """On a pty with stderr the same pty, and with stderr a pipe: the line is on the terminal,
    and on stderr when stderr is another file."""
    door = fc.make_word_door()
    line = "ERROR: /wrong/path/door.sys not found or BBS type not recognized."
    for stderr in ("line", "pipe"):
        call = dc.Call(door, "/wrong/path/door.sys", stderr=stderr, io=None,
                       env=dc.faketime_env(fc.FAKE_NOW))
        try:
            status = call.wait_exit(20)
            rec.check(status == 0, f"stderr {stderr}: the door ends with status 0 ({status})")
            shown = call.received.decode("latin-1")
            rec.check(shown.count(line) == 1, f"stderr {stderr}: the terminal shows the line once: {shown!r}")
            if stderr == "pipe":
                err = call.stderr()
                rec.check(line in err, f"stderr {stderr}: stderr has the line: {err!r}")
        finally:
            call.close()
    # Synchronet's 31-line DOOR.SYS type passes its XTRN.DAT: the log says which type to pick, as
    # stderr does, for a BBS may drop what is left of the door's stderr once it has ended.
    log = os.path.join(door, "vexlo.log")
    result = subprocess.run([dc.VEXLO, "--log", log, "node1/XTRN.DAT"], cwd=door, capture_output=True,
                            timeout=30, stdin=subprocess.DEVNULL)
    text = read(log)
    rec.check(b"31-line DOOR.SYS" in result.stderr and "31-line DOOR.SYS" in text,
              f"XTRN.DAT: the log's line carries stderr's hint:\n{text}")
    dc.remove_door(door)


def case_unknown_command(rec):
    result = subprocess.run([dc.VEXLO, "frobnicate"], capture_output=True, timeout=20,
                            cwd=tempfile.gettempdir())
    err = result.stderr.decode("latin-1")
    rec.check(result.returncode == 2, f"exit status 2 ({result.returncode})")
    rec.check("unknown command" in err and "frobnicate" in err, f"it says so: {err!r}")
    rec.check(all(word in err for word in ("check", "players", "remove-player", "league-keygen")),
              f"with the list of commands: {err!r}")
    rec.check("not found or BBS type" not in err, f"not the drop-file error: {err!r}")


# ---- No dictionary -------------------------------------------------------------------------

def case_missing_dictionary_leaves_the_day_open(rec):
    for label, make in (("missing directory", lambda d: os.path.join(d, "nowords") + "/"),
                        ("empty directory", lambda d: (os.mkdir(os.path.join(d, "empty")),
                                                       os.path.join(d, "empty") + "/")[1])):
        base = tempfile.mkdtemp(prefix="vexlo-dict-")
        door = fc.make_word_door(players=[OLD_TIMER], dictionary=make(base), **ONE_GAME_A_CALL)
        before = fc.player_file(door)
        call = fc.start_call(door, fake=FAST)
        try:
            status = call.wait_exit(30)
            rec.check(status == 0, f"{label}: the call ends in order ({status})")
            rec.check(call.caller.sent_since(CANNOT_RUN, 0), f"{label}: the caller hears the door cannot run")
            rec.check(not call.caller.sent_since("Your Choice", 0), f"{label}: no game is offered")
            err = call.stderr()
            rec.check("dictionary" in err and "line 13" in err, f"{label}: the note says why: {err!r}")
            rec.check(fc.player_file(door) == before, f"{label}: the day stays open (player file unchanged)")
        finally:
            call.close()
            dc.remove_door(door)
            shutil.rmtree(base, ignore_errors=True)


if __name__ == "__main__":
    run_cases(dc.Checks("faults told"), globals())
