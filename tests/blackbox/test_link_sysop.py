"""The caller's line and the sysop's side, as a BBS runs the door: a line named with --io is the
caller's whatever the drop file says; no console, no sysop key and no shell on the caller's own
terminal; notes for the sysop reach the console, the log, stderr or syslog but never the caller,
even when the BBS hands the door the caller's pty as stderr; the drop-file error reaches the
console that --console names; a console whose terminal goes away is dropped without spinning;
and the log keeps the drop file's passwords out, escapes what is not printable, and is made for
its owner only. The calls run side by side."""
import os
import stat
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from doorcall import (Call, Checks, config_lines, make_door, remove_door, seed_player_file,  # noqa: E402
                      write_dropfile, write_lines, play_full_game, letters)
from calltools import quit_game, run_parallel, status_leak  # noqa: E402
import linkcall  # noqa: E402

FAKETIME = "@2026-06-15 12:00:00"
FAST = "@2026-06-15 12:00:00 x10"
TODAY = "06-15-2026"
# What curses sends when it takes a terminal: the alternate screen.
CURSES_START = b"\x1b[?1049h"


def door_of_today(**config):
    door = make_door(games=1, days=1, **config)
    seed_player_file(door, TODAY)
    return door


def read_log(door, name="door.log"):
    path = os.path.join(door, name)
    return open(path, "rb").read() if os.path.exists(path) else b""


def leave_from_menu(call, rec, what):
    call.expect("Your Choice", 15)
    call.send("4")
    call.expect("Returning you to", 15)
    rec.check(call.wait_exit(15) == 0, f"{what}: the call ends with status 0")


# ---- 1. A line named with --io is the caller's -------------------------------------------------

# kind, the speed the console's status line shows from column 42
LOCAL_KINDS = [
    ("DORINFO", "38400 BAUD,N,8,1"),
    ("DOOR.SYS", "38400 Baud"),
    ("INFO.BBS", "38400"),
    ("CALLINFO", "9600 Baud"),
    ("SFDOORS", "38400 Baud"),
    ("CHAIN.TXT", "38400"),
    ("PCBOARD", "38400"),
    ("DOBBS", "38400"),
    ("DOOR32", "38400 Baud"),
]


def local_drop_file_on_named_line(kind, speed):
    def run(rec):
        door = door_of_today()
        try:
            dropfile = write_dropfile(door, kind, port=0)
            call = Call(door, dropfile, console=True, faketime=FAKETIME,
                        args=["--log", os.path.join(door, "door.log")])
            try:
                rec.check(call.wait_for("Your Choice", 15), "the caller gets the game on the --io line")
                call.expect(" min.", 5, screen=call.console)
                status = call.console.row(25)
                rec.check(status[41:41 + len(speed)] == speed,
                          f"the status line shows the drop file's speed {speed!r} ({status!r})")
                rec.check(b"line stdio" in read_log(door), "the log names the stdio line")
                leave_from_menu(call, rec, kind)
                rec.check(not status_leak(call), "the status line never reaches the caller")
            finally:
                call.close()
        finally:
            remove_door(door)
    return run


def local_door32_without_speed(rec):
    door = door_of_today()
    try:
        write_lines(os.path.join(door, "DOOR32.SYS"),
                    ["0", "0", "", "TEST BBS", "1", "Joe Caller", "Joe", "100", "45", "1", "1"])
        call = Call(door, "DOOR32.SYS", console=True, faketime=FAKETIME)
        try:
            call.expect("Your Choice", 15)
            call.expect(" min.", 5, screen=call.console)
            status = call.console.row(25)
            rec.check(status[41:47] == "Local ", f"without a speed the status line reads Local ({status!r})")
            leave_from_menu(call, rec, "DOOR32.SYS without a speed")
        finally:
            call.close()
    finally:
        remove_door(door)


def write_shell(door):
    """A stand-in for the sysop's shell that leaves a mark when it runs."""
    path = os.path.join(door, "fake-shell")
    with open(path, "w") as f:
        f.write(f"#!/bin/sh\ntouch '{door}/SHELL_RAN'\n")
    os.chmod(path, 0o755)
    return {"SHELL": path}


def no_sysop_keys_on_the_line(label, dropfile_kind, port, console):
    """ESC j typed by the caller on a call whose console would sit on the caller's own pty."""
    def run(rec):
        door = door_of_today()
        try:
            if dropfile_kind == "DOOR32":
                # The drop file of the report: comm type 0 ("local").
                write_lines(os.path.join(door, "DOOR32.SYS"),
                            ["0", "0", "38400", "BBS", "1", "Joe", "joe", "100", "45", "1", "1"])
                dropfile = "DOOR32.SYS"
            else:
                dropfile = write_dropfile(door, dropfile_kind, port=port)
            args = ["--log", os.path.join(door, "door.log")]
            if console not in (None, "line"):
                args.append(console)
            call = Call(door, dropfile, faketime=FAKETIME, env=write_shell(door), args=args,
                        console="line" if console == "line" else False)
            try:
                rec.check(call.wait_for("Your Choice", 15), f"{label}: the caller gets the game")
                call.settle(0.3)
                call.send(b"\x1bj")
                call.settle(0.5)
                rec.check(not os.path.exists(os.path.join(door, "SHELL_RAN")),
                          f"{label}: ESC j from the caller starts no shell")
                rec.check(CURSES_START not in call.received, f"{label}: no console on the caller's terminal")
                rec.check(not status_leak(call), f"{label}: no status line on the caller's terminal")
                leave_from_menu(call, rec, label)
                log = read_log(door)
                rec.check(b"sysop shell" not in log, f"{label}: the log shows no shell")
                if console is not None:
                    rec.check(b"is the caller's line; the call goes on without a console" in log,
                              f"{label}: the log says why there is no console")
            finally:
                call.close()
        finally:
            remove_door(door)
    return run


# ---- 2. Notes for the sysop never reach the caller ---------------------------------------------

def bulletin_note(label, stderr, log, console, expect_log, expect_stderr):
    """A bulletin that cannot be written (its directory is missing) after a quit game: the note
    "Bulletin ... skipped" must reach the sysop where they read it and never the caller."""
    def run(rec):
        door = door_of_today(bulletin1="missing-dir/BULLET1.TXT")
        try:
            dropfile = write_dropfile(door, "DORINFO")
            args = ["--log", os.path.join(door, "door.log")] if log else []
            call = Call(door, dropfile, faketime=FAKETIME, stderr=stderr, args=args, console=console)
            try:
                call.expect("Your Choice", 15)
                call.send("3")
                quit_game(call)
                call.expect("View The Top 12 Scores? ", 20)
                call.send("N")
                call.expect("Returning you to", 15)
                rec.check(call.wait_exit(15) == 0, f"{label}: the call ends with status 0")
                rec.check(b"skipped" not in call.received and b"BULLET1" not in call.received,
                          f"{label}: the note never reaches the caller")
                logged = read_log(door)
                if expect_log:
                    notes = [l for l in logged.split(b"\n") if b"note: Bulletin missing-dir/BULLET1.TXT skipped" in l]
                    rec.check(len(notes) == 1, f"{label}: the note is one line of the log ({notes!r})")
                if console:
                    call.settle(0.2, 2)
                    rec.check(b"Bulletin missing-dir/BULLET1.TXT skipped" in call.console.raw,
                              f"{label}: the note is shown on the console")
                err = call.stderr()
                if expect_stderr:
                    rec.check("vexlo: Bulletin missing-dir/BULLET1.TXT skipped" in err,
                              f"{label}: the note is on stderr ({err!r})")
                elif stderr == "pipe":
                    rec.check("Bulletin" not in err, f"{label}: stderr stays quiet ({err!r})")
            finally:
                call.close()
        finally:
            remove_door(door)
    return run


def dictionary_note_on_a_pty(rec):
    """The report's case: no dictionary files, stderr on the caller's pty. No game is dealt (it
    could score nothing); the caller reads only the short apology, never the note."""
    door = door_of_today(dictionary="/nonexistent/vexlo-dictionary/")
    try:
        dropfile = write_dropfile(door, "DORINFO")
        call = Call(door, dropfile, faketime=FAST, stderr="line")
        try:
            rec.check(call.wait_for("Sorry, VEXLO cannot run right now.", 15),
                      "missing dictionary: the caller reads that the door cannot run")
            rec.check(call.wait_exit(20) == 0, "missing dictionary: the call ends with status 0")
            rec.check(b"Dictionary file" not in call.received and b"no word beginning" not in call.received
                      and b"dictionary directory" not in call.received,
                      "missing dictionary: no note reaches the caller's screen")
        finally:
            call.close()
    finally:
        remove_door(door)


def startup_failure(label, stderr, log):
    """A player file that is none (empty): the caller gets only the short apology."""
    def run(rec):
        door = door_of_today()
        try:
            open(os.path.join(door, "VEXLO.ply"), "wb").close()
            dropfile = write_dropfile(door, "DORINFO")
            args = ["--log", os.path.join(door, "door.log")] if log else []
            call = Call(door, dropfile, faketime=FAST, stderr=stderr, args=args)
            try:
                call.expect("Please let the sysop know.", 15)
                rec.check(call.wait_exit(15) == 0, f"{label}: ends with status 0")
                told = call.received.decode("latin-1")
                rec.check("Sorry, VEXLO cannot run right now." in told, f"{label}: the caller is told briefly")
                rec.check("VEXLO.ply" not in told and "player file" not in told,
                          f"{label}: no detail for the caller ({told[-300:]!r})")
                if log:
                    rec.check(b"note: The player file VEXLO.ply is empty" in read_log(door),
                              f"{label}: the detail is in the log")
                if stderr == "pipe" and not log:
                    rec.check("VEXLO.ply" in call.stderr(), f"{label}: the detail is on stderr")
            finally:
                call.close()
        finally:
            remove_door(door)
    return run


# ---- 3. The drop-file error reaches the console ------------------------------------------------

def drop_file_error_on_console(rec):
    door = door_of_today()
    try:
        call = Call(door, "nosuch.sys", console=True)
        try:
            status = call.wait_exit(10)
            call.settle(0.2, 2)
            line = "ERROR: nosuch.sys not found or BBS type not recognized."  # as typed
            rec.check(status == 0, f"drop-file error: exit status 0 (got {status})")
            rows = [call.console.row(n) for n in range(1, 4)]
            rec.check(rows[0].strip() == "" and rows[1].startswith(line),
                      f"drop-file error: the console is cleared, an empty line, the line ({rows!r})")
            rec.check(line in call.stderr(), "drop-file error: stderr has it too")
            rec.check(b"ERROR" not in call.received, "drop-file error: nothing reaches the caller")
        finally:
            call.close()
    finally:
        remove_door(door)


def drop_file_error_not_on_the_line(rec):
    """stderr is the caller's pty. With a log the sysop reads the error there and the caller gets
    nothing; with no log and no console the pty the door was started on shows the one plain
    error line (as the door's screen did), and nothing more: no hint, no note, no control bytes."""
    line = b"ERROR: nosuch.sys not found or BBS type not recognized."
    for label, log in (("with a log", True), ("no log", False)):
        door = door_of_today()
        try:
            args = ["--log", os.path.join(door, "door.log")] if log else []
            call = Call(door, "nosuch.sys", stderr="line", args=args)
            try:
                status = call.wait_exit(10)
                what = f"drop-file error, stderr on the line, {label}"
                rec.check(status == 0, f"{what}: status 0 (got {status})")
                if log:
                    rec.check(b"ERROR" not in call.received and b"not recognized" not in call.received,
                              f"{what}: nothing reaches the caller")
                else:
                    rec.check(call.received.strip() == line,
                              f"{what}: the caller's terminal shows the one line only ({call.received!r})")
            finally:
                call.close()
        finally:
            remove_door(door)


# ---- 4. A console that goes away --------------------------------------------------------------

def console_hangs_up(rec):
    door = door_of_today()
    try:
        dropfile = write_dropfile(door, "DORINFO")
        call = Call(door, dropfile, mode="fd", console=True, faketime=FAKETIME,
                    args=["--log", os.path.join(door, "door.log")])
        try:
            call.expect("Your Choice", 15)
            call.expect(" min.", 5, screen=call.console)
            call.hang_up_console()
            time.sleep(0.3)  # the door notices at its next wait
            cpu = linkcall.idle_cpu(call.proc, 1.0)
            rec.check(cpu is not None and cpu < 0.05,
                      f"console gone: idle for a second costs {cpu if cpu is None else round(cpu * 1000)} ms of CPU (< 50 ms)")
            leave_from_menu(call, rec, "console gone")
            rec.check(b"note: the sysop console hung up; the call goes on without it" in read_log(door),
                      "console gone: the log says so")
        finally:
            call.close()
    finally:
        remove_door(door)


# ---- 5 and the log -----------------------------------------------------------------------------

SECRET = "S3CRETPW"


# How each kind's password reads in the log.
HIDDEN = {
    "DOOR.SYS": "drop file line 14: ********",
    "CALLINFO.BBS": "drop file line 7: ********",
    "SFDOORS.DAT": "drop file line 3: ********",
    "PCBOARD.SYS": "********",
}


def secret_drop_files(door):
    """Drop files of each kind that carries a password, with SECRET in its place."""
    write_lines(os.path.join(door, "DOOR.SYS"),
                ["COM1:", "38400", "8", "1", "N", "Y", "Y", "Y", "SOMEWHERE", "Jane Caller", "555", "555",
                 "x", SECRET, "100", "1", "01-01-2026", "3600", "60", "GR"])
    write_lines(os.path.join(door, "CALLINFO.BBS"),
                ["Jane Caller", "3", "SOMEWHERE", "10", "60", "COLOR", SECRET] + [""] * 20 +
                ["REMOTE", "COM1"])
    write_lines(os.path.join(door, "SFDOORS.DAT"),
                ["1", "Jane Caller", SECRET, "Jane", "38400", "1", "60", "", "", "TRUE", ""])
    write_dropfile(door, "PCBOARD")
    with open(os.path.join(door, "PCBOARD.SYS"), "r+b") as f:
        f.seek(40)
        f.write(SECRET.encode().ljust(12))


def secrets_kept_out(name, hidden):
    def run(rec):
        door = door_of_today()
        try:
            secret_drop_files(door)
            log = os.path.join(door, f"{name}.log")
            call = Call(door, name, faketime=FAKETIME, args=["--log", log, "--verbose"])
            try:
                leave_from_menu(call, rec, name)
            finally:
                call.close()
            text = read_log(door, f"{name}.log")
            rec.check(SECRET.encode() not in text, f"{name}: the password is not in the log")
            rec.check(hidden.encode() in text, f"{name}: the password line reads ******** ({hidden!r})")
            rec.check(b"Jane Caller" in text.replace(b"\\x20", b" "), f"{name}: the other lines are logged")
            mode = stat.S_IMODE(os.stat(log).st_mode)
            rec.check(mode == 0o600, f"{name}: the log is made 0600 (got {mode:o})")
        finally:
            remove_door(door)
    return run


def log_through_a_link(rec):
    door = door_of_today()
    try:
        target = os.path.join(door, "elsewhere.txt")
        open(target, "wb").close()
        os.symlink(target, os.path.join(door, "door.log"))
        dropfile = write_dropfile(door, "DORINFO")
        call = Call(door, dropfile, faketime=FAKETIME, args=["--log", os.path.join(door, "door.log")])
        try:
            leave_from_menu(call, rec, "log path is a symbolic link")
            rec.check(open(target, "rb").read() == b"", "log path is a symbolic link: it is not followed")
            rec.check("symbolic link" in call.stderr(), "log path is a symbolic link: the sysop is told")
        finally:
            call.close()
    finally:
        remove_door(door)


def escaped_log(rec):
    door = door_of_today()
    try:
        write_lines(os.path.join(door, "DORINFO1.DEF"),
                    ["TEST BBS", "SAM", "SYSOP", "COM1", "38400 BAUD,N,8,1", "0", "Jane\x9b2J",
                     "Caller\x1b]0;x\x07", "SOMEWHERE", "1", "100", "60"])
        log = os.path.join(door, "door.log")
        call = Call(door, "DORINFO1.DEF", faketime=FAKETIME, args=["--log", log, "--verbose"])
        try:
            leave_from_menu(call, rec, "control bytes in the drop file")
        finally:
            call.close()
        text = read_log(door)
        rec.check(b"Jane\\x9B2J" in text and b"Caller\\x1B]0;x\\x07" in text,
                  "control bytes in the drop file: shown as \\xNN in the log")
        rec.check(all(32 <= b < 127 for b in text.replace(b"\n", b"")),
                  "control bytes in the drop file: the log holds printable ASCII only")
    finally:
        remove_door(door)


checks = Checks("link: the caller's line and the sysop's side")
scenarios = [(f"--io over a local {kind}", local_drop_file_on_named_line(kind, speed))
             for kind, speed in LOCAL_KINDS]
scenarios += [
    ("--io over a local DOOR32.SYS without a speed", local_door32_without_speed),
    ("the report's DOOR32.SYS", no_sysop_keys_on_the_line("DOOR32 type 0, --io=stdio", "DOOR32", 0, None)),
    ("console named as the caller's pty",
     no_sysop_keys_on_the_line("--console=<caller's pty>", "DORINFO", 1, "line")),
    ("console /dev/tty", no_sysop_keys_on_the_line("--console=/dev/tty", "DORINFO", 1, "--console=/dev/tty")),
    ("note, stderr on the line, no log", bulletin_note("stderr on the line, no log", "line", False, False, False, False)),
    ("note, stderr on the line, log", bulletin_note("stderr on the line, log", "line", True, False, True, False)),
    ("note, stderr a pipe, log", bulletin_note("stderr a pipe, log", "pipe", True, False, True, False)),
    ("note, stderr a pipe, no log", bulletin_note("stderr a pipe, no log", "pipe", False, False, False, True)),
    ("note, console and log", bulletin_note("console and log", "pipe", True, True, True, False)),
    ("missing dictionary on a pty", dictionary_note_on_a_pty),
    ("start-up failure, stderr on the line, log", startup_failure("start-up, stderr on the line, log", "line", True)),
    ("start-up failure, stderr on the line", startup_failure("start-up, stderr on the line", "line", False)),
    ("start-up failure, stderr a pipe", startup_failure("start-up, stderr a pipe", "pipe", False)),
    ("drop-file error on the console", drop_file_error_on_console),
    ("drop-file error, stderr on the line", drop_file_error_not_on_the_line),
    ("console hangs up", console_hangs_up),
    ("log through a link", log_through_a_link),
    ("log escapes", escaped_log),
]
scenarios += [(f"secrets of {name}", secrets_kept_out(name, hidden)) for name, hidden in HIDDEN.items()]
run_parallel(checks, scenarios)
checks.finish()
