"""CPU of a call idle in the middle of a game for 10 s (goal < 0.5 % of a core), and the peak
resident memory of a call that plays a whole game to its score (goal < 8 MB). One built vexlo
on a pty with a remote drop file, driven like a caller.

The game is taken from whatever its first deal asks: the choice for a letter, or the letter a
dealt wildcard stands for. To try the drive on a given day and letter file:
    game_call.py --date 2026-12-26 --seed 13
runs vexlo under libfaketime on that date (noon) with the letter file vexldat makes from that
seed, and says whether the day deals a wildcard first."""
import argparse
import datetime
import os
import subprocess
import sys
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
sys.path.insert(0, os.path.join(here, "..", "..", "tests", "blackbox"))
import benchcall  # noqa: E402
import doorcall  # noqa: E402

SECONDS = 10.0
# The two things the first deal of a game can ask.
CHOICE_PROMPT = "Put letter in Grid"
WILDCARD_PROMPT = "Pick a letter ( A to Z )"


def peak_rss_mb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) / 1024
    return None


def wait_for_first_deal(call, timeout):
    """Pumps until the game's first deal asks the caller something; returns what it asks."""
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        screen = call.caller.text()
        for prompt in (WILDCARD_PROMPT, CHOICE_PROMPT):
            if prompt in screen:
                return prompt
        if call.proc.poll() is not None:
            break
        call.pump(0.05)
    raise AssertionError(f"the game asked nothing within {timeout} s; screen was:\n{call.caller.text()}")


def door_for(date, seed):
    """A door directory, and the FAKETIME value for its calls. Without a seed the first call runs
    the month's maintenance (a letter file from the clock); with one, the letter file is vexldat's
    for that seed and a fresh player file of the month keeps it."""
    if seed is None:
        return doorcall.make_door(), None
    faketime = date.strftime("@%Y-%m-%d 12:00:00")
    door = doorcall.make_door(letters_seed=None)
    env = dict(os.environ)
    env.update(doorcall.faketime_env(faketime))
    subprocess.run([doorcall.VEXLDAT, "--seed", str(seed)], cwd=door, check=True, env=env,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=30)
    doorcall.seed_player_file(door, date.strftime("%m-%d-%Y"))
    return door, faketime


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--date", type=datetime.date.fromisoformat, help="the day of the call (YYYY-MM-DD)")
    parser.add_argument("--seed", type=int, help="vexldat's seed for the letter file")
    options = parser.parse_args()
    if options.date and options.seed is None:
        parser.error("--date needs --seed: the month's maintenance would make a letter file from the clock")
    date = options.date or datetime.date.today()

    door, faketime = door_for(date, options.seed)
    dropfile = doorcall.write_dropfile(door, "DORINFO")
    call = doorcall.Call(door, dropfile, faketime=faketime)
    try:
        call.expect("Your Choice", 15)
        game_letters = doorcall.letters(door, date.day, 1)
        if options.seed is not None:
            print(f"{date}: the first letter of the day's first game is {game_letters[0]!r}")
        call.send("3")
        wait_for_first_deal(call, 15)
        call.settle(0.3)
        before = benchcall.cpu_seconds(call.proc.pid)
        time.sleep(SECONDS)
        used = benchcall.cpu_seconds(call.proc.pid) - before
        share = used / SECONDS * 100
        print(f"idle CPU, one call in the middle of a game for {SECONDS:.0f} s: {share:.3f} % of a core "
              f"(goal < 0.5 %) {benchcall.verdict(share < 0.5)}", flush=True)

        doorcall.play_full_game(call, game_letters, timeout=15)
        call.expect("Play another Game", 30)
        peak = peak_rss_mb(call.proc.pid)
        print(f"peak resident memory of a call through a whole game and its scoring: {peak:.1f} MB "
              f"(goal < 8 MB) {benchcall.verdict(peak is not None and peak < 8)}")
    except AssertionError as e:
        benchcall.failed("a call through a whole game", e)
    finally:
        call.close()
        doorcall.remove_door(door)


if __name__ == "__main__":
    main()
    raise SystemExit(benchcall.exit_status())
