"""Shared pieces of the link black-box tests: a door directory with a drop file for a remote
call, the built vexlo started as a BBS starts it, CPU and exit measurements.

Written to hold for any game behind the door kit: they look only at generic things (output
arrives, the process idles without spinning, a hang-up ends it quickly with status 0)."""
import os
import shutil
import subprocess
import tempfile
import time

from doorcall import Checks  # noqa: F401  (the one report format of the black-box tests)

VEXLO = os.path.abspath(os.environ.get("VEXLO_BIN", "build/vexlo"))
SOURCE = os.environ.get("VEXLO_SOURCE_DIR", ".")
TICK = 1 / 18.2
# The kit holds the "No Carrier" message for 18 ticks (0.99 s) before leaving.
HANGUP_LIMIT = 1.5
CLK_TCK = os.sysconf("SC_CLK_TCK")

DORINFO = "\r\n".join([
    "TEST BBS", "SYSOP", "NAME", "COM1", "38400 BAUD,N,8,1", "0", "JANE", "CALLER",
    "SOMEWHERE", "1", "100", "60", "-1", ""])


def make_door_dir():
    """A temporary door directory: the sample door files when the project ships them, and a
    DORINFO1.DEF for a remote ANSI call on COM1 with 60 minutes."""
    path = tempfile.mkdtemp(prefix="vexlo-link-")
    sample = os.path.join(SOURCE, "data", "door")
    if os.path.isdir(sample):
        for name in os.listdir(sample):
            source = os.path.join(sample, name)
            if os.path.isfile(source):
                shutil.copy(source, path)
    dict_dir = os.path.join(SOURCE, "data", "dict")
    if os.path.isdir(dict_dir):
        os.symlink(dict_dir, os.path.join(path, "dict"))
    with open(os.path.join(path, "DORINFO1.DEF"), "w", newline="") as f:
        f.write(DORINFO)
    return path


def cpu_seconds(pid):
    """CPU time of a process: from schedstat (nanoseconds) when the kernel keeps it, else from
    stat (whole clock ticks, too coarse to add up over many processes)."""
    try:
        with open(f"/proc/{pid}/schedstat") as f:
            return int(f.read().split()[0]) / 1e9
    except (OSError, ValueError, IndexError):
        pass
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / CLK_TCK


def read_until(fd, predicate, timeout):
    """Reads from fd until predicate(data) holds, the line ends or the time is up."""
    import select
    data = b""
    end = time.monotonic() + timeout
    while not predicate(data):
        left = end - time.monotonic()
        if left <= 0:
            break
        ready, _, _ = select.select([fd], [], [], left)
        if not ready:
            break
        try:
            chunk = os.read(fd, 65536)
        except OSError:
            break
        if not chunk:
            break
        data += chunk
    return data


def idle_cpu(proc, seconds):
    """CPU seconds the process used while left alone for `seconds`, or None once it has ended."""
    if proc.poll() is not None:
        return None
    before = cpu_seconds(proc.pid)
    time.sleep(seconds)
    if proc.poll() is not None:
        return None
    return cpu_seconds(proc.pid) - before


def wait_exit(proc, limit):
    """Seconds until the process ended (raises when it has not within `limit` plus slack)."""
    start = time.monotonic()
    try:
        proc.wait(timeout=limit + 3)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()
        raise AssertionError(f"vexlo still running {limit + 3:.1f} s after the hang-up")
    return time.monotonic() - start
