"""The sysop's subcommands of the built vexlo, run from a shell as a sysop would: `check` on a
good door directory and on a table of broken ones (each says what is wrong, exits 1 and writes
nothing), `players` as text and JSON, `remove-player` and `rename-player` (with the backup, the
bulletins, unknown names, and while calls on other nodes save), a killed edit, `reset-month`
and `letters`."""
import fcntl
import json
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import doorcall as dc  # noqa: E402
import faultcall as fc  # noqa: E402
import leaguecall as lc  # noqa: E402
from calltools import day_marks, write_player_file  # noqa: E402

TODAY = time.strftime("%m-%d-%Y")
MONTH, YEAR = int(TODAY[:2]), int(TODAY[6:])
PLAYERS = [
    {"name": "Ann Archer", "total": 410, "best": 210, "marks": day_marks(MONTH, YEAR, played={1, 2})},
    {"name": "Bob Baker", "total": 300, "best": 300, "marks": day_marks(MONTH, YEAR, played={2})},
    {"name": "Cy Cooper", "total": 35, "best": 35, "marks": day_marks(MONTH, YEAR, played={1})},
]
CHAMPION = ("Old Champ", 900, 500, "2" * 31)


def schema_problems(data):
    """What the guide's schema of VEXLO.JSON (Debian's python3-jsonschema) finds wrong with `data`."""
    import jsonschema
    schema = json.load(open(os.path.join(dc.SOURCE, "docs", "vexlo-json.schema.json"), encoding="utf-8"))
    validator = jsonschema.Draft202012Validator(schema)
    return [f"{'/'.join(map(str, e.absolute_path))}: {e.message}" for e in validator.iter_errors(data)]


def vexlo(*args, door, env=None, binary=dc.VEXLO):
    environment = dict(os.environ)
    if env:
        environment.update(env)
    return subprocess.run([binary, *args], cwd=door, capture_output=True, text=True,
                          encoding="latin-1", timeout=60, env=environment)


def good_door():
    door = dc.make_door(games=3, days=3, letters_seed=77)
    write_player_file(door, TODAY, PLAYERS, champion=CHAMPION)
    return door


def snapshot(door):
    """Every file under the door directory with its bytes and modification time."""
    state = {}
    for root, _, files in os.walk(door):
        for name in files:
            path = os.path.join(root, name)
            with open(path, "rb") as f:
                state[os.path.relpath(path, door)] = (f.read(), os.stat(path).st_mtime_ns)
    return state


def lines_of(result, level):
    return [line for line in result.stdout.splitlines() if line.startswith(level)]


# ---- check ---------------------------------------------------------------------------------

def check_good_door(checks):
    door = good_door()
    try:
        node = tempfile.mkdtemp(prefix="vexlo-node-")
        dropfile = dc.write_dropfile(node, "DOOR32", name="Jane Caller")
        before = snapshot(door)
        # As a BBS would give them: the door directory, and the drop file from where it starts.
        result = vexlo("check", "--dir", door, os.path.join(os.path.basename(node), dropfile),
                       door=os.path.dirname(node))
        shutil.rmtree(node, ignore_errors=True)
        checks.check(result.returncode == 0, f"check of a good door exits 0:\n{result.stdout}{result.stderr}")
        checks.check(not lines_of(result, "error") and not lines_of(result, "warning"),
                     f"a good door has only ok lines:\n{result.stdout}")
        checks.check("check: " in result.stdout.splitlines()[-1] and " 0 errors" in result.stdout,
                     "the last line sums up")
        checks.check("drawn from letter set 1" in result.stdout, "the letter set is recognised")
        checks.check('caller "Jane Caller"' in result.stdout and "kind 9" in result.stdout,
                     f"the drop file is described:\n{result.stdout}")
        checks.check("3 of 49 slots hold players" in result.stdout, "the players are counted")
        checks.check(snapshot(door) == before, "check writes nothing")
    finally:
        dc.remove_door(door)


def no_config(door):
    os.remove(os.path.join(door, "VEXLO.CFG"))


def short_config(door):
    dc.write_lines(os.path.join(door, "VEXLO.CFG"), dc.config_lines()[:5])


def missing_dictionary(door):
    dc.write_lines(os.path.join(door, "VEXLO.CFG"), dc.config_lines(dictionary=door + "/nodict/"))


def unsorted_dictionary(door):
    mine = os.path.join(door, "dict")
    shutil.copytree(dc.DICT, mine)
    with open(os.path.join(mine, "M1.dic"), "ab") as f:
        f.write(b"MAAA\r\n")
    dc.write_lines(os.path.join(door, "VEXLO.CFG"), dc.config_lines(dictionary=mine + "/"))


def bulletin_nowhere(door):
    dc.write_lines(os.path.join(door, "VEXLO.CFG"), dc.config_lines(bulletin1=door + "/no/such/dir/B1.TXT"))


def stray_letter(door):
    path = os.path.join(door, "VEXLO.DAT")
    data = bytearray(open(path, "rb").read())
    data[5] = ord("#")
    open(path, "wb").write(bytes(data))


def short_letters(door):
    path = os.path.join(door, "VEXLO.DAT")
    open(path, "wb").write(open(path, "rb").read()[:2000])


def damaged_player_file(door):
    path = os.path.join(door, "VEXLO.ply")
    data = bytearray(open(path, "rb").read())
    data[25:35] = b"garbage!!!"
    open(path, "wb").write(bytes(data))


def open_league_key(door):
    path = os.path.join(door, "VEXLO.INI")
    with open(path, "w") as f:
        f.write("[league]\nname = Test League\nkey = " + "ab" * 32 + "\n")
    os.chmod(path, 0o644)


BROKEN = [
    # (what is broken, how to break it, extra arguments, text of the error line)
    ("no VEXLO.CFG", no_config, (), "VEXLO.CFG"),
    ("a VEXLO.CFG of 5 lines", short_config, (), "VEXLO.CFG"),
    ("a dictionary directory that is not there", missing_dictionary, (), "no file for ABCDEFGHIJKLMNOPQRSTUVWXYZ"),
    ("a dictionary file out of order", unsorted_dictionary, (), "ascending order"),
    ("a bulletin in a directory that is not there", bulletin_nowhere, (), "does not exist"),
    ("a stray character in the letter file", stray_letter, (), "stray character on line 1"),
    ("a short letter file", short_letters, (), "is short"),
    ("a player file without its month's date", damaged_player_file, (), "does not carry the month's date"),
    ("a league key anyone may read", open_league_key, (), "chmod 600"),
    ("a drop file that is not there", lambda door: None, ("DOOR.SYS",), '"DOOR.SYS" not found'),
    ("a drop file of no known kind", lambda door: dc.write_lines(os.path.join(door, "CALLER.TXT"), ["Joe"]),
     ("CALLER.TXT",), "no known kind"),
    ("a drop file without a caller's name",
     lambda door: dc.write_dropfile(door, "DOOR32", name=""), ("DOOR32.SYS",), "names no caller"),
]


def check_broken_doors(checks):
    for what, damage, extra, error_text in BROKEN:
        door = good_door()
        try:
            damage(door)
            before = snapshot(door)
            result = vexlo("check", *extra, door=door)
            errors = lines_of(result, "error")
            checks.check(result.returncode == 1, f"{what}: exit 1 (got {result.returncode})")
            checks.check(any(error_text in line for line in errors),
                         f"{what}: an error line says {error_text!r}:\n{result.stdout}")
            checks.check(snapshot(door) == before, f"{what}: nothing written")
        finally:
            dc.remove_door(door)


def league_door(**ini):
    """A good door in a league of three boards, its directories made."""
    door = good_door()
    with open(os.path.join(door, "VEXLO.INI"), "w") as f:
        f.write(lc.ini_text(("21:1/100", "Alpha"), [("21:1/101", "Beta"), ("21:1/102", "Gamma")],
                            letter_set=1, games=3, **ini))
    os.chmod(os.path.join(door, "VEXLO.INI"), 0o600)
    for sub in ("in", "out"):
        os.makedirs(os.path.join(door, sub), exist_ok=True)
    return door


def check_league_doors(checks):
    door = league_door()
    try:
        before = snapshot(door)
        result = vexlo("check", door=door)
        checks.check(result.returncode == 0 and not lines_of(result, "error"),
                     f"a good league door checks out:\n{result.stdout}")
        checks.check(any('"Northern Lights": this board 21:1/100, 2 other members, transport dir' in line
                         for line in lines_of(result, "ok")), f"the league is described:\n{result.stdout}")
        checks.check(lc.KEY not in result.stdout + result.stderr, "the key is never shown")
        checks.check(snapshot(door) == before, "nothing written")
    finally:
        dc.remove_door(door)
    door = league_door(key="abcd")
    try:
        result = vexlo("check", door=door)
        checks.check(result.returncode == 1 and any("league" in line for line in lines_of(result, "error")),
                     f"a key too short is an error of the league:\n{result.stdout}")
    finally:
        dc.remove_door(door)


def check_without_vexldat(checks):
    """A vexlo with no vexldat beside it or in the door directory: no new month could start."""
    door = good_door()
    lonely = tempfile.mkdtemp(prefix="vexlo-bin-")
    try:
        shutil.copy(dc.VEXLO, os.path.join(lonely, "vexlo"))
        result = vexlo("check", door=door, binary=os.path.join(lonely, "vexlo"))
        checks.check(result.returncode == 1 and any("vexldat" in line for line in lines_of(result, "error")),
                     f"a missing vexldat is an error:\n{result.stdout}")
    finally:
        shutil.rmtree(lonely, ignore_errors=True)
        dc.remove_door(door)


# ---- players --------------------------------------------------------------------------------

def check_players(checks):
    door = good_door()
    try:
        result = vexlo("players", "--dir", door, door="/")
        checks.check(result.returncode == 0, "players exits 0")
        rows = [line for line in result.stdout.splitlines() if line[:4].strip().isdigit()]
        checks.check([line.split()[1] + " " + line.split()[2] for line in rows] ==
                     ["Ann Archer", "Bob Baker", "Cy Cooper"], f"ranked rows:\n{result.stdout}")
        checks.check("Old Champ with 900 points" in result.stdout, "the champion line")
        data = json.loads(vexlo("players", "--json", door=door).stdout)
        # The names of VEXLO.JSON, so that one reader, and the guide's schema, serve both.
        checks.check(data["version"] == 2 and data["month"] == f"{YEAR}-{MONTH:02d}", "JSON version and month")
        problems = schema_problems(data)
        checks.check(not problems, f"players --json validates against the guide's schema ({problems[:3]})")
        expected = [(p["name"], p["total"], p["best"], p["marks"].count("2")) for p in PLAYERS]
        got = [(p["name"], p["score"], p["best"], p["days"]) for p in data["players"]]
        checks.check(got == expected, f"JSON rows match the file: {got}")
        checks.check(data["players"][0]["last_on"] == f"{YEAR}-{TODAY[:2]}-{TODAY[3:5]}", "ISO dates")
        checks.check(data["champion"]["name"] == "Old Champ", f"the champion: {data['champion']}")
        # The schema's dates are days of the calendar: a reader may trust them as such.
        for day, real in (("2027-02-30", False), ("2026-04-31", False), ("2027-02-29", False),
                          ("2028-02-29", True), ("2000-02-29", True), ("1900-02-29", False), ("", True)):
            data["players"][0]["last_on"] = day
            checks.check((not schema_problems(data)) == real,
                         f"the schema {'takes' if real else 'refuses'} the date {day!r}")
    finally:
        dc.remove_door(door)


# ---- edits ----------------------------------------------------------------------------------

def check_edits(checks):
    door = good_door()
    try:
        with open(os.path.join(door, "VEXLO.INI"), "w") as f:
            f.write("[web]\njson = scores.json\n")
        original = open(os.path.join(door, "VEXLO.ply"), "rb").read()
        result = vexlo("remove-player", "bob baker", door=door)
        checks.check(result.returncode == 0, f"remove-player exits 0: {result.stderr}")
        rows = dc.read_players(door)
        checks.check([r["name"] for r in rows[1:4]] == ["Ann Archer", "Cy Cooper", "No One Yet"],
                     "the row goes and the ones below move up, so no gap sits before a player")
        checks.check(open(os.path.join(door, "VEXLO.ply.bak"), "rb").read() == original,
                     "the previous file is kept as VEXLO.ply.bak")
        bulletin = open(os.path.join(door, "BULLET1.TXT"), "rb").read()
        checks.check(b"Bob Baker" not in bulletin and b"Cy Cooper" in bulletin, "the bulletins are rewritten")
        web = json.load(open(os.path.join(door, "scores.json")))
        checks.check([p["name"] for p in web["players"]] == ["Ann Archer", "Cy Cooper"],
                     "the web files [web] names are rewritten too")

        result = vexlo("rename-player", "Cy Cooper", "Cyrus Cooper", door=door)
        checks.check(result.returncode == 0, f"rename-player exits 0: {result.stderr}")
        checks.check(dc.player(door, "Cyrus Cooper")["total"] == 35, "the renamed row keeps its figures")
        checks.check(b"Cyrus Cooper" in open(os.path.join(door, "BULLET2.TXT"), "rb").read(),
                     "the colour bulletin shows the new name")

        before = snapshot(door)
        for args, text in [(("remove-player", "Nobody Here"), "No player named"),
                           (("rename-player", "Nobody Here", "X"), "No player named"),
                           (("rename-player", "Ann Archer", "Cyrus Cooper"), "already"),
                           (("rename-player", "Ann Archer", "No One Yet"), "No One"),
                           (("rename-player", "Ann Archer", "A" * 26), "longer than 25")]:
            result = vexlo(*args, door=door)
            checks.check(result.returncode == 1 and text in result.stderr,
                         f"{args}: exit 1 with {text!r} (got {result.returncode}, {result.stderr!r})")
        checks.check(snapshot(door) == before, "a refused edit writes nothing")
        result = vexlo("remove-player", door=door)
        checks.check(result.returncode == 2, "a missing name is a usage error")
    finally:
        dc.remove_door(door)


def check_edits_while_calls_save(checks):
    """Six calls on other nodes finish their game while the sysop renames and removes players:
    every call's points land, every edit lands, the file stays sound."""
    regulars = [{"name": f"Regular Player{n}", "total": 500 - n, "best": 100, "marks": fc.marks_with([1])}
                for n in range(1, 9)]
    door = fc.make_word_door(games=1, days=1, players=regulars)
    callers = [f"Node{n} Caller" for n in range(1, 7)]
    outcome = {}
    ready = threading.Barrier(len(callers) + 1)

    def play(node, name):
        call = fc.start_call(door, name=name, node=node, mode="pty" if node % 2 else "fd")
        try:
            call.expect("Your Choice", timeout=30)
            ready.wait(timeout=60)
            call.send("3" + fc.full_game_keys() + "N")
            outcome[name] = call.wait_exit(60)
        except Exception as failure:  # noqa: BLE001 - the check below reports it
            outcome[name] = repr(failure)
        finally:
            call.close()

    threads = [threading.Thread(target=play, args=(n, name)) for n, name in enumerate(callers, start=1)]
    try:
        for t in threads:
            t.start()
        ready.wait(timeout=60)
        edits = []
        for n in range(1, 5):
            edits.append(vexlo("rename-player", f"Regular Player{n}", f"Renamed Player{n}", door=door))
        for n in range(5, 9):
            edits.append(vexlo("remove-player", f"Regular Player{n}", door=door))
        for t in threads:
            t.join(90)
        checks.check(all(e.returncode == 0 for e in edits), f"every edit lands: {[e.stderr for e in edits]}")
        checks.check(all(outcome.get(name) == 0 for name in callers), f"every call ends with 0: {outcome}")
        for name in callers:
            row = dc.player(door, name)
            checks.check(row is not None and row["total"] == fc.WORDS_POINTS, f"{name} keeps its points: {row}")
        for n in range(1, 5):
            row = dc.player(door, f"Renamed Player{n}")
            checks.check(row is not None and row["total"] == 500 - n, f"Renamed Player{n} keeps its figures")
            checks.check(dc.player(door, f"Regular Player{n}") is None, f"Regular Player{n} is gone by its old name")
        for n in range(5, 9):
            checks.check(dc.player(door, f"Regular Player{n}") is None, f"Regular Player{n} was removed")
        checks.check(not fc.file_problems(door), f"the file is sound: {fc.file_problems(door)}")
    finally:
        dc.remove_door(door)


def check_killed_edit(checks):
    """An edit killed at any moment leaves the old file or the new one, never a mix."""
    door = good_door()
    try:
        path = os.path.join(door, "VEXLO.ply")
        old = open(path, "rb").read()
        # One kill while the edit waits for the lock another node holds.
        with open(os.path.join(door, "VEXLO.LCK"), "a") as lock:
            fcntl.flock(lock, fcntl.LOCK_EX)
            proc = subprocess.Popen([dc.VEXLO, "remove-player", "Ann Archer"], cwd=door,
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            time.sleep(0.2)  # a moment to reach the lock; the kill lands before or in the wait
            checks.check(proc.poll() is None, "the edit waits for the lock another node holds")
            proc.kill()
            proc.wait()
        checks.check(open(path, "rb").read() == old, "killed while waiting: the file is unchanged")
        # Kills at random moments of the whole edit.
        rng = random.Random(5)
        results = set()
        for _ in range(15):
            before = open(path, "rb").read()
            proc = subprocess.Popen([dc.VEXLO, "rename-player", "Ann Archer", "Ann Other"], cwd=door,
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            time.sleep(rng.uniform(0, 0.01))
            proc.send_signal(signal.SIGKILL)
            proc.wait()
            after = open(path, "rb").read()
            renamed = dc.player(door, "Ann Other") is not None
            checks.check(after == before or renamed, "a killed rename leaves the old or the new file")
            checks.check(not fc.file_problems(door), "and the file is sound")
            results.add(renamed)
            if renamed:
                vexlo("rename-player", "Ann Other", "Ann Archer", door=door)
    finally:
        dc.remove_door(door)


# ---- reset-month and letters ------------------------------------------------------------------

def check_reset_month(checks):
    door = good_door()
    try:
        before = snapshot(door)
        result = vexlo("reset-month", door=door)
        checks.check(result.returncode == 2 and "--yes" in result.stderr, "reset-month asks for --yes")
        checks.check(snapshot(door) == before, "and writes nothing without it")
        old_letters = open(os.path.join(door, "VEXLO.DAT"), "rb").read()
        result = vexlo("reset-month", "--yes", door=door)
        checks.check(result.returncode == 0, f"reset-month --yes exits 0: {result.stderr}")
        rows = dc.read_players(door)
        checks.check(rows[0]["name"] == "Ann Archer" and rows[0]["best"] == 410,
                     f"the month's leader becomes the champion: {rows[0]}")
        checks.check(all(r["name"] == "No One Yet" for r in rows[1:]), "the table starts empty")
        checks.check(open(os.path.join(door, "VEXLO.DAT"), "rb").read() != old_letters, "new letters are drawn")
        checks.check(b"Ann Archer" in open(os.path.join(door, "BULLET1.TXT"), "rb").read(),
                     "the bulletin shows the new champion")
    finally:
        dc.remove_door(door)


def check_letters(checks):
    door = good_door()
    try:
        day = int(TODAY[3:5])
        result = vexlo("letters", door=door)
        checks.check(result.returncode == 0, f"letters exits 0: {result.stderr}")
        for game in range(1, 8):
            checks.check(f"game {game}  {dc.letters(door, day, game)}" in result.stdout,
                         f"today's game {game} letters are shown")
        result = vexlo("letters", "3", door=door)
        checks.check(f"game 1  {dc.letters(door, 3, 1)}" in result.stdout, "a day given is shown")
        result = vexlo("letters", "32", door=door)
        checks.check(result.returncode == 2, "day 32 is refused")
    finally:
        dc.remove_door(door)


def main():
    checks = dc.Checks("sysop tools")
    for case in (check_good_door, check_broken_doors, check_league_doors, check_without_vexldat, check_players, check_edits,
                 check_edits_while_calls_save, check_killed_edit, check_reset_month, check_letters):
        case(checks)
    checks.finish()


if __name__ == "__main__":
    main()
