"""A league of three leaf boards and one hub over real binkd on loopback: every board names the
hub (`hub = ...`); each leaf's binkd knows only the hub, and each leaf's save attaches its packet
for the hub alone. The hub's import merges the three packets and relays each, byte for byte, to
the two other leaves; after their next poll every leaf's league table holds all three leaves'
players."""
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from doorcall import VEXLO, Checks, remove_door, faketime_env
from calltools import day_marks, write_player_file
from leaguecall import league_import, make_league_door, table_standings, packet_key
import binkdcall as bc

FAKETIME = "@2026-06-15 12:00:00"
TODAY = "06-15-2026"
HUB = ("21:1/1", "Hub BBS")
LEAVES = [("21:1/100", "Alpha BBS", "Ann Alpha"), ("21:1/101", "Beta BBS", "Bea Beta"),
          ("21:1/102", "Gamma BBS", "Gus Gamma")]
BOARDS = [HUB] + [(b, n) for b, n, _ in LEAVES]

checks = Checks("league: three leaves and a hub")
bc.require_root_and_binkd(checks)


def vexlo(door, *args):
    return bc.run_vexlo(door, FAKETIME, *args)


def flows(spool):
    return sorted(f for f in os.listdir(spool.outb) if f.endswith(".flo"))


def arrived(spool):
    """The packets in a board's inbound by the names their boards keep them under (each goes out
    under that name and its sequence)."""
    return sorted(packet_key(f) for f in os.listdir(spool.inb) if f.startswith("vxl_"))


def arrived_file(spool, key):
    return next(os.path.join(spool.inb, f) for f in os.listdir(spool.inb) if packet_key(f) == key)


spools = [bc.Spool() for _ in BOARDS]
doors = []
servers = []
try:
    ports = bc.free_ports(len(BOARDS))
    for (board, name), spool in zip(BOARDS, spools):
        spool.apply_guide_recipe()
        door = make_league_door((board, name), BOARDS, transport="bso", outbound=spool.outb, inbound=spool.inb,
                                extra=(f"packets = {spool.packets}", f"hub = {HUB[0]}"))
        doors.append(door)
    hub_door, leaf_doors = doors[0], doors[1:]
    hub_spool, leaf_spools = spools[0], spools[1:]
    configs = [bc.binkd_config(hub_spool, HUB[0], ports[0], [(b, p) for (b, _, _), p in zip(LEAVES, ports[1:])])]
    configs += [bc.binkd_config(s, b, p, [(HUB[0], ports[0])]) for (b, _, _), s, p in zip(LEAVES, leaf_spools, ports[1:])]

    originals = {}
    for (board, name, player), door, spool in zip(LEAVES, leaf_doors, leaf_spools):
        write_player_file(door, TODAY, [{"name": player, "total": 410, "best": 210,
                                         "marks": day_marks(6, 2026, played={14, 15})}])
        saved = vexlo(door, "rename-player", player, player + " Jr")
        checks.check(saved.returncode == 0 and b"league" not in saved.stderr, f"{name}: the save ({saved.stderr!r})")
        checks.check(flows(spool) == ["00010001.flo"], f"{name}: its packet is attached for the hub alone ({flows(spool)})")
        packet_name = f"vxl_21_1_{board.split('/')[1]}_202606.vlp"
        originals[packet_name] = open(os.path.join(spool.packets, packet_name), "rb").read()

    servers = [bc.start_server(c, p) for c, p in zip(configs, ports)]
    for config in configs[1:]:
        bc.poll(config)
    checks.check(arrived(hub_spool) == sorted(originals), f"the hub has the three leaves' packets ({arrived(hub_spool)})")
    merged = league_import(hub_door, FAKETIME)
    out = merged.stdout.decode("latin-1")
    checks.check(merged.returncode == 0 and "3 imported, 0 refused" in out, f"the hub merges them ({out.strip()[-300:]!r})")
    checks.check(flows(hub_spool) == ["00010064.flo", "00010065.flo", "00010066.flo"],
                 f"and relays them to every leaf ({flows(hub_spool)})")

    # The hub calls each leaf it has mail for.
    polled = bc.poll(configs[0])
    checks.check(polled.returncode == 0, "the hub's binkd polls its leaves")
    for (board, name, _), door, spool in zip(LEAVES, leaf_doors, leaf_spools):
        got = arrived(spool)
        others = sorted(n for n in originals if f"_{board.split('/')[1]}_" not in n)
        checks.check(got == others, f"{name}: the two other leaves' packets came through the hub ({got})")
        same = all(open(arrived_file(spool, n), "rb").read() == originals[n] for n in got)
        checks.check(same, f"{name}: byte for byte as their boards wrote them")
        imported = league_import(door, FAKETIME)
        out = imported.stdout.decode("latin-1")
        checks.check(imported.returncode == 0 and "2 imported, 0 refused" in out, f"{name}: merges both ({out.strip()!r})")
        checks.check(not flows(spool), f"{name}: a leaf relays nothing ({flows(spool)})")
        table = table_standings(door)
        holds = {b: table.get((b, "2026-06")) for b, _, _ in LEAVES}
        checks.check(holds == {b: [p + " Jr"] for b, _, p in LEAVES}, f"{name}: holds all three leaves' players ({holds})")
except AssertionError as e:
    checks.check(False, f"stopped: {e}")
finally:
    bc.tear_down(checks, servers, spools, doors, remove_door, logged=spools[:1], tail=2500)
checks.finish()
