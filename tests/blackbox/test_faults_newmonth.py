"""A new month reached while the door holds last month's player file. The first call of the
month runs the monthly maintenance once: the new file's slot 1 is last month's leader with his
total and best game, slots 2..50 are empty and dated today, VEXLO.DAT is drawn afresh and
VEXLMAKE.DAT is gone. Several calls starting at the same moment run it once between them (the
door's lock), and every one of them keeps its row. A call that passes midnight into the new
month saves into last month's file, and the next call's maintenance crowns from it."""
import os
import re
import sys
import threading

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import doorcall as dc  # noqa: E402
import faultcall as fc  # noqa: E402

FEBRUARY = "02-20-2026"
MARCH_FIRST = "03-01-2026"
# Ten times speed: the game's pauses pass quickly, the date stays the 1st.
ON_MARCH_FIRST = "@2026-03-01 09:00:00 x10"
LEADER_MARKS = fc.marks_with([1, 2, 5, 20], month_days=28)
FEBRUARY_PLAYERS = [
    {"name": "February Leader", "total": 900, "best": 300, "marks": LEADER_MARKS,
     "played": FEBRUARY, "laston": FEBRUARY},
    {"name": "February Second", "total": 500, "best": 250,
     "marks": fc.marks_with([3], month_days=28), "played": FEBRUARY, "laston": FEBRUARY},
]
MAINTENANCE = "Running Monthly Maintenance for March"
LETTER_LINE = re.compile(rb"[A-Z*]{266}\r\n")
QUICK_GAME = "3" + fc.QUIT_GAME_KEYS + "N"


def february_door(**settings):
    door = dc.make_door(games=1, days=1, letters_seed=None, **settings)
    fc.write_word_letters(door)
    fc.write_player_file(door, fc.player_file_bytes(
        FEBRUARY_PLAYERS, champion=("January Champ", 700, 200, "0" * 31), stamp=FEBRUARY))
    with open(os.path.join(door, "VEXLMAKE.DAT"), "w") as f:
        f.write("marker\r\n")
    return door


def letters_drawn_afresh(door, old):
    data = open(os.path.join(door, "VEXLO.DAT"), "rb").read()
    lines_ok = len(data) == 31 * 268 and all(
        LETTER_LINE.fullmatch(data[i * 268:(i + 1) * 268]) for i in range(31))
    return lines_ok and data != old


def new_month_problems(door, leader_name, leader_total, leader_best, leader_marks, callers=()):
    """What is wrong with the new month's file: slot 1 the leader (his total where a player's
    best game goes), the callers' rows, the other slots empty and dated the 1st."""
    rows = dc.read_players(door)
    problems = list(fc.file_problems(door))
    champion = rows[0]
    wanted = {"name": leader_name, "played": MARCH_FIRST, "best": leader_total,
              "total": leader_best, "laston": MARCH_FIRST, "marks": leader_marks}
    if champion != wanted:
        problems.append(f"slot 1 is {champion}, not {wanted}")
    for n, row in enumerate(rows[1:], start=2):
        if row["name"] in callers:
            if row["played"] != MARCH_FIRST or row["marks"][0] != "2":
                problems.append(f"slot {n}: {row}")
            continue
        empty = {"name": "No One Yet", "played": MARCH_FIRST, "best": 0, "total": 0,
                 "laston": " " * 10, "marks": "0" * 31}
        if row != empty:
            problems.append(f"slot {n} is not empty: {row}")
    found = {r["name"] for r in rows[1:]}
    for name in callers:
        if name not in found:
            problems.append(f"{name} has no row")
    return problems


def first_call_of_the_month(checks):
    door = february_door()
    old_letters = open(os.path.join(door, "VEXLO.DAT"), "rb").read()
    call = fc.start_call(door, name="March Caller", fake=ON_MARCH_FIRST)
    try:
        call.expect("Your Choice", 20)
        checks.check(MAINTENANCE.encode() in call.received, "the first call shows the maintenance")
        problems = new_month_problems(door, "February Leader", 900, 300, LEADER_MARKS)
        checks.check(not problems, f"the new month's file: leader in slot 1, the rest empty "
                                   f"{problems}")
        checks.check(letters_drawn_afresh(door, old_letters), "VEXLO.DAT drawn afresh")
        checks.check(not os.path.exists(os.path.join(door, "VEXLMAKE.DAT")),
                     "VEXLMAKE.DAT deleted")
        call.send(QUICK_GAME)
        checks.check(call.wait_exit(20) == 0, "the first call ends with status 0")
        problems = new_month_problems(door, "February Leader", 900, 300, LEADER_MARKS,
                                      callers=["March Caller"])
        checks.check(not problems, f"the caller's row is in the new month's file {problems}")
        # The next call of the month finds the work done.
        letters = open(os.path.join(door, "VEXLO.DAT"), "rb").read()
        second = fc.start_call(door, name="Later Caller", fake=ON_MARCH_FIRST, node=2)
        second.expect("Your Choice", 20)
        checks.check(MAINTENANCE.encode() not in second.received,
                     "a later call of the month runs no maintenance")
        second.send(QUICK_GAME)
        checks.check(second.wait_exit(20) == 0, "the later call ends with status 0")
        second.close()
        checks.check(open(os.path.join(door, "VEXLO.DAT"), "rb").read() == letters,
                     "a later call keeps the month's letters")
        problems = new_month_problems(door, "February Leader", 900, 300, LEADER_MARKS,
                                      callers=["March Caller", "Later Caller"])
        checks.check(not problems, f"both callers' rows, the champion unchanged {problems}")
    except AssertionError as failure:
        checks.check(False, f"first call of the month: {failure}")
    finally:
        call.close()
        dc.remove_door(door)


def calls_at_once(checks, round_number, count=4):
    door = february_door()
    old_letters = open(os.path.join(door, "VEXLO.DAT"), "rb").read()
    names = [f"Simultaneous Caller{n}" for n in range(1, count + 1)]
    go = threading.Barrier(count)
    outcome = {}

    def one(node, name):
        go.wait()
        call = fc.start_call(door, name=name, mode="pty" if node % 2 else "fd", node=node,
                             fake=ON_MARCH_FIRST)
        try:
            call.expect("Your Choice", 30)
            call.send(QUICK_GAME)
            outcome[name] = (call.wait_exit(30), MAINTENANCE.encode() in call.received)
        except AssertionError as failure:
            outcome[name] = (str(failure), None)
        finally:
            call.close()

    threads = [threading.Thread(target=one, args=(n, name)) for n, name in enumerate(names, 1)]
    for t in threads:
        t.start()
    for t in threads:
        t.join(90)
    what = f"round {round_number}: {count} calls at once at a new month"
    try:
        checks.check(all(outcome.get(n, (None,))[0] == 0 for n in names),
                     f"{what}: every call ends with status 0 {outcome}")
        maintained = sum(1 for n in names if outcome.get(n, (None, None))[1])
        checks.check(maintained == 1, f"{what}: the maintenance ran once ({maintained} showed it)")
        problems = new_month_problems(door, "February Leader", 900, 300, LEADER_MARKS,
                                      callers=names)
        checks.check(not problems, f"{what}: leader in slot 1, every caller a row {problems}")
        checks.check(letters_drawn_afresh(door, old_letters), f"{what}: VEXLO.DAT drawn afresh")
        strays = [n for n in os.listdir(door) if n.upper().startswith("VEXLO.PLY.")]
        checks.check(not strays, f"{what}: no temporary files {strays}")
    finally:
        dc.remove_door(door)


def call_across_midnight(checks):
    """Starts on 28 February a few seconds before midnight, plays its game into 1 March."""
    door = february_door()
    call = fc.start_call(door, name="Night Owl", fake="@2026-02-28 23:59:57 x10")
    try:
        call.expect("Your Choice", 20)
        checks.check(MAINTENANCE.encode() not in call.received,
                     "a call on the month's last day runs no maintenance")
        call.settle(0.5, 1)  # past midnight: 5 s faked
        call.send("3" + fc.full_game_keys() + "N")
        checks.check(call.wait_exit(30) == 0, "the call across midnight ends with status 0")
        owl = dc.player(door, "Night Owl")
        checks.check(owl is not None and owl["total"] == fc.WORDS_POINTS and
                     owl["played"] == MARCH_FIRST and
                     owl["marks"][27] == "2",
                     f"the night owl's game counts for 28 February ({owl})")
        checks.check(dc.read_players(door)[0]["played"] == FEBRUARY,
                     "the February file was not turned over by the call across midnight")
        # Somebody's first call of March crowns February's leader, the night owl among them.
        nxt = fc.start_call(door, name="Early Bird", fake=ON_MARCH_FIRST, node=2)
        nxt.expect("Your Choice", 20)
        checks.check(MAINTENANCE.encode() in nxt.received, "the next call runs the maintenance")
        nxt.send(QUICK_GAME)
        checks.check(nxt.wait_exit(20) == 0, "the next call ends with status 0")
        nxt.close()
        problems = new_month_problems(door, "February Leader", 900, 300, LEADER_MARKS,
                                      callers=["Early Bird"])
        checks.check(not problems, f"February's leader crowned, the Owl not carried over "
                                   f"{problems}")
    except AssertionError as failure:
        checks.check(False, f"call across midnight: {failure}")
    finally:
        call.close()
        dc.remove_door(door)


def drop_during_maintenance(checks, mode):
    """The caller drops the line the moment the maintenance message arrives: the maintenance is
    done whole or not at all, and the next call of the month finds a proper new month."""
    door = february_door()
    before = fc.player_file(door)
    call = fc.start_call(door, name="Gone Caller", mode=mode, fake=ON_MARCH_FIRST)
    what = f"{mode}: line dropped during the maintenance"
    try:
        fc.expect_sent(call, "Running Monthly Maintenance", 20)
        call.hang_up()
        checks.check(call.wait_exit(10) == 0, f"{what}: exit status 0")
        after = fc.player_file(door)
        whole = not new_month_problems(door, "February Leader", 900, 300, LEADER_MARKS)
        checks.check(after == before or whole, f"{what}: last month's file or the whole new one")
        nxt = fc.start_call(door, name="Next Caller", fake=ON_MARCH_FIRST, node=2)
        nxt.expect("Your Choice", 20)
        nxt.send(QUICK_GAME)
        checks.check(nxt.wait_exit(20) == 0, f"{what}: the next call ends with status 0")
        nxt.close()
        problems = new_month_problems(door, "February Leader", 900, 300, LEADER_MARKS,
                                      callers=["Next Caller"])
        checks.check(not problems, f"{what}: the next call plays in a proper new month {problems}")
    except AssertionError as failure:
        checks.check(False, f"{what}: {failure}")
    finally:
        call.close()
        dc.remove_door(door)


def case_first_call_of_the_month(checks):
    first_call_of_the_month(checks)


def case_calls_at_once(checks):
    # Three rounds: the race for the lock goes a different way each time.
    for round_number in range(1, 4):
        calls_at_once(checks, round_number)


def case_call_across_midnight(checks):
    call_across_midnight(checks)


def case_drop_during_maintenance_pty(checks):
    drop_during_maintenance(checks, "pty")


def case_drop_during_maintenance_fd(checks):
    drop_during_maintenance(checks, "fd")


if __name__ == "__main__":
    dc.run_cases(dc.Checks("faults: a new month"), globals())
