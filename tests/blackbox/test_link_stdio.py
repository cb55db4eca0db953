"""vexlo over a pseudo-terminal in stdio mode, as a BBS that runs doors on a pty does: output
arrives, the door idles without spinning, a hang-up or SIGTERM ends the call within about a second with status 0, and the log records it.
Bad flags end with a usage line before anything opens."""
import fcntl
import os
import signal
import subprocess
import sys
import termios
import time

sys.path.insert(0, os.path.dirname(__file__))
import linkcall  # noqa: E402


def start_on_pty(door, extra_args=()):
    master, slave = os.openpty()

    def take_terminal():
        os.setsid()
        fcntl.ioctl(0, termios.TIOCSCTTY, 0)

    proc = subprocess.Popen([linkcall.VEXLO, "--io=stdio", *extra_args, "DORINFO1.DEF"], cwd=door,
                            stdin=slave, stdout=slave, stderr=subprocess.PIPE,
                            preexec_fn=take_terminal, close_fds=True)
    os.close(slave)
    return proc, master


def main():
    checks = linkcall.Checks("test_link_stdio")

    # A bad flag: a usage line on stderr, non-zero, nothing on stdout.
    bad = subprocess.run([linkcall.VEXLO, "--io=serial"], capture_output=True, timeout=10)
    checks.check(bad.returncode != 0, "a bad flag ends with a non-zero status")
    checks.check(b"Usage: vexlo" in bad.stderr and bad.stdout == b"", "a bad flag prints the usage line on stderr")

    # A call that the caller hangs up.
    door = linkcall.make_door_dir()
    log = os.path.join(door, "vexlo.log")
    proc, master = start_on_pty(door, ["--log", log])
    first = linkcall.read_until(master, lambda d: len(d) > 0 and b"\x1b[2J" in d, 5)
    checks.check(len(first) > 0, "the caller receives the door's first screen")
    cpu = linkcall.idle_cpu(proc, 1.0)
    if cpu is not None:
        checks.check(cpu < 0.05, f"idle for a second at a prompt costs {cpu * 1000:.0f} ms of CPU (< 50 ms)")
        start = time.monotonic()
        os.close(master)
        elapsed = linkcall.wait_exit(proc, linkcall.HANGUP_LIMIT)
        checks.check(elapsed < linkcall.HANGUP_LIMIT,
                     f"a hang-up ends the call in {elapsed:.2f} s (< {linkcall.HANGUP_LIMIT} s)")
    else:
        os.close(master)
        proc.wait(timeout=10)
    checks.check(proc.returncode == 0, f"the call ends with status 0 (got {proc.returncode})")
    stderr = proc.stderr.read().decode(errors="replace")
    checks.check("Usage" not in stderr, "no usage complaint for a valid command line")
    with open(log) as f:
        lines = f.read().splitlines()
    checks.check(any("call start:" in l and "JANE CALLER" in l.upper() for l in lines),
                 "the log records the call's start with the caller's name")
    checks.check(sum("call ended:" in l for l in lines) == 1, "the log records one end of the call")

    # SIGTERM from the BBS ends the call in order.
    door = linkcall.make_door_dir()
    proc, master = start_on_pty(door)
    linkcall.read_until(master, lambda d: len(d) > 0, 5)
    if proc.poll() is None:
        time.sleep(0.2)
        proc.send_signal(signal.SIGTERM)
        elapsed = linkcall.wait_exit(proc, linkcall.HANGUP_LIMIT)
        checks.check(elapsed < linkcall.HANGUP_LIMIT, f"SIGTERM ends the call in {elapsed:.2f} s")
        checks.check(proc.returncode == 0, f"after SIGTERM the status is 0 (got {proc.returncode})")
        rest = linkcall.read_until(master, lambda d: False, 0.5)
        checks.check(b"\x1b[0m" in rest, "the caller's colours are reset on the way out")
    os.close(master)
    checks.finish()


if __name__ == "__main__":
    main()
