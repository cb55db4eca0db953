"""A FIFO laid at one of the league's files, which an import reads while it holds the door's
lock (the league table, the queue of hand-offs to the mailer): the import must not wait on it.
It ends and leaves the lock free for the next import; `vexlo check` warns of the FIFO beforehand,
and the import that meets the table names it."""
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from doorcall import VEXLO, Checks, remove_door
from leaguecall import drop, league_import, make_league_door, packet

FAKETIME = "@2026-06-15 12:00:00"
ALPHA = ("21:1/100", "Alpha BBS")
MEMBERS = [ALPHA, ("21:1/101", "Beta BBS"), ("21:1/102", "Gamma BBS")]
ROWS = [(1234, 7, 300, "06-14-2026", "Joe Smith")]

checks = Checks("league: FIFOs at the league's files")


for name in ("VEXLEAGUE.DAT", "VEXLEAGUE.QUE"):
    door = make_league_door(ALPHA, MEMBERS)
    os.mkdir(os.path.join(door, "in"))
    log = os.path.join(door, "vexlo.log")
    try:
        os.mkfifo(os.path.join(door, name), 0o666)
        drop(door, "vxl_21_1_101_202606.vlp", packet("21:1/101", "2026-06", 500, ROWS))
        try:
            check = subprocess.run([VEXLO, "check"], cwd=door, capture_output=True, timeout=40)
            shown = check.stdout.decode("latin-1")
            checks.check(name in shown and "FIFO" in shown,
                         f"{name} a FIFO: vexlo check warns of it before the import: {shown[-600:]!r}")
        except subprocess.TimeoutExpired:
            checks.check(False, f"{name} a FIFO: vexlo check hangs")
        try:
            run = league_import(door, FAKETIME, ("--log", log))
            checks.check(True, f"{name} a FIFO: the import ends (status {run.returncode})")
            again = league_import(door, FAKETIME, ("--log", log))
            checks.check(True, f"{name} a FIFO: the lock is free for the next import (status {again.returncode})")
        except subprocess.TimeoutExpired:
            checks.check(False, f"{name} a FIFO: an import hangs")
        said = open(log, encoding="latin-1").read() if os.path.exists(log) else ""
        if name == "VEXLEAGUE.DAT":
            checks.check("FIFO" in said, f"{name} a FIFO: the import's note names it: {said[-500:]!r}")
    finally:
        remove_door(door)

checks.finish()
