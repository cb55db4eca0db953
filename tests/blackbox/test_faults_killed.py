"""vexlo killed with SIGKILL while it saves the player file, 200 times: the file is always the
old image or the new one, byte for byte, never a torn mix; whatever a kill leaves behind (a
temporary file, the lock file) does not stop the next call from saving.

The calls run under libfaketime at a hundred times speed, so the three-second pause before the
save takes 30 ms; each call quits its game at once and is killed at a random moment around the
save, measured beforehand on calls that are left to finish."""
import os
import random
import statistics
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import doorcall as dc  # noqa: E402
import faultcall as fc  # noqa: E402

KILLS = 200
FAST = fc.FAKE_NOW + " x100"
KEYS = "3" + fc.QUIT_GAME_KEYS + "N"
REGULARS = [{"name": f"Regular Player{n}", "total": 500 - 10 * n, "best": 50,
             "marks": fc.marks_with([1, 2])} for n in range(1, 8)]


def temporary_files(door):
    """The player file's temporaries (VEXLO.ply.XXXXXX)."""
    return sorted(n for n in os.listdir(door) if n.upper().startswith("VEXLO.PLY."))


def leftovers(door):
    """Temporaries of the player file and of the bulletins (BULLET1.TXT.XXXXXX, ...)."""
    return sorted(n for n in os.listdir(door)
                  if n.upper().startswith("VEXLO.PLY.") or ".TXT." in n.upper())


def to_the_save(door):
    """A call quitting its game; returns it once "Updating Score Files" has come."""
    call = fc.start_call(door, mode="fd", fake=FAST)
    call.expect("Your Choice", 10)
    call.send(KEYS)
    fc.expect_sent(call, "Updating Score Files", 10)
    return call


def measure(door, before):
    """One call left to finish: (seconds from the message to the new file, the new image)."""
    fc.write_player_file(door, before)
    call = to_the_save(door)
    start = time.monotonic()
    saved_at = None
    while b"View The Top" not in call.received and call.proc.poll() is None:
        if saved_at is None and fc.player_file(door) != before:
            saved_at = time.monotonic() - start
        call.pump(0.0003)
    status = call.wait_exit(10)
    call.close()
    if saved_at is None:
        saved_at = time.monotonic() - start
    return status, saved_at, fc.player_file(door)


def main():
    checks = dc.Checks("faults: killed while saving")
    door = fc.make_word_door(games=1, days=1, players=REGULARS)
    before = fc.player_file(door)
    try:
        runs = [measure(door, before) for _ in range(3)]
        checks.check(all(r[0] == 0 for r in runs), "the calls left to finish end with status 0")
        after = runs[0][2]
        checks.check(after != before and all(r[2] == after for r in runs),
                     "a finished call writes one new image, the same each time")
        checks.check(dc.player(door, "Jane Caller") is not None, "the new image holds the caller")
        save_moment = statistics.median(r[1] for r in runs)
        print(f"     the save comes {save_moment * 1000:.1f} ms after the message")

        random.seed(1)
        outcomes = {"old": 0, "new": 0, "torn": 0}
        most_temporaries = 0
        inside_writes = 0
        started = time.monotonic()
        for i in range(KILLS):
            fc.write_player_file(door, before)
            # Most kills in the few milliseconds around the save, some anywhere up to it.
            if i % 5:
                delay = save_moment + random.uniform(-0.010, 0.003)
            else:
                delay = random.uniform(0, save_moment + 0.004)
            call = to_the_save(door)
            temporaries_before = temporary_files(door)
            time.sleep(max(0.0, delay))
            call.proc.kill()
            call.proc.wait()
            call.close()
            image = fc.player_file(door)
            kind = "old" if image == before else "new" if image == after else "torn"
            outcomes[kind] += 1
            if kind == "torn":
                print(f"     kill {i + 1} after {delay * 1000:.1f} ms left a torn file "
                      f"({len(image)} bytes)")
            left = temporary_files(door)
            inside_writes += 1 if set(left) - set(temporaries_before) else 0
            most_temporaries = max(most_temporaries, len(left))
        seconds = time.monotonic() - started
        print(f"     {KILLS} kills in {seconds:.1f} s: {outcomes['old']} left the old file, "
              f"{outcomes['new']} the new one, {outcomes['torn']} a torn one; "
              f"{inside_writes} fell between the temporary file and the rename; at most "
              f"{most_temporaries} temporary player files at once")
        checks.check(outcomes["torn"] == 0, "every kill left the old file or the new one")
        checks.check(outcomes["old"] > 0 and outcomes["new"] > 0,
                     "the kills fell on both sides of the save")
        # Each save clears what the kills before it left, so one killed save's file at most.
        checks.check(most_temporaries <= 1, "temporary files left by kills do not pile up")

        # Bulletins are written outside the lock: their leftovers go once they are old.
        an_hour_before = time.mktime((2026, 3, 10, 11, 0, 0, 0, 0, -1))
        for name in leftovers(door):
            os.utime(os.path.join(door, name), (an_hour_before, an_hour_before))
        print(f"     left before the next call: {leftovers(door)}")

        # Whatever the kills left, the next call saves as usual.
        fc.write_player_file(door, before)
        call = fc.start_call(door, mode="pty", fake=FAST)
        call.expect("Your Choice", 10)
        call.send(KEYS)
        status = call.wait_exit(20)
        call.close()
        checks.check(status == 0, "the next call ends with status 0")
        checks.check(fc.player_file(door) == after, "the next call writes the new image")
        checks.check(not fc.file_problems(door), "the player file is sound")
        checks.check(not leftovers(door),
                     f"no temporary file is left after the next call {leftovers(door)}")
    except AssertionError as failure:
        checks.check(False, str(failure))
    finally:
        dc.remove_door(door)
    checks.finish()


if __name__ == "__main__":
    main()
