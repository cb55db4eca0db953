"""The sysop's files stay the sysop's, tried as a board runs: calls as the BBS's own user `bbs`
(made here with useradd when the machine has none, and removed by the last case to finish), the sysop at a root
shell, a web server's group on the page. A rewrite keeps owner, group and mode; links of the
door's user are written through and links laid by another user are refused; root's edits leave
the BBS's files; an edit of a player in a call on another node is refused; UTF-8 names round-trip
through an edit, the call and the page; a letter file the door cannot read is kept; `check` warns
of what others may do to the door directory, and a lock file that cannot be locked stops saves."""
import os
import pwd
import shutil
import stat
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import doorcall as dc  # noqa: E402
import userscall  # noqa: E402
import calltools  # noqa: E402
from calltools import day_marks, quit_game, write_player_file  # noqa: E402
from cases import run_cases  # noqa: E402

TODAY = time.strftime("%m-%d-%Y")
MONTH, YEAR, DAY = int(TODAY[:2]), int(TODAY[6:]), int(TODAY[3:5])
WWW_DATA = userscall.WWW_DATA


USERS = userscall.take_users(www_data=True)
BBS = pwd.getpwnam("bbs")
OTHER = pwd.getpwnam("vexlo-other")


def as_bbs(groups=()):
    """A preexec for a call run as the BBS's user, with extra groups."""
    def drop():
        os.setgroups(list(groups))
        os.setgid(BBS.pw_gid)
        os.setuid(BBS.pw_uid)
    return drop


def bbs_command(*args, groups=()):
    extra = ["--groups", ",".join(str(g) for g in groups)] if groups else ["--clear-groups"]
    return ["setpriv", "--reuid", str(BBS.pw_uid), "--regid", str(BBS.pw_gid), *extra, *args]


def vexlo(*args, door, as_user=False, env=None):
    environment = dict(os.environ)
    environment.update(env or {})
    command = [dc.VEXLO, *args]
    if as_user:
        command = bbs_command(*command)
    return subprocess.run(command, cwd=door, capture_output=True, env=environment, timeout=60)


def chown_tree(path, uid, gid):
    os.chown(path, uid, gid)
    for root, dirs, files in os.walk(path):
        for name in dirs + files:
            os.lchown(os.path.join(root, name), uid, gid)


PLAYERS = [
    {"name": "Ann Archer", "total": 410, "best": 210, "marks": day_marks(MONTH, YEAR, played={1})},
    {"name": "Player 09", "total": 300, "best": 300, "marks": day_marks(MONTH, YEAR, played={1})},
    {"name": "Jo Smith", "total": 120, "best": 120, "marks": day_marks(MONTH, YEAR, all_played_through=DAY)},
]


def bbs_door(web=False):
    """A door directory of the BBS's user with this month's players, bulletins in the door
    directory and, with `web`, a [web] page and JSON file in www/."""
    door = dc.make_door(games=1, days=1, letters_seed=5)
    write_player_file(door, TODAY, PLAYERS)
    if web:
        os.mkdir(os.path.join(door, "www"))
        dc.write_lines(os.path.join(door, "VEXLO.INI"), ["[web]", "html = www/VEXLO.HTM", "json = www/VEXLO.JSON"])
    os.chmod(door, 0o755)
    chown_tree(door, BBS.pw_uid, BBS.pw_gid)
    return door


def play_one_game(door, name, rec, preexec=None, args=()):
    """A call of the BBS's drop file that quits its one game (calltools.play_one_game)."""
    calltools.play_one_game(door, name, rec, owner=BBS, preexec=preexec, args=args)


def log_of(door):
    path = os.path.join(door, "call.log")
    return open(path, encoding="latin-1").read() if os.path.exists(path) else ""


def owner_of(path):
    st = os.lstat(path)
    return st.st_uid, st.st_gid, stat.S_IMODE(st.st_mode)


# ---- Owners, groups, modes ---------------------------------------------------------------------

def case_groups_kept(rec):
    """The page, VEXLO.JSON and VEXLO.ply given to the web server's group (0640) stay so across a
    call as the BBS's user (a member of that group) and across a root edit; the backup of the
    edit takes the player file's owner, group and mode."""
    door = bbs_door(web=True)
    try:
        files = ["VEXLO.ply", "www/VEXLO.HTM", "www/VEXLO.JSON"]
        for name in files[1:]:
            open(os.path.join(door, name), "w").close()
        for name in files:
            os.chown(os.path.join(door, name), BBS.pw_uid, WWW_DATA)
            os.chmod(os.path.join(door, name), 0o640)
        play_one_game(door, "Jane Caller", rec, preexec=as_bbs(groups=(WWW_DATA,)))
        wanted = (BBS.pw_uid, WWW_DATA, 0o640)
        for name in files:
            rec.check(owner_of(os.path.join(door, name)) == wanted,
                      f"after a call {name} is still bbs:www-data 0640: {owner_of(os.path.join(door, name))}")
        rec.check("Jane Caller" in open(os.path.join(door, "www/VEXLO.HTM"), encoding="utf-8").read(),
                  "the page was rewritten")
        edit = vexlo("rename-player", "Ann Archer", "Ann Bowman", door=door)
        rec.check(edit.returncode == 0, f"the root edit works: {edit.stderr!r}")
        rec.check(edit.stderr.decode().splitlines()[:1] ==
                  ["vexlo: run as root; working as bbs:bbs, the owner of the door directory, so its files stay theirs"],
                  f"its first line says whose it works as: {edit.stderr!r}")
        for name in files + ["VEXLO.ply.bak"]:
            rec.check(owner_of(os.path.join(door, name)) == wanted,
                      f"after a root edit {name} is bbs:www-data 0640: {owner_of(os.path.join(door, name))}")
    finally:
        dc.remove_door(door)


def case_links(rec):
    """VEXLO.ply and the [web] page as links of the door's user into other directories of his
    are written through and stay links; a bulletin link another user laid in the door directory
    is refused with a note, its target untouched, in a call and in a root edit."""
    door = bbs_door(web=True)
    data = door + "-data"
    try:
        os.mkdir(data)
        os.chown(data, BBS.pw_uid, BBS.pw_gid)
        for name, place in (("VEXLO.ply", "VEXLO.ply"), ("www/VEXLO.HTM", "index.html")):
            target = os.path.join(data, place)
            shutil.move(os.path.join(door, name), target) if name == "VEXLO.ply" else open(target, "w").close()
            os.chown(target, BBS.pw_uid, BBS.pw_gid)
            os.symlink(target, os.path.join(door, name))
            os.lchown(os.path.join(door, name), BBS.pw_uid, BBS.pw_gid)
        precious = os.path.join(data, "precious.txt")
        with open(precious, "w") as f:
            f.write("the BBS user's own file\n")
        os.chown(precious, BBS.pw_uid, BBS.pw_gid)
        os.remove(os.path.join(door, "BULLET1.TXT")) if os.path.exists(os.path.join(door, "BULLET1.TXT")) else None
        os.symlink(precious, os.path.join(door, "BULLET1.TXT"))
        os.lchown(os.path.join(door, "BULLET1.TXT"), OTHER.pw_uid, OTHER.pw_gid)

        play_one_game(door, "Jane Caller", rec, preexec=as_bbs())
        rec.check(os.path.islink(os.path.join(door, "VEXLO.ply")), "VEXLO.ply is still a link")
        rec.check(dc.player(data, "Jane Caller") is not None, "the call's row is in the link's target")
        rec.check(os.path.islink(os.path.join(door, "www/VEXLO.HTM")), "the page is still a link")
        rec.check("Jane Caller" in open(os.path.join(data, "index.html"), encoding="utf-8").read(),
                  "the page's target was rewritten")
        rec.check(open(precious).read() == "the BBS user's own file\n", "the other user's link did not reach the file")
        rec.check("vexlo-other" in log_of(door) and "not followed" in log_of(door),
                  f"the sysop reads why the bulletin was not written: {log_of(door)[-600:]!r}")

        roots = os.path.join(data, "roots.txt")
        with open(roots, "w") as f:
            f.write("root's file\n")
        os.remove(os.path.join(door, "BULLET2.TXT")) if os.path.exists(os.path.join(door, "BULLET2.TXT")) else None
        os.symlink(roots, os.path.join(door, "BULLET2.TXT"))
        os.lchown(os.path.join(door, "BULLET2.TXT"), OTHER.pw_uid, OTHER.pw_gid)
        edit = vexlo("rename-player", "Ann Archer", "Ann Bowman", door=door)
        rec.check(edit.returncode == 0, f"the root edit goes on: {edit.stderr!r}")
        rec.check(open(roots).read() == "root's file\n", "a root edit does not write through the other user's link")
        rec.check(open(precious).read() == "the BBS user's own file\n", "nor through the first one")

        check = vexlo("check", door=door)
        rec.check(any(line.startswith("warning") and "BULLET1.TXT" in line and "vexlo-other" in line
                      for line in check.stdout.decode().splitlines()),
                  f"check warns of the other user's link: {check.stdout!r}")
    finally:
        dc.remove_door(door)
        shutil.rmtree(data, ignore_errors=True)


def case_root_edits(rec):
    """A sysop command run as root leaves the BBS user's files his: the next call as bbs plays.
    And `check` as root sees the directory as bbs does."""
    door = bbs_door()
    try:
        edit = vexlo("rename-player", "Ann Archer", "Ann Bowman", door=door)
        rec.check(edit.returncode == 0, f"the root edit works: {edit.stderr!r}")
        for name in ("VEXLO.ply", "VEXLO.ply.bak", "BULLET1.TXT", "BULLET2.TXT"):
            path = os.path.join(door, name)
            rec.check(os.path.exists(path) and os.stat(path).st_uid == BBS.pw_uid,
                      f"{name} belongs to bbs after a root edit")
        play_one_game(door, "Ann Bowman", rec, preexec=as_bbs())
        rec.check(dc.player(door, "Ann Bowman")["marks"][DAY - 1] == "2", "the next call as bbs saved its day")

        os.chmod(door, 0o555)
        check = vexlo("check", door=door)
        rec.check(check.returncode == 1 and b"cannot be written" in check.stdout,
                  f"check as root finds the directory bbs cannot write: {check.stdout[-600:]!r}")
    finally:
        os.chmod(door, 0o755)
        dc.remove_door(door)


def case_root_check_of_a_root_directory(rec):
    """A directory of root's, 0755, holding bbs's files: every call as bbs loses its score, and
    `check` as root says so, judging as bbs (the files' owner) or as the user --user names."""
    door = bbs_door()
    try:
        os.chown(door, 0, 0)
        as_bbs_check = vexlo("check", door=door, as_user=True)
        for label, args in (("the files' owner", ()), ("--user bbs", ("--user", "bbs"))):
            check = vexlo("check", *args, door=door)
            out, err = check.stdout.decode("latin-1"), check.stderr.decode("latin-1")
            rec.check(check.returncode == 1 and "cannot be written" in out,
                      f"{label}: check as root finds the directory bbs cannot write: {out[-600:]!r}")
            rec.check("working as bbs" in err, f"{label}: check says whom it judges as: {err!r}")
            errors = [line for line in out.splitlines() if line.startswith("error")]
            bbs_errors = [line for line in as_bbs_check.stdout.decode("latin-1").splitlines()
                          if line.startswith("error")]
            rec.check(errors == bbs_errors, f"{label}: root's check finds what bbs's finds: {errors} {bbs_errors}")
        unknown = vexlo("check", "--user", "no-such-user-here", door=door)
        rec.check(unknown.returncode != 0 and b"no such user" in unknown.stderr,
                  f"--user of no user is refused: {unknown.stderr!r}")
    finally:
        dc.remove_door(door)


# ---- Exit statuses -----------------------------------------------------------------------------

def case_reset_month(rec):
    """reset-month keeps the old file as VEXLO.ply.bak; in a directory the BBS's user cannot
    write it prints no success line and exits 1."""
    door = bbs_door()
    try:
        before = open(os.path.join(door, "VEXLO.ply"), "rb").read()
        os.chmod(door, 0o555)
        refused = vexlo("reset-month", "--yes", door=door, as_user=True)
        rec.check(refused.returncode == 1, f"a read-only directory: exit status 1 ({refused.returncode})")
        rec.check(b"A new month has begun" not in refused.stdout, f"and no success line: {refused.stdout!r}")
        rec.check(open(os.path.join(door, "VEXLO.ply"), "rb").read() == before, "the player file is as it was")
        os.chmod(door, 0o755)
        done = vexlo("reset-month", "--yes", door=door, as_user=True)
        rec.check(done.returncode == 0 and b"A new month has begun" in done.stdout, f"then it works: {done.stderr!r}")
        backup = os.path.join(door, "VEXLO.ply.bak")
        rec.check(os.path.exists(backup) and open(backup, "rb").read() == before,
                  "the month's file is kept as VEXLO.ply.bak")
    finally:
        os.chmod(door, 0o755)
        dc.remove_door(door)


# ---- Who is playing ----------------------------------------------------------------------------

def case_edit_during_call(rec):
    """While Player 09 plays on node 2, `who` lists him and removing or renaming him is refused;
    after his call there is one row of his and no one is listed."""
    door = bbs_door()
    try:
        dropfile = dc.write_dropfile(door, "DORINFO", name="Player 09")
        call = dc.Call(door, dropfile, args=("--node", "2"))
        try:
            call.expect("Your Choice", 20)
            who = vexlo("who", door=door)
            rec.check(b"Player 09" in who.stdout and who.stdout.split(b"\n")[1].split()[0] == b"2",
                      f"who lists him on node 2: {who.stdout!r}")
            for args in (("remove-player", "Player 09"), ("rename-player", "Player 09", "Player Nine")):
                edit = vexlo(*args, door=door)
                rec.check(edit.returncode == 1 and
                          b"Player 09 is playing on node 2 now; try again after the call" in edit.stderr,
                          f"{args[0]} is refused: {edit.returncode} {edit.stderr!r}")
            call.send("3")
            quit_game(call, 20)
            call.expect("View The Top 12 Scores? ", 20)
            call.send("N")
            rec.check(call.wait_exit(20) == 0, "his call ends in order")
        finally:
            call.close()
        rows = [r["name"] for r in dc.read_players(door)]
        rec.check(rows.count("Player 09") == 1 and "Player Nine" not in rows, f"one row of his: {rows[:6]}")
        who = vexlo("who", door=door)
        rec.check(who.stdout == b"No one is playing now.\n", f"no one is listed after the call: {who.stdout!r}")
        forced = vexlo("rename-player", "--force", "Player 09", "Player Nine", door=door)
        rec.check(forced.returncode == 0, f"after the call the edit goes through: {forced.stderr!r}")
    finally:
        dc.remove_door(door)


# ---- Names -------------------------------------------------------------------------------------

UTF8 = {"LANG": "C.UTF-8", "LC_ALL": "C.UTF-8"}


def case_utf8_names(rec):
    """A name typed in UTF-8 is stored in CP437, found again by remove/rename and by the call whose
    drop file gives it in CP437, and shows on the page; 25 accented characters fit; a character
    CP437 lacks is refused; a caller's bytes that a UTF-8 terminal would take as a right-to-left
    override, and control bytes, are shown harmless."""
    door = bbs_door(web=True)
    try:
        renamed = vexlo("rename-player", "Jo Smith", "Zoë Brontë", door=door, env=UTF8)
        rec.check(renamed.returncode == 0 and "Zoë Brontë" in renamed.stdout.decode("utf-8"),
                  f"the rename says the name as typed: {renamed.stdout!r} {renamed.stderr!r}")
        raw = open(os.path.join(door, "VEXLO.ply"), "rb").read()
        rec.check(b"Zo\x89 Bront\x89" in raw and "Zoë".encode() not in raw, "stored in CP437")
        listed = vexlo("players", door=door, env=UTF8)
        rec.check("Zoë Brontë" in listed.stdout.decode("utf-8"), f"players shows it in UTF-8: {listed.stdout!r}")

        dropfile = dc.write_dropfile(door, "DORINFO", name="Zo\x89 Bront\x89")
        call = dc.Call(door, dropfile, preexec=as_bbs())
        try:
            call.expect(" SORRY, BUT YOU ALREADY PLAYED TODAY'S TURN !", 20)
            call.expect("View The Top 12 Scores? ", 20)
            call.send("N")
            call.wait_exit(20)
        finally:
            call.close()
        rows = [r["name"] for r in dc.read_players(door)]
        rec.check(rows.count("Zo\x89 Bront\x89") == 1, f"the call found the renamed row: {rows[:6]}")

        long_name = "Zoë Brontë Ééééééééééééééé"
        assert len(long_name) == 26
        fits = vexlo("rename-player", "Zoë Brontë", long_name[:25], door=door, env=UTF8)
        rec.check(fits.returncode == 0, f"25 characters fit however many bytes: {fits.stderr!r}")
        page = open(os.path.join(door, "www/VEXLO.HTM"), encoding="utf-8").read()
        rec.check(long_name[:25] in page, "the page shows the name")
        too_long = vexlo("rename-player", long_name[:25], long_name, door=door, env=UTF8)
        rec.check(too_long.returncode == 1 and b"longer than 25" in too_long.stderr, f"26 do not: {too_long.stderr!r}")
        lacking = vexlo("rename-player", long_name[:25], "Zoë \u202eBrontë", door=door, env=UTF8)
        rec.check(lacking.returncode == 1 and b"code page 437" in lacking.stderr and
                  "\u202e".encode() not in lacking.stderr, f"a character CP437 lacks is refused: {lacking.stderr!r}")
        removed = vexlo("remove-player", long_name[:25], door=door, env=UTF8)
        rec.check(removed.returncode == 0, f"and the UTF-8 name removes him: {removed.stderr!r}")

        write_player_file(door, TODAY, [{"name": "Eve \xe2\x80\xaeLive", "total": 9, "best": 9,
                                         "marks": day_marks(MONTH, YEAR, played={1})},
                                        {"name": "Bel\x1b[2JRing", "total": 8, "best": 8,
                                         "marks": day_marks(MONTH, YEAR, played={1})}])
        shown = vexlo("players", door=door, env=UTF8).stdout
        rec.check("\u202e".encode() not in shown and "Eve ΓÇ«Live" in shown.decode("utf-8"),
                  f"the caller's bytes show as their CP437 letters, no override: {shown!r}")
        rec.check(b"\x1b" not in shown and b"Ring" in shown, f"a control byte never reaches the terminal: {shown!r}")
    finally:
        dc.remove_door(door)


# ---- Nothing lost ------------------------------------------------------------------------------

def case_unreadable_letters(rec):
    """A letter file the BBS's user cannot read is the month's letters all the same: the call
    stops with a note and nothing draws over it."""
    door = bbs_door()
    try:
        letters = os.path.join(door, "VEXLO.DAT")
        before = open(letters, "rb").read()
        os.chown(letters, 0, 0)
        os.chmod(letters, 0o600)
        dropfile = dc.write_dropfile(door, "DORINFO", name="Jane Caller")
        call = dc.Call(door, dropfile, preexec=as_bbs(), args=("--log", os.path.join(door, "call.log")))
        try:
            call.expect("Sorry, VEXLO cannot run right now.", 20)
            call.wait_exit(20)
        finally:
            call.close()
        rec.check(open(letters, "rb").read() == before and os.stat(letters).st_uid == 0, "the letter file is kept")
        rec.check("cannot be read" in log_of(door) and "no new letters were drawn" in log_of(door),
                  f"the sysop reads why: {log_of(door)[-500:]!r}")
        rec.check(not [n for n in os.listdir(door) if n.startswith("VEXLO.DAT.")], "nothing moved aside or left")
    finally:
        dc.remove_door(door)


def case_lock_and_leftovers(rec):
    """Temporaries of killed edits go with the next edit; a VEXLO.LCK that cannot be locked (a
    directory) stops the edit and the call's save with a note, and check says it; check warns of
    a door directory every user may write."""
    door = bbs_door()
    try:
        for name in ("VEXLO.ply.bak.Ab12Cd", "VEXLO.ply.bak.zz99YY"):
            open(os.path.join(door, name), "w").close()
        edit = vexlo("rename-player", "Ann Archer", "Ann Bowman", door=door)
        rec.check(edit.returncode == 0, f"an edit: {edit.stderr!r}")
        left = [n for n in os.listdir(door) if n.startswith("VEXLO.ply.bak.")]
        rec.check(not left, f"the killed edits' temporaries are gone: {left}")

        before = open(os.path.join(door, "VEXLO.ply"), "rb").read()
        lock = os.path.join(door, "VEXLO.LCK")
        if os.path.exists(lock):
            os.remove(lock)
        os.mkdir(lock)
        os.chmod(door, 0o777)
        edit = vexlo("rename-player", "Ann Bowman", "Ann Archer", door=door)
        rec.check(edit.returncode == 1 and b"is a directory" in edit.stderr, f"the edit is refused: {edit.stderr!r}")
        rec.check(open(os.path.join(door, "VEXLO.ply"), "rb").read() == before, "the player file is unchanged")
        check = vexlo("check", door=door)
        out = check.stdout.decode()
        rec.check(check.returncode == 1 and any(l.startswith("error") and "VEXLO.LCK" in l for l in out.splitlines()),
                  f"check names the lock: {out!r}")
        rec.check(any(l.startswith("warning") and "every user" in l for l in out.splitlines()),
                  f"check warns of a directory every user may write: {out!r}")
    finally:
        os.chmod(door, 0o755)
        dc.remove_door(door)


try:
    run_cases(dc.Checks("files: owners, links, root, who is playing, names"), globals())
finally:
    userscall.release_users(USERS)
