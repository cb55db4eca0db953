"""Twenty calls at once on one door directory, as twenty BBS nodes sharing the door: each a
different caller, half on a pty and half on a socket, all typing their game ahead so that their
saves meet. Afterwards every caller has a row, no score is lost (theirs or the players' already
in the file), and the player file is exactly 4200 bytes and sound. Two days are played, so the
second round merges into the first round's file; on a third day some callers drop their line
mid-game and some calls are killed outright while the others save."""
import os
import random
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import doorcall as dc  # noqa: E402
import faultcall as fc  # noqa: E402

CALLERS = [f"Node{n:02d} Caller" for n in range(1, 21)]
# Already in the file: their rows must come through every save untouched.
REGULARS = [{"name": f"Regular Player{n}", "total": 1000 - 100 * n, "best": 100,
             "marks": fc.marks_with([1, 2, 3])} for n in range(1, 6)]
QUICK_GAME = "3" + fc.QUIT_GAME_KEYS + "N"  # play, quit at once, no top scores
FULL_GAME = "3" + fc.full_game_keys() + "N"
KEPT_PREFIX = "VEXLO.ply.kept-"


def play(door, node, name, plan, fake, ready, go, outcome):
    """plan: ("finish", keys), ("drop", keys, seconds) or ("kill", keys, seconds)."""
    call = fc.start_call(door, name=name, mode="pty" if node % 2 else "fd", node=node, fake=fake)
    try:
        call.expect("Your Choice", timeout=30)
        ready.wait()
        go.wait()
        call.send(plan[1])
        if plan[0] == "finish":
            outcome[name] = call.wait_exit(60)
            return
        end = time.monotonic() + plan[2]
        while time.monotonic() < end:
            call.pump(0.02)
        if plan[0] == "drop":
            call.hang_up()
            outcome[name] = call.wait_exit(60)
        else:
            call.proc.kill()
            outcome[name] = call.proc.wait()
    except AssertionError as failure:
        outcome[name] = f"{failure}"
    finally:
        call.close()


def round_of_calls(door, day, plans):
    """All twenty callers at once, each following its plan."""
    fake = f"@2026-03-{day:02d} 12:00:00"
    ready = threading.Barrier(len(CALLERS) + 1)
    go = threading.Event()
    outcome = {}
    threads = []
    for node, name in enumerate(CALLERS, start=1):
        t = threading.Thread(target=play,
                             args=(door, node, name, plans[name], fake, ready, go, outcome))
        t.start()
        threads.append(t)
    try:
        ready.wait(timeout=60)
    except threading.BrokenBarrierError:
        pass
    go.set()
    for t in threads:
        t.join(120)
    return outcome


def kept_rows(door):
    """The callers' rows kept beside the table by saves that outwaited the lock on a loaded
    machine: the door's promise is that the next call's save merges them, so a score kept there
    is not lost."""
    rows = {}
    for name in os.listdir(door):
        if name.startswith(KEPT_PREFIX):
            kept = dc.read_players_file(os.path.join(door, name))
            if kept and len(kept) > 1:
                rows[kept[1]["name"]] = kept[1]
    return rows


def check_file(checks, door, day, expected):
    """expected: name -> (total, best, days that must be marked, days that may be marked)."""
    rows = dc.read_players(door) or []
    kept = kept_rows(door)
    problems = fc.file_problems(door)
    checks.check(not problems, f"day {day}: player file sound {problems}")
    checks.check(os.path.getsize(os.path.join(door, "VEXLO.ply")) == 4200,
                 f"day {day}: player file 4200 bytes")
    if kept:
        print(f"note day {day}: kept beside the table for the next call: {sorted(kept)}")
    for name in CALLERS:
        row = kept.get(name) or dc.player(door, name)
        total, best, days, maybe = expected[name]
        if row is None:
            checks.check(False, f"day {day}: {name} has a row")
            continue
        played = {d for d in range(1, 32) if row["marks"][d - 1] == "2"}
        checks.check((row["total"], row["best"]) == (total, best) and
                     set(days) <= played <= set(days) | set(maybe),
                     f"day {day}: {name} has total {total}, best {best}, days {sorted(days)} "
                     f"played (got {row['total']:g}, {row['best']:g}, {row['marks']})")
    for regular in REGULARS:
        row = dc.player(door, regular["name"])
        checks.check(row is not None and row["total"] == regular["total"] and
                     row["marks"] == regular["marks"],
                     f"day {day}: {regular['name']} kept his row")
    totals = [r["total"] for r in rows[1:]]
    checks.check(totals == sorted(totals, reverse=True), f"day {day}: rows ranked by total")
    named = {r["name"] for r in rows[1:] if r["name"] != "No One Yet"}
    checks.check(sum(1 for r in rows[1:] if r["name"] != "No One Yet") == len(named) and
                 len(named | set(kept)) == len(CALLERS) + len(REGULARS),
                 f"day {day}: one row per player")
    strays = [n for n in os.listdir(door)
              if n.upper().startswith("VEXLO.PLY.") and not n.startswith(KEPT_PREFIX)]
    checks.check(len(strays) <= 1, f"day {day}: temporary files do not pile up {strays}")


def main():
    checks = dc.Checks("faults: twenty nodes at once")
    door = fc.make_word_door(games=1, days=1, players=REGULARS)
    expected = {name: [0, 0, set(), set()] for name in CALLERS}
    try:
        for day, full_players in ((fc.DAY, CALLERS[0:5]), (fc.DAY + 1, CALLERS[3:8])):
            plans = {name: ("finish", FULL_GAME if name in full_players else QUICK_GAME)
                     for name in CALLERS}
            outcome = round_of_calls(door, day, plans)
            for name in CALLERS:
                checks.check(outcome.get(name) == 0,
                             f"day {day}: {name}'s call ended with status 0 ({outcome.get(name)})")
                if name in full_players:
                    expected[name][0] += fc.WORDS_POINTS
                    expected[name][1] = fc.WORDS_POINTS
                expected[name][2].add(day)
            check_file(checks, door, day, expected)

        # Day 12: eight finish a whole game, six drop the line while placing letters, six are
        # killed at random moments of their quick game, the save among them.
        day = fc.DAY + 2
        random.seed(12)
        plans = {}
        for i, name in enumerate(CALLERS):
            if i < 8:
                plans[name] = ("finish", FULL_GAME)
            elif i < 14:
                plans[name] = ("drop", "3" + fc.full_game_keys()[:1 + 4 * (i - 6)],
                               random.uniform(0.2, 0.6))
            else:
                plans[name] = ("kill", QUICK_GAME, random.uniform(0.5, 10.0))
        outcome = round_of_calls(door, day, plans)
        for name in CALLERS:
            kind = plans[name][0]
            want = -9 if kind == "kill" else 0
            checks.check(outcome.get(name) == want,
                         f"day {day}: {name}'s call ({kind}) ended with {want} "
                         f"({outcome.get(name)})")
            if kind == "finish":
                expected[name][0] += fc.WORDS_POINTS
                expected[name][1] = fc.WORDS_POINTS
            if kind == "kill":
                expected[name][3].add(day)  # killed before or after its save
            else:
                expected[name][2].add(day)
        check_file(checks, door, day, expected)
    finally:
        dc.remove_door(door)
    checks.finish()


if __name__ == "__main__":
    main()
