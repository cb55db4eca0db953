"""A league of many boards, as a BBS's timed event imports it (`vexlo --league-import`):

- 1001 boards' packets in one inbound are all merged, the table they make reads back (`vexlo
  check` finds it sound), and the imports after it go on merging;
- the members may stand in a file of their own beside VEXLO.INI, named by member_list; a list
  under a symbolic link, or a FIFO in its place, is refused with a note and no wait, and the
  packets wait in the inbound (refused from no one) until it is mended;
- a VEXLO.INI larger than 256 KB (10,000 member lines) is read whole."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from doorcall import VEXLO, Checks, faketime_env, remove_door, run_cases
from leaguecall import drop, league_import, make_league_door, packet, table_standings

import subprocess

FAKETIME = "@2026-06-15 12:00:00"
MONTH = "2026-06"
ALPHA = ("21:1/100", "Alpha BBS")

checks = Checks("league: a league of many boards")


def board(n):
    """The n-th member's address: nets of 500 nodes."""
    return f"21:{2 + n // 500}/{n % 500}"


def members(count):
    return [ALPHA] + [(board(n), f"Board {n}") for n in range(count)]


def drop_packets(door, count, sequence):
    for n in range(count):
        drop(door, f"vxl_{n:05d}.vlp",
             packet(board(n), MONTH, sequence, [(100 + n % 100, 2, 100, "06-14-2026", f"Player {n}")]))


def said(result):
    return (result.stdout + result.stderr).decode("latin-1")


def check_door(door):
    env = dict(os.environ)
    env.update(faketime_env(FAKETIME))
    return subprocess.run([VEXLO, "check"], cwd=door, env=env, capture_output=True, timeout=120)


def case_import_of_1001_boards(checks):
    door = make_league_door(ALPHA, members(1001))
    os.mkdir(os.path.join(door, "in"))
    try:
        drop_packets(door, 1001, 500)
        first = league_import(door, FAKETIME)
        checks.check(first.returncode == 0 and "1001 imported, 0 refused" in said(first),
                     f"the 1001 packets are merged ({said(first)[-300:]!r})")
        checks.check(len(table_standings(door)) == 1001, "the league table holds every board's standings")
        check = check_door(door)
        checks.check("damaged" not in said(check) and "too many" not in said(check),
                     f"vexlo check finds the table sound ({said(check)[-400:]!r})")
        # The boards play on: their next packets replace what the table holds.
        drop_packets(door, 1001, 600)
        second = league_import(door, FAKETIME)
        checks.check(second.returncode == 0 and "1001 imported, 0 refused" in said(second),
                     f"the next import merges every board's newer packet ({said(second)[-300:]!r})")
        table = open(os.path.join(door, "VEXLEAGUE.DAT"), "rb").read()
        checks.check(table.count(b"\nstandings ") == 1001 and b" 2026-06 600 1\n" in table,
                     "and the table holds the newer standings, one block a board")
    finally:
        remove_door(door)


def member_list_door(count, ini_members=()):
    """A door whose VEXLO.INI names MEMBERS.LST for its members."""
    door = make_league_door(ALPHA, list(ini_members), extra=("member_list = MEMBERS.LST",))
    os.mkdir(os.path.join(door, "in"))
    lines = ["; the league's boards, as every member keeps them", f"member = {ALPHA[0]} {ALPHA[1]}"]
    lines += [f"{mid} {mname}" for mid, mname in members(count)[1:]]
    with open(os.path.join(door, "MEMBERS.LST"), "w", encoding="latin-1") as f:
        f.write("\r\n".join(lines) + "\r\n")
    return door


def case_members_in_a_file_of_their_own(checks):
    door = member_list_door(1200)
    try:
        drop_packets(door, 1200, 500)
        result = league_import(door, FAKETIME)
        checks.check(result.returncode == 0 and "1200 imported, 0 refused" in said(result),
                     f"the members of the list are the league's ({said(result)[-300:]!r})")
        check = check_door(door)
        checks.check("1200 other members" in said(check), f"vexlo check counts them ({said(check)[-400:]!r})")
    finally:
        remove_door(door)


def case_a_member_list_that_is_no_plain_file(checks):
    for kind in ("symlink", "fifo"):
        door = member_list_door(3)
        try:
            path = os.path.join(door, "MEMBERS.LST")
            if kind == "symlink":
                os.rename(path, path + ".real")
                os.symlink(path + ".real", path)
            else:
                os.remove(path)
                os.mkfifo(path)
            drop_packets(door, 3, 500)
            # A FIFO no one writes would hold an open without O_NONBLOCK: the timeout says so.
            result = league_import(door, FAKETIME)
            text = said(result)
            checks.check("member list" in text and ("symbolic link" in text if kind == "symlink"
                                                     else "not a plain file" in text),
                         f"{kind}: the member list is refused with its reason ({text[-300:]!r})")
            waiting = sorted(name for name in os.listdir(os.path.join(door, "in")) if name.endswith(".vlp"))
            checks.check(result.returncode == 2 and len(waiting) == 3,
                         f"{kind}: the import says it could not work, and the packets wait in the inbound "
                         f"({result.returncode}, {waiting})")
            checks.check(table_standings(door) == {}, f"{kind}: the table takes nothing")
        finally:
            remove_door(door)


def case_a_vexlo_ini_beyond_256_kb(checks):
    count = 10000
    door = make_league_door(ALPHA, members(count))
    os.mkdir(os.path.join(door, "in"))
    try:
        size = os.path.getsize(os.path.join(door, "VEXLO.INI"))
        checks.check(size > 256 * 1024, f"the VEXLO.INI of {count} members is {size} bytes")
        drop(door, "vxl_last.vlp", packet(board(count - 1), MONTH, 500, [(100, 1, 100, "06-14-2026", "Last Board")]))
        result = league_import(door, FAKETIME)
        checks.check(result.returncode == 0 and "1 imported, 0 refused" in said(result),
                     f"the last member line counts ({said(result)[-300:]!r})")
    finally:
        remove_door(door)


run_cases(checks, globals())
