"""The end of a month across two boards of a league over real binkd on loopback (faketime for
each board's clock):

- Alpha's clock is two hours ahead (a time zone to the east). Its first call of July sends its
  closing June packet and its July packet while Beta is still in June: Beta merges June and keeps
  July in its inbound, refusing nothing; at Beta's first import of July that packet is merged and
  Alpha's July player is on Beta's table.
- Beta's mailer was killed mid-session and left Alpha's busy flag behind: Beta's maintenance
  cannot attach its closing June packet. It waits in the queue; once the flag is gone the next
  import attaches it, binkd carries it, and Alpha, in July for hours by then, still takes it in
  the grace period: both boards hold the same final June standings, and Alpha's league bulletin
  says they are final, every board's closing packet having come."""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from doorcall import Call, Checks, play_full_game, remove_door, write_dropfile
from calltools import day_marks, write_player_file
from leaguecall import league_import, make_league_door, table_standings, packet_key
import binkdcall as bc

ALPHA = ("21:1/100", "Alpha BBS")
BETA = ("21:1/101", "Beta BBS")
BOARDS = [ALPHA, BETA]
ALPHA_JUNE = {"name": "Ann Alpha", "total": 410, "best": 210, "marks": day_marks(6, 2026, played={29, 30})}
BETA_JUNE = {"name": "Bea Beta", "total": 520, "best": 300, "marks": day_marks(6, 2026, played={28, 30})}

checks = Checks("league: the month's end across time zones and a stale busy flag")
bc.require_root_and_binkd(checks)


def visit(door, caller, clock, play=False):
    """A call at `clock`: the door's start (and any maintenance), a game when `play`, then back."""
    dropfile = write_dropfile(door, "DORINFO", name=caller)
    # The umask a sysop of a shared spool sets for the BBS (the guide's recipe).
    call = Call(door, dropfile, mode="fd", console=False, faketime=clock,
                args=("--log", os.path.join(door, "vexlo.log")), preexec=lambda: os.umask(0o007))
    try:
        call.expect("Your Choice", 30)
        if play:
            call.send("3")
            with open(os.path.join(door, "VEXLO.DAT"), "rb") as f:
                day = int(clock[9:11])
                letters = f.read().split(b"\r\n")[day - 1][:38].decode()
            play_full_game(call, letters, timeout=20)
            call.expect("View The Top 12 Scores? ", 30)
            call.send("N")
            call.expect("View The League Scores? ", 10)
            call.send("N")
        else:
            call.send("4")
        call.expect("Returning you to", 15)
        return call.wait_exit(15)
    finally:
        call.close()


def inbound(spool):
    """The packets in the inbound by the names their boards keep them under."""
    return sorted(packet_key(f) for f in os.listdir(spool.inb) if f.startswith("vxl_"))


spools = [bc.Spool(), bc.Spool()]
doors = []
servers = []
try:
    ports = bc.free_ports(2)
    for board, spool, player in zip(BOARDS, spools, (ALPHA_JUNE, BETA_JUNE)):
        spool.apply_guide_recipe()
        door = make_league_door(board, BOARDS, transport="bso", outbound=spool.outb, inbound=spool.inb,
                                extra=(f"packets = {spool.packets}",))
        write_player_file(door, "06-01-2026", [player])
        doors.append(door)
    alpha, beta = doors
    configs = [bc.binkd_config(spools[0], ALPHA[0], ports[0], [(BETA[0], ports[1])]),
               bc.binkd_config(spools[1], BETA[0], ports[1], [(ALPHA[0], ports[0])])]
    servers = [bc.start_server(c, p) for c, p in zip(configs, ports)]

    # 23:00 on June 30 at Beta is 01:00 on July 1 at Alpha: Alpha's first call of July.
    status = visit(alpha, "Alf Alpha", "@2026-07-01 01:00:00", play=True)
    checks.check(status == 0, "Alpha's first call of July (its maintenance) ends with status 0")
    polled = bc.poll(configs[0])
    checks.check(polled.returncode == 0, "Alpha's binkd polls Beta")
    checks.check(inbound(spools[1]) == ["vxl_21_1_100_202606.vlp", "vxl_21_1_100_202607.vlp"],
                 f"Alpha's closing June packet and its July packet reach Beta ({inbound(spools[1])})")
    early = league_import(beta, "@2026-06-30 23:00:00")
    out = early.stdout.decode("latin-1")
    checks.check(early.returncode == 0 and "1 imported, 0 refused, 1 kept for next month" in out,
                 f"Beta, still in June, merges June and keeps July ({out.strip()!r})")
    checks.check(inbound(spools[1]) == ["vxl_21_1_100_202607.vlp"] and
                 not os.path.exists(os.path.join(spools[1].inb, "bad")),
                 f"July's packet waits in the inbound, nothing in bad/ ({inbound(spools[1])})")
    checks.check(table_standings(beta).get((ALPHA[0], "2026-06")) == ["Ann Alpha"],
                 "Beta holds Alpha's final June standings")

    # Then Beta's mailer is killed in a session with Alpha and leaves its busy flag behind (it
    # refuses Alpha's calls as well, until it clears it hours later). Beta's month begins; its
    # first call runs the maintenance while the flag still stands.
    stale_flag = os.path.join(spools[1].outb, "00010064.bsy")
    with open(stale_flag, "w") as f:
        f.write("31337\n")
    stale = time.time() - 13 * 3600
    os.utime(stale_flag, (stale, stale))
    status = visit(beta, "Bob Beta", "@2026-07-01 00:05:00")
    checks.check(status == 0, "Beta's first call of July (its maintenance) ends with status 0")
    checks.check(table_standings(beta).get((ALPHA[0], "2026-07")) == ["Alf Alpha"],
                 f"Beta's first July import merged Alpha's July packet ({table_standings(beta)})")
    log = open(os.path.join(beta, "vexlo.log"), errors="replace").read()
    checks.check("busy flag" in log and "13 h" in log, "Beta's log names the stale busy flag and its age")
    queue = os.path.join(beta, "VEXLEAGUE.QUE")
    queued = open(queue).read() if os.path.exists(queue) else ""
    checks.check("attach 21:1/100 vxl_21_1_101_202606.vlp" in queued,
                 f"Beta's closing June packet waits in the queue ({queued!r})")

    # The flag goes (binkd's kill-old-bsy, or the sysop); Beta's next import hands it over.
    os.remove(stale_flag)
    retry = league_import(beta, "@2026-07-01 00:20:00")
    out = retry.stdout.decode("latin-1")
    checks.check("vxl_21_1_101_202606.vlp handed to the mailer for 21:1/100" in out,
                 f"Beta's next import attaches the closing packet ({out.strip()!r})")
    polled = bc.poll(configs[1])
    checks.check(polled.returncode == 0, "Beta's binkd polls Alpha")
    checks.check("vxl_21_1_101_202606.vlp" in inbound(spools[0]),
                 f"Beta's closing June packet reaches Alpha ({inbound(spools[0])})")
    late = league_import(alpha, "@2026-07-01 02:30:00")
    out = late.stdout.decode("latin-1")
    checks.check(late.returncode == 0 and " imported, 0 refused" in out and "for 2026-06 imported" in out,
                 f"Alpha, in July for hours, takes Beta's closing packet in the grace period ({out.strip()!r})")
    june = {b: (table_standings(alpha).get((b[0], "2026-06")), table_standings(beta).get((b[0], "2026-06")))
            for b in BOARDS}
    checks.check(june[BETA][0] == ["Bea Beta"] and june[ALPHA] == (["Ann Alpha"], ["Ann Alpha"]) and
                 june[BETA][1] == ["Bea Beta"],
                 f"both boards hold the same June standings of both ({june})")
    bulletin = open(os.path.join(alpha, "LEAGUE1.TXT"), encoding="cp437").read()
    checks.check("Standings of June 2026: final, every board's closing scores are in" in bulletin,
                 "Alpha's league bulletin says June's standings are final: both closing packets are in")
except AssertionError as e:
    checks.check(False, f"stopped: {e}")
finally:
    bc.tear_down(checks, servers, spools, doors, remove_door, tail=2500)
checks.finish()
