"""The door as real BBSes start it, from the drop files they wrote (fixtures/bbs-launch/): a
DOOR32.SYS that says "local" (Synchronet's Standard doors, every WWIV door) on the caller's pty
with no flag at all is a remote call, so the caller's ESC j, Alt-J (NUL and scan code 36) and a
typed shell command never reach a shell, whatever TERM is (Synchronet's default pc3 has no
terminfo entry here); only --local gives the sysop's keys, and a console of an unknown terminal
type is driven as ANSI; WWIV's DOOR32.SYS gives seconds on line 9, and its pty comes cooked;
VEXLO.INI [door] carries what a short command line leaves out, a flag winning over it; the
guide's command lines fit Synchronet's 100 and WWIV's 78 characters, as the guide says, and start a call; and
`vexlo check` says of these drop files what a call does. The calls run side by side."""
import os
import re
import shlex
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from doorcall import VEXLO, SOURCE, Call, Checks, make_door, remove_door, seed_player_file, write_lines  # noqa: E402
from calltools import cooked_like_wwiv, marking_shell, run_parallel, status_leak  # noqa: E402

FIXTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures", "bbs-launch")
FAKETIME = "@2026-06-15 12:00:00"
TODAY = "06-15-2026"
CURSES_START = b"\x1b[?1049h"
# What a caller types at the sysop's keys: ESC j (Alt-J from a terminal), Alt-J as a PC sends
# it (NUL, scan code 36) and, should a shell be listening, a command that prints 42.
HOSTILE_KEYS = [b"\x1bj", b"\x00\x24", b"echo $((6*7))\r"]


def fixture(name):
    with open(os.path.join(FIXTURES, name), "rb") as f:
        return f.read()


def door_of_today():
    door = make_door(games=1, days=1)
    seed_player_file(door, TODAY)
    return door


def place(door, relative, data):
    """Puts a drop file where the BBS writes it (a node directory) and returns its path."""
    path = os.path.join(door, relative)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)
    return path


def read_log(door, name="door.log"):
    path = os.path.join(door, name)
    return open(path, "rb").read() if os.path.exists(path) else b""


def leave(call, rec, label):
    call.expect("Your Choice", 15)
    call.send("4")
    rec.check(call.wait_for("Returning you to", 15), f"{label}: the menu's 4 leaves the game")
    rec.check(call.wait_exit(15) == 0, f"{label}: the call ends with status 0")


# ---- 1. Each BBS's launch: no flag, the caller's pty, the drop file as the BBS wrote it ----------

def enigma_door32():
    # ENiGMA½ 0.5's io: stdio door: comm type 2 with no handle, a fixed 546 minutes.
    return b"\r\n".join([b"2", b"-1", b"57600", b"My ENiGMA BBS", b"1", b"Jane Real", b"Jane", b"30",
                         b"546", b"1", b"1", b""])


# label, where the BBS put the drop file, its bytes, environment, pty set-up
LAUNCHES = [
    ("Synchronet Standard, TERM=pc3", "node1/DOOR32.SYS", fixture("synchronet-3.22a/DOOR32.SYS-standard"),
     {"TERM": "pc3"}, None),
    ("Synchronet Standard, TERM=ansi", "node2/DOOR32.SYS", fixture("synchronet-3.22a/DOOR32.SYS-standard"),
     {"TERM": "ansi"}, None),
    ("Synchronet 52-line DOOR.SYS, TERM=pc3", "node1/DOOR.SYS", fixture("synchronet-3.22a/DOOR.SYS-52-lines"),
     {"TERM": "pc3"}, None),
    ("WWIV STDIO chain, cooked pty", "e/1/temp/door32.sys", fixture("wwiv-5.9/door32.sys"),
     {"TERM": "xterm", "BBS": "5.9.0"}, cooked_like_wwiv),
    ("ENiGMA io: stdio", "drop/node1/door32.sys", enigma_door32(), {"TERM": "ansi"}, None),
]


def bbs_launch(label, relative, data, env, preexec):
    def run(rec):
        door = door_of_today()
        try:
            dropfile = place(door, relative, data)
            environment = dict(env, SHELL=marking_shell(door))
            call = Call(door, dropfile, io=None, env=environment, preexec=preexec, faketime=FAKETIME,
                        args=["--log", os.path.join(door, "door.log")])
            try:
                rec.check(call.wait_for("Your Choice", 20), f"{label}: the caller gets the title and the menu")
                call.settle(0.3)
                for keys in HOSTILE_KEYS:
                    call.send(keys)
                    call.settle(0.3)
                call.settle(0.5)
                rec.check(not os.path.exists(os.path.join(door, "SHELL_RAN")),
                          f"{label}: no shell starts for the caller's ESC j or Alt-J")
                rec.check(b"42" not in call.received, f"{label}: no shell answers echo $((6*7))")
                rec.check(CURSES_START not in call.received, f"{label}: no console on the caller's pty")
                rec.check(not status_leak(call), f"{label}: no status line on the caller's pty")
                # ^C and ^D are keys on a raw line, whatever the BBS set them to mean.
                call.send(b"\x03\x04")
                call.settle(0.3)
                rec.check(call.proc.poll() is None, f"{label}: ^C and ^D do not end the door")
                leave(call, rec, label)
                log = read_log(door)
                rec.check(b"line stdio" in log and b"console none" in log,
                          f"{label}: the log names the stdio line and no console")
            finally:
                call.close()
        finally:
            remove_door(door)
    return run


def wwiv_seconds(rec):
    """WWIV 5.9 writes 15180 on DOOR32.SYS line 9 for a caller with 253 minutes."""
    door = door_of_today()
    try:
        dropfile = place(door, "e/1/temp/door32.sys", fixture("wwiv-5.9/door32.sys"))
        call = Call(door, dropfile, io=None, preexec=cooked_like_wwiv, faketime=FAKETIME,
                    args=["--log", os.path.join(door, "door.log")])
        try:
            leave(call, rec, "WWIV seconds")
        finally:
            call.close()
        log = read_log(door).decode("latin-1")
        start = [line for line in log.splitlines() if "call start" in line]
        rec.check(start and 'minutes "253"' in start[0], f"WWIV seconds: 15180 seconds are 253 minutes ({start!r})")
        out = run_check(door, dropfile)
        rec.check('minutes "253"' in out, "WWIV seconds: vexlo check reads 253 minutes too")
    finally:
        remove_door(door)


def sysop_at_the_keyboard(label, term):
    """--local: the sysop's own call on this terminal, the console there even for a terminal type
    without a description, and Alt-J (ESC j) gives the sysop a shell."""
    def run(rec):
        door = door_of_today()
        try:
            write_lines(os.path.join(door, "DORINFO1.DEF"),
                        ["TEST BBS", "SAM", "SYSOP", "COM0", "0 BAUD,N,8,1", "0", "SYSOP", "LOCAL",
                         "HERE", "1", "110", "60"])
            call = Call(door, "DORINFO1.DEF", io=None, env={"TERM": term, "SHELL": marking_shell(door)},
                        faketime=FAKETIME, args=["--local", "--log", os.path.join(door, "door.log")])
            try:
                rec.check(call.wait_for("Local Mode", 20), f"{label}: the console's status line says Local Mode")
                if term != "pc3":  # the plain ANSI description has no alternate screen
                    rec.check(CURSES_START in call.received, f"{label}: the console takes this terminal")
                call.wait_for("Your Choice", 10)
                call.settle(0.3)
                call.send(b"\x1bj")
                call.wait_for("Type EXIT", 10)
                call.send(b"exit\r")
                call.settle(0.5)
                rec.check(os.path.exists(os.path.join(door, "SHELL_RAN")), f"{label}: Alt-J gives the sysop a shell")
                call.send(b"\x1bx")
                rec.check(call.wait_exit(15) == 0, f"{label}: Alt-X ends the door")
                if term == "pc3":
                    rec.check(b"no terminal description for TERM=pc3" in read_log(door),
                              f"{label}: the log says the console is driven as ANSI")
            finally:
                call.close()
        finally:
            remove_door(door)
    return run


# ---- 2. VEXLO.INI [door] ---------------------------------------------------------------------

def door_section(label, ini_lines, args, expect):
    """A call started from elsewhere with `--dir DOOR` and the drop file, as Synchronet or WWIV
    would start it, and a [door] section; `expect(rec, door, call)` looks at the outcome."""
    def run(rec):
        door = door_of_today()
        elsewhere = door + "-bbs"
        os.makedirs(elsewhere)
        try:
            write_lines(os.path.join(door, "VEXLO.INI"), ["[door]"] + ini_lines)
            dropfile = place(elsewhere, "node1/DOOR32.SYS", fixture("synchronet-3.22a/DOOR32.SYS-standard"))
            call = Call(door, dropfile, io=None, cwd=elsewhere, faketime=FAKETIME,
                        env={"TERM": "ansi", "SHELL": marking_shell(door)}, args=["--dir", door, *args])
            try:
                expect(rec, door, call)
            finally:
                call.close()
        finally:
            remove_door(door)
            shutil.rmtree(elsewhere, ignore_errors=True)
    return run


def start_line(door, name="vexlo.log"):
    lines = [l for l in read_log(door, name).decode("latin-1").splitlines() if "call start" in l]
    return lines[0] if lines else ""


def log_and_node_from_ini(rec, door, call):
    leave(call, rec, "[door] log and node")
    line = start_line(door)
    rec.check('node "7"' in line, f"[door] log and node: the log in the door directory, node 7 ({line!r})")


def flag_wins(rec, door, call):
    leave(call, rec, "[door] and --node")
    line = start_line(door)
    rec.check('node "3"' in line, f"[door] and --node: the flag's node 3 wins over the file's 7 ({line!r})")


def console_on_the_line_from_ini(rec, door, call):
    call.expect("Your Choice", 20)
    call.settle(0.3)
    call.send(b"\x1bj")
    call.settle(0.5)
    rec.check(not os.path.exists(os.path.join(door, "SHELL_RAN")), "[door] console=/dev/tty: no shell for the caller")
    rec.check(CURSES_START not in call.received, "[door] console=/dev/tty: no console on the caller's pty")
    leave(call, rec, "[door] console=/dev/tty")
    rec.check(b"is the caller's line" in read_log(door, "vexlo.log"), "[door] console=/dev/tty: the log says why")


def local_from_ini_ignored(rec, door, call):
    call.expect("Your Choice", 20)
    call.settle(0.3)
    call.send(b"\x1bj")
    call.settle(0.5)
    rec.check(not os.path.exists(os.path.join(door, "SHELL_RAN")), "[door] local=yes: no shell for the caller")
    leave(call, rec, "[door] local=yes")
    rec.check(b"local in [door] is ignored" in read_log(door, "vexlo.log"), "[door] local=yes: a note says it is ignored")


def bad_value_refused(rec, door, call):
    status = call.wait_exit(15)
    rec.check(status == 2, f"[door] node=abc: the call does not start (status {status})")
    rec.check(b"Your Choice" not in call.received, "[door] node=abc: nothing of the game reaches the caller")
    rec.check(b"--node must be a node number" in read_log(door, "vexlo.log"), "[door] node=abc: the log says why")


# ---- 3. The guide's command lines ----------------------------------------------------------

GUIDE = os.path.join(SOURCE, "docs", "sysop-guide.md")
# BBS section of the guide, the field the command line goes in, the field's length (WWIV's chain
# editor keeps 78 characters for a sysop on an ANSI terminal, 79 only on a plain one)
FIELDS = [("Synchronet", "Command Line", 100), ("WWIV", "Filename", 78)]


def guide_section(title):
    text = open(GUIDE, encoding="utf-8").read()
    match = re.search(r"^### " + re.escape(title) + r"\n(.*?)(?=^### |^## )", text, re.S | re.M)
    return match.group(1) if match else ""


def guide_lines(title, field):
    """The command lines the guide shows for a BBS: every cell of its table rows for `field`, and
    every vexlo line of its own in the section's text."""
    section = guide_section(title)
    rows = re.findall(r"^\| " + re.escape(field) + r" \|(.*)$", section, re.M)
    lines = [line for row in rows for line in re.findall(r"`([^`]+)`", row)]
    lines += [line for line in re.findall(r"^    (/usr/bin/vexlo .*)$", section, re.M) if line not in lines]
    return lines


def guide_limit(title, field):
    """The length the guide says the field keeps: the first "**N characters**" of the section."""
    match = re.search(r"\*\*(\d+) characters\*\*", guide_section(title))
    return int(match.group(1)) if match else None


def guide_line_runs(title, line, door):
    """Starts the guide's line as the BBS would: placeholders filled, the guide's door directory
    replaced by the test's. Returns the Call."""
    fill = {"%f": os.path.join(door, "node1", "DOOR32.SYS"), "%E": os.path.join(door, "node1", "DOOR32.SYS"),
            "%C": os.path.join(door, "node1", "CHAIN.TXT"), "%#": "1", "%N": "1", "%H": "0"}
    place(door, "node1/DOOR32.SYS", fixture("synchronet-3.22a/DOOR32.SYS-standard"))
    place(door, "node1/CHAIN.TXT", fixture("wwiv-5.9/chain.txt"))
    argv = shlex.split(line.replace("/opt/bbs/doors/vexlo", door))
    assert argv[0].endswith("vexlo"), argv
    # A socket the BBS hands over (%H): the caller on a socket of its own, as Call's "fd" mode
    # passes one with --io=fd:N.
    mode = "fd" if "--io=fd:%H" in argv else "pty"
    argv = [fill.get(arg, arg) for arg in argv if arg != "--io=fd:%H"]
    return Call(door, argv[-1], mode=mode, io=None, cwd=door, faketime=FAKETIME, env={"TERM": "ansi"},
                args=argv[1:-1])


def guide_fits(title, field, limit):
    def run(rec):
        lines = guide_lines(title, field)
        rec.check(lines, f"{title}: the guide shows a {field}")
        stated = guide_limit(title, field)
        rec.check(stated == limit, f"{title}: the guide says the {field} keeps {limit} characters ({stated})")
        for line in lines:
            rec.check(len(line) <= limit, f"{title}: {line!r} fits the {limit}-character {field} ({len(line)})")
            door = door_of_today()
            try:
                call = guide_line_runs(title, line, door)
                try:
                    rec.check(call.wait_for("Your Choice", 20), f"{title}: {line!r} starts a call")
                    leave(call, rec, f"{title}: {line!r}")
                finally:
                    call.close()
            finally:
                remove_door(door)
    return run


# ---- 4. vexlo check says what the call does ------------------------------------------------

def run_check(door, *args, cwd=None):
    result = subprocess.run([VEXLO, "check", *args], cwd=cwd or door, capture_output=True, timeout=60)
    return (result.stdout + result.stderr).decode("latin-1")


def drop_lines(out):
    return [l for l in out.splitlines() if "drop file" in l]


def check_local_door32(rec):
    door = door_of_today()
    try:
        place(door, "node1/DOOR32.SYS", fixture("synchronet-3.22a/DOOR32.SYS-standard"))
        out = run_check(door, "node1/DOOR32.SYS")
        rec.check(any("line stdio and the console none" in l for l in drop_lines(out)),
                  f"check, 0/-1 DOOR32.SYS: stdio and no console, as the call ({drop_lines(out)!r})")
        out = run_check(door, "--local", "node1/DOOR32.SYS")
        rec.check(any("local (no line) and the console this terminal" in l for l in drop_lines(out)),
                  f"check --local: the sysop's own call ({drop_lines(out)!r})")
    finally:
        remove_door(door)


MINUTES = [("15", True), ("sixty", True), ("20", True), ("21", False), ("60\x1b[31m", False)]


def check_minutes(rec):
    door = door_of_today()
    try:
        for minutes, refused in MINUTES:
            write_lines(os.path.join(door, "DOOR32.SYS"),
                        ["2", "-1", "38400", "Test BBS", "1", "Jane Real", "Jane", "50", minutes, "1", "1"])
            lines = drop_lines(run_check(door, "DOOR32.SYS"))
            errors = [l for l in lines if l.startswith("error")]
            rec.check(bool(errors) == refused,
                      f"check, minutes {minutes!r}: {'an error' if refused else 'no error'} ({lines!r})")
    finally:
        remove_door(door)


def check_control_bytes(rec):
    door = door_of_today()
    try:
        write_lines(os.path.join(door, "DOOR32.SYS"),
                    ["2", "-1", "38400\x1b[2J", "Test BBS", "1", "Jane Real", "Jane", "50", "60\x1b[31m", "1", "1"])
        out = run_check(door, "DOOR32.SYS")
        rec.check("\x1b" not in out, "check, control bytes: none reaches the sysop's terminal")
        rec.check('minutes "60\\x1B[31m"' in out and "38400\\x1B[2J" in out,
                  f"check, control bytes: shown escaped ({drop_lines(out)!r})")
    finally:
        remove_door(door)


def path_as_typed(rec):
    door = door_of_today()
    elsewhere = door + "-bbs"
    os.makedirs(elsewhere)
    try:
        out = run_check(door, "--dir", door, "node1/door32.sys", cwd=elsewhere)
        rec.check('"node1/door32.sys" not found' in out, f"check --dir: the missing path as typed ({drop_lines(out)!r})")
        out = run_check(door, "node1/XTRN.DAT")
        rec.check("31-line DOOR.SYS" in out and "DOOR32.SYS" in out, "check: XTRN.DAT names the entry to pick")
        result = subprocess.run([VEXLO, "node1/door32.sys"], cwd=door, capture_output=True, timeout=30,
                                stdin=subprocess.DEVNULL)
        err = result.stderr.decode("latin-1")
        rec.check("ERROR: node1/door32.sys not found" in err, f"the call's error names the path as typed ({err!r})")
        result = subprocess.run([VEXLO, "node1/XTRN.DAT"], cwd=door, capture_output=True, timeout=30,
                                stdin=subprocess.DEVNULL)
        rec.check(b"31-line DOOR.SYS" in result.stderr, "the call's error says what XTRN.DAT is")
    finally:
        remove_door(door)
        shutil.rmtree(elsewhere, ignore_errors=True)


checks = Checks("bbs launch: the door as real BBSes start it")
scenarios = [(label, bbs_launch(label, *rest)) for label, *rest in LAUNCHES]
scenarios += [
    ("WWIV's seconds", wwiv_seconds),
    ("--local, TERM=pc3", sysop_at_the_keyboard("--local, TERM=pc3", "pc3")),
    ("--local, TERM=xterm", sysop_at_the_keyboard("--local, TERM=xterm", "xterm")),
    ("[door] log and node", door_section("[door] log and node", ["log = vexlo.log", "node = 7"], [],
                                         log_and_node_from_ini)),
    ("[door] and a flag", door_section("[door] and --node", ["log = vexlo.log", "node = 7"], ["--node", "3"],
                                       flag_wins)),
    ("[door] console on the line", door_section("[door] console", ["log = vexlo.log", "console = /dev/tty"], [],
                                                console_on_the_line_from_ini)),
    ("[door] local", door_section("[door] local", ["log = vexlo.log", "local = yes"], [], local_from_ini_ignored)),
    ("[door] bad node", door_section("[door] bad node", ["log = vexlo.log", "node = abc"], [], bad_value_refused)),
    ("check: 0/-1 DOOR32.SYS", check_local_door32),
    ("check: minutes", check_minutes),
    ("check: control bytes", check_control_bytes),
    ("check and call: path as typed", path_as_typed),
]
scenarios += [(f"guide: {title}", guide_fits(title, field, limit)) for title, field, limit in FIELDS]
run_parallel(checks, scenarios)
checks.finish()
