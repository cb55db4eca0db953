"""The league's import from outside, as a BBS's timed event runs it (`vexlo --league-import`):
every packet that must be refused (tampered, forged board, a sequence replayed with other rows,
another league or month, truncated, oversized, random bytes) is moved to inbound/bad/, its reason
goes to the log, and the league table stays byte for byte as it was; a packet merged before or
older than the merged one is removed without a refusal (a rerun after a kill, the mailer bringing
it twice); without the door's lock nothing is merged and the import ends with status 2; a
VEXLO.INI that others may read while it holds the key is refused without a word of the key."""
import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from doorcall import Checks, remove_door
from leaguecall import KEY, drop, league_import, make_league_door, packet

FAKETIME = "@2026-06-15 12:00:00"
ALPHA = ("21:1/100", "Alpha BBS")
MEMBERS = [ALPHA, ("21:1/101", "Beta BBS"), ("21:1/102", "Gamma BBS")]
ROWS = [(1234, 7, 300, "06-14-2026", "Joe Smith"), (800, 3, 410, "06-15-2026", "Ann Ray")]

checks = Checks("league: refused packets")


door = make_league_door(ALPHA, MEMBERS)
os.mkdir(os.path.join(door, "in"))
log = os.path.join(door, "vexlo.log")
try:
    drop(door, "vxl_21_1_101_202606.vlp", packet("21:1/101", "2026-06", 500, ROWS))
    first = league_import(door, FAKETIME, ("--log", log))
    checks.check(first.returncode == 0 and b"1 imported, 0 refused" in first.stdout,
                 f"a good packet is imported ({first.stdout!r})")
    table = open(os.path.join(door, "VEXLEAGUE.DAT"), "rb").read()
    checks.check(b"standings 21:1/101 2026-06 500 2" in table, "the league table holds it")

    good = packet("21:1/101", "2026-06", 600, ROWS)
    tampered = good.replace(b"row 1234", b"row 9234")
    rng = random.Random(15)
    cases = [
        ("tampered", tampered, "HMAC does not match"),
        ("forged board", packet("21:1/666", "2026-06", 700, ROWS), "not a member"),
        ("own id", packet("21:1/100", "2026-06", 700, ROWS), "own id"),
        ("replayed with other rows", packet("21:1/101", "2026-06", 500, ROWS[:1]), "replayed or older"),
        ("another league", packet("21:1/101", "2026-06", 700, ROWS, league="Southern Cross"), "another league"),
        ("another key", packet("21:1/101", "2026-06", 700, ROWS, key="ab" * 32), "HMAC does not match"),
        ("old month", packet("21:1/101", "2026-04", 700, [(1234, 7, 300, "04-14-2026", "Joe Smith")]),
         "neither this month"),
        ("truncated", good[:len(good) // 2], "garbled or cut short"),
        ("oversized", good + b"x" * 70000, "larger than 64 KB"),
        ("random bytes", bytes(rng.randrange(256) for _ in range(5000)), "not a league packet"),
    ]
    for n, (what, data, reason) in enumerate(cases):
        name = f"vxl_case{n:02d}.vlp"
        drop(door, name, data)
        result = league_import(door, FAKETIME, ("--log", log))
        out = result.stdout.decode("latin-1")
        checks.check(result.returncode == 0 and "0 imported, 1 refused" in out and reason in out,
                     f"{what}: refused ({out.strip().splitlines()[0] if out.strip() else result.stderr!r})")
        checks.check(os.path.exists(os.path.join(door, "in", "bad", name)) and
                     not os.path.exists(os.path.join(door, "in", name)), f"{what}: moved to inbound/bad/")
        checks.check(open(os.path.join(door, "VEXLEAGUE.DAT"), "rb").read() == table,
                     f"{what}: the league table unchanged")
    for what, data in [("merged before", packet("21:1/101", "2026-06", 500, ROWS)),
                       ("older", packet("21:1/101", "2026-06", 499, ROWS))]:
        drop(door, "vxl_again.vlp", data)
        result = league_import(door, FAKETIME, ("--log", log))
        out = result.stdout.decode("latin-1")
        checks.check(result.returncode == 0 and "0 imported, 0 refused" in out and "refused:" not in out,
                     f"{what}: no refusal ({out.strip()!r})")
        checks.check(not os.path.exists(os.path.join(door, "in", "bad", "vxl_again.vlp")) and
                     not os.path.exists(os.path.join(door, "in", "vxl_again.vlp")), f"{what}: removed, not in bad/")
        checks.check(open(os.path.join(door, "VEXLEAGUE.DAT"), "rb").read() == table,
                     f"{what}: the league table unchanged")
    logged = open(log, errors="replace").read()
    checks.check(logged.count("refused") >= len(cases), "every refusal has its line in the log")
    checks.check(KEY not in logged and KEY[:16] not in logged, "the log holds no part of the key")

    # The door's lock cannot be had (a directory stands at its name): nothing is merged or moved,
    # and the timed event hears that the import could not do its work.
    drop(door, "vxl_21_1_101_202606.vlp", packet("21:1/101", "2026-06", 501, ROWS))
    lock = os.path.join(door, "VEXLO.LCK")
    if os.path.exists(lock):
        os.remove(lock)
    os.mkdir(lock)
    result = league_import(door, FAKETIME)
    said = (result.stdout + result.stderr).decode("latin-1")
    checks.check(result.returncode == 2 and "is a directory" in said and "packets wait" in said,
                 f"without the door's lock: status 2 and why ({result.returncode} {said.strip()!r})")
    checks.check(os.path.exists(os.path.join(door, "in", "vxl_21_1_101_202606.vlp")) and
                 open(os.path.join(door, "VEXLEAGUE.DAT"), "rb").read() == table,
                 "the packet waits in the inbound and the league table is unchanged")
    os.rmdir(lock)
    os.remove(os.path.join(door, "in", "vxl_21_1_101_202606.vlp"))

    os.chmod(os.path.join(door, "VEXLO.INI"), 0o644)
    drop(door, "vxl_21_1_101_202606.vlp", good)
    result = league_import(door, FAKETIME)
    said = (result.stdout + result.stderr).decode("latin-1")
    checks.check(result.returncode == 1 and "others than its owner may read it" in said,
                 f"a VEXLO.INI that others may read is refused while it holds the key ({said.strip()!r})")
    checks.check(KEY[:16] not in said, "the refusal does not show the key")
    checks.check(os.path.exists(os.path.join(door, "in", "vxl_21_1_101_202606.vlp")),
                 "and nothing is imported with it")
finally:
    remove_door(door)
checks.finish()
