"""The caller drops the line at every prompt of a call, on a pty (the terminal closes: end of file
and SIGHUP) and on an inherited socket (the peer closes). Each time the door must end within
about a second (the kit waits 18 ticks after "No Carrier"), with status 0, and keep what was
earned: a finished game's points even before "Play another Game?" is answered, the day marked
played when a game is cut short, earlier games' points; a call that earned nothing leaves the
player file as it was."""
import concurrent.futures
import os
import signal
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import doorcall as dc  # noqa: E402
import faultcall as fc  # noqa: E402

GAME = fc.full_game_keys()
PLAY_GAME = "3" + GAME
ONE_GAME_A_DAY = {"games": 1, "days": 3}
ONE_GAME_A_CALL = {"games": 1, "days": 1}
# Jane played today and left day 1 open: she is offered a makeup day.
JANE_PLAYED_TODAY = [{"name": "Jane Caller", "total": 120, "best": 120,
                      "marks": fc.marks_with([fc.DAY])}]
# Jane played every day up to yesterday: a further day can only be a day ahead.
JANE_UP_TO_DATE = [{"name": "Jane Caller", "total": 50, "best": 10,
                    "marks": fc.marks_with(range(1, fc.DAY))}]

UNTOUCHED = ("untouched",)


def row(total, best, day=fc.DAY):
    """Jane's row: her month total, best game, and the day marked played."""
    return ("row", total, best, day)


# name, door settings, players already in the file, emulation, steps (keys, then the text that
# shows the prompt has come), what the player file must hold afterwards.
SCENARIOS = [
    ("main menu", {}, [], 1, [("", "Your Choice")], UNTOUCHED),
    ("ANSI warning", {}, [], 0, [("", "leave ..(L)..")], UNTOUCHED),
    ("makeup offer", {}, JANE_PLAYED_TODAY, 1, [("", "MAKEUP A MISSED DAY?")], UNTOUCHED),
    ("wildcard prompt", {}, [], 1, [("", "Your Choice"), ("3", "Wildcard")], row(0, 0)),
    ("letter choice", {}, [], 1, [("", "Your Choice"), ("3P", "Put letter in Grid")], row(0, 0)),
    ("grid column", {}, [], 1, [("", "Your Choice"), ("3PG", "Grid Column")], row(0, 0)),
    ("grid row", {}, [], 1, [("", "Your Choice"), ("3PGA", "Grid Row")], row(0, 0)),
    ("sure prompt", {}, [], 1, [("", "Your Choice"), ("3PGA1", "Sure")], row(0, 0)),
    ("held letter choice", {}, [], 1, [("", "Your Choice"), ("3PS", "Use Saved letter")],
     row(0, 0)),
    ("which letter to discard", {}, [], 1,
     [("", "Your Choice"), ("3PSD", "Discard Saved letter or New letter")], row(0, 0)),
    ("discard sure", {}, [], 1, [("", "Your Choice"), ("3PSD", "Discard Saved"), ("S", "Sure")],
     row(0, 0)),
    ("really quit", {}, [], 1, [("", "Your Choice"), ("3PQY", "Really Quit")], row(0, 0)),
    ("grid not completed pause", {}, [], 1,
     [("", "Your Choice"), ("3PQYY", "Grid not completed")], row(0, 0)),
    # The grid is full and only the two last letters wait: the words are the caller's already.
    ("the 37th letter of a full grid", {}, [], 1,
     [("", "Your Choice"), ("3" + GAME[:-4], "Working on letter number : 37")], row(300, 300)),
    ("play another game", {}, [], 1, [("", "Your Choice"), (PLAY_GAME, "Play another Game?")],
     row(300, 300)),
    ("second game's first prompt", {}, [], 1,
     [("", "Your Choice"), (PLAY_GAME, "Play another Game?"), ("Y", "Put letter in Grid")],
     row(300, 300)),
    ("play another day", ONE_GAME_A_DAY, [], 1,
     [("", "Your Choice"), (PLAY_GAME, "Play Another Day ?")], row(300, 300)),
    ("the makeup day question", ONE_GAME_A_DAY, [], 1,
     [("", "Your Choice"), (PLAY_GAME, "Play Another Day ?"), ("Y", "What Day to Make Up?")],
     row(300, 300)),
    ("the play-ahead day question", ONE_GAME_A_DAY, JANE_UP_TO_DATE, 1,
     [("", "Your Choice"), (PLAY_GAME, "Play Another Day ?"), ("Y", "Play Ahead What Day?")],
     row(350, 300)),
    ("updating score files", ONE_GAME_A_CALL, [], 1,
     [("", "Your Choice"), (PLAY_GAME, "Updating Score Files")], row(300, 300)),
    ("view the top 12 scores", ONE_GAME_A_CALL, [], 1,
     [("", "Your Choice"), (PLAY_GAME, "View The Top 12 Scores? ")], row(300, 300)),
    ("press any key", ONE_GAME_A_CALL, [], 1,
     [("", "Your Choice"), (PLAY_GAME, "View The Top 12 Scores? "), ("Y", "Press Any Key")],
     row(300, 300)),
    ("a makeup day's game", {}, JANE_PLAYED_TODAY, 1,
     [("", "MAKEUP A MISSED DAY?"), ("Y", "Your Choice"), ("3", "Wildcard")],
     row(120, 120, day=1)),
]

SIGNALLED = ("main menu", "letter choice", "play another game", "the makeup day question")

# The kit waits 18 ticks after noticing the lost carrier; the rest is slack for a loaded machine.
EXIT_WITHIN = 2.5


def stray_temporary_files(door):
    return [n for n in os.listdir(door) if n.upper().startswith("VEXLO.PLY.")]


class Results:
    """The checks of one call, reported in order once every call has run."""

    def __init__(self):
        self.items = []
        self.seconds = 0.0

    def check(self, condition, what):
        self.items.append((bool(condition), what))


def run(mode, scenario, ending="drop"):
    """`ending` "drop": the caller's side closes; a signal name: the BBS sends that signal."""
    checks = Results()
    name, settings, players, emulation, steps, expected = scenario
    what = f"{mode}: line dropped at {name}" if ending == "drop" else f"{mode}: {ending} at {name}"
    door = fc.make_word_door(players=players, **settings)
    before = fc.player_file(door)
    call = fc.start_call(door, mode=mode, emulation=emulation)
    try:
        for keys, text in steps:
            call.send(keys)
            call.expect(text, timeout=15)
        call.settle(0.1, 1)  # into the wait behind the prompt
        if ending == "drop":
            call.hang_up()
        else:
            call.proc.send_signal(getattr(signal, ending))
        status, seconds = fc.timed_exit(call)
        checks.seconds = seconds
        checks.check(status == 0, f"{what}: exit status 0 (got {status})")
        checks.check(seconds <= EXIT_WITHIN, f"{what}: ended {seconds:.2f} s after the drop")
        after = fc.player_file(door)
        if expected[0] == "untouched":
            checks.check(after == before, f"{what}: player file unchanged")
        else:
            _, total, best, day = expected
            jane = dc.player(door, "Jane Caller")
            checks.check(jane is not None, f"{what}: the caller has a row")
            if jane:
                checks.check((jane["total"], jane["best"]) == (total, best),
                             f"{what}: total {total}, best {best} kept "
                             f"(got {jane['total']:g}, {jane['best']:g})")
                checks.check(jane["marks"][day - 1] == "2", f"{what}: day {day} marked played "
                             f"(marks {jane['marks']})")
        problems = fc.file_problems(door)
        checks.check(not problems, f"{what}: player file sound {problems}")
        checks.check(not stray_temporary_files(door), f"{what}: no temporary file left")
    except AssertionError as failure:
        checks.check(False, f"{what}: {failure}")
    finally:
        call.close()
        dc.remove_door(door)
    return checks


def run_all(checks, mode, ending):
    """Every scenario with the line dropped (`ending` "drop"), or, for the signalled ones, the
    BBS ending the door itself with that signal (its node is being shut down, or it saw the
    drop first)."""
    scenarios = [s for s in SCENARIOS if ending == "drop" or s[0] in SIGNALLED]
    # Calls in separate door directories do not meet; a few at a time keep the run short.
    with concurrent.futures.ThreadPoolExecutor(max_workers=3) as pool:
        results = list(pool.map(lambda s: run(mode, s, ending), scenarios))
    for result in results:
        for condition, what in result.items:
            checks.check(condition, what)
    slowest = max(result.seconds for result in results)
    print(f"     {mode}, {ending}: slowest end {slowest:.2f} s")


def case_drop_pty(checks):
    run_all(checks, "pty", "drop")


def case_drop_fd(checks):
    run_all(checks, "fd", "drop")


def case_sigterm_pty(checks):
    run_all(checks, "pty", "SIGTERM")


def case_sigterm_fd(checks):
    run_all(checks, "fd", "SIGTERM")


def case_sighup_pty(checks):
    run_all(checks, "pty", "SIGHUP")


def case_sighup_fd(checks):
    run_all(checks, "fd", "SIGHUP")


if __name__ == "__main__":
    dc.run_cases(dc.Checks("faults: dropped line"), globals())
