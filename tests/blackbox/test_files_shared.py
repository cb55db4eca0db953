"""The door's ground shared with another user of the machine, tried as that user would: calls
and sysop commands as the BBS's user `bbs`, against what `vexlo-other` leaves in the door
directory (both made with useradd when the machine has none). A lock he holds costs a call a
few seconds, not the board, and its points come back at the next call; a FIFO at any of the
door's names freezes nothing; a directory he swapped for a link is not written through; a 6777
file of his lends the door's file nothing; a sparse player file or a dictionary line of half a
gigabyte costs no more memory than a sound one; `check` says what he could do."""
import glob
import os
import pwd
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import doorcall as dc  # noqa: E402
import userscall  # noqa: E402
import calltools  # noqa: E402
from calltools import day_marks, quit_game, write_player_file  # noqa: E402
from cases import run_cases  # noqa: E402

TODAY = time.strftime("%m-%d-%Y")
MONTH, YEAR, DAY = int(TODAY[:2]), int(TODAY[6:]), int(TODAY[3:5])
USERS = userscall.take_users()
BBS = pwd.getpwnam("bbs")
OTHER = pwd.getpwnam("vexlo-other")
HALF_GIGABYTE = 512 * 1024 * 1024
# What a door that reads a sound door directory needs, and far below what reading half a
# gigabyte would take.
MEMORY_CEILING_KB = 16 * 1024

PLAYERS = [
    {"name": "Ann Archer", "total": 410, "best": 210, "marks": day_marks(MONTH, YEAR, played={1})},
]


as_user = userscall.as_user


def user_command(user, *args):
    return ["setpriv", "--reuid", str(user.pw_uid), "--regid", str(user.pw_gid), "--clear-groups", *args]


def vexlo_as_bbs(*args, door, timeout=60):
    return subprocess.run(user_command(BBS, dc.VEXLO, *args), cwd=door, capture_output=True, timeout=timeout)


def chown_tree(path, uid, gid):
    os.chown(path, uid, gid)
    for root, dirs, files in os.walk(path):
        for name in dirs + files:
            os.lchown(os.path.join(root, name), uid, gid)


def bbs_door(web=False, bulletins=None, own_dictionary=False):
    """A door directory of the BBS's user with this month's players; with `web` a [web] page and
    JSON file in www/; with `bulletins` a directory the bulletins are written into; with
    `own_dictionary` a copy of the dictionary in dict/."""
    door = dc.make_door(games=1, days=1, letters_seed=5)
    config = {}
    if bulletins:
        os.mkdir(os.path.join(door, bulletins))
        config.update(bulletin1=f"{bulletins}/BULLET1.TXT", bulletin2=f"{bulletins}/BULLET2.TXT")
    if own_dictionary:
        shutil.copytree(dc.DICT, os.path.join(door, "dict"))
        config.update(dictionary=os.path.join(door, "dict") + "/")
    dc.write_lines(os.path.join(door, "VEXLO.CFG"), dc.config_lines(games=1, days=1, **config))
    write_player_file(door, TODAY, PLAYERS)
    if web:
        os.mkdir(os.path.join(door, "www"))
        dc.write_lines(os.path.join(door, "VEXLO.INI"), ["[web]", "html = www/VEXLO.HTM", "json = www/VEXLO.JSON"])
    os.chmod(door, 0o755)
    chown_tree(door, BBS.pw_uid, BBS.pw_gid)
    return door


def hand_to_other(path, mode):
    """`path` made the other user's, with `mode`: a file he laid where the door looks."""
    os.chown(path, OTHER.pw_uid, OTHER.pw_gid)
    os.chmod(path, mode)


def start_call(door, name, faketime=None):
    dropfile = dc.write_dropfile(door, "DORINFO", name=name)
    os.chown(os.path.join(door, dropfile), BBS.pw_uid, BBS.pw_gid)
    return dc.Call(door, dropfile, preexec=as_user(BBS), faketime=faketime,
                   args=("--log", os.path.join(door, "call.log")))


def play_one_game(door, name, rec, faketime=None):
    """A call of the BBS's user that quits its one game (calltools.play_one_game)."""
    calltools.play_one_game(door, name, rec, owner=BBS, preexec=as_user(BBS), faketime=faketime)


def finish_call(call, timeout=20):
    """Lets a call run to its end: a call that reaches the menu leaves by its "4". The exit
    status, or None when it did not end in time (frozen)."""
    end = time.monotonic() + timeout
    left = False
    while time.monotonic() < end and call.proc.poll() is None:
        call.pump(0.1)
        if not left and "Your Choice" in call.caller.text():
            call.send("4")
            left = True
    if call.proc.poll() is None:
        return None
    call.pump(0.1)
    return call.proc.returncode


def log_of(door):
    path = os.path.join(door, "call.log")
    return open(path, encoding="latin-1").read() if os.path.exists(path) else ""


def kept_saves(door):
    return glob.glob(os.path.join(door, "VEXLO.ply.kept-*"))


class LockHolder:
    """vexlo-other with VEXLO.LCK open from the days it was 0644: he opened it then, and takes
    the lock whenever he likes."""

    def __init__(self, path):
        script = ("import fcntl, sys\n"
                  "f = open(sys.argv[1])\n"
                  "print('opened', flush=True)\n"
                  "sys.stdin.readline()\n"
                  "fcntl.flock(f, fcntl.LOCK_EX)\n"
                  "print('held', flush=True)\n"
                  "sys.stdin.read()\n")
        self.proc = subprocess.Popen(user_command(OTHER, sys.executable, "-c", script, path),
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        assert self.proc.stdout.readline() == b"opened\n"

    def take(self):
        self.proc.stdin.write(b"now\n")
        self.proc.stdin.flush()
        assert self.proc.stdout.readline() == b"held\n"

    def release(self):
        if self.proc.poll() is None:
            self.proc.stdin.close()
            self.proc.wait(timeout=10)


def wait_for_lock_open(call, timeout=20):
    """Pumps the call until it holds VEXLO.LCK open: its save is then trying for the lock."""
    end = time.monotonic() + timeout
    while time.monotonic() < end and call.proc.poll() is None:
        fds = f"/proc/{call.proc.pid}/fd"
        try:
            if any(os.readlink(os.path.join(fds, fd)).endswith("/VEXLO.LCK") for fd in os.listdir(fds)):
                return True
        except OSError:
            pass
        call.pump(0.02)
    return False


def old_lock_file(door):
    """VEXLO.LCK as an older door left it: the BBS user's, mode 0644."""
    path = os.path.join(door, "VEXLO.LCK")
    open(path, "w").close()
    os.chown(path, BBS.pw_uid, BBS.pw_gid)
    os.chmod(path, 0o644)
    return path


# ---- The lock ----------------------------------------------------------------------------------

def case_lock_held_by_another_user(rec):
    """He takes the lock while a call plays: the call's save gives up after its few seconds
    (faked, ten times faster) with a note naming his process, the call ends in order, the lock
    file is no longer his to open, and the next call saves the points the first one kept."""
    door = bbs_door()
    holder = LockHolder(old_lock_file(door))
    try:
        call = start_call(door, "Jane Caller", faketime="+0 x10")
        try:
            call.expect("Your Choice", 20)
            holder.take()
            call.send("3")
            quit_game(call, 20)
            call.expect("View The Top 12 Scores? ", 30)
            rec.check(b"The score table is busy; your score joins it with the next call." in call.received,
                      "the caller is told his points wait for the next call, not that they are lost")
            rec.check(b"could not be kept today" not in call.received, "and not that they are lost")
            call.send("N")
            rec.check(call.wait_exit(20) == 0, "the call ends in order while the lock is held")
        finally:
            call.close()
        log = log_of(door)
        rec.check(f"held by process {holder.proc.pid}" in log and "vexlo-other" in log,
                  f"the sysop reads who holds the lock: {log[-800:]!r}")
        rec.check(dc.player(door, "Jane Caller") is None, "nothing was written while he held it")
        rec.check(len(kept_saves(door)) == 1, f"the call's points are kept: {os.listdir(door)}")
        mode = stat.S_IMODE(os.stat(os.path.join(door, "VEXLO.LCK")).st_mode)
        rec.check(mode == 0o600, f"the lock file is the door's alone now: {oct(mode)}")
        holder.release()
        play_one_game(door, "Ann Archer", rec)
        jane = dc.player(door, "Jane Caller")
        rec.check(jane is not None and jane["marks"][DAY - 1] == "2",
                  f"the next call wrote the kept points: {jane}")
        rec.check(kept_saves(door) == [], "and the kept file is gone")
    finally:
        holder.release()
        dc.remove_door(door)


def case_lock_wait_ends_at_sigterm(rec):
    """SIGTERM to a call whose save waits for his lock ends the wait at once, and the call within
    the second of its hang-up; its points are kept for the next call."""
    door = bbs_door()
    holder = LockHolder(old_lock_file(door))
    try:
        call = start_call(door, "Jane Caller")
        try:
            call.expect("Your Choice", 20)
            holder.take()
            call.send("3")
            quit_game(call, 20)
            call.expect("Updating Score Files", 30)
            rec.check(wait_for_lock_open(call), "the call's save opens the lock file and waits")
            sent = time.monotonic()
            call.proc.send_signal(signal.SIGTERM)
            try:
                call.wait_exit(10)
            except AssertionError:
                pass
            took = time.monotonic() - sent
            # The wait ends at once; the call then hangs up as for a dropped line, which the
            # kit gives one second, and it is over long before the save's limit of five.
            rec.check(took < 1.0 + 0.5, f"the call ended {took:.2f} s after SIGTERM")
        finally:
            call.close()
        rec.check(len(kept_saves(door)) == 1, f"its points are kept: {os.listdir(door)}")
        holder.release()
        play_one_game(door, "Ann Archer", rec)
        jane = dc.player(door, "Jane Caller")
        rec.check(jane is not None and jane["marks"][DAY - 1] == "2", f"the next call wrote them: {jane}")
    finally:
        holder.release()
        dc.remove_door(door)


# ---- FIFOs -------------------------------------------------------------------------------------

# A 0666 FIFO of his at a name the door opens, and who meets it: a call, `check`, `players`.
FIFO_ROWS = [
    ("VEXLO.INI", "call"),
    ("VEXLO.CFG", "call"),
    ("VEXLO.ply", "call"),
    ("VEXLO.DAT", "call"),
    ("VEXLO.ply", "players"),
    ("VEXLO.INI", "check"),
    ("dict/A1.dic", "check"),
]


def case_fifo_at_each_name(rec):
    """No call and no sysop command waits on a FIFO: each ends in time and names it."""
    for name, who in FIFO_ROWS:
        with dc.removed_after(bbs_door(own_dictionary=True)) as door:
            path = os.path.join(door, name)
            if os.path.exists(path):
                os.remove(path)
            os.mkfifo(path, 0o666)
            hand_to_other(path, 0o666)
            if who == "call":
                call = start_call(door, "Jane Caller")
                try:
                    status = finish_call(call)
                finally:
                    call.close()
                said = log_of(door)
                rec.check(status is not None, f"a FIFO at {name}: the call ends ({status})")
            else:
                try:
                    run = vexlo_as_bbs(who, door=door, timeout=20)
                    said = (run.stdout + run.stderr).decode("latin-1")
                    rec.check(True, f"a FIFO at {name}: {who} ends")
                except subprocess.TimeoutExpired:
                    said = ""
                    rec.check(False, f"a FIFO at {name}: {who} hangs")
            rec.check("FIFO" in said, f"a FIFO at {name}: {who} names it: {said[-600:]!r}")


def case_fifo_read_while_saving(rec):
    """A FIFO at VEXLO.PAST, which a save with web files reads while it holds the lock: the save
    lands, the call ends in time and names it, and the lock is free for the next call."""
    door = bbs_door(web=True)
    try:
        path = os.path.join(door, "VEXLO.PAST")
        os.mkfifo(path, 0o666)
        hand_to_other(path, 0o666)
        play_one_game(door, "Jane Caller", rec)
        rec.check(dc.player(door, "Jane Caller") is not None, "a FIFO at VEXLO.PAST: the save lands")
        rec.check("FIFO" in log_of(door), f"a FIFO at VEXLO.PAST: the sysop reads it: {log_of(door)[-600:]!r}")
        play_one_game(door, "Ann Archer", rec)
        rec.check(dc.player(door, "Ann Archer") is not None, "a FIFO at VEXLO.PAST: the next call saves too")
    finally:
        dc.remove_door(door)


# ---- Links and strangers' files ----------------------------------------------------------------

# The door's directories he swapped for a link to another directory of the BBS user's.
SWAPPED_ROWS = [
    ("www", {"web": True}),
    ("bull", {"bulletins": "bull"}),
]


def case_directory_swapped_for_link(rec):
    """Nothing the call writes lands in the link's target; the sysop reads why."""
    for name, layout in SWAPPED_ROWS:
        door = bbs_door(**layout)
        elsewhere = door + "-elsewhere"
        try:
            os.mkdir(elsewhere)
            os.chown(elsewhere, BBS.pw_uid, BBS.pw_gid)
            os.rename(os.path.join(door, name), os.path.join(door, name + ".old"))
            os.symlink(elsewhere, os.path.join(door, name))
            os.lchown(os.path.join(door, name), OTHER.pw_uid, OTHER.pw_gid)
            play_one_game(door, "Jane Caller", rec)
            rec.check(os.listdir(elsewhere) == [], f"{name}/ swapped: nothing landed in the target: "
                                                   f"{os.listdir(elsewhere)}")
            rec.check(dc.player(door, "Jane Caller") is not None, f"{name}/ swapped: the scores are saved")
            rec.check("not follow" in log_of(door), f"{name}/ swapped: the sysop reads why: {log_of(door)[-600:]!r}")
        finally:
            dc.remove_door(door)
            shutil.rmtree(elsewhere, ignore_errors=True)


# A 6777 file of his at a name the door writes for the first time, and what writes it.
STRANGER_ROWS = [
    ("BULLET1.TXT", "call"),
    ("www/VEXLO.JSON", "call"),
    ("VEXLO.ply.bak", "rename-player"),
]


def case_strangers_6777_file(rec):
    """The file the door writes in its place is the door's own, mode 0644, and a note says so."""
    for name, who in STRANGER_ROWS:
        with dc.removed_after(bbs_door(web=True)) as door:
            path = os.path.join(door, name)
            with open(path, "w") as f:
                f.write("his\n")
            hand_to_other(path, 0o6777)
            if who == "call":
                play_one_game(door, "Jane Caller", rec)
                said = log_of(door)
            else:
                run = vexlo_as_bbs("rename-player", "Ann Archer", "Ann Bowman", door=door)
                rec.check(run.returncode == 0, f"{name}: the edit works: {run.stderr!r}")
                said = run.stderr.decode("latin-1")
            st = os.stat(path)
            rec.check((st.st_uid, stat.S_IMODE(st.st_mode)) == (BBS.pw_uid, 0o644),
                      f"{name}: written as the door's 0644 file: {st.st_uid} {oct(stat.S_IMODE(st.st_mode))}")
            rec.check("vexlo-other" in said and "0644" in said, f"{name}: a note says why: {said[-600:]!r}")


# ---- Sizes -------------------------------------------------------------------------------------

# Runs the program after the output file's name as a child and writes the child's peak resident
# memory (KB) into that file: the figure of vexlo alone, whatever else this script started.
PEAK_WRAPPER = """import os, sys
pid = os.fork()
if pid == 0:
    os.execv(sys.argv[2], sys.argv[2:])
_, status, usage = os.wait4(pid, 0)
with open(sys.argv[1], "w") as f:
    f.write(str(usage.ru_maxrss))
sys.exit(os.waitstatus_to_exitcode(status))
"""


class PeakMemory:
    """A place for the peak of one vexlo run, and a stand-in program that runs vexlo and keeps
    its peak there, for a call started as doorcall starts it."""

    def __init__(self):
        self.dir = tempfile.mkdtemp(prefix="vexlo-peak-")
        os.chmod(self.dir, 0o777)
        self.out = os.path.join(self.dir, "peak")
        self.program = os.path.join(self.dir, "vexlo")
        with open(self.program, "w") as f:
            f.write(f"#!{sys.executable}\nimport sys\nsys.argv = ['', {self.out!r}, {dc.VEXLO!r}] + sys.argv[1:]\n"
                    + PEAK_WRAPPER)
        os.chmod(self.program, 0o755)

    def command(self, *args):
        return [sys.executable, "-c", PEAK_WRAPPER, self.out, dc.VEXLO, *args]

    def kb(self):
        return int(open(self.out).read()) if os.path.exists(self.out) else -1

    def remove(self):
        shutil.rmtree(self.dir, ignore_errors=True)


SPARSE_ROWS = ["call", "players", "check"]


def case_sparse_player_file(rec):
    """A player file of half a gigabyte, nearly all of it a hole, is read as its 50 slots."""
    for who in SPARSE_ROWS:
        door = bbs_door()
        peak = PeakMemory()
        try:
            os.truncate(os.path.join(door, "VEXLO.ply"), HALF_GIGABYTE)
            if who == "call":
                real, dc.VEXLO = dc.VEXLO, peak.program
                try:
                    call = start_call(door, "Jane Caller")
                finally:
                    dc.VEXLO = real
                try:
                    rec.check(finish_call(call, 60) == 0, "the call plays and ends")
                finally:
                    call.close()
            else:
                run = subprocess.run(user_command(BBS, *peak.command(who)), cwd=door, capture_output=True,
                                     timeout=120)
                rec.check(b"Ann Archer" in run.stdout or who == "check",
                          f"{who} reads the table: {run.stdout[-300:]!r} {run.stderr[-300:]!r}")
            rec.check(0 < peak.kb() < MEMORY_CEILING_KB, f"{who}: peak {peak.kb()} KB")
        finally:
            dc.remove_door(door)
            peak.remove()


def case_dictionary_line_of_half_a_gigabyte(rec):
    """`check` reads such a dictionary file a line at a time and quotes the beginning of it."""
    door = bbs_door(own_dictionary=True)
    peak = PeakMemory()
    try:
        path = os.path.join(door, "dict", "A1.dic")
        with open(path, "wb") as f:
            f.write(b"A" * 100)
        os.truncate(path, HALF_GIGABYTE)
        run = subprocess.run(user_command(BBS, *peak.command("check")), cwd=door, capture_output=True, timeout=120)
        out = run.stdout.decode("latin-1")
        rec.check(len(run.stdout) < 64 * 1024, f"check prints {len(run.stdout)} bytes")
        rec.check(any("A1.dic" in line and "AAAA" in line and len(line) < 300 for line in out.splitlines()),
                  f"and names the file with the line's beginning: {out[-800:]!r}")
        rec.check(0 < peak.kb() < MEMORY_CEILING_KB, f"peak {peak.kb()} KB")
    finally:
        dc.remove_door(door)
        peak.remove()


# ---- check -------------------------------------------------------------------------------------

def case_check_warns_of_the_shared_ground(rec):
    """What he could do, `check` says before a caller meets it."""
    door = bbs_door()
    try:
        old_lock_file(door)
        os.chown(door, BBS.pw_uid, OTHER.pw_gid)
        os.chmod(door, 0o2775)
        with open(os.path.join(door, "BULLET1.TXT"), "w") as f:
            f.write("his\n")
        os.chown(os.path.join(door, "BULLET1.TXT"), OTHER.pw_uid, OTHER.pw_gid)
        os.mkfifo(os.path.join(door, "VEXLO.JSON"), 0o666)
        os.chown(os.path.join(door, "VEXLO.JSON"), OTHER.pw_uid, OTHER.pw_gid)
        run = vexlo_as_bbs("check", door=door)
        warnings = [line for line in run.stdout.decode("latin-1").splitlines() if line.startswith("warning")]
        rows = [
            ("VEXLO.LCK", "others may open it"),
            ("door directory", "vexlo-other"),
            ("BULLET1.TXT", "vexlo-other"),
            ("VEXLO.JSON", "FIFO"),
        ]
        for subject, said in rows:
            rec.check(any(subject in line and said in line for line in warnings),
                      f"check warns of {subject} ({said}): {warnings}")
    finally:
        dc.remove_door(door)


try:
    run_cases(dc.Checks("files: the door's ground shared with another user"), globals())
finally:
    userscall.release_users(USERS)
