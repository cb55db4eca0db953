"""vexlo with the caller on an inherited socket (--io=fd:N), as a BBS that hands the door its
connection does: the caller gets the output on the socket and nothing leaks to stdout, the door
idles without spinning, and closing the far end ends the call within about a second, status 0."""
import os
import socket
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(__file__))
import linkcall  # noqa: E402


def main():
    checks = linkcall.Checks("test_link_fd")
    door = linkcall.make_door_dir()
    bbs_end, door_end = socket.socketpair()
    fd = door_end.fileno()
    proc = subprocess.Popen([linkcall.VEXLO, f"--io=fd:{fd}", "DORINFO1.DEF"], cwd=door,
                            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            pass_fds=(fd,))
    door_end.close()
    first = linkcall.read_until(bbs_end.fileno(), lambda d: b"\x1b[2J" in d, 5)
    checks.check(len(first) > 0, "the caller receives the door's first screen on the socket")
    cpu = linkcall.idle_cpu(proc, 1.0)
    if cpu is not None:
        checks.check(cpu < 0.05, f"idle for a second costs {cpu * 1000:.0f} ms of CPU (< 50 ms)")
        bbs_end.close()
        elapsed = linkcall.wait_exit(proc, linkcall.HANGUP_LIMIT)
        checks.check(elapsed < linkcall.HANGUP_LIMIT,
                     f"closing the far end ends the call in {elapsed:.2f} s (< {linkcall.HANGUP_LIMIT} s)")
    else:
        bbs_end.close()
        proc.wait(timeout=10)
    checks.check(proc.returncode == 0, f"the call ends with status 0 (got {proc.returncode})")
    checks.check(proc.stdout.read() == b"", "nothing for the caller leaks to stdout")

    # A socket that is already gone when the door starts: an orderly end, not a spin.
    door = linkcall.make_door_dir()
    bbs_end, door_end = socket.socketpair()
    bbs_end.close()
    fd = door_end.fileno()
    start = time.monotonic()
    proc = subprocess.Popen([linkcall.VEXLO, f"--io=fd:{fd}", "DORINFO1.DEF"], cwd=door,
                            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                            pass_fds=(fd,))
    door_end.close()
    elapsed = linkcall.wait_exit(proc, linkcall.HANGUP_LIMIT + 1)
    checks.check(elapsed < linkcall.HANGUP_LIMIT + 1, f"a caller gone before the start ends the call in {elapsed:.2f} s")
    checks.check(proc.returncode == 0, f"... with status 0 (got {proc.returncode})")

    # A descriptor that is not open is a clear error before anything reaches anyone.
    bad = subprocess.run([linkcall.VEXLO, "--io=fd:57", "DORINFO1.DEF"], cwd=door, capture_output=True,
                         timeout=10)
    checks.check(bad.returncode != 0 and b"57" in bad.stderr, "an unopened descriptor is reported and refused")
    checks.finish()


if __name__ == "__main__":
    main()
