"""Boards that sign their own packets: Alpha and Beta each make a key pair (`vexlo
league-keygen`), their shared member list carries both public keys, and Beta's save travels to
Alpha over real binkd and is merged. A fourth party that holds the league key forges a packet
"from Beta" with the highest sequence there is and rows no game can give, and signs another with
a key of its own: Alpha refuses both, and Beta's next real packet is still merged (nothing
froze)."""
import hashlib
import hmac
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from doorcall import VEXLO, Checks, remove_door, faketime_env
from calltools import day_marks, write_player_file
from leaguecall import KEY, ini_text, league_import, make_league_door, packet, table_standings
import binkdcall as bc

FAKETIME = "@2026-06-15 12:00:00"
TODAY = "06-15-2026"
ALPHA = ("21:1/100", "Alpha BBS")
BETA = ("21:1/101", "Beta BBS")
BOARDS = [ALPHA, BETA]
PLAYER = {"name": "Bea Beta", "total": 410, "best": 210, "marks": day_marks(6, 2026, played={14, 15})}

checks = Checks("league: each board signs its own packets")
bc.require_root_and_binkd(checks)


def vexlo(door, *args):
    return bc.run_vexlo(door, FAKETIME, *args)


def write_ini(door, board, members, spool):
    path = os.path.join(door, "VEXLO.INI")
    with open(path, "w", encoding="latin-1") as f:
        f.write(ini_text(board, members, transport="bso", outbound=spool.outb, inbound=spool.inb,
                         extra=(f"packets = {spool.packets}",)))
    os.chmod(path, 0o600)


spools = [bc.Spool(), bc.Spool()]
doors = []
servers = []
try:
    ports = bc.free_ports(2)
    for board, spool in zip(BOARDS, spools):
        spool.apply_guide_recipe()
        door = make_league_door(board, BOARDS, transport="bso", outbound=spool.outb, inbound=spool.inb,
                                extra=(f"packets = {spool.packets}",))
        write_player_file(door, TODAY, [PLAYER] if board == BETA else [])
        doors.append(door)
    alpha, beta = doors
    keys = {}
    for door, board in zip(doors, BOARDS):
        made = vexlo(door, "league-keygen")
        out = made.stdout.decode("latin-1")
        found = re.search(r"member = (\S+) (ed25519:[0-9a-f]{64}) (.+)", out)
        checks.check(made.returncode == 0 and found and found.group(1) == board[0],
                     f"{board[1]}: league-keygen makes a key pair and prints its member line ({out.strip()!r} {made.stderr!r})")
        keyfile = os.path.join(door, "VEXLEAGUE.KEY")
        checks.check(os.path.exists(keyfile) and os.stat(keyfile).st_mode & 0o077 == 0, f"{board[1]}: the key file is 0600")
        keys[board[0]] = found.group(2) if found else "ed25519:" + "0" * 64
    again = vexlo(beta, "league-keygen")
    checks.check(again.returncode == 1 and b"exists already" in again.stderr, "a second keygen keeps the first key")
    members = [(b[0], f"{keys[b[0]]} {b[1]}") for b in BOARDS]
    for door, board, spool in zip(doors, BOARDS, spools):
        write_ini(door, board, members, spool)
    configs = [bc.binkd_config(spools[0], ALPHA[0], ports[0], [(BETA[0], ports[1])]),
               bc.binkd_config(spools[1], BETA[0], ports[1], [(ALPHA[0], ports[0])])]
    servers = [bc.start_server(c, p) for c, p in zip(configs, ports)]

    saved = vexlo(beta, "rename-player", "Bea Beta", "Bea Signed")
    checks.check(saved.returncode == 0 and b"league" not in saved.stderr, f"Beta's save ({saved.stderr!r})")
    kept = os.path.join(spools[1].packets, "vxl_21_1_101_202606.vlp")
    sent = open(kept, "rb").read() if os.path.exists(kept) else b""
    checks.check(sent.startswith(b"VEXLO-LEAGUE 2\n") and b"\nsignature " in sent and b"\nhmac " not in sent,
                 "Beta's packet is signed with its own key")
    bc.poll(configs[1])
    first = league_import(alpha, FAKETIME)
    out = first.stdout.decode("latin-1")
    checks.check(first.returncode == 0 and "1 imported, 0 refused" in out, f"Alpha merges Beta's signed packet ({out.strip()!r})")
    checks.check(table_standings(alpha).get((BETA[0], "2026-06")) == ["Bea Signed"], "Alpha holds Beta's player")

    # The fourth party holds the league key, but not Beta's.
    forged = packet(BETA[0], "2026-06", 2 ** 64 - 1, [(9999999, 3, 9999, "06-15-2026", "Mallory")])
    with open(os.path.join(spools[0].inb, "vxl_21_1_101_202606.vlp"), "wb") as f:
        f.write(forged)
    refused = league_import(alpha, FAKETIME)
    out = refused.stdout.decode("latin-1")
    checks.check("0 imported, 1 refused" in out and "not signed with the board's own key" in out,
                 f"a packet forged with the league key is refused ({out.strip()!r})")
    # Signed, but with a key of the forger's own (openssl's Ed25519).
    body = (f"VEXLO-LEAGUE 2\nleague Northern Lights\nboard {BETA[0]}\nmonth 2026-06\nsequence 99999999999\n"
            "rows 1\nrow 800 1 800 06-15-2026 Mallory\n").encode()
    workdir = doors[0]
    pem, message = os.path.join(workdir, "forger.pem"), os.path.join(workdir, "forged.txt")
    with open(message, "wb") as f:
        f.write(body)
    subprocess.run(["openssl", "genpkey", "-algorithm", "ed25519", "-out", pem], check=True, capture_output=True)
    signature = subprocess.run(["openssl", "pkeyutl", "-sign", "-rawin", "-inkey", pem, "-in", message],
                               check=True, capture_output=True).stdout
    with open(os.path.join(spools[0].inb, "vxl_21_1_101_202606.vlp"), "wb") as f:
        f.write(body + b"signature " + signature.hex().encode() + b"\n")
    refused = league_import(alpha, FAKETIME)
    out = refused.stdout.decode("latin-1")
    checks.check("0 imported, 1 refused" in out and "signature is not the board's" in out,
                 f"a packet signed by another key than Beta's is refused ({out.strip()!r})")
    checks.check(table_standings(alpha).get((BETA[0], "2026-06")) == ["Bea Signed"], "Alpha's table is unchanged")

    saved = vexlo(beta, "rename-player", "Bea Signed", "Bea Later")
    bc.poll(configs[1])
    later = league_import(alpha, FAKETIME)
    out = later.stdout.decode("latin-1")
    checks.check("1 imported, 0 refused" in out and table_standings(alpha).get((BETA[0], "2026-06")) == ["Bea Later"],
                 f"Beta's next real packet is merged: the forgery froze nothing ({out.strip()!r})")
except AssertionError as e:
    checks.check(False, f"stopped: {e}")
finally:
    bc.tear_down(checks, servers, spools, doors, remove_door, tail=2000)
checks.finish()
