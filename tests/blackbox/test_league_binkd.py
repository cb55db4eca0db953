"""Three boards in one league over real binkd on 127.0.0.1: each board's door attaches its score
packet for the others in its binkley-style outbound, three binkd servers on free ports carry the
packets when each board's mailer polls (binkd -p), `vexlo --league-import` merges them, and every
board then shows one league ranking with all three boards' players; all three drew the same
letters for the month from the league key. Each board's web page and VEXLO.JSON carry the league's
block: after the import, the next save on every board shows all three boards' players there
(read back from Chromium's DOM where Chromium is installed, else from the page's own text)."""
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from doorcall import Call, Checks, remove_door, write_dropfile
from calltools import run_parallel
from leaguecall import KEY, league_import, league_screens, make_league_door, play_league_game, table_standings
import binkdcall as bc
import webtools as wt

FAKETIME = "@2026-06-15 12:00:00"
BOARDS = [("21:1/100", "Alpha BBS", "Joe Smith"), ("21:1/101", "Beta BBS", "Joe Smith"),
          ("21:1/102", "Gamma BBS", "Greta Gamma")]
NEWCOMERS = ["Nina Alpha", "Nils Beta", "Nora Gamma"]
WEB = ("[web]", "html = VEXLO.HTM", "json = VEXLO.JSON")

checks = Checks("league: three boards over binkd")


def play(door, caller, cfg_differs):
    def scenario(rec):
        dropfile = write_dropfile(door, "DORINFO", name=caller)
        log = os.path.join(door, "vexlo.log")
        call = Call(door, dropfile, mode="fd", console=False, faketime=FAKETIME, args=("--log", log))
        try:
            # The league plays one game a day whatever VEXLO.CFG says.
            play_league_game(call, door)
            rec.check(call.wait_exit(15) == 0, "the call ends with status 0")
            said = call.stderr() + open(log, errors="replace").read()
            rec.check(KEY not in said and KEY[:16] not in said, "the key is in no note and no log line")
            note = "the league Northern Lights plays 1 games a day with letter set 2"
            rec.check((note in said) == cfg_differs,
                      "one note when VEXLO.CFG differs from the league" if cfg_differs else "no note otherwise")
        finally:
            call.close()
    return scenario


def web_league(door):
    """The league block of a board's VEXLO.JSON, and the league ranking's (name, board) rows and
    the boards' FTN addresses as the page shows them."""
    with open(os.path.join(door, "VEXLO.JSON"), encoding="utf-8") as f:
        block = json.load(f)["league"]
    page = os.path.join(door, "VEXLO.HTM")
    html = wt.dump_dom(page) if wt.find_chromium() else open(page, encoding="utf-8").read()
    root = wt.parse_dom(html)
    rows, boards = [], []
    for table in root.find_all("table", "league-ranking"):
        for tr in table.find_all("tr"):
            cells = {td.classes()[-1]: td.all_text() for td in tr.find_all("td")}
            if "name" in cells:
                rows.append((cells["name"], cells["board"]))
    for table in root.find_all("table", "league-boards"):
        boards += [td.all_text() for td in table.find_all("td", "address")]
    return block, rows, boards


doors = [make_league_door(b[:2], [(o[0], o[1]) for o in BOARDS], transport="bso", outbound="outb",
                          inbound="inb", games=3 if i == 2 else 1, extra=WEB)
         for i, b in enumerate(BOARDS)]
spools = [bc.DoorSpool(d) for d in doors]
ports = bc.free_ports(len(BOARDS))
servers = []
try:
    if not os.path.exists(bc.BINKD):
        checks.check(False, "binkd is installed (tools/install-deps.sh adds it)")
        checks.finish()
    configs = [bc.binkd_config(s, b[0], p, [(o[0], op) for o, op in zip(BOARDS, ports) if o[0] != b[0]])
               for s, b, p in zip(spools, BOARDS, ports)]

    run_parallel(checks, [(b[1], play(d, b[2], i == 2)) for i, (d, b) in enumerate(zip(doors, BOARDS))])

    letters = [open(os.path.join(d, "VEXLO.DAT"), "rb").read() for d in doors]
    checks.check(len(letters[0]) == 31 * 268 and letters[0] == letters[1] == letters[2],
                 "all three boards drew the same VEXLO.DAT from the league key")
    for d, b in zip(doors, BOARDS):
        flows = sorted(f for f in os.listdir(os.path.join(d, "outb")) if f.endswith(".flo"))
        want = sorted(f"{int(o[0].split('/')[0].split(':')[1]):04x}{int(o[0].split('/')[1]):04x}.flo"
                      for o in BOARDS if o != b)
        checks.check(flows == want, f"{b[1]}: a file attach for each other member ({flows})")

    # binkd runs as the test's own user here, the owner of the doors' directories.
    servers += [bc.spawn_server(config, user=None) for config in configs]
    bc.wait_listening(ports)
    for d, config, b in zip(doors, configs, BOARDS):
        polled = bc.poll(config, user=None)
        checks.check(polled.returncode == 0, f"{b[1]}: binkd -p polled its links and ended")

    for d, b in zip(doors, BOARDS):
        arrived = sorted(f for f in os.listdir(os.path.join(d, "inb")) if f.startswith("vxl_"))
        checks.check(len(arrived) == 2, f"{b[1]}: both other boards' packets arrived ({arrived})")
        result = league_import(d, FAKETIME)
        out = result.stdout.decode("latin-1")
        checks.check(result.returncode == 0 and "2 imported, 0 refused" in out,
                     f"{b[1]}: vexlo --league-import merged both ({out.strip()!r} {result.stderr!r})")
        standings = table_standings(d)
        names = {board: standings.get((board, "2026-06")) for board, _, _ in BOARDS}
        checks.check(all(names[o[0]] == [o[2]] for o in BOARDS),
                     f"{b[1]}: the league table holds all three boards' players ({names})")
        checks.check(os.path.exists(os.path.join(d, "LEAGUE1.TXT")) and os.path.exists(os.path.join(d, "LEAGUE2.TXT")),
                     f"{b[1]}: both league bulletins written")

    # The web files follow the saves: before the boards exchanged packets, each one's league
    # block held its own player only.
    for d, b in zip(doors, BOARDS):
        block, _, _ = web_league(d)
        checks.check(block is not None and [(r["name"], r["board"]) for r in block["ranking"]] == [(b[2], b[1])],
                     f"{b[1]}: before the exchange VEXLO.JSON's league holds this board's player ({block})")

    # The next save on every board, a newcomer's game, publishes from the merged table.
    run_parallel(checks, [(b[1], play(d, n, i == 2)) for i, (d, b, n) in enumerate(zip(doors, BOARDS, NEWCOMERS))])
    if not wt.find_chromium():
        print("the page is read from its text: chromium is not installed "
              "(tools/install-deps.sh installs the Debian package as root)")
    for d, b, newcomer in zip(doors, BOARDS, NEWCOMERS):
        block, rows, board_ids = web_league(d)
        want = {(o[2], o[1]) for o in BOARDS} | {(newcomer, b[1])}
        ranking = block["ranking"] if block else []
        got = [(r["name"], r["board"]) for r in ranking]
        checks.check(set(got) == want and len(got) == len(want),
                     f"{b[1]}: VEXLO.JSON's league ranks all three boards' players and the newcomer ({got})")
        standings = table_standings(d)
        from_table = {(name, o[1]) for o in BOARDS for name in standings.get((o[0], "2026-06"), [])}
        checks.check(set(got) == from_table, f"{b[1]}: the league block is the league table's ({from_table})")
        totals = [r["total"] for r in ranking]
        checks.check(totals == sorted(totals, reverse=True) and [r["rank"] for r in ranking] == list(range(1, len(got) + 1)),
                     f"{b[1]}: ranked best first ({totals})")
        heard = {x["address"]: x["last_heard"] for x in block["boards"]} if block else {}
        checks.check(heard == {o[0]: "2026-06-15" for o in BOARDS},
                     f"{b[1]}: every board with the day it was last heard ({heard})")
        checks.check(rows == got, f"{b[1]}: the page's league ranking is the JSON's ({rows})")
        checks.check(sorted(board_ids) == sorted(o[0] for o in BOARDS), f"{b[1]}: the page lists the boards ({board_ids})")

    for d, b in zip(doors, BOARDS):
        players, boards, _ = league_screens(d, b[2], FAKETIME)
        if os.environ.get("LEAGUE_SHOW"):
            print(players + "\n" + boards)
        rows = players.splitlines()
        checks.check(sum("Joe Smith" in r for r in rows) == 2 and any("Greta Gamma" in r for r in rows),
                     f"{b[1]}: the league screen lists both Joe Smiths and Greta (two boards, two players)")
        for other in BOARDS:
            checks.check(other[1][:10] in players and other[1] in boards and other[0] in boards,
                         f"{b[1]}: the league screens name {other[1]}")
except AssertionError as e:
    checks.check(False, f"stopped: {e}")
finally:
    bc.tear_down(checks, servers, spools, doors, remove_door, tail=3000)
checks.finish()
