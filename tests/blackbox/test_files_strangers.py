"""The door directory shared with others, tried as root with the BBS's user `bbs` and another
local user: call marks another user laid (a made-up call of pid 1, a malformed line, escape
sequences) list no one, stop no edit, print nothing raw and abort nothing; a vexldat laid in the
door directory is never run, by a new month's call as bbs or as root nor by `check`; and root's
`vexldat --dir` and root's call write nothing of root's through a link of the BBS's user."""
import contextlib
import os
import shutil
import stat
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import doorcall as dc  # noqa: E402
import userscall  # noqa: E402
import calltools  # noqa: E402
from calltools import day_marks, write_player_file  # noqa: E402
from cases import run_cases  # noqa: E402

TODAY = time.strftime("%m-%d-%Y")
MONTH, YEAR, DAY = int(TODAY[:2]), int(TODAY[6:]), int(TODAY[3:5])
USERS = userscall.take_users(www_data=True)
BBS = userscall.pwd.getpwnam("bbs")
OTHER = userscall.pwd.getpwnam("vexlo-other")
AS_BBS = userscall.as_user(BBS)

PLAYERS = [
    {"name": "Ann Archer", "total": 410, "best": 210, "marks": day_marks(MONTH, YEAR, played={1})},
    {"name": "Jo Smith", "total": 120, "best": 120, "marks": day_marks(MONTH, YEAR, played={1})},
]


def chown_tree(path, uid, gid):
    os.chown(path, uid, gid)
    for root, dirs, files in os.walk(path):
        for name in dirs + files:
            os.lchown(os.path.join(root, name), uid, gid)


def bbs_door(mode=0o755):
    door = dc.make_door(games=1, days=1, letters_seed=5)
    write_player_file(door, TODAY, PLAYERS)
    chown_tree(door, BBS.pw_uid, BBS.pw_gid)
    os.chmod(door, mode)
    return door


def vexlo(*args, door, binary=None):
    return subprocess.run([binary or dc.VEXLO, *args], cwd=door, capture_output=True, timeout=60)


def laid_by(user, path, text):
    with open(path, "wb") as f:
        f.write(text)
    os.chown(path, user.pw_uid, user.pw_gid)


def start_time(pid):
    stat_line = open(f"/proc/{pid}/stat").read()
    return stat_line[stat_line.rfind(")") + 2:].split()[19]


def log_of(door):
    path = os.path.join(door, "call.log")
    return open(path, encoding="latin-1").read() if os.path.exists(path) else ""


RAW = (b"\x1b", b"\x07")
LAST_MONTH = time.strftime("%m-%d-%Y", time.localtime(time.time() - 40 * 86400))


def call_of(binary, door, dropfile, preexec):
    """A call on a pty of the vexlo at `binary` (not the built one beside its vexldat)."""
    built = dc.VEXLO
    dc.VEXLO = binary
    try:
        return dc.Call(door, dropfile, preexec=preexec, args=("--log", os.path.join(door, "call.log")))
    finally:
        dc.VEXLO = built


# ---- Call marks --------------------------------------------------------------------------------

def mark_rows():
    """(what, marks) of marks another user may lay in a door directory he may write, each mark
    a file name and its bytes."""
    init = f"1 {start_time(1)}\n".encode()
    return [
        ("a made-up call of pid 1", [("VEXLO.NODE9", init + b"9\nAnn Archer\n")]),
        ("a malformed node line", [("VEXLO.NODE5", init + b"x\nAnn Archer\n"), ("VEXLO.NODE4", init + b"4\nJo\n"),
                                   ("VEXLO.NODE3", b"x")]),
        ("escape sequences for a node", [("VEXLO.NODE6", init + b"\x1b]0;owned\x07\x1b[2J\nAnn Archer\n")]),
        ("escape sequences for a name", [("VEXLO.NODE7", init + b"7\nAnn\x1b]0;owned\x07\x1b[2J\n")]),
    ]


def case_strangers_marks(rec):
    """Each mark another user laid: `who` exits 0 listing no one and printing no ESC or BEL, and
    renaming Ann Archer (whom the marks name) goes through."""
    for what, marks in mark_rows():
        with dc.removed_after(bbs_door(mode=0o777)) as door:
            for name, text in marks:
                laid_by(OTHER, os.path.join(door, name), text)
            who = vexlo("who", door=door)
            rec.check(who.returncode == 0, f"{what}: who ends in order ({who.returncode}, {who.stderr!r})")
            rec.check(who.stdout == b"No one is playing now.\n", f"{what}: who lists no one: {who.stdout!r}")
            rec.check(not any(b in who.stdout + who.stderr for b in RAW),
                      f"{what}: nothing raw reaches the sysop's terminal: {who.stdout!r} {who.stderr!r}")
            edit = vexlo("rename-player", "Ann Archer", "Ann Bowman", door=door)
            rec.check(edit.returncode == 0, f"{what}: the edit of that name works ({edit.returncode}, {edit.stderr!r})")
            rec.check(not any(b in edit.stdout + edit.stderr for b in RAW), f"{what}: the edit prints nothing raw")
            rec.check(dc.player(door, "Ann Bowman") is not None, f"{what}: the row is renamed")
            removed = vexlo("remove-player", "Jo Smith", door=door)
            rec.check(removed.returncode == 0, f"{what}: remove-player works ({removed.returncode}, {removed.stderr!r})")


# ---- A vexldat laid in the door directory ------------------------------------------------------

def case_planted_vexldat(rec):
    """vexlo installed without vexldat beside it, a VEXLDAT of another user's in the door
    directory: a new month's call as bbs and one as root, and check as root, never run it, and
    check says so."""
    door = bbs_door(mode=0o777)
    lonely = tempfile.mkdtemp(prefix="vexlo-bin-")
    witness = tempfile.mkdtemp(prefix="vexlo-witness-")
    try:
        os.chmod(lonely, 0o755)
        os.chmod(witness, 0o777)
        binary = os.path.join(lonely, "vexlo")
        shutil.copy(dc.VEXLO, binary)
        ran = os.path.join(witness, "ran")
        laid_by(OTHER, os.path.join(door, "VEXLDAT"), f"#!/bin/sh\nid -u >> {ran}\n".encode())
        os.chmod(os.path.join(door, "VEXLDAT"), 0o755)
        for who, preexec in (("bbs", AS_BBS), ("root", None)):
            write_player_file(door, LAST_MONTH, PLAYERS)  # the first call of a month
            os.chown(os.path.join(door, "VEXLO.ply"), BBS.pw_uid, BBS.pw_gid)
            dropfile = dc.write_dropfile(door, "DORINFO", name="Jane Caller")
            os.chown(os.path.join(door, dropfile), BBS.pw_uid, BBS.pw_gid)
            call = call_of(binary, door, dropfile, preexec)
            try:
                call.wait_for("Your Choice", 20)
            finally:
                call.close()
            rec.check(not os.path.exists(ran), f"a new month's call as {who} does not run the planted VEXLDAT: "
                      f"{open(ran).read() if os.path.exists(ran) else ''!r}")
            rec.check("cannot find vexldat" in log_of(door),
                      f"the call as {who} says it found no vexldat: {log_of(door)[-400:]!r}")
        check = vexlo("check", door=door, binary=binary)
        out = check.stdout.decode()
        rec.check(not os.path.exists(ran), "check does not run the planted VEXLDAT")
        rec.check(not any(line.startswith("ok") and "vexldat" in line for line in out.splitlines()),
                  f"check never says the planted one runs: {out!r}")
        rec.check(any(line.startswith("warning") and "VEXLDAT" in line and "never run" in line
                      for line in out.splitlines()), f"check warns of the one in the door directory: {out!r}")
        good = vexlo("check", door=door)
        rec.check(any(line.startswith("ok") and "vexldat" in line and "beside vexlo" in line
                      and os.path.dirname(dc.VEXLO) in line for line in good.stdout.decode().splitlines()),
                  f"with vexldat beside vexlo, check says which one the door runs: {good.stdout!r}")
    finally:
        dc.remove_door(door)
        shutil.rmtree(lonely, ignore_errors=True)
        shutil.rmtree(witness, ignore_errors=True)


# ---- Root through the BBS user's links ---------------------------------------------------------

@contextlib.contextmanager
def door_and_roots_file(name):
    """A door directory of the BBS user's, a place of root's and in it a file of root's named
    `name`; both removed when the block ends."""
    door = bbs_door()
    place = tempfile.mkdtemp(prefix="vexlo-root-")
    try:
        os.chmod(place, 0o755)
        target = os.path.join(place, name)
        with open(target, "w") as f:
            f.write("root's own file\n")
        os.chmod(target, 0o644)
        yield door, place, target
    finally:
        dc.remove_door(door)
        shutil.rmtree(place, ignore_errors=True)


def case_root_vexldat_dir(rec):
    """Root runs vexldat --dir on a door directory where bbs made VEXLO.DAT a link to a file of
    root's: root's file stays as it was."""
    with door_and_roots_file("letters") as (door, place, target):
        letters = os.path.join(door, "VEXLO.DAT")
        os.remove(letters)
        os.symlink(target, letters)
        os.lchown(letters, BBS.pw_uid, BBS.pw_gid)
        run = subprocess.run([dc.VEXLDAT, "--dir", door, "--seed", "3"], cwd="/", capture_output=True, timeout=60)
        rec.check(open(target, "rb").read() == b"root's own file\n" and os.stat(target).st_uid == 0,
                  f"root's file is untouched ({run.returncode}, {run.stderr!r})")
        rec.check(b"working as bbs:" in run.stderr, f"vexldat says whose it works as: {run.stderr!r}")
        rec.check(not [n for n in os.listdir(place) if n != "letters"], f"nothing left beside it: {os.listdir(place)}")


def case_root_call(rec):
    """A call root started in a door directory where bbs made a bulletin a link to a file of
    root's: the call plays and saves, root's file stays, and the door's files stay bbs's."""
    with door_and_roots_file("bulletin") as (door, _, target):
        bulletin = os.path.join(door, "BULLET1.TXT")
        if os.path.lexists(bulletin):
            os.remove(bulletin)
        os.symlink(target, bulletin)
        os.lchown(bulletin, BBS.pw_uid, BBS.pw_gid)
        calltools.play_one_game(door, "Jane Caller", rec, owner=BBS, who="root's")
        rec.check(open(target, "rb").read() == b"root's own file\n" and os.stat(target).st_uid == 0,
                  "root's file is untouched by the call's bulletin")
        rec.check(dc.player(door, "Jane Caller") is not None, "the call's row is saved")
        owners = {name: os.lstat(os.path.join(door, name)).st_uid for name in os.listdir(door)}
        rec.check(all(uid == BBS.pw_uid for uid in owners.values()),
                  f"every file in the door directory is bbs's: {owners}")
        rec.check("working as bbs:" in log_of(door), f"the log says whose the call works as: {log_of(door)[:400]!r}")


try:
    run_cases(dc.Checks("files: strangers' marks and programs, root's links"), globals())
finally:
    userscall.release_users(USERS)
