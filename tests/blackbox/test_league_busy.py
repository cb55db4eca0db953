"""A caller on a board of a ten-member league (bso) while the mailer holds nine members' busy
flags (as a binkd killed mid-session leaves them): the call's save never waits on a flag. Every
sleep the door asks of the kernel is traced (strace), and the call with nine busy members asks
for no more sleep than the same call without; its packet is attached for the free member at
once and queued for the nine, and the next `vexlo --league-import`, once the flags are gone,
attaches it for them too and empties the queue."""
import os
import re
import stat
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import doorcall as dc
from doorcall import Call, Checks, remove_door, write_dropfile
from leaguecall import league_import, make_league_door, play_league_game

FAKETIME = "@2026-06-15 12:00:00"
ALPHA = ("21:1/100", "Alpha BBS")
MEMBERS = [ALPHA] + [(f"21:1/{n}", f"Board {n}") for n in range(101, 111)]
BUSY = [m for m, _ in MEMBERS[2:]]  # nine of the ten others
STRACE = "/usr/bin/strace"

checks = Checks("league: nine busy members cost a caller nothing")


def flow_file(door, member):
    node = int(member.split("/")[1])
    return os.path.join(door, "outb", f"0001{node:04x}.flo")


def slept(trace):
    """Seconds of sleep the traced processes asked for (nanosleep, clock_nanosleep)."""
    total = 0.0
    for line in open(trace, errors="replace"):
        found = re.search(r"nanosleep\(.*?\{tv_sec=(\d+), tv_nsec=(\d+)\}", line)
        if found:
            total += int(found.group(1)) + int(found.group(2)) / 1e9
    return total


def traced_call(door, caller, trace):
    """One caller plays a game under strace; the door's whole call, as the BBS starts it."""
    wrapper = os.path.join(door, "traced-vexlo")
    with open(wrapper, "w") as f:
        f.write(f"#!/bin/sh\nexec {STRACE} -f -qq -e trace=nanosleep,clock_nanosleep -o {trace} {dc.VEXLO} \"$@\"\n")
    os.chmod(wrapper, 0o755)
    real, dc.VEXLO = dc.VEXLO, wrapper
    dropfile = write_dropfile(door, "DORINFO", name=caller)
    call = Call(door, dropfile, mode="fd", console=False, faketime=FAKETIME,
                args=("--log", os.path.join(door, "vexlo.log")))
    try:
        # Generous: a door that waits on the busy flags still gets there, and the trace says so.
        play_league_game(call, door, scores_timeout=120)
        return call.wait_exit(20)
    finally:
        call.close()
        dc.VEXLO = real


door = make_league_door(ALPHA, MEMBERS, transport="bso", outbound="outb", inbound="inb")
os.mkdir(os.path.join(door, "inb"))
os.mkdir(os.path.join(door, "outb"))
NAME = "vxl_21_1_100_202606.vlp"
# A member's copy goes out under the packet's name and its sequence.
SENT = "vxl_21_1_100_202606_"
packet = os.path.join(door, "league-packets", NAME)
try:
    if not os.path.exists(STRACE):
        checks.check(False, "strace is installed (tools/install-deps.sh adds it)")
        checks.finish()
    free_trace = os.path.join(door, "free.trace")
    status = traced_call(door, "Ann Archer", free_trace)
    checks.check(status == 0, "a call with every member free ends with status 0")
    attached = [m for m, _ in MEMBERS[1:] if os.path.exists(flow_file(door, m)) and
                SENT in open(flow_file(door, m)).read()]
    checks.check(len(attached) == 10, f"its packet is attached for all ten members ({attached})")

    # The mailer holds nine members' flags, left behind thirteen hours ago.
    stale = time.time() - 13 * 3600
    for member in BUSY:
        flag = flow_file(door, member)[:-4] + ".bsy"
        with open(flag, "w") as f:
            f.write("4242\n")
        os.utime(flag, (stale, stale))
    busy_trace = os.path.join(door, "busy.trace")
    status = traced_call(door, "Bob Baker", busy_trace)
    checks.check(status == 0, "a call with nine busy members ends with status 0")
    checks.check(os.path.exists(free_trace) and os.path.exists(busy_trace), "both calls were traced")
    free, busy = slept(free_trace), slept(busy_trace)
    checks.check(busy <= free + 0.01, f"and asks for no more sleep than the call without ({busy:.2f} s against {free:.2f} s)")
    table = open(packet, "rb").read().decode("cp437") if os.path.exists(packet) else ""
    checks.check("Bob Baker" in table, "the packet holds the second caller's game")
    queue = os.path.join(door, "VEXLEAGUE.QUE")
    queued = open(queue).read().splitlines()[1:] if os.path.exists(queue) else []
    checks.check(sorted(queued) == sorted(f"attach {m} vxl_21_1_100_202606.vlp" for m in BUSY),
                 f"the nine busy members' hand-offs are queued ({queued})")
    log = open(os.path.join(door, "vexlo.log"), errors="replace").read()
    checks.check("busy flag" in log and "13 h" in log and "tried again at the next save" in log,
                 "the log says which flags are held, since when, and that the packet waits")

    for member in BUSY:
        os.remove(flow_file(door, member)[:-4] + ".bsy")
    result = league_import(door, FAKETIME)
    out = result.stdout.decode("latin-1")
    checks.check(result.returncode == 0 and out.count("handed to the mailer") == 9,
                 f"the next import hands the packet to the nine ({out.strip()[-300:]!r})")
    checks.check(not os.path.exists(queue), "and the queue is empty")
    attached = [m for m, _ in MEMBERS[1:] if os.path.exists(flow_file(door, m)) and
                open(flow_file(door, m)).read().count(SENT) == 1]
    checks.check(len(attached) == 10, f"the packet is attached once for each of the ten ({attached})")
    leftover = [f for f in os.listdir(os.path.join(door, "outb")) if f.endswith(".bsy")]
    checks.check(not leftover, f"no busy flag of the door's is left ({leftover})")
finally:
    remove_door(door)
checks.finish()
