"""A league of 50 boards over Debian's binkd on the loopback: 50 door directories, each with its
own spool and its own binkd server (/usr/sbin/binkd as the package's user ftn, on a port of its
own on 127.0.0.1, started here and stopped after), as a full mesh (every board's binkd knows the
49 others) and with a hub (each leaf's binkd knows the hub alone). Every board makes one change,
a save of a player's score (`vexlo rename-player`, the 50 boards at once); then rounds of every
board's mailer polling its links (`binkd -p`, the 50 at once) and every board's
`vexlo --league-import` (the 50 at once), until every board's VEXLEAGUE.DAT holds the same
standings of the month byte for byte, with every board's change in them. The figures: the rounds
that took and the wall time from the first save to the agreement, the median of RUNS runs (each
in a league of its own) with the runs' spread; the goal is that every board agrees within
ROUND_LIMIT rounds. Runs as root, where Debian's binkd and its user ftn are installed."""
import os
import statistics
import subprocess
import sys
import time
from concurrent.futures import ThreadPoolExecutor

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import benchcall  # noqa: E402

os.environ.setdefault("VEXLO_BIN", benchcall.VEXLO)  # the test helpers run the bench's build
import binkdcall as bc  # noqa: E402
from calltools import day_marks, write_player_file  # noqa: E402
from doorcall import faketime_env  # noqa: E402

BOARDS = 50
RUNS = 3
ROUND_LIMIT = 10
CLOCK = "@2026-06-15 12:00:00"
TODAY = "06-15-2026"
MONTH = "2026-06"
HUB = "21:1/1"


def league_boards():
    """The hub first, then the 49 others; the hub is a board like the others in the full mesh."""
    return [(HUB, "Hub BBS")] + [(f"21:1/{100 + n}", f"Board {n:02}") for n in range(1, BOARDS)]


def player(n):
    return f"Player {n:02}"


def run_in_door(env, door, args):
    return subprocess.run([bc.VEXLO, *args], cwd=door, env=env, capture_output=True, timeout=120)


def agreed(mesh):
    """Whether every board holds the same standings of the month, every board's change in them."""
    standings = [bc.standings_lines(door, MONTH) for door in mesh.doors]
    changed = [f" {player(n)}".encode() for n in range(BOARDS)]
    return all(s == standings[0] for s in standings) and all(
        any(line.startswith(b"row ") and line.endswith(name) for line in standings[0]) for name in changed)


def one_run(hub):
    """One league of its own: {"rounds", "seconds", "saves", "import_max"} or a string saying what
    went wrong."""
    boards = league_boards()
    mesh = bc.Mesh(boards, hub=HUB if hub else None)
    env = dict(os.environ)
    env.update(faketime_env(CLOCK))
    try:
        for n, door in enumerate(mesh.doors):
            write_player_file(door, TODAY, [{"name": f"Plain {n:02}", "total": 410 + n, "best": 210,
                                             "marks": day_marks(6, 2026, played={14, 15})}])
        mesh.start()
        with ThreadPoolExecutor(BOARDS) as pool:
            began = time.perf_counter()
            saved = list(pool.map(lambda n: run_in_door(env, mesh.doors[n],
                                                        ["rename-player", f"Plain {n:02}", player(n)]), range(BOARDS)))
            saves = time.perf_counter() - began
            trouble = next((r for r in saved if r.returncode != 0), None)
            if trouble is not None:
                return f"a save failed: {trouble.stderr.decode(errors='replace')[-300:]}"
            import_max = 0.0
            for rounds in range(1, ROUND_LIMIT + 1):
                polled = list(pool.map(bc.poll, mesh.configs))
                if any(p.returncode != 0 for p in polled):
                    return f"binkd -p failed in round {rounds}"
                imported = list(pool.map(lambda door: timed(run_in_door, env, door, ["--league-import"]),
                                         mesh.doors))
                if any(r.returncode != 0 for r, _ in imported):
                    return f"an import failed in round {rounds}"
                import_max = max([import_max] + [took for _, took in imported])
                if agreed(mesh):
                    return {"rounds": rounds, "seconds": time.perf_counter() - began, "saves": saves,
                            "import_max": import_max}
        return f"the boards still differ after {ROUND_LIMIT} rounds"
    finally:
        mesh.tear_down()


def timed(function, *args):
    began = time.perf_counter()
    result = function(*args)
    return result, time.perf_counter() - began


def spread(runs, key, digits):
    values = [run[key] for run in runs]
    return f"{min(values):.{digits}f}-{max(values):.{digits}f}"


def report(topology, hub):
    figure = f"50 boards over binkd on loopback, {topology}"
    runs = []
    for _ in range(RUNS):
        run = one_run(hub)
        if isinstance(run, str):
            benchcall.failed(figure, run)
            return
        runs.append(run)

    def median(key):
        return statistics.median(run[key] for run in runs)
    print(f"{figure} (a binkd each, one save on every board, then rounds of every board's binkd -p and "
          f"vexlo --league-import), median of {len(runs)} runs: {median('rounds'):g} rounds (runs "
          f"{spread(runs, 'rounds', 0)}), {median('seconds'):.2f} s from the first save to every board "
          f"holding the same standings byte for byte (runs {spread(runs, 'seconds', 2)} s; the 50 saves "
          f"{median('saves'):.2f} s, the slowest import {median('import_max'):.2f} s) "
          f"(goal: every board agrees within {ROUND_LIMIT} rounds) {benchcall.verdict(True)}", flush=True)


def main():
    if os.geteuid() != 0 or not bc.have_binkd():
        benchcall.failed("50 boards over binkd on loopback",
                         "runs as root with Debian's binkd and its user ftn (tools/install-deps.sh)")
        return
    report("as a full mesh", hub=False)
    report("with a hub", hub=True)


if __name__ == "__main__":
    main()
    raise SystemExit(benchcall.exit_status())
