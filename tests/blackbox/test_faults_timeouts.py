"""The inactivity timeout and the time limit, with libfaketime running the clock sixty times
faster (a minute passes in a second; CLOCK_MONOTONIC, which the kit's tick clock reads, is faked
too). A caller with 21 minutes who idles is warned, then hung up on; a caller who keeps pressing
keys that the prompt ignores runs out of time; a caller whose connection dies without closing,
with output on its way, stops taking bytes and is counted gone. Every call ends with status 0,
and what the caller earned before is in the player file."""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import doorcall as dc  # noqa: E402
import faultcall as fc  # noqa: E402

FAST = fc.FAKE_NOW + " x60"
WARNING = "**** Warning - User inactivity timeout in 30 seconds."
TIMEOUT = "**** User inactivity timeout, Hanging Up..."
EXCEEDED = "**** Time Limit Exceeded. Call Back Tomorrow ****"


def seen_at(call, text, timeout):
    """Real seconds until `text` has been sent to the caller, or None."""
    start = time.monotonic()
    wanted = text.encode("latin-1")
    while time.monotonic() - start < timeout:
        if wanted in call.received:
            return time.monotonic() - start
        if call.proc.poll() is not None:
            call.pump(0.1)
            return time.monotonic() - start if wanted in call.received else None
        call.pump(0.02)
    return None


def idle_caller(mode):
    """A game played, then nothing pressed at "Play another Game?"."""
    results = []
    door = fc.make_word_door()
    call = fc.start_call(door, name="Idle Caller", mode=mode, minutes=21, fake=FAST)
    try:
        call.expect("Your Choice")
        call.send("3" + fc.full_game_keys())
        call.expect("Play another Game?")
        warned = seen_at(call, WARNING, 30)
        # 570 s of faked idling: 9.5 s at sixty times speed.
        results.append((warned is not None and 5 < warned < 20,
                        f"{mode}: idle warning after {warned} s real (570 s faked)"))
        timed_out = seen_at(call, TIMEOUT, 10)
        results.append((timed_out is not None and timed_out < 3,
                        f"{mode}: inactivity hang-up {timed_out} s real after the warning "
                        f"(30 s faked)"))
        status = call.wait_exit(10)
        results.append((status == 0, f"{mode}: idle call ends with status 0 ({status})"))
        row = dc.player(door, "Idle Caller")
        results.append((row is not None and row["total"] == fc.WORDS_POINTS and
                        row["marks"][fc.DAY - 1] == "2",
                        f"{mode}: the idle caller's game is saved ({row})"))
    except AssertionError as failure:
        results.append((False, f"{mode}: idle caller: {failure}"))
    finally:
        call.close()
        dc.remove_door(door)
    return results


def caller_out_of_time(mode):
    """A game played, a second begun, and keys the prompt ignores pressed every faked minute,
    so the caller never idles but the 21 minutes run out during the second game."""
    results = []
    door = fc.make_word_door()
    call = fc.start_call(door, name="Busy Caller", mode=mode, minutes=21, fake=FAST)
    try:
        call.expect("Your Choice")
        call.send("3" + fc.full_game_keys())
        call.expect("Play another Game?")
        call.send("Y")
        call.expect("Put letter in Grid")
        start = time.monotonic()
        exceeded = None
        while time.monotonic() - start < 40 and call.proc.poll() is None:
            call.send("x")  # not one of G, S, D, Q: ignored, but the caller is there
            if seen_at(call, EXCEEDED, 1.0) is not None:
                exceeded = time.monotonic() - start
                break
        results.append((exceeded is not None,
                        f"{mode}: time limit message after {exceeded} s real"))
        results.append((WARNING.encode() not in call.received,
                        f"{mode}: a caller pressing keys is never warned for idling"))
        status = call.wait_exit(10)
        results.append((status == 0, f"{mode}: call out of time ends with status 0 ({status})"))
        row = dc.player(door, "Busy Caller")
        results.append((row is not None and row["total"] == fc.WORDS_POINTS and
                        row["best"] == fc.WORDS_POINTS and row["marks"][fc.DAY - 1] == "2",
                        f"{mode}: the first game's points and the day are kept ({row})"))
        results.append((not fc.file_problems(door), f"{mode}: player file sound"))
    except AssertionError as failure:
        results.append((False, f"{mode}: caller out of time: {failure}"))
    finally:
        call.close()
        dc.remove_door(door)
    return results


def stalled_line(mode):
    """A game played, a second begun, then a burst of keys whose answers fill the socket while
    the caller's side reads nothing more: a connection gone dead without an end of file. After
    two faked minutes without a byte taken, the line counts as lost."""
    results = []
    door = fc.make_word_door()
    call = fc.start_call(door, name="Stalled Caller", mode=mode, minutes=21, fake=FAST)
    try:
        call.expect("Your Choice")
        call.send("3" + fc.full_game_keys())
        call.expect("Play another Game?")
        call.send("Y")
        call.expect("Put letter in Grid")
        # Quit? No. -- each answer redraws the prompt; thousands of them fill the socket.
        call.sock.sendall(b"QN" * 4000)
        start = time.monotonic()
        while call.proc.poll() is None and time.monotonic() - start < 20:
            time.sleep(0.1)  # reading nothing
        ended = call.proc.poll() is not None
        results.append((ended, f"{mode}: a stalled line ends the call "
                               f"({time.monotonic() - start:.1f} s real)"))
        status = call.wait_exit(10) if ended else None
        results.append((status == 0, f"{mode}: stalled call ends with status 0 ({status})"))
        row = dc.player(door, "Stalled Caller")
        results.append((row is not None and row["total"] == fc.WORDS_POINTS and
                        row["marks"][fc.DAY - 1] == "2",
                        f"{mode}: the stalled caller's first game and day are kept ({row})"))
    except AssertionError as failure:
        results.append((False, f"{mode}: stalled line: {failure}"))
    finally:
        call.close()
        dc.remove_door(door)
    return results


# Each call is a case of its own; ctest runs them side by side.
def report(checks, results):
    for condition, what in results:
        checks.check(condition, what)


def case_idle_caller_pty(checks):
    report(checks, idle_caller("pty"))


def case_idle_caller_fd(checks):
    report(checks, idle_caller("fd"))


def case_caller_out_of_time_pty(checks):
    report(checks, caller_out_of_time("pty"))


def case_caller_out_of_time_fd(checks):
    report(checks, caller_out_of_time("fd"))


def case_stalled_line_fd(checks):
    report(checks, stalled_line("fd"))


if __name__ == "__main__":
    dc.run_cases(dc.Checks("faults: time limit and inactivity"), globals())
