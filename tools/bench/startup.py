"""Start-up as a caller feels it: from the exec of the built vexlo (remote call on a pty, local
files warm) to the first byte of its title screen, side by side in the same run with `cat` of the
same bytes and with a trivial C program that writes them from its own array, on the same kind of
line; the three take turns start by start. The figure is the median of ROUNDS rounds, each
round's ratio taken within that round, with the rounds' spread (goal: median < 1.3 x cat). And
the monthly maintenance, vexldat and the new player file, timed from the maintenance message to
the title screen that follows it (goal: median < 50 ms)."""
import os
import select
import shutil
import statistics
import subprocess
import sys
import time
import tty

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import benchcall  # noqa: E402

ROUNDS = 5
RUNS = 40  # starts of each program a round
MAINTENANCE_RUNS = 10
START_GOAL = 1.3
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


def trivial_program(door, screen):
    """A C program that writes `screen` from an array of its own and waits to be ended, built in
    the door; None when no C compiler is installed."""
    compiler = shutil.which("cc") or shutil.which("gcc")
    if compiler is None:
        return None
    source = os.path.join(door, "title.c")
    with open(source, "w") as f:
        f.write("#include <unistd.h>\nstatic const unsigned char title[] = {")
        f.write(",".join(str(b) for b in screen))
        f.write("};\nint main(void) {\n    write(1, title, sizeof title);\n    pause();\n    return 0;\n}\n")
    program = os.path.join(door, "title")
    subprocess.run([compiler, "-O2", "-o", program, source], check=True, timeout=60)
    return program


def start_up(door):
    """Per round: (vexlo's median, cat's median, the C program's median or None)."""
    screen = title_bytes(door)  # also runs the month's maintenance in this new door
    if b"Your Choice" not in screen:
        # A door that cannot run says why at once; timing that would time the wrong screen.
        raise RuntimeError(f"vexlo showed no title screen: {screen[:200]!r}")
    sample = os.path.join(door, "title.bin")
    with open(sample, "wb") as f:
        f.write(screen)
    programs = {"vexlo": [benchcall.VEXLO, "--io=stdio", "DORINFO1.DEF"], "cat": ["cat", "title.bin"]}
    trivial = trivial_program(door, screen)
    if trivial:
        programs["c"] = [trivial]
    for _ in range(5):  # warm up the files and the programs
        for argv in programs.values():
            first_byte_ms(argv, door)
    rounds = []
    for _ in range(ROUNDS):
        times = {name: [] for name in programs}
        for _ in range(RUNS):
            for name, argv in programs.items():
                times[name].append(first_byte_ms(argv, door))
        rounds.append({name: statistics.median(t) for name, t in times.items()})
    return rounds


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
        rounds = start_up(door)
        ratios = [r["vexlo"] / r["cat"] for r in rounds]
        ratio = statistics.median(ratios)
        vexlo = statistics.median(r["vexlo"] for r in rounds)
        cat = statistics.median(r["cat"] for r in rounds)
        against_c = ""
        if all("c" in r for r in rounds):
            c_ratios = [r["vexlo"] / r["c"] for r in rounds]
            against_c = (f"; a trivial C program writing them {statistics.median(r['c'] for r in rounds):.2f} ms, "
                         f"{statistics.median(c_ratios):.2f} x (rounds {min(c_ratios):.2f}-{max(c_ratios):.2f} x)")
        print(f"exec to the first byte of the title screen through a pty, median of {ROUNDS} rounds of {RUNS}: "
              f"vexlo {vexlo:.2f} ms, cat of the same bytes {cat:.2f} ms, {ratio:.2f} x "
              f"(rounds {min(ratios):.2f}-{max(ratios):.2f} x){against_c} (goal < {START_GOAL} x cat) "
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
