"""The in-process figures against their goals: reads the JSON that vexlo_bench wrote
(--benchmark_out) and prints one line per figure with PASS or FAIL; ends with status 1 when one
missed its goal or is missing from the run. Run by tools/bench.sh after vexlo_bench.

    goals.py RESULTS.json"""
import json
import sys

# name of the benchmark -> (what is compared, goal). "ms": its time a run, below the goal;
# "MB/s": its bytes a second, above the goal.
GOALS = {
    "BM_DictionaryCheck_AllInTheLargestFile": ("ms", 10.0),
    "BM_DictionaryCheck_LateInTheirFiles": ("ms", 10.0),
    "BM_DictionaryCheck_PlayedGrid": ("ms", 10.0),
    "Emulator/AnsiPlayScreen (goal > 50 MB/s)": ("MB/s", 50.0),
    "Emulator/PlainTextLines (goal > 50 MB/s)": ("MB/s", 50.0),
    "BM_LeagueImport_100PacketsOf50Rows": ("ms", 50.0),
    "BM_LeagueImport_1000SignedPackets": ("ms", 100.0),
    # A league of 10,000 boards: its member list taken up, every board's signed packet imported,
    # this board's save published (packet, table, league bulletins, web files' league block).
    "BM_LeagueSetUp_10000Boards": ("ms", 50.0),
    "BM_LeagueImport_10000Boards/iterations:3": ("ms", 1000.0),
    "BM_LeaguePublish_10000Boards/iterations:5": ("ms", 500.0),
}
# Figures without a goal, shown with their counter: a league of 50 boards over the dir transport,
# how many saves until every board holds every board's changed standings.
SHOWN = {
    "BM_League50Boards_FullMesh/iterations:1": ("saves_to_agree", "50 boards as a full mesh"),
    "BM_League50Boards_Hub/iterations:1": ("saves_to_agree", "50 boards with a hub"),
}
# A call start's league work: the cost with a league over the cost without one, below 1 ms; for
# a league of 100 boards on member lines of VEXLO.INI, and for 10,000 in a member list.
CALL_STARTS = [("BM_CallStart_LeagueNothingNew", "100 members in VEXLO.INI"),
               ("BM_CallStart_League10000Boards", "10,000 members in a member list")]
CALL_START_WITHOUT = "BM_CallStart_NoLeague"
CALL_START_GOAL_MS = 1.0
# How long a caller's save holds the door lock in a league: with 10,000 members within this much
# of the time with 10, the two saves taking turns (both are mostly the syncs of the player file
# and the packet).
LOCK_HOLD = "BM_SaveLockHeld_League10And10000Members/iterations:15"
LOCK_HOLD_GOAL = 1.5

TO_MS = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}


def runs_by_name(path):
    with open(path) as f:
        results = json.load(f)
    return {b["name"]: b for b in results.get("benchmarks", []) if b.get("run_type", "iteration") == "iteration"}


def real_ms(run):
    return run["real_time"] * TO_MS[run.get("time_unit", "ns")]


def main(path):
    try:
        runs = runs_by_name(path)
    except (OSError, ValueError) as e:
        print(f"in-process figures: FAIL (no results from vexlo_bench: {e})")
        return 1
    missed = 0

    def report(text, ok):
        nonlocal missed
        missed += 0 if ok else 1
        print(f"{text} {'PASS' if ok else 'FAIL'}")

    for name, (kind, goal) in GOALS.items():
        run = runs.get(name)
        if run is None:
            report(f"{name}: not in this run", False)
        elif kind == "ms":
            took = real_ms(run)
            report(f"{name}: {took:.3f} ms (goal < {goal:g} ms)", took < goal)
        else:
            rate = run.get("bytes_per_second", 0) / 1e6
            report(f"{name}: {rate:.0f} MB/s (goal > {goal:g} MB/s)", rate > goal)

    for name, (counter, what) in SHOWN.items():
        run = runs.get(name)
        if run is None:
            report(f"{what}: {name} not in this run", False)
        else:
            print(f"{what}: {run.get(counter, 0):.0f} saves until every board agrees ({real_ms(run):.0f} ms)")

    without, goal = CALL_START_WITHOUT, CALL_START_GOAL_MS
    for with_league, what in CALL_STARTS:
        if with_league in runs and without in runs:
            more = real_ms(runs[with_league]) - real_ms(runs[without])
            report(f"a call start's league work with nothing new in the inbound, {what}: +{more:.3f} ms "
                   f"({real_ms(runs[with_league]):.3f} against {real_ms(runs[without]):.3f}) "
                   f"(goal < {goal:g} ms more)", more < goal)
        else:
            report(f"a call start's league work: {with_league} or {without} not in this run", False)
    hold = runs.get(LOCK_HOLD)
    if hold and hold.get("small_lock_ms", 0) > 0:
        ratio = hold["large_lock_ms"] / hold["small_lock_ms"]
        report(f"a caller's save in a league, the door lock held (median): 10 members {hold['small_lock_ms']:.2f} ms, "
               f"10,000 members {hold['large_lock_ms']:.2f} ms, {ratio:.2f} x; the processor's time under it "
               f"{hold['small_cpu_ms']:.2f} and {hold['large_cpu_ms']:.2f} ms (goal < {LOCK_HOLD_GOAL:g} x)",
               ratio < LOCK_HOLD_GOAL)
    else:
        report(f"a caller's save's hold of the door lock: {LOCK_HOLD} not in this run", False)
    publish = runs.get("BM_LeaguePublish_10000Boards/iterations:5")
    if publish:
        print(f"the 10,000 boards' web files: page {publish.get('page_kb', 0):.0f} KB, "
              f"JSON {publish.get('json_kb', 0) / 1024:.1f} MB")
    return 1 if missed else 0


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__.strip())
    sys.exit(main(sys.argv[1]))
