"""A save's wait during a flood: a hub (a league of ten leaves over bso) imports 2,000 signed
packets of one leaf (`vexlo --league-import`) while a save (`vexlo rename-player`, which takes the
door's lock as a caller's save does) starts. The hub checks the packets' signatures and relays
them off the lock and holds it only for the league table's write, so the save should hardly wait.

A save's time runs from its start to its new VEXLO.ply renamed into place (inotify), the last
thing it does under the lock; its hand-over to the mailer after the lock is left out, since
during an import the importer's hand-over takes the save's packet over and the save's own is
skipped. Its wait is that time with the import running less the same save's time alone in the
same run (the median of three saves just before). Two figures, each against a goal of < 200 ms:

- the save started at the same time as the import, the median of RUNS runs with their spread;
- the save started to meet the import's table write: at every millisecond of the AIM_MS before
  the import's VEXLEAGUE.DAT lands (timed in imports alone), pass after pass until HITS saves
  said they found the lock held (a sysop command says it waits); the median and the longest
  wait of those saves.
"""
import calendar
import os
import select
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import benchcall  # noqa: E402

from calltools import day_marks, write_player_file  # noqa: E402
from doorcall import faketime_env, remove_door  # noqa: E402
from leaguecall import make_bso_hub_door, write_flood  # noqa: E402

RUNS = 9
PACKETS = 2000
AIM_MS = 15
HITS = 5
PASSES = 5  # at the most
GOAL_MS = 200.0
CLOCK = "@2026-06-15 12:00:00"
HUB = ("21:1/1", "Hub BBS")
LEAVES = [(f"21:1/{n}", f"Board {n}") for n in range(100, 110)]
LEAF = LEAVES[0][0]
NAMES = ("Hal Hub", "Hal Hubbard")
PLAYER_FILE = "VEXLO.ply"
TABLE_FILE = "VEXLEAGUE.DAT"
WAITED = b"waiting for VEXLO.LCK"  # what a sysop command says when it finds the lock held
LIMIT = 60  # seconds for one program of the bench


class Hub:
    """The hub's door directory, its player file of one player whose name each save changes, and
    the inbound filled anew for each import with packets newer than the last import's."""

    def __init__(self):
        self.door = make_bso_hub_door(HUB, LEAVES)
        write_player_file(self.door, "06-15-2026", [{"name": NAMES[0], "total": 410, "best": 210,
                                                     "marks": day_marks(6, 2026, played={14, 15})}])
        self.env = dict(os.environ)
        self.env.update(faketime_env(CLOCK))
        self.watch = benchcall.FileEvents(self.door)
        self.saves = 0
        self.floods = 0

    def vexlo(self, *args):
        return subprocess.Popen([benchcall.VEXLO, *args], cwd=self.door, env=self.env, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE)

    def flood(self):
        """2,000 packets of one leaf in the inbound, a second apart, the newest newer than the last
        flood's newest (the one merged)."""
        first = calendar.timegm((2026, 6, 15, 10, 0, 0)) + self.floods
        self.floods += 1
        write_flood(os.path.join(self.door, "inb"), LEAF, "2026-06", PACKETS, first, "06-15-2026")

    def save(self):
        """One save: {"landed": seconds from its start to its player file in place, "ended": to its
        end, "held": whether it found the lock held}."""
        old, new = NAMES[self.saves % 2], NAMES[(self.saves + 1) % 2]
        self.saves += 1
        proc, began = self.start("rename-player", old, new)
        ended = wait_for(proc, self.watch)
        landed = self.watch.renamed.get(PLAYER_FILE)
        _, err = proc.communicate()
        if proc.returncode != 0 or not landed:
            raise RuntimeError(f"the save failed ({proc.returncode}: {err.decode(errors='replace')[-300:]})")
        return {"landed": landed[0] - began, "ended": ended - began, "held": WAITED in err}

    def start(self, *args):
        """vexlo with `args` started now, the directory's events until now left out: (process, when)."""
        self.watch(time.perf_counter())
        self.watch.renamed.clear()
        self.watch.opened.clear()
        began = time.perf_counter()
        return self.vexlo(*args), began

    def close(self):
        self.watch.close()
        remove_door(self.door)


def wait_for(proc, watch):
    """Reads the directory's events as they come until `proc` ends; the time it ended."""
    pidfd = os.pidfd_open(proc.pid)
    try:
        deadline = time.monotonic() + LIMIT
        while time.monotonic() < deadline:
            ready, _, _ = select.select([watch.fd, pidfd], [], [], 1)
            now = time.perf_counter()
            if watch.fd in ready:
                watch(now)
            if pidfd in ready:
                proc.wait()
                watch(time.perf_counter())
                return now
        proc.kill()
        raise RuntimeError(f"the save did not end within {LIMIT} s")
    finally:
        os.close(pidfd)


def finished_import(proc):
    out, err = proc.communicate(timeout=LIMIT)
    text = out.decode("latin-1")
    if proc.returncode != 0 or "1 imported, 0 refused" not in text:
        raise RuntimeError(f"the import went wrong ({proc.returncode}: {(text + err.decode('latin-1'))[-300:]!r})")


def import_alone(hub):
    """One import of a flood alone: (seconds from its start to its table in place, to its end)."""
    hub.flood()
    proc, began = hub.start("--league-import")
    ended = wait_for(proc, hub.watch)
    table = hub.watch.renamed.get(TABLE_FILE)
    finished_import(proc)
    if not table:
        raise RuntimeError("the import alone wrote no league table")
    return table[0] - began, ended - began


def one_run(hub, offset):
    """The save alone three times, then the flood with the save started `offset` seconds after the
    import: the save's figures with "wait", "alone" added, in seconds."""
    alone = statistics.median(hub.save()["landed"] for _ in range(3))
    hub.flood()
    began = time.perf_counter()
    importer = hub.vexlo("--league-import")
    while time.perf_counter() < began + offset:
        pass
    try:
        run = hub.save()
    finally:
        finished_import(importer)
    run.update(wait=run["landed"] - alone, alone=alone)
    return run


def aimed_runs(hub, table_at):
    """Saves started at every millisecond of the AIM_MS before the import's table lands, pass
    after pass until HITS of them found the lock held (or PASSES passes): (offset, run) of those."""
    offsets = [max(0.0, table_at - ms / 1000) for ms in range(AIM_MS, -1, -1)]
    hits = []
    for _ in range(PASSES):
        hits += [(offset, run) for offset in offsets for run in [one_run(hub, offset)] if run["held"]]
        if len(hits) >= HITS:
            break
    return hits


def ms(seconds):
    return seconds * 1000


def spread(values):
    return f"{ms(min(values)):.1f}-{ms(max(values)):.1f}"


def main():
    figure = f"a save's wait during a {PACKETS:,}-packet flood"
    hub = Hub()
    try:
        alone = [import_alone(hub) for _ in range(3)]
        table_at = statistics.median(table for table, _ in alone)
        import_time = statistics.median(whole for _, whole in alone)
        together = [one_run(hub, 0.0) for _ in range(RUNS)]
        hits = aimed_runs(hub, table_at)
    except (RuntimeError, subprocess.TimeoutExpired) as e:
        benchcall.failed(figure, str(e))
        return
    finally:
        hub.close()

    waits = [run["wait"] for run in together]
    wait = statistics.median(waits)
    held = sum(run["held"] for run in together)
    print(f"{figure}: a hub of ten leaves importing {PACKETS:,} packets of one leaf ({ms(import_time):.0f} ms "
          f"alone, its table in place at {ms(table_at):.0f} ms), a save (vexlo rename-player) started with it, "
          f"from its start to its player file in place less the same save alone "
          f"({ms(statistics.median(r['alone'] for r in together)):.1f} ms), median of {RUNS} runs: "
          f"{ms(wait):.1f} ms (runs {spread(waits)} ms; {held} found the lock held) (goal < {GOAL_MS:g} ms) "
          f"{benchcall.verdict(ms(wait) < GOAL_MS)}", flush=True)
    aimed = f"{figure}, the save started to meet the import's table write (every ms of the {AIM_MS} ms before it)"
    if not hits:
        benchcall.failed(aimed, f"no save found the lock held in {PASSES} passes")
        return
    hit_waits = [run["wait"] for _, run in hits]
    longest = max(hit_waits)
    print(f"{aimed}, the saves that found the lock held ({len(hits)}): median {ms(statistics.median(hit_waits)):.1f} ms, "
          f"the longest {ms(longest):.1f} ms (runs {spread(hit_waits)} ms) (goal < {GOAL_MS:g} ms) "
          f"{benchcall.verdict(ms(longest) < GOAL_MS)}", flush=True)


if __name__ == "__main__":
    main()
    raise SystemExit(benchcall.exit_status())
