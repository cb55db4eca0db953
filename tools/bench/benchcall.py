"""Shared pieces of the whole-process benchmarks: door directories with a remote drop file,
programs started on their own pseudo-terminal as a BBS starts a door, CPU and memory from /proc,
the opens and renames in a door directory (inotify), and the verdicts: every figure prints PASS
or FAIL, and a script whose figures did not all pass ends with status 1 (exit_status()), so that
`make bench` fails while still printing every figure."""
import ctypes
import os
import shutil
import struct
import subprocess
import tempfile
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "blackbox"))
from linkcall import cpu_seconds, read_until  # noqa: E402,F401  (shared with the link tests)

VEXLO = os.path.abspath(os.environ.get("VEXLO_BIN", "build-release/vexlo"))
VEXLDAT = os.path.abspath(os.environ.get("VEXLDAT_BIN", "build-release/vexldat"))
SOURCE = os.environ.get("VEXLO_SOURCE_DIR", ".")

DORINFO = "\r\n".join([
    "BENCH BBS", "SYSOP", "NAME", "COM1", "38400 BAUD,N,8,1", "0", "BENCH", "CALLER",
    "SOMEWHERE", "1", "100", "60", "-1", ""])


def make_door_dir(remote=True):
    """A door directory from the sample one, with the shipped dictionary and a drop file for a
    caller on line 1 (remote) or 0 (local). The first call in it runs the monthly maintenance."""
    path = tempfile.mkdtemp(prefix="vexlo-bench-")
    sample = os.path.join(SOURCE, "data", "door")
    if os.path.isdir(sample):
        for name in os.listdir(sample):
            if os.path.isfile(os.path.join(sample, name)):
                shutil.copy(os.path.join(sample, name), path)
    point_config_at_dict(path)
    dict_dir = os.path.join(SOURCE, "data", "dict")
    if os.path.isdir(dict_dir):
        os.symlink(os.path.abspath(dict_dir), os.path.join(path, "dict"))
    with open(os.path.join(path, "DORINFO1.DEF"), "w", newline="") as f:
        f.write(DORINFO if remote else DORINFO.replace("\r\nCOM1\r\n", "\r\nCOM0\r\n"))
    return path


def point_config_at_dict(path):
    """VEXLO.CFG's line 13 set to the door's dict/: the sample's own line names the dictionary
    relative to a door inside the build tree, which a temporary door is not, and a call with no
    dictionary file shows only why it cannot run."""
    config = os.path.join(path, "VEXLO.CFG")
    if not os.path.isfile(config):
        return
    with open(config, newline="") as f:
        lines = f.read().splitlines()
    if len(lines) >= 13:
        lines[12] = "dict/"
    with open(config, "w", newline="") as f:
        f.write("\n".join(lines) + "\n")


def remove_door_dir(path):
    shutil.rmtree(path, ignore_errors=True)


def end(proc):
    """Ends a program the bench started (SIGTERM, then SIGKILL) and reaps it."""
    if proc.poll() is None:
        proc.terminate()
        try:
            proc.wait(timeout=5)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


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


# The opens and renames into place in a door directory, as the bench sees them.
IN_OPEN = 0x20
IN_MOVED_TO = 0x80
IN_NONBLOCK = 0o4000
IN_CLOEXEC = 0o2000000
EVENT_HEAD = struct.Struct("iIII")


class FileEvents:
    """The opens and renames into place in one directory, with when the bench saw them
    (inotify, read from the bench's event loop: call it with the time whenever fd can be read)."""

    def __init__(self, directory):
        libc = ctypes.CDLL(None, use_errno=True)
        self.fd = libc.inotify_init1(IN_NONBLOCK | IN_CLOEXEC)
        if self.fd < 0 or libc.inotify_add_watch(self.fd, directory.encode(), IN_OPEN | IN_MOVED_TO) < 0:
            raise OSError(ctypes.get_errno(), "inotify")
        self.opened = {}  # name -> [times]
        self.renamed = {}

    def __call__(self, now):
        """Reads every event waiting."""
        while True:
            try:
                data = os.read(self.fd, 65536)
            except BlockingIOError:
                return
            self.take(data, now)

    def take(self, data, now):
        at = 0
        while at + EVENT_HEAD.size <= len(data):
            _, mask, _, length = EVENT_HEAD.unpack_from(data, at)
            name = data[at + EVENT_HEAD.size:at + EVENT_HEAD.size + length].rstrip(b"\0").decode()
            at += EVENT_HEAD.size + length
            if mask & IN_OPEN:
                self.opened.setdefault(name, []).append(now)
            if mask & IN_MOVED_TO:
                self.renamed.setdefault(name, []).append(now)

    def close(self):
        os.close(self.fd)


_missed = 0  # figures of this run that missed their goal or could not be measured


def verdict(ok):
    """PASS or FAIL for a figure against its goal; a FAIL is counted for exit_status()."""
    global _missed
    if not ok:
        _missed += 1
    return "PASS" if ok else "FAIL"


def failed(figure, why):
    """Prints a figure that could not be measured, as a FAIL."""
    print(f"{figure}: {verdict(False)} ({why})", flush=True)


def exit_status():
    """1 when a figure of this run missed its goal or could not be measured, else 0."""
    return 1 if _missed else 0


def stop(proc, master):
    os.close(master)
    try:
        proc.wait(timeout=5)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()
