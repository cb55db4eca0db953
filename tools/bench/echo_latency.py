"""Key-to-echo latency through a pty: the kit's line input (the bench door, which echoes with
DoorReadLine) side by side with a minimal echo program (cat on a raw pty) in the same run.
Goal: median < 1 ms and under twice the minimal program's median."""
import os
import shutil
import statistics
import subprocess
import sys
import time
import tty

sys.path.insert(0, os.path.dirname(__file__))
import benchcall  # noqa: E402

KEYS = 500


def time_echoes(master, pairs):
    """Sends each key and waits for its echo; returns the latencies in ms."""
    times = []
    for key, echo in pairs:
        start = time.perf_counter_ns()
        os.write(master, key)
        got = b""
        while not got.endswith(echo):
            got += os.read(master, 256)
        times.append((time.perf_counter_ns() - start) / 1e6)
    return times


def key_pairs():
    # Type a letter, then rub it out, so the field never fills up.
    pairs = []
    for i in range(KEYS):
        pairs.append((b"a", b"a") if i % 2 == 0 else (b"\b", b"\b \b"))
    return pairs


def door_latency():
    door = benchcall.make_door_dir()
    proc, master = benchcall.start_on_pty([benchcall.BENCH_DOOR, "--io=stdio", "DORINFO1.DEF"], door)
    benchcall.read_until(master, lambda d: b"> " in d, 3.0)
    try:
        pairs = key_pairs()
        time_echoes(master, pairs[:20])  # warm up
        return time_echoes(master, pairs)
    finally:
        benchcall.stop(proc, master)
        shutil.rmtree(door, ignore_errors=True)


def minimal_latency():
    master, slave = os.openpty()
    tty.setraw(slave)
    proc = subprocess.Popen(["cat"], stdin=slave, stdout=slave, stderr=subprocess.DEVNULL,
                            start_new_session=True)
    os.close(slave)
    try:
        pairs = [(b"a", b"a")] * KEYS
        time_echoes(master, pairs[:20])
        return time_echoes(master, pairs)
    finally:
        benchcall.stop(proc, master)


def main():
    if not os.path.exists(benchcall.BENCH_DOOR):
        print(f"key-to-echo latency: FAIL ({benchcall.BENCH_DOOR} not built)")
        return
    minimal = minimal_latency()
    door = door_latency()
    door_median = statistics.median(door)
    minimal_median = statistics.median(minimal)
    ok = door_median < 1.0 and door_median < 2 * minimal_median
    print(f"key-to-echo latency through a pty, median: {door_median:.3f} ms, minimal echo program "
          f"{minimal_median:.3f} ms (goal < 1 ms and < 2 x minimal) {benchcall.verdict(ok)}")
    door.sort()
    print(f"key-to-echo latency, 90th percentile: {door[int(len(door) * 0.9)]:.3f} ms "
          f"(minimal {sorted(minimal)[int(len(minimal) * 0.9)]:.3f} ms)")


if __name__ == "__main__":
    main()
