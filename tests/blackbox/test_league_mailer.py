"""A league over real binkd on loopback with faked clocks, where the mailer's own rules meet the
league's one promise, the same standings on every board:

- month_end_mailer_down: four boards; Delta's mailer is down over the month's end and its closing
  packet arrives two days and more later. Every board, Delta too, takes every closing packet made
  in time, whenever it arrives, and all four end June with the same standings, byte for byte.
- sent_flow_line: binkd marks a line it sent with "~" and keeps the flow file while another line
  is unsent; the next save's packet still goes out.
- same_size_within_two_seconds: two saves within two seconds write packets of one size; binkd's
  "already have" rule would drop the second under the same name.
- hub_killed_before_relays: the hub is killed (strace's signal injection) after its table is
  written and before its relays; the next import relays the packet, refusing nothing.
- lock_holds_only_the_table: a hub importing 2,000 packets of one leaf, and a save in a league
  of ten over bso, do nothing under the door's lock but the league table's write: no relay, no
  flow file, no move to bad/ (their speed is the bench's).
- next_month_flood: 10,000 of next month's packets from one member: one is kept, the notes count
  them in a line a kind.
- inflated_rows: rows the game cannot produce are refused.
- codes_in_names: pipe, backtick, Ctrl-A, heart and CSI codes in names reach no bulletin, league
  screen or web file as codes.
- member_removed: a member's line taken out of VEXLO.INI takes its board and players out of the
  league bulletins at the next import, with nothing new in the inbound."""
import calendar
import hashlib
import hmac
import json
import os
import re
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from cases import run_cases
from calltools import day_marks, write_player_file
from doorcall import Call, Checks, remove_door, write_dropfile
from leaguecall import (KEY, league_import, league_screens, make_bso_hub_door, make_league_door, packet, packet_key,
                        table_standings, write_flood)
import binkdcall as bc

STRACE = "/usr/bin/strace"
JUNE_15 = "@2026-06-15 12:00:00"


def utc(text):
    return calendar.timegm(time.strptime(text, "%Y-%m-%d %H:%M:%S"))


def visit(door, caller, clock):
    """A call at `clock` that only starts (running any maintenance) and leaves again."""
    dropfile = write_dropfile(door, "DORINFO", name=caller)
    call = Call(door, dropfile, mode="fd", console=False, faketime=clock,
                args=("--log", os.path.join(door, "vexlo.log")), preexec=lambda: os.umask(0o007))
    try:
        call.expect("Your Choice", 30)
        call.send("4")
        call.expect("Returning you to", 15)
        return call.wait_exit(15)
    finally:
        call.close()


def inbound(spool):
    return sorted(f for f in os.listdir(spool.inb) if f.startswith("vxl_"))


def case_month_end_mailer_down(checks):
    bc.require_root_and_binkd(checks)
    boards = [("21:1/100", "Alpha BBS"), ("21:1/101", "Beta BBS"), ("21:1/102", "Gamma BBS"),
              ("21:1/103", "Delta BBS")]
    players = ["Ann Alpha", "Bea Beta", "Gus Gamma", "Dot Delta"]
    # Gamma's sysop gave the month a longer grace.
    mesh = bc.Mesh(boards, extra=lambda b: ["grace_hours = 72"] if b == "21:1/102" else [])
    try:
        for door, player in zip(mesh.doors, players):
            write_player_file(door, "06-01-2026", [{"name": player, "total": 410, "best": 210,
                                                    "marks": day_marks(6, 2026, played={28, 30})}])
        alpha, beta, gamma, delta = mesh.doors
        # Every board's first call of July runs its maintenance, which sends June's closing packet.
        for door, minute in zip(mesh.doors, ("05", "06", "07", "08")):
            checks.check(visit(door, "Early Caller", f"@2026-07-01 00:{minute}:00") == 0,
                         f"{door}: the first call of July ends with status 0")
        # Delta's mailer is down: its binkd neither listens nor polls for two days.
        mesh.start(which={0, 1, 2})
        for config in mesh.configs[:3]:
            bc.poll(config)
        for door in (alpha, beta, gamma):
            league_import(door, "@2026-07-01 01:00:00")
        # Two days and an hour later Delta's mailer is back: it calls every board, sending its
        # closing packet and taking theirs. Alpha's and Beta's grace after their maintenance has
        # run out by then; the packets were made in time all the same.
        mesh.start(which={3})
        polled = bc.poll(mesh.configs[3])
        checks.check(polled.returncode == 0, "Delta's binkd polls the three others")
        checks.check(all(any(packet_key(f) == "vxl_21_1_103_202606.vlp" for f in inbound(s)) for s in mesh.spools[:3]),
                     f"Delta's closing packet reached the three others ({[inbound(s) for s in mesh.spools]})")
        for door, (board, name) in zip(mesh.doors, boards):
            result = league_import(door, "@2026-07-03 01:05:00")
            out = result.stdout.decode("latin-1")
            checks.check(result.returncode == 0 and " 0 refused" in out,
                         f"{name}: takes every closing packet made in time ({out.strip()[-400:]!r})")
        finals = [bc.standings_lines(d, "2026-06") for d in mesh.doors]
        checks.check(finals[0] and all(f == finals[0] for f in finals),
                     "every board ends June with the same standings, byte for byte: " +
                     "; ".join(f"{n}: {len(f)} lines" for (_, n), f in zip(boards, finals)))
        names = {b: table_standings(alpha).get((b, "2026-06")) for b, _ in boards}
        checks.check(names == {b: [p] for (b, _), p in zip(boards, players)},
                     f"with all four boards' players ({names})")
        bulletin = open(os.path.join(delta, "LEAGUE1.TXT"), encoding="cp437").read()
        checks.check("Standings of June 2026: final, every board's closing scores are in" in bulletin,
                     "Delta's bulletin says June is final")
        # A packet made after June's deadline is refused on every board alike.
        # (After Gamma's longer grace too: a board's grace is the league's, alike on every member.)
        late = packet("21:1/101", "2026-06", utc("2026-07-05 00:00:00"),
                      [(410, 2, 210, "06-30-2026", "Bea Beta")], made=utc("2026-07-05 00:00:00"), closing=True)
        for door, spool, (_, name) in zip(mesh.doors, mesh.spools, boards):
            if name == "Beta BBS":
                continue
            with open(os.path.join(spool.inb, "vxl_21_1_101_202606_late.vlp"), "wb") as f:
                f.write(late)
            result = league_import(door, "@2026-07-05 02:00:00")
            out = result.stdout.decode("latin-1")
            checks.check("made after its month's standings closed" in out, f"{name}: refuses the late one ({out.strip()!r})")
        finals = [bc.standings_lines(d, "2026-06") for d in mesh.doors]
        checks.check(all(f == finals[0] for f in finals), "and the standings stay the same everywhere")
    finally:
        mesh.tear_down(checks)


def two_boards():
    return bc.Mesh([("21:1/100", "Alpha BBS"), ("21:1/101", "Beta BBS")])


def first_flow_copy(flow):
    lines = [l for l in open(flow).read().splitlines() if "vxl_" in l]
    return lines[-1].lstrip("^#~-@!") if lines else ""


def case_sent_flow_line(checks):
    bc.require_root_and_binkd(checks)
    mesh = two_boards()
    try:
        alpha, beta = mesh.doors
        write_player_file(alpha, "06-15-2026", [{"name": "Ann Alpha", "total": 410, "best": 210,
                                                 "marks": day_marks(6, 2026, played={14, 15})}])
        saved = bc.run_vexlo(alpha, JUNE_15, "rename-player", "Ann Alpha", "Ann First")
        checks.check(saved.returncode == 0, f"Alpha's first save ({saved.stderr!r})")
        flow = os.path.join(mesh.spools[0].outb, "00010065.flo")
        sent = first_flow_copy(flow)
        mesh.start()
        bc.poll(mesh.configs[0])
        checks.check(league_import(beta, JUNE_15).returncode == 0 and
                     table_standings(beta).get(("21:1/100", "2026-06")) == ["Ann First"], "Beta has the first packet")
        # binkd keeps a flow file while a line is unsent, the sent ones marked "~".
        with open(flow, "w") as f:
            f.write(f"~{sent}\n^{mesh.spools[0].ftn}/tmp/netmail-not-there-yet.pkt\n")
        saved = bc.run_vexlo(alpha, JUNE_15, "rename-player", "Ann First", "Ann Second")
        checks.check(saved.returncode == 0, f"Alpha's second save ({saved.stderr!r})")
        bc.poll(mesh.configs[0])
        result = league_import(beta, JUNE_15)
        got = table_standings(beta).get(("21:1/100", "2026-06"))
        checks.check(got == ["Ann Second"], f"Beta gets the second packet too ({got}; {result.stdout[-300:]!r})")
    finally:
        mesh.tear_down(checks)


def case_same_size_within_two_seconds(checks):
    bc.require_root_and_binkd(checks)
    mesh = two_boards()
    try:
        alpha, beta = mesh.doors
        write_player_file(alpha, "06-15-2026", [{"name": "Ann Alpha", "total": 410, "best": 210,
                                                 "marks": day_marks(6, 2026, played={14, 15})}])
        mesh.start()
        bc.run_vexlo(alpha, JUNE_15, "rename-player", "Ann Alpha", "Ann Aaaaa")
        bc.poll(mesh.configs[0])
        first = inbound(mesh.spools[1])
        # At once, a name of the same length: a packet of the same size, within binkd's 2 s.
        bc.run_vexlo(alpha, JUNE_15, "rename-player", "Ann Aaaaa", "Ann Bbbbb")
        bc.poll(mesh.configs[0])
        both = inbound(mesh.spools[1])
        checks.check(len(first) == 1 and len(both) == 2, f"both packets reach Beta ({first} then {both})")
        league_import(beta, JUNE_15)
        got = table_standings(beta).get(("21:1/100", "2026-06"))
        checks.check(got == ["Ann Bbbbb"], f"Beta holds the newer one ({got})")
    finally:
        mesh.tear_down(checks)


def case_hub_killed_before_relays(checks):
    bc.require_root_and_binkd(checks)
    if not os.path.exists(STRACE):
        checks.check(False, "strace is installed (tools/install-deps.sh adds it)")
        return
    hub = "21:1/1"
    mesh = bc.Mesh([(hub, "Hub BBS"), ("21:1/100", "Alpha BBS"), ("21:1/101", "Beta BBS")], hub=hub)
    try:
        hub_door, alpha, beta = mesh.doors
        write_player_file(alpha, "06-15-2026", [{"name": "Ann Alpha", "total": 410, "best": 210,
                                                 "marks": day_marks(6, 2026, played={14, 15})}])
        bc.run_vexlo(alpha, JUNE_15, "rename-player", "Ann Alpha", "Ann Relayed")
        mesh.start()
        bc.poll(mesh.configs[1])
        checks.check(len(inbound(mesh.spools[0])) == 1, f"the hub has Alpha's packet ({inbound(mesh.spools[0])})")
        # The table's write is the import's first rename; the second is the first of its relays.
        killed = subprocess.run(
            [STRACE, "-f", "-qq", "-o", "/dev/null", "-e", "trace=rename,renameat,renameat2",
             "-e", "inject=rename,renameat,renameat2:signal=KILL:when=2",
             "env", *[f"{k}={v}" for k, v in bc.faketime_env(JUNE_15).items()], bc.VEXLO, "--league-import"],
            cwd=hub_door, capture_output=True, timeout=60)
        checks.check(killed.returncode != 0, f"the hub's import was killed ({killed.returncode})")
        checks.check(table_standings(hub_door).get(("21:1/100", "2026-06")) == ["Ann Relayed"],
                     "after its table was written")
        restart = league_import(hub_door, JUNE_15)
        out = restart.stdout.decode("latin-1")
        checks.check(restart.returncode == 0 and "refused" not in out.replace("0 refused", ""),
                     f"the restart refuses nothing ({out.strip()!r})")
        checks.check(not os.path.exists(os.path.join(mesh.spools[0].inb, "bad")), "nothing in bad/")
        bc.poll(mesh.configs[0])
        league_import(beta, JUNE_15)
        checks.check(table_standings(beta).get(("21:1/100", "2026-06")) == ["Ann Relayed"],
                     "Beta gets Alpha's packet through the hub")
        checks.check(len(inbound(mesh.spools[2])) == 0 and not os.path.exists(os.path.join(mesh.spools[2].inb, "bad")),
                     "once")
    finally:
        mesh.tear_down(checks)


def locked_stretches(trace):
    """The syscalls of each stretch between the door lock's LOCK_EX and its LOCK_UN."""
    stretches, current, lock_fd = [], None, None
    for line in open(trace, errors="replace"):
        opened = re.search(r'openat\(.*"([^"]*VEXLO\.LCK)".*= (\d+)$', line.strip())
        if opened:
            lock_fd = opened.group(2)
        flock = re.search(r"flock\((\d+), (LOCK_\w+)", line)
        if flock and flock.group(1) == lock_fd:
            if flock.group(2) == "LOCK_EX":
                current = []
            elif flock.group(2) == "LOCK_UN" and current is not None:
                stretches.append(current)
                current = None
            continue
        if current is not None:
            current.append(line.strip())
    return stretches


def traced(door, args, trace, clock=JUNE_15):
    return subprocess.run([STRACE, "-qq", "-o", trace, "-e", "trace=openat,flock,rename,unlink,mkdir",
                           "env", *[f"{k}={v}" for k, v in bc.faketime_env(clock).items()], bc.VEXLO, *args],
                          cwd=door, capture_output=True, timeout=120)


def case_lock_holds_only_the_table(checks):
    if not os.path.exists(STRACE):
        checks.check(False, "strace is installed (tools/install-deps.sh adds it)")
        return
    door = make_bso_hub_door(("21:1/1", "Hub BBS"), [(f"21:1/{n}", f"Board {n}") for n in range(100, 110)])
    try:
        start = utc("2026-06-15 10:00:00")
        write_flood(os.path.join(door, "inb"), "21:1/100", "2026-06", 2000, start, "06-15-2026")
        for n in range(20):
            with open(os.path.join(door, "inb", f"vxl_junk_{n}.vlp"), "wb") as f:
                f.write(b"VEXLO-LEAGUE 1\ngarbage\n")
            os.utime(os.path.join(door, "inb", f"vxl_junk_{n}.vlp"), (start, start))
        trace = os.path.join(door, "import.trace")
        result = traced(door, ["--league-import"], trace)
        out = result.stdout.decode("latin-1")
        checks.check(result.returncode == 0 and "1 imported, 20 refused" in out, f"the hub's import ({out[-300:]!r})")
        checks.check(len(out.splitlines()) < 20, f"its notes are counted, a line a kind ({len(out.splitlines())} lines)")
        stretches = locked_stretches(trace)
        held = [l for s in stretches for l in s]
        renames = [l for l in held if l.startswith("rename")]
        checks.check(len(stretches) >= 1 and len(renames) == 1 and "VEXLEAGUE.DAT" in renames[0],
                     f"under the lock the table's write is the only rename ({renames[:3]})")
        checks.check(not [l for l in held if l.startswith("unlink") and "/inb/" in l],
                     "no inbound file is removed under the lock")
        checks.check(not [l for l in held if ".flo" in l or ".bsy" in l or "/bad" in l],
                     "no relay and no move to bad/ under the lock")
        flows = [f for f in os.listdir(os.path.join(door, "outb")) if f.endswith(".flo")]
        checks.check(len(flows) == 9, f"the relay went to the nine other leaves after it ({len(flows)})")

        # A save's league part under the lock: one packet and its mark, whatever the league's size.
        trace = os.path.join(door, "save.trace")
        write_player_file(door, "06-15-2026", [{"name": "Hal Hub", "total": 410, "best": 210,
                                                "marks": day_marks(6, 2026, played={14, 15})}])
        saved = traced(door, ["rename-player", "Hal Hub", "Hal Hubbard"], trace)
        checks.check(saved.returncode == 0, f"the save ({saved.stderr[-300:]!r})")
        held = [l for s in locked_stretches(trace) for l in s]
        checks.check(held and not [l for l in held if ".flo" in l or ".bsy" in l or "to_21_" in l],
                     "no member's flow file, busy flag or copy is touched under the lock")
        checks.check(all("21_1_1" in open(os.path.join(door, "outb", f)).read() for f in flows) and
                     len([f for f in os.listdir(os.path.join(door, "outb")) if f.endswith(".flo")]) == 10,
                     "and after it the packet is attached for every leaf")
    finally:
        remove_door(door)


def case_next_month_flood(checks):
    alpha = ("21:1/100", "Alpha BBS")
    door = make_league_door(alpha, [alpha, ("21:1/101", "Beta BBS")])
    try:
        os.mkdir(os.path.join(door, "in"))
        start = utc("2026-06-30 20:00:00")
        for n in range(10000):  # made one a second, from 20:00 UTC
            with open(os.path.join(door, "in", f"vxl_21_1_101_202607_{start + n}.vlp"), "wb") as f:
                f.write(packet("21:1/101", "2026-07", start + n, [(10, 1, 10, "07-01-2026", "Bea Beta")],
                               made=start + n))
        log = os.path.join(door, "vexlo.log")
        # An hour before this board's July; the member, to the east, is in July already.
        result = league_import(door, "@2026-06-30 23:00:00", ("--log", log))
        out = result.stdout.decode("latin-1")
        checks.check(result.returncode == 0 and "1 kept for next month" in out, f"one is kept ({out[-300:]!r})")
        left = os.listdir(os.path.join(door, "in"))
        checks.check(left == [f"vxl_21_1_101_202607_{start + 9999}.vlp"], f"the latest ({left[:3]}, {len(left)})")
        checks.check(len(open(log, errors="replace").read().splitlines()) < 10, "the log counts them in a line a kind")
        again = league_import(door, "@2026-06-30 23:10:00", ("--log", log))
        checks.check("1 kept for next month" in again.stdout.decode("latin-1"), "the next import keeps it")
    finally:
        remove_door(door)


def case_inflated_rows(checks):
    alpha = ("21:1/100", "Alpha BBS")
    door = make_league_door(alpha, [alpha, ("21:1/101", "Beta BBS")], games=3)
    made = utc("2026-06-15 12:00:00")
    rows_100 = [(74400, 31, 800, "07-31-2026", f"Max {n}") for n in range(100)]
    cases = [
        ("100 rows of a whole month's perfect games, last on the 31st, sent on the 15th",
         packet("21:1/101", "2026-07", made, rows_100, made=made)),
        ("a total of 74,400 with a best game of 1", packet("21:1/101", "2026-06", made + 1,
                                                           [(74400, 31, 1, "06-15-2026", "Max")], made=made)),
        ("a total of 50 with a best of 0", packet("21:1/101", "2026-06", made + 2,
                                                  [(50, 1, 0, "06-15-2026", "Max")], made=made)),
        ("last on the 30th in a packet of the 15th", packet("21:1/101", "2026-06", made + 3,
                                                            [(800, 1, 800, "06-30-2026", "Max")], made=made)),
        ("fifty players on one board", packet("21:1/101", "2026-06", made + 4,
                                              [(10, 1, 10, "06-15-2026", f"P{n}") for n in range(50)])),
    ]
    try:
        os.mkdir(os.path.join(door, "in"))
        for n, (what, data) in enumerate(cases):
            path = os.path.join(door, "in", f"vxl_case{n}.vlp")
            with open(path, "wb") as f:
                f.write(data)
            result = league_import(door, "@2026-07-01 12:00:00" if n == 0 else JUNE_15)
            out = result.stdout.decode("latin-1")
            checks.check("0 imported, 1 refused" in out and "cannot produce" in out, f"{what}: refused ({out.strip()!r})")
        checks.check(not table_standings(door).get(("21:1/101", "2026-06")), "the table holds none of them")
    finally:
        remove_door(door)


def case_codes_in_names(checks):
    alpha = ("21:1/100", "Alpha BBS")
    door = make_league_door(alpha, [alpha, ("21:1/101", "Beta |04Red")],
                            extra=("[web]", "html = VEXLO.HTM", "json = VEXLO.JSON"))
    names = ["Pipe |04Red|07", "Tick `01Blue", "Sync \x01cRed", "Heart \x032Red", "Csi \x9b31mRed"]
    made = utc("2026-06-15 11:00:00")
    try:
        os.mkdir(os.path.join(door, "in"))
        rows = [(100 - n, 1, 100 - n, "06-15-2026", name) for n, name in enumerate(names)]
        text = f"VEXLO-LEAGUE 1\nleague Northern Lights\nboard 21:1/101\nmonth 2026-06\nsequence {made}\n"
        body = text + f"version 2\nmade {made}\nclosing no\nrows {len(rows)}\n"
        body += "".join(f"row {t} {d} {b} {l} {n}\n" for t, d, b, l, n in rows)
        raw = body.encode("latin-1")
        data = raw + f"hmac {hmac.new(bytes.fromhex(KEY), raw, hashlib.sha256).hexdigest()}\n".encode()
        with open(os.path.join(door, "in", "vxl_names.vlp"), "wb") as f:
            f.write(data)
        result = league_import(door, JUNE_15)
        checks.check(b"1 imported" in result.stdout, f"the packet is taken ({result.stdout[-300:]!r})")
        write_player_file(door, "06-15-2026", [{"name": "Joe Local", "total": 50, "best": 50,
                                                "marks": day_marks(6, 2026, played={15})}])
        renamed = bc.run_vexlo(door, JUNE_15, "rename-player", "Joe Local", "Joe |14Local")
        checks.check(renamed.returncode == 0, f"a save of this board ({renamed.stderr[-300:]!r})")
        codes = [b"|04", b"|07", b"|14", b"`01", b"\x01", b"\x03", b"\x9b"]
        for name in ("LEAGUE1.TXT", "LEAGUE2.TXT"):
            shown = open(os.path.join(door, name), "rb").read()
            found = [c for c in codes if c in shown]
            checks.check(b"Red" in shown and not found, f"{name}: the names without their codes ({found})")
        page = json.load(open(os.path.join(door, "VEXLO.JSON"), encoding="utf-8"))["league"]
        shown = json.dumps(page, ensure_ascii=False).encode("utf-8")
        found = [c for c in codes[:5] if c in shown]
        checks.check(b"Red" in shown and not found, f"VEXLO.JSON: the names without their codes ({found})")
        html = open(os.path.join(door, "VEXLO.HTM"), "rb").read()
        html = html[html.find(b'<section class="league">'):]
        found = [c for c in codes[:5] if c in html]
        checks.check(b"Red" in html and not found, f"VEXLO.HTM's league: the names without their codes ({found})")
        _, _, screen = league_screens(door, "Joe |14Local", JUNE_15)
        found = [c for c in codes if c in screen]
        checks.check(b"Red" in screen and not found, f"the league screen: the names without their codes ({found})")
    finally:
        remove_door(door)


def case_member_removed(checks):
    alpha = ("21:1/100", "Alpha BBS")
    members = [alpha, ("21:1/101", "Beta BBS"), ("21:1/102", "Gamma BBS")]
    door = make_league_door(alpha, members)
    made = utc("2026-06-15 11:00:00")
    try:
        os.mkdir(os.path.join(door, "in"))
        with open(os.path.join(door, "in", "vxl_beta.vlp"), "wb") as f:
            f.write(packet("21:1/101", "2026-06", made, [(410, 2, 210, "06-15-2026", "Bea Beta")]))
        first = league_import(door, JUNE_15)
        bulletin = open(os.path.join(door, "LEAGUE1.TXT"), encoding="cp437").read()
        checks.check(b"1 imported" in first.stdout and "Bea Beta" in bulletin and "Beta BBS" in bulletin,
                     f"Beta's player is in the bulletin ({first.stdout[-200:]!r})")
        ini = os.path.join(door, "VEXLO.INI")
        text = open(ini, encoding="latin-1").read().replace("member = 21:1/101 Beta BBS\n", "")
        with open(ini, "w", encoding="latin-1") as f:
            f.write(text)
        # Changed after the bulletin was written, as the sysop's edit is.
        later = os.stat(os.path.join(door, "LEAGUE1.TXT")).st_mtime + 1
        os.utime(ini, (later, later))
        result = league_import(door, JUNE_15)
        checks.check(result.returncode == 0, f"the import ({result.stderr!r})")
        for name in ("LEAGUE1.TXT", "LEAGUE2.TXT"):
            bulletin = open(os.path.join(door, name), encoding="cp437").read()
            checks.check("Bea Beta" not in bulletin and "Beta BBS" not in bulletin and "Gamma BBS" in bulletin,
                         f"{name}: Beta is gone from it at once")
    finally:
        remove_door(door)


run_cases(Checks("league: the mailer's rules and one table everywhere"), globals())
