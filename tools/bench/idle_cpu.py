"""CPU and memory of calls that sit idle at a prompt: one call for 10 s (goal < 0.5 % of a core,
peak resident memory < 8 MB), and 1000 calls at once for 10 s, each the built vexlo on its own
socket pair as a BBS's socket door would run it (goal < 5 % of one core in total), with the
memory they take together: the sum of their proportional set sizes (shared pages counted once
across them all) and of their resident sizes."""
import os
import select
import socket
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import benchcall  # noqa: E402

SECONDS = 10.0
MANY = 1000


def start_call(door):
    ours, theirs = socket.socketpair()
    proc = subprocess.Popen([benchcall.VEXLO, f"--io=fd:{theirs.fileno()}", "DORINFO1.DEF"], cwd=door,
                            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                            pass_fds=(theirs.fileno(),), start_new_session=True)
    theirs.close()
    return proc, ours


def wait_for_menus(calls, timeout):
    """Reads every line until its menu prompt has come; False if one did not in time."""
    poller = select.poll()
    waiting = {}
    for proc, line in calls:
        poller.register(line.fileno(), select.POLLIN)
        waiting[line.fileno()] = (line, b"")
    end = time.monotonic() + timeout
    while waiting and time.monotonic() < end:
        for fd, _ in poller.poll(200):
            line, got = waiting[fd]
            chunk = line.recv(65536)
            got += chunk
            if b"Your Choice" in got or not chunk:
                poller.unregister(fd)
                del waiting[fd]
            else:
                waiting[fd] = (line, got)
    return not waiting


def memory_kib(pid):
    """(proportional set size, resident set size) in KiB."""
    pss = rss = 0
    with open(f"/proc/{pid}/smaps_rollup") as f:
        for text in f:
            if text.startswith("Pss:"):
                pss = int(text.split()[1])
            elif text.startswith("Rss:"):
                rss = int(text.split()[1])
    return pss, rss


def idle_share(calls):
    """Share of one core the calls used together over SECONDS, in %; None if one ended."""
    if any(p.poll() is not None for p, _ in calls):
        return None
    before = sum(benchcall.cpu_seconds(p.pid) for p, _ in calls)
    time.sleep(SECONDS)
    if any(p.poll() is not None for p, _ in calls):
        return None
    return (sum(benchcall.cpu_seconds(p.pid) for p, _ in calls) - before) / SECONDS * 100


def finish(calls):
    for proc, line in calls:
        line.close()  # the caller hangs up: each door ends by itself
    for proc, _ in calls:
        try:
            proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            benchcall.end(proc)


def main():
    door = benchcall.make_door_dir(remote=True)
    try:
        # The first call runs the month's maintenance; the others find it done.
        one = [start_call(door)]
        ok = wait_for_menus(one, 15)
        time.sleep(0.5)
        share = idle_share(one) if ok else None
        rss = benchcall.peak_rss_kib(one[0][0].pid) if share is not None else 0
        finish(one)
        if share is None:
            benchcall.failed("idle CPU, one call at a prompt for 10 s", "vexlo did not stay at its prompt")
        else:
            print(f"idle CPU, one call at a prompt for 10 s: {share:.3f} % of a core (goal < 0.5 %) "
                  f"{benchcall.verdict(share < 0.5)}")
        print(f"peak resident memory of one idle call: {rss / 1024:.1f} MB (goal < 8 MB) "
              f"{benchcall.verdict(0 < rss < 8 * 1024)}")

        many = []
        try:
            for _ in range(MANY):
                many.append(start_call(door))
            ok = wait_for_menus(many, 60)
            time.sleep(1.0)  # let each settle at its prompt
            share = idle_share(many) if ok else None
            pss = rss = 0
            if share is not None:
                for proc, _ in many:
                    p, r = memory_kib(proc.pid)
                    pss += p
                    rss += r
        finally:
            finish(many)
        if share is None:
            benchcall.failed(f"idle CPU, {MANY} calls at once for 10 s", "a call did not reach or stay at its prompt")
        else:
            print(f"idle CPU, {MANY} calls at once for 10 s: {share:.3f} % of one core in total "
                  f"(goal < 5 %) {benchcall.verdict(share < 5.0)}")
            print(f"memory of {MANY} idle calls together: {pss / 1024:.0f} MB proportional "
                  f"({pss / MANY / 1024:.2f} MB a call), {rss / 1024:.0f} MB resident")
    finally:
        benchcall.remove_door_dir(door)


if __name__ == "__main__":
    main()
    raise SystemExit(benchcall.exit_status())
