"""CPU of calls that sit idle at a prompt: one call for 10 s (goal < 0.5 % of a core) and 100
calls at once for 10 s (goal < 5 % of a core in total), plus the peak resident memory of one
idle call (goal < 8 MB). Each call is the built vexlo on its own pty with a remote drop file."""
import os
import shutil
import sys
import time

sys.path.insert(0, os.path.dirname(__file__))
import benchcall  # noqa: E402

SECONDS = 10.0


def start_idle_calls(count):
    calls = []
    for _ in range(count):
        door = benchcall.make_door_dir()
        proc, master = benchcall.start_on_pty([benchcall.VEXLO, "--io=stdio", "DORINFO1.DEF"], door)
        calls.append((proc, master, door))
    for proc, master, _ in calls:
        benchcall.read_until(master, lambda d: b"\x1b[2J" in d, 3.0)
    time.sleep(0.5)  # let each settle at its first prompt
    return calls


def measure(calls):
    alive = [c for c in calls if c[0].poll() is None]
    if len(alive) != len(calls):
        return None
    before = sum(benchcall.cpu_seconds(p.pid) for p, _, _ in calls)
    time.sleep(SECONDS)
    if any(p.poll() is not None for p, _, _ in calls):
        return None
    return sum(benchcall.cpu_seconds(p.pid) for p, _, _ in calls) - before


def finish(calls):
    for proc, master, door in calls:
        benchcall.stop(proc, master)
        shutil.rmtree(door, ignore_errors=True)


def main():
    one = start_idle_calls(1)
    used = measure(one)
    rss = benchcall.peak_rss_kib(one[0][0].pid) if one[0][0].poll() is None else 0
    finish(one)
    if used is None:
        print("idle CPU, one call at a prompt for 10 s: FAIL (vexlo did not stay at a prompt)")
    else:
        share = used / SECONDS * 100
        print(f"idle CPU, one call at a prompt for 10 s: {share:.3f} % of a core "
              f"(goal < 0.5 %) {benchcall.verdict(share < 0.5)}")
    print(f"peak resident memory of one idle call: {rss / 1024:.1f} MB (goal < 8 MB) "
          f"{benchcall.verdict(0 < rss < 8 * 1024)}")

    many = start_idle_calls(100)
    used = measure(many)
    finish(many)
    if used is None:
        print("idle CPU, 100 calls at once for 10 s: FAIL (a call did not stay at its prompt)")
    else:
        share = used / SECONDS * 100
        print(f"idle CPU, 100 calls at once for 10 s: {share:.2f} % of a core in total "
              f"(goal < 5 %) {benchcall.verdict(share < 5.0)}")


if __name__ == "__main__":
    main()
