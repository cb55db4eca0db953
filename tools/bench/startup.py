"""Start-up as a caller feels it: from the exec of the built vexlo (remote call on a pty, local
files warm) to the first byte of its title screen, side by side in the same run with `cat` of the
same bytes on the same kind of line (goal: median < 1.5 x); and the monthly maintenance, vexldat
and the new player file, timed from the maintenance message to the title screen that follows it
(goal: median < 50 ms)."""
import os
import select
import statistics
import sys
import time
import tty

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import benchcall  # noqa: E402

RUNS = 100
MAINTENANCE_RUNS = 10
START_GOAL = 1.5
MAINTENANCE_GOAL_MS = 50.0


def spawn_on_pty(argv, cwd):
    """Starts argv on a fresh raw pty; returns (pid, master fd, the time just before the exec)."""
    master, slave = os.openpty()
    tty.setraw(slave)
    devnull = os.open(os.devnull, os.O_WRONLY)
    actions = [(os.POSIX_SPAWN_DUP2, slave, 0), (os.POSIX_SPAWN_DUP2, slave, 1),
               (os.POSIX_SPAWN_DUP2, devnull, 2)]
    old = os.getcwd()
    os.chdir(cwd)
    try:
        start = time.perf_counter_ns()
        pid = os.posix_spawnp(argv[0], argv, os.environ, file_actions=actions, setsid=True)
    finally:
        os.chdir(old)
    os.close(slave)
    os.close(devnull)
    return pid, master, start


def first_byte_ms(argv, cwd):
    pid, master, start = spawn_on_pty(argv, cwd)
    try:
        select.select([master], [], [], 5)
        took = (time.perf_counter_ns() - start) / 1e6
        return took
    finally:
        finish(pid, master)


def finish(pid, master):
    try:
        os.kill(pid, 15)
    except ProcessLookupError:
        pass
    benchcall.read_until(master, lambda d: False, 0.2)  # whatever it still says, as it ends
    os.close(master)
    os.waitpid(pid, 0)


def title_bytes(door):
    pid, master, _ = spawn_on_pty([benchcall.VEXLO, "--io=stdio", "DORINFO1.DEF"], door)
    try:
        return benchcall.read_until(master, lambda d: b"Your Choice" in d, 5)
    finally:
        finish(pid, master)


def start_up(door):
    screen = title_bytes(door)  # also runs the month's maintenance in this new door
    sample = os.path.join(door, "title.bin")
    with open(sample, "wb") as f:
        f.write(screen)
    vexlo = [benchcall.VEXLO, "--io=stdio", "DORINFO1.DEF"]
    cat = ["cat", "title.bin"]
    for _ in range(5):  # warm up the files and the programs
        first_byte_ms(vexlo, door)
        first_byte_ms(cat, door)
    door_times, cat_times = [], []
    for _ in range(RUNS):
        door_times.append(first_byte_ms(vexlo, door))
        cat_times.append(first_byte_ms(cat, door))
    return statistics.median(door_times), statistics.median(cat_times)


def maintenance_ms(door):
    """One call in a door whose month is over: the time from the maintenance message to the first
    bytes after it, which vexlo sends once vexldat and the new player file are done."""
    for name in os.listdir(door):
        if name.upper() in ("VEXLO.PLY", "VEXLO.DAT", "VEXLO.LCK"):
            os.remove(os.path.join(door, name))
    pid, master, _ = spawn_on_pty([benchcall.VEXLO, "--io=stdio", "DORINFO1.DEF"], door)
    try:
        benchcall.read_until(master, lambda d: b"Please Wait" in d, 5)
        begun = time.perf_counter_ns()
        select.select([master], [], [], 5)
        return (time.perf_counter_ns() - begun) / 1e6
    finally:
        finish(pid, master)


def main():
    door = benchcall.make_door_dir(remote=True)
    try:
        vexlo, cat = start_up(door)
        ratio = vexlo / cat
        print(f"exec to the first byte of the title screen through a pty, median: vexlo {vexlo:.2f} ms, "
              f"cat of the same bytes {cat:.2f} ms, {ratio:.2f} x (goal < {START_GOAL} x) "
              f"{benchcall.verdict(ratio < START_GOAL)}")
        runs = [maintenance_ms(door) for _ in range(MAINTENANCE_RUNS)]
        median = statistics.median(runs)
        print(f"monthly maintenance (vexldat and the new player file), median: {median:.1f} ms "
              f"(goal < {MAINTENANCE_GOAL_MS:.0f} ms) {benchcall.verdict(median < MAINTENANCE_GOAL_MS)}")
    finally:
        benchcall.remove_door_dir(door)


if __name__ == "__main__":
    main()
    raise SystemExit(benchcall.exit_status())
