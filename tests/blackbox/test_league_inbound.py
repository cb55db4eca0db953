"""What a league's inbound may hold besides good packets, and how the league bulletins show what
came from outside, with the door run as the BBS's user in the mailer's group (`vexlo
--league-import`, as a timed event runs it):

- a name with "@X4F" and "@USER@" in a packet recolours nothing and expands nothing in the @X
  league bulletin;
- a directory named like a packet, made by the mailer's user so the door can neither move nor
  remove it, is named once and passed over at later imports;
- a packet cut short that has just arrived (a copier still writing it) is left for the next
  import instead of going to bad/ for good, and merged once whole;
- in a league of fifteen boards this board, in the fifteenth place, still finds its own line on
  the boards' table of the bulletin."""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from doorcall import Checks, remove_door
from leaguecall import drop_into, make_league_door, packet, table_standings
import binkdcall as bc

CLOCK = "+0"  # the real clock: a file's age is the kernel's own
MONTH = time.strftime("%Y-%m")
LASTON = time.strftime("%m-%d-%Y")
ALPHA = ("21:1/100", "Alpha BBS")
MEMBERS = [ALPHA] + [(f"21:1/{n}", f"Board {n}") for n in range(101, 115)]

checks = Checks("league: what the inbound holds, and names from packets")
if os.geteuid() != 0 or not bc.have_binkd():
    checks.check(False, "runs as root with Debian's binkd user ftn (tools/install-deps.sh)")
    checks.finish()


def drop(inbound, name, data, age=120):
    bc.chown_tree(drop_into(inbound, name, data, age), bc.MAILER_USER)


def run_import(door):
    result = bc.door_command(door, ["--league-import"], CLOCK)
    return result, result.stdout.decode("latin-1") + result.stderr.decode("latin-1")


spool = bc.Spool()
door = None
try:
    bc.use_bbs_user("vexlobbs2")
    bc.make_bbs_user()
    spool.apply_guide_recipe()
    door = make_league_door(ALPHA, MEMBERS, transport="bso", outbound=spool.outb, inbound=spool.inb,
                            extra=(f"packets = {spool.packets}",))
    bc.chown_tree(door, bc.BBS_USER)
    inbound = spool.inb
    for n, (board, _) in enumerate(MEMBERS[2:], start=2):
        drop(inbound, f"vxl_21_1_{board.split('/')[1]}_x.vlp",
             packet(board, MONTH, 100 + n, [(100 * n, 3, 50 * n, LASTON, f"Player {n}")]))
    drop(inbound, "vxl_21_1_101_x.vlp",
         packet("21:1/101", MONTH, 100, [(2000, 3, 700, LASTON, "@X4FRed@X07 Joe @USER@")]))
    # The mailer's user made a directory named like a packet: the door may not move it.
    os.mkdir(os.path.join(inbound, "vxl_dir.vlp"))
    bc.chown_tree(os.path.join(inbound, "vxl_dir.vlp"), bc.MAILER_USER)
    os.chmod(os.path.join(inbound, "vxl_dir.vlp"), 0o755)
    # A packet whose transfer is still going on.
    whole = packet("21:1/101", MONTH, 200, [(2100, 3, 700, LASTON, "Joe Later")])
    drop(inbound, "vxl_21_1_101_late.vlp", whole[:len(whole) // 2], age=0)

    first, said = run_import(door)
    checks.check(first.returncode == 0 and "14 imported" in said, f"the fourteen good packets are merged ({said.strip()[-300:]!r})")
    checks.check("vxl_dir.vlp refused" in said and "passed over from now on" in said,
                 "the directory is named, and said to be passed over from now on")
    checks.check("vxl_21_1_101_late.vlp left for the next import" in said and
                 os.path.exists(os.path.join(inbound, "vxl_21_1_101_late.vlp")),
                 "the packet still being written is left in the inbound")
    checks.check(not os.path.exists(os.path.join(inbound, "bad", "vxl_21_1_101_late.vlp")), "and not put in bad/")

    colour = open(os.path.join(door, "LEAGUE2.TXT"), "rb").read().decode("cp437")
    plain = open(os.path.join(door, "LEAGUE1.TXT"), "rb").read().decode("cp437")
    checks.check("@X4FRed" not in colour and "@USER@" not in colour and "*X4FRed*X07 Joe *USER*" in colour,
                 "the packet's name starts no colour code or macro in the @X bulletin")
    boards = plain.split("\r\n\r\n")[1] if "\r\n\r\n" in plain else ""
    checks.check("15. Alpha BBS" in boards, "the boards' table of the bulletin ends with this board's own line")

    # The transfer ends; the next import merges it and says nothing more of the directory.
    drop(inbound, "vxl_21_1_101_late.vlp", whole, age=0)
    second, said = run_import(door)
    checks.check(second.returncode == 0 and "1 imported, 0 refused" in said and "vxl_dir" not in said,
                 f"the next import merges the whole packet and passes the directory over ({said.strip()!r})")
    checks.check(table_standings(door).get(("21:1/101", MONTH)) == ["Joe Later"], "Beta's standings are the later ones")
    third, said = run_import(door)
    checks.check(third.returncode == 0 and "vxl_dir" not in said, f"and so does every import after ({said.strip()!r})")
except AssertionError as e:
    checks.check(False, f"stopped: {e}")
finally:
    if door:
        remove_door(door)
    spool.remove()
    bc.remove_bbs_user()
checks.finish()
