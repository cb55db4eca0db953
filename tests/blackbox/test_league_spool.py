"""Two league boards on Debian's binkd spool, as the guide's section 10 sets them up: binkd runs
as the package's user ftn, the BBS as another user in its group, both with the usual umask 022.

- Before the guide's recipe (the spool 0755 ftn:ftn) the door's save says what is wrong with the
  outbound (permission denied), not that the mailer keeps the member busy, and so does
  `vexlo check`; the packet waits in the queue.
- With the recipe (chmod 2770, a packet directory in the spool) the queued packet goes at the next
  import, binkd can take the flow file the door wrote, carries the packet, and the other board
  merges it and clears its inbound.
- An inbound the door can read but not clear, and a missing inbound: `vexlo --league-import` says
  so and ends with status 2; nothing is merged twice."""
import os
import stat
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from doorcall import Checks, remove_door
from calltools import day_marks, write_player_file
from leaguecall import make_league_door, table_standings, packet_key
import binkdcall as bc

FAKETIME = "@2026-06-15 12:00:00"
TODAY = "06-15-2026"
ALPHA = ("21:1/100", "Alpha BBS")
BETA = ("21:1/101", "Beta BBS")
PLAYER = {"name": "Ann Archer", "total": 410, "best": 210, "marks": day_marks(6, 2026, played={14, 15})}

checks = Checks("league: Debian's binkd spool and its permissions")
bc.require_root_and_binkd(checks)

spools = [bc.Spool(), bc.Spool()]
doors = []
servers = []
try:
    bc.use_bbs_user("vexlobbs1")
    bc.make_bbs_user()
    ports = bc.free_ports(2)
    boards = [ALPHA, BETA]
    for board, spool in zip(boards, spools):
        door = make_league_door(board, boards, transport="bso", outbound=spool.outb, inbound=spool.inb,
                                extra=(f"packets = {spool.packets}",))
        write_player_file(door, TODAY, [PLAYER] if board == ALPHA else [])
        bc.chown_tree(door, bc.BBS_USER)
        doors.append(door)
    configs = [bc.binkd_config(spools[0], ALPHA[0], ports[0], [(BETA[0], ports[1])]),
               bc.binkd_config(spools[1], BETA[0], ports[1], [(ALPHA[0], ports[0])])]

    # Debian's spool as installed: the door can write neither the packet directory nor the
    # outbound. The save says so and keeps the packet itself.
    saved = bc.door_command(doors[0], ["rename-player", "Ann Archer", "Ann Archer-Smith"], FAKETIME)
    said = saved.stdout.decode("latin-1") + saved.stderr.decode("latin-1")
    checks.check(saved.returncode == 0, f"the rename is saved ({saved.stderr!r})")
    checks.check(f"cannot make {spools[0].packets}: Permission denied" in said and "busy" not in said and
                 "tried again at the next save" in said,
                 f"the note names the packet directory's permissions and the retry ({said.strip()[-400:]!r})")
    kept = os.path.join(doors[0], "league-queue")
    checks.check(os.path.isdir(kept) and os.listdir(kept) == ["vxl_21_1_100_202606.vlp"],
                 "the door keeps the packet in its own directory meanwhile")
    # The packet directory made, the outbound still Debian's: the busy flag cannot be made.
    subprocess.run(["install", "-d", "-o", bc.MAILER_USER, "-g", bc.MAILER_USER, "-m", "2770", spools[0].packets],
                   check=True)
    saved = bc.door_command(doors[0], ["rename-player", "Ann Archer-Smith", "Ann Archer"], FAKETIME)
    said = saved.stdout.decode("latin-1") + saved.stderr.decode("latin-1")
    checks.check(f"cannot create the busy flag {spools[0].outb}/00010065.bsy: Permission denied" in said and
                 "keeps 21:1/101 busy" not in said,
                 f"the note names the outbound's permissions, not a busy member ({said.strip()[-400:]!r})")
    check = bc.door_command(doors[0], ["check"], FAKETIME)
    out = check.stdout.decode("latin-1")
    checks.check(check.returncode == 1 and f'the outbound "{spools[0].outb}" is not writable' in out and
                 "Permission denied" in out and "wait in VEXLEAGUE.QUE" in out,
                 f"vexlo check names the outbound's permissions and the queue ({out.strip()[-600:]!r})")

    # The guide's recipe; the next import hands the queued packet to the mailer.
    for spool in spools:
        spool.apply_guide_recipe()
    retry = bc.door_command(doors[0], ["--league-import"], FAKETIME)
    out = retry.stdout.decode("latin-1")
    checks.check(retry.returncode == 0 and "handed to the mailer for 21:1/101" in out,
                 f"the import hands the queued packet to the mailer ({out.strip()!r} {retry.stderr!r})")
    flow = os.path.join(spools[0].outb, "00010065.flo")
    mode = stat.S_IMODE(os.stat(flow).st_mode) if os.path.exists(flow) else 0
    checks.check(mode == 0o660, f"the flow file is 0660 whatever the umask ({oct(mode)})")
    packet = os.path.join(spools[0].packets, "vxl_21_1_100_202606.vlp")
    mode = stat.S_IMODE(os.stat(packet).st_mode) if os.path.exists(packet) else 0
    checks.check(mode == 0o660 and os.stat(packet).st_gid == os.stat(spools[0].packets).st_gid,
                 f"the packet is 0660 in the spool's group ({oct(mode)})")
    checks.check(not os.path.exists(os.path.join(doors[0], "VEXLEAGUE.QUE")), "nothing is left in the queue")
    check = bc.door_command(doors[0], ["check"], FAKETIME)
    out = check.stdout.decode("latin-1")
    checks.check("Permission denied" not in out and "not group-writable" not in out,
                 f"vexlo check is content with the recipe's spool ({out.strip()[-600:]!r})")

    servers = [bc.start_server(c, p) for c, p in zip(configs, ports)]
    polled = bc.poll(configs[0])
    checks.check(polled.returncode == 0, f"Alpha's binkd polled Beta ({polled.stderr[-300:]!r})")
    arrived = [f for f in os.listdir(spools[1].inb) if f.startswith("vxl_")]
    checks.check([packet_key(f) for f in arrived] == ["vxl_21_1_100_202606.vlp"],
                 f"the packet reached Beta's inbound ({arrived})")
    checks.check(not os.path.exists(flow) or "vxl_" not in open(flow).read().replace("~", ""),
                 "binkd took the packet's line off the flow file")

    # Beta's inbound, readable by the door but not clearable: nothing is merged.
    os.chmod(spools[1].inb, 0o2750)
    blocked = bc.door_command(doors[1], ["--league-import"], FAKETIME)
    said = blocked.stdout.decode("latin-1") + blocked.stderr.decode("latin-1")
    checks.check(blocked.returncode == 2 and "cannot clear" in said and "Permission denied" in said,
                 f"an inbound the door cannot clear: status 2 and the cause ({blocked.returncode} {said.strip()!r})")
    checks.check(table_standings(doors[1]).get((ALPHA[0], "2026-06")) is None, "and nothing is merged")

    os.chmod(spools[1].inb, 0o2770)
    merged = bc.door_command(doors[1], ["--league-import"], FAKETIME)
    out = merged.stdout.decode("latin-1")
    checks.check(merged.returncode == 0 and "1 imported, 0 refused" in out,
                 f"with the recipe's inbound Beta merges the packet ({out.strip()!r} {merged.stderr!r})")
    checks.check(table_standings(doors[1]).get((ALPHA[0], "2026-06")) == ["Ann Archer"],
                 "Beta's league table holds Alpha's player")
    checks.check(not [f for f in os.listdir(spools[1].inb) if f.startswith("vxl_")], "and its inbound is clear")

    # A missing inbound.
    os.rename(spools[1].inb, spools[1].inb + ".gone")
    missing_at = spools[1].inb
    missing = bc.door_command(doors[1], ["--league-import"], FAKETIME)
    said = missing.stdout.decode("latin-1") + missing.stderr.decode("latin-1")
    checks.check(missing.returncode == 2 and "does not exist" in said,
                 f"a missing inbound: status 2 and the cause ({missing.returncode} {said.strip()!r})")
    os.rename(spools[1].inb + ".gone", spools[1].inb)
except AssertionError as e:
    checks.check(False, f"stopped: {e}")
finally:
    bc.tear_down(checks, servers, spools, doors, remove_door, tail=3000)
    bc.remove_bbs_user()
checks.finish()
