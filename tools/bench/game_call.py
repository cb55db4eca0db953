"""CPU of a call idle in the middle of a game for 10 s (goal < 0.5 % of a core), and the peak
resident memory of a call that plays a whole game to its score (goal < 8 MB). One built vexlo
on a pty with a remote drop file, driven like a caller."""
import os
import sys
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
sys.path.insert(0, os.path.join(here, "..", "..", "tests", "blackbox"))
import benchcall  # noqa: E402
import doorcall  # noqa: E402

SECONDS = 10.0


def peak_rss_mb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) / 1024
    return None


def main():
    door = doorcall.make_door()
    dropfile = doorcall.write_dropfile(door, "DORINFO")
    call = doorcall.Call(door, dropfile)
    try:
        call.expect("Your Choice", 15)
        call.send("3")
        call.expect("Put letter in Grid", 15)
        call.settle(0.3)
        before = benchcall.cpu_seconds(call.proc.pid)
        time.sleep(SECONDS)
        used = benchcall.cpu_seconds(call.proc.pid) - before
        share = used / SECONDS * 100
        verdict = "PASS" if share < 0.5 else "FAIL"
        print(f"idle CPU, one call in the middle of a game for {SECONDS:.0f} s: {share:.3f} % of a core "
              f"(goal < 0.5 %) {verdict}")

        day = int(time.strftime("%d"))
        doorcall.play_full_game(call, doorcall.letters(door, day, 1), timeout=15)
        call.expect("Play another Game", 30)
        peak = peak_rss_mb(call.proc.pid)
        verdict = "PASS" if peak is not None and peak < 8 else "FAIL"
        print(f"peak resident memory of a call through a whole game and its scoring: {peak:.1f} MB "
              f"(goal < 8 MB) {verdict}")
    finally:
        call.close()
        doorcall.remove_door(door)


if __name__ == "__main__":
    main()
