"""Shared pieces of the whole-process benchmarks: door directories with a remote drop file,
programs started on their own pseudo-terminal as a BBS starts a door, CPU and memory from /proc."""
import os
import shutil
import subprocess
import tempfile
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "blackbox"))
from linkcall import cpu_seconds, read_until  # noqa: E402,F401  (shared with the link tests)

VEXLO = os.path.abspath(os.environ.get("VEXLO_BIN", "build-release/vexlo"))
BENCH_DOOR = os.path.join(os.path.dirname(VEXLO), "vexlo_benchdoor")
SOURCE = os.environ.get("VEXLO_SOURCE_DIR", ".")

DORINFO = "\r\n".join([
    "BENCH BBS", "SYSOP", "NAME", "COM1", "38400 BAUD,N,8,1", "0", "BENCH", "CALLER",
    "SOMEWHERE", "1", "100", "60", "-1", ""])


def make_door_dir():
    path = tempfile.mkdtemp(prefix="vexlo-bench-")
    sample = os.path.join(SOURCE, "data", "door")
    if os.path.isdir(sample):
        for name in os.listdir(sample):
            if os.path.isfile(os.path.join(sample, name)):
                shutil.copy(os.path.join(sample, name), path)
    dict_dir = os.path.join(SOURCE, "data", "dict")
    if os.path.isdir(dict_dir):
        os.symlink(os.path.abspath(dict_dir), os.path.join(path, "dict"))
    with open(os.path.join(path, "DORINFO1.DEF"), "w", newline="") as f:
        f.write(DORINFO)
    return path


def start_on_pty(argv, cwd):
    """Starts argv with a fresh pty as its stdin and stdout; returns (process, master fd)."""
    master, slave = os.openpty()
    proc = subprocess.Popen(argv, cwd=cwd, stdin=slave, stdout=slave, stderr=subprocess.DEVNULL,
                            start_new_session=True, close_fds=True)
    os.close(slave)
    return proc, master


def peak_rss_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


def verdict(ok):
    return "PASS" if ok else "FAIL"


def stop(proc, master):
    os.close(master)
    try:
        proc.wait(timeout=5)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()
