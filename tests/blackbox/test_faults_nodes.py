"""Twenty calls at once on one door directory, as twenty BBS nodes sharing the door: each a
different caller, half on a pty and half on a socket, all typing their game ahead so that their
saves meet. Afterwards every caller has a row, no score is lost (theirs or the players' already
in the file), and the player file is exactly 4200 bytes and sound. Two days are played, so the
second round merges into the first round's file."""
import os
import sys
import threading

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import doorcall as dc  # noqa: E402
import faultcall as fc  # noqa: E402

CALLERS = [f"Node{n:02d} Caller" for n in range(1, 21)]
# Already in the file: their rows must come through every save untouched.
REGULARS = [{"name": f"Regular Player{n}", "total": 1000 - 100 * n, "best": 100,
             "marks": fc.marks_with([1, 2, 3])} for n in range(1, 6)]
QUICK_GAME = "3" + fc.QUIT_GAME_KEYS + "N"  # play, quit at once, no top scores
FULL_GAME = "3" + fc.full_game_keys() + "N"


def play(door, node, name, keys, fake, ready, go, outcome):
    call = fc.start_call(door, name=name, mode="pty" if node % 2 else "fd", node=node, fake=fake)
    try:
        call.expect("Your Choice", timeout=30)
        ready.wait()
        go.wait()
        call.send(keys)
        outcome[name] = call.wait_exit(60)
    except AssertionError as failure:
        outcome[name] = f"{failure}"
    finally:
        call.close()


def round_of_calls(door, day, full_players):
    """All twenty callers at once; `full_players` play a whole game, the others quit theirs."""
    fake = f"@2026-03-{day:02d} 12:00:00"
    ready = threading.Barrier(len(CALLERS) + 1)
    go = threading.Event()
    outcome = {}
    threads = []
    for node, name in enumerate(CALLERS, start=1):
        keys = FULL_GAME if name in full_players else QUICK_GAME
        t = threading.Thread(target=play, args=(door, node, name, keys, fake, ready, go, outcome))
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


def main():
    checks = dc.Checks("faults: twenty nodes at once")
    door = fc.make_word_door(games=1, days=1, players=REGULARS)
    expected = {name: {"total": 0, "best": 0, "days": []} for name in CALLERS}
    rounds = [(fc.DAY, CALLERS[0:5]), (fc.DAY + 1, CALLERS[3:8])]
    try:
        for day, full_players in rounds:
            outcome = round_of_calls(door, day, full_players)
            for name in CALLERS:
                checks.check(outcome.get(name) == 0,
                             f"day {day}: {name}'s call ended with status 0 ({outcome.get(name)})")
                figures = expected[name]
                if name in full_players:
                    figures["total"] += fc.WORDS_POINTS
                    figures["best"] = fc.WORDS_POINTS
                figures["days"].append(day)
            rows = dc.read_players(door) or []
            problems = fc.file_problems(door)
            checks.check(not problems, f"day {day}: player file sound {problems}")
            checks.check(os.path.getsize(os.path.join(door, "VEXLO.ply")) == 4200,
                         f"day {day}: player file 4200 bytes")
            for name in CALLERS:
                row = dc.player(door, name)
                figures = expected[name]
                if row is None:
                    checks.check(False, f"day {day}: {name} has a row")
                    continue
                played = [d for d in figures["days"] if row["marks"][d - 1] == "2"]
                checks.check((row["total"], row["best"]) == (figures["total"], figures["best"]) and
                             played == figures["days"],
                             f"day {day}: {name} has total {figures['total']}, best "
                             f"{figures['best']}, days {figures['days']} played "
                             f"(got {row['total']:g}, {row['best']:g}, {row['marks']})")
            for regular in REGULARS:
                row = dc.player(door, regular["name"])
                checks.check(row is not None and row["total"] == regular["total"] and
                             row["marks"] == regular["marks"],
                             f"day {day}: {regular['name']} kept his row")
            totals = [r["total"] for r in rows[1:]]
            checks.check(totals == sorted(totals, reverse=True), f"day {day}: rows ranked by total")
            checks.check(sum(1 for r in rows[1:] if r["name"] != "No One Yet") ==
                         len(CALLERS) + len(REGULARS), f"day {day}: one row per player")
            strays = [n for n in os.listdir(door) if n.upper().startswith("VEXLO.PLY.")]
            checks.check(not strays, f"day {day}: no temporary files left {strays}")
    finally:
        dc.remove_door(door)
    checks.finish()


if __name__ == "__main__":
    main()
