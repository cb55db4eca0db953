"""Shared pieces of the black-box tests of whole calls: a door directory laid out as a sysop
would (configuration, dictionary, letter file, drop file of any kind), the built vexlo started as
a BBS starts it (on a pty in stdio mode, or on an inherited socket), the caller's screen rendered
with pyte from the bytes the caller receives, and the sysop console mirrored on a second pty.

Nothing here sleeps for the game's own time limits: the tests that need them run vexlo under
faketime."""
import codecs
import contextlib
import fcntl
import hashlib
import os
import random
import select
import shutil
import signal
import socket
import stat
import struct
import subprocess
import sysconfig
import tempfile
import termios
import time

import pyte

# A script's cases, each its own ctest test; the scripts take run_cases from here.
from cases import run_cases  # noqa: F401

VEXLO = os.path.abspath(os.environ.get("VEXLO_BIN", "build/vexlo"))
VEXLDAT = os.path.abspath(os.environ.get("VEXLDAT_BIN", "build/vexldat"))
SOURCE = os.path.abspath(os.environ.get("VEXLO_SOURCE_DIR", "."))
DICT = os.path.join(SOURCE, "data", "dict") + "/"
# The build directory itself (its CPack configuration, its other programs): VEXLO may become a
# copy elsewhere below.
BUILD_DIR = os.path.dirname(VEXLO)


def others_can_reach(path):
    """Whether a user other than the owner may walk down to `path` (every directory on the way
    searchable by others)."""
    folder = os.path.dirname(os.path.abspath(path.rstrip("/")))
    while True:
        if not os.stat(folder).st_mode & stat.S_IXOTH:
            return False
        if folder == "/":
            return True
        folder = os.path.dirname(folder)


def reachable_copies(vexlo, vexldat, dictionary):
    """Cases run the door as the BBS's user or a stranger, who must reach the programs and the
    word list even when the checkout lies in a directory only root may enter (a clone under
    /root, a 0700 mktemp). Then both programs (vexlo runs the vexldat beside it) and the word list
    are copied once per build into a directory of root's that anyone may enter; every case of
    the build shares it."""
    programs = (vexlo, vexldat, dictionary)
    # Without a build there is nothing to copy: the script that needs one says so itself.
    if os.geteuid() != 0 or not all(os.path.exists(p) for p in programs) or all(map(others_can_reach, programs)):
        return vexlo, vexldat, dictionary
    stamp = f"{vexlo}:{os.stat(vexlo).st_mtime_ns}:{os.stat(vexldat).st_mtime_ns}"
    top = os.path.join(tempfile.gettempdir(), "vexlo-reachable-" + hashlib.sha256(stamp.encode()).hexdigest()[:16])
    ready = os.path.join(top, "ready")
    info = os.lstat(top) if os.path.lexists(top) else None
    if info is not None and not (stat.S_ISDIR(info.st_mode) and info.st_uid == 0 and os.path.exists(ready)):
        top = tempfile.mkdtemp(prefix="vexlo-reachable-")  # someone else's, or half made: a copy of our own
    if not os.path.exists(ready):
        staging = tempfile.mkdtemp(prefix="vexlo-staging-")
        os.chmod(staging, 0o755)
        shutil.copy2(vexlo, os.path.join(staging, "vexlo"))
        shutil.copy2(vexldat, os.path.join(staging, "vexldat"))
        shutil.copytree(dictionary, os.path.join(staging, "dict"))
        open(os.path.join(staging, "ready"), "w").close()
        try:
            if os.path.isdir(top):
                os.rmdir(top)
            os.rename(staging, top)
        except OSError:
            shutil.rmtree(staging, ignore_errors=True)  # another case of the build made it first
    return os.path.join(top, "vexlo"), os.path.join(top, "vexldat"), os.path.join(top, "dict") + "/"


VEXLO, VEXLDAT, DICT = reachable_copies(VEXLO, VEXLDAT, DICT)
SLOT = 84
SLOTS = 50


def config_lines(games=3, days=3, letter_set=1, bulletin1="BULLET1.TXT", bulletin2="BULLET2.TXT",
                 sound="NO", dictionary=DICT, bbs="Test BBS", sysop=("Sam", "Sysop")):
    return ["VEXLO configuration", bbs, sysop[0], sysop[1], "", str(games), str(days), "",
            str(letter_set), bulletin1, bulletin2, sound, dictionary]


def make_door(games=3, days=3, letters_seed=1234, **config):
    """A temporary door directory with VEXLO.CFG and, unless letters_seed is None, a VEXLO.DAT
    made by the built vexldat with that seed. Note: the first call in a directory without a
    player file runs the monthly maintenance, which makes a fresh VEXLO.DAT; read the letters
    (letters()) once the menu shows, or lay out a player file first (seed_player_file())."""
    door = tempfile.mkdtemp(prefix="vexlo-call-")
    write_lines(os.path.join(door, "VEXLO.CFG"), config_lines(games, days, **config))
    if letters_seed is not None:
        subprocess.run([VEXLDAT, "--seed", str(letters_seed)], cwd=door, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=30)
    return door


def remove_door(door):
    shutil.rmtree(door, ignore_errors=True)


@contextlib.contextmanager
def removed_after(door):
    """The door directory `door` for one block (a row of a table of cases), removed when the
    block ends, whatever happens in it."""
    try:
        yield door
    finally:
        remove_door(door)


def write_lines(path, lines, end="\r\n"):
    with open(path, "w", newline="", encoding="latin-1") as f:
        f.write(end.join(lines) + end)


def seed_player_file(door, today):
    """A fresh player file dated `today` (mm-dd-yyyy), as the monthly maintenance leaves it, so
    a first call does not run the maintenance and keeps the letter file the test made."""
    slot1 = b"No One Yet".ljust(25) + today.encode() + struct.pack("<ff", 0, 0) + \
        today.encode() + b"0" * 31
    empty = b"No One Yet".ljust(25) + today.encode() + struct.pack("<ff", 0, 0) + \
        b" " * 10 + b"0" * 31
    with open(os.path.join(door, "VEXLO.ply"), "wb") as f:
        f.write(slot1 + empty * (SLOTS - 1))


def letters(door, day, game):
    """The 38 letters of a day's game as the letter file holds them."""
    with open(os.path.join(door, "VEXLO.DAT"), "rb") as f:
        line = f.read().split(b"\r\n")[day - 1].decode("ascii")
    return line[38 * (game - 1):38 * game]


# ---- Faked time ------------------------------------------------------------------------------

def faketime_env(timestamp):
    """Environment that runs vexlo itself under libfaketime (FAKETIME=timestamp, e.g. "+0 x60" or
    "@2026-03-10 12:00:00 x60"). Unlike the faketime wrapper, which forks, the process the
    test holds stays vexlo: its exit status, its signals and the hang-up of its terminal are its
    own. libfaketime fakes CLOCK_MONOTONIC too, so the kit's tick clock follows the speed-up."""
    clear_stale_faketime_memory()
    return {"LD_PRELOAD": faketime_library(), "FAKETIME": timestamp}


# This machine's multiarch triplet, read once as the module loads: sysconfig fills its table on
# first use without a lock, and calls running side by side in threads would each find it half
# filled (no triplet) and pick another architecture's libfaketime.
MULTIARCH = sysconfig.get_config_var("MULTIARCH") or ""


def clear_stale_faketime_memory():
    """libfaketime keeps a semaphore and a shared-memory segment in /dev/shm named after each
    process it runs in, and removes them only when that process exits normally. A call the tests
    kill or hang up leaves them behind; a later process that gets the same pid then finds them,
    libfaketime fails to set up, and that call runs on the real clock. So the leftovers of every
    process that is gone are removed before each faked call."""
    try:
        entries = os.listdir("/dev/shm")
    except OSError:
        return
    for name in entries:
        if not name.startswith(("faketime_shm_", "sem.faketime_sem_")):
            continue
        pid = name.rsplit("_", 1)[1]
        if pid.isdigit() and not os.path.exists(f"/proc/{pid}"):
            try:
                os.unlink(os.path.join("/dev/shm", name))
            except OSError:
                pass


# The machine's multiarch triplet, read once while the module loads: sysconfig fills its table on
# first use, and calls from several threads at once (a script's calls run side by side) can see
# it half filled and get None, which would preload another architecture's libfaketime.
MULTIARCH = sysconfig.get_config_var("MULTIARCH") or ""


def faketime_library():
    """libfaketime of the architecture the programs under test are built for: the machine's own
    (the libraries of other architectures a cross build installs beside it cannot be preloaded
    into its programs), or the one VEXLO_FAKETIME_LIB names for programs of another."""
    import glob
    if os.environ.get("VEXLO_FAKETIME_LIB"):
        return os.environ["VEXLO_FAKETIME_LIB"]
    multiarch = MULTIARCH
    libraries = sorted(glob.glob(f"/usr/lib/{multiarch}/faketime/libfaketime.so.1")) if multiarch else []
    libraries = libraries or sorted(glob.glob("/usr/lib/*/faketime/libfaketime.so.1")) or \
        sorted(glob.glob("/usr/lib*/faketime/libfaketime.so.1"))
    if not libraries:
        raise RuntimeError("libfaketime is not installed")
    return libraries[0]


# ---- Drop files ------------------------------------------------------------------------------

def write_dropfile(door, kind, name="Jane Caller", minutes=60, emulation=1, port=1,
                   filename=None):
    """Writes a drop file of `kind` (DORINFO, DOOR.SYS, INFO.BBS, CALLINFO, SFDOORS, CHAIN.TXT,
    PCBOARD, DOBBS, DOOR32) for a caller and returns its file name."""
    first, _, last = name.partition(" ")
    ansi = emulation >= 1
    if kind == "DORINFO":
        filename = filename or "DORINFO1.DEF"
        lines = ["TEST BBS", "SAM", "SYSOP", f"COM{port}", "38400 BAUD,N,8,1", "0", first, last,
                 "SOMEWHERE", str(emulation), "100", str(minutes)]
    elif kind == "DOOR.SYS":
        filename = filename or "DOOR.SYS"
        lines = [f"COM{port}:", "38400", "8", "1", "N", "Y", "Y", "Y", "SOMEWHERE", name,
                 "555-1212", "555-1212", "PASSWORD", "100", "1", "01-01-2026", "3600",
                 str(minutes), "GR" if ansi else "NG", "24"]
        lines = lines[:18] + [str(minutes), "GR" if ansi else "NG"]
    elif kind == "INFO.BBS":
        filename = filename or "EXITINFO.BBS"
        lines = [name, "38400", str(port), "", "FALSE" if port else "TRUE", "", str(minutes),
                 "TRUE" if ansi else "FALSE", ""]
    elif kind == "CALLINFO":
        filename = filename or "CALLINFO.BBS"
        lines = [name, "3", "SOMEWHERE", "", str(minutes), "COLOR" if ansi else "MONO"] + \
                [""] * 21 + ["REMOTE" if port else "LOCAL", f"COM{port}"]
    elif kind == "SFDOORS":
        filename = filename or "SFDOORS.DAT"
        lines = ["1", name, "", "", "38400", str(port), str(minutes), "", "",
                 "TRUE" if ansi else "FALSE", ""]
    elif kind == "CHAIN.TXT":
        filename = filename or "CHAIN.TXT"
        lines = [""] * 32
        lines[1], lines[2] = first, name
        lines[13] = "1" if ansi else "0"
        lines[15] = str(minutes * 60)
        lines[19], lines[20] = "38400", str(port)
    elif kind == "PCBOARD":
        filename = filename or "PCBOARD.SYS"
        record = bytearray(b" " * 128)
        record[11] = ord("Y" if ansi else "N")
        record[18:23] = b"38400"
        record[84:109] = name.encode("latin-1").ljust(25)[:25]
        record[109:111] = struct.pack("<H", minutes)
        record[125] = ord(str(port))
        with open(os.path.join(door, filename), "wb") as f:
            f.write(bytes(record))
        return filename
    elif kind == "DOBBS":
        filename = filename or "DOBBS.BAT"
        lines = [f"DOOR 38400 {port}"]
    elif kind == "DOOR32":
        filename = filename or "DOOR32.SYS"
        lines = ["1" if port else "0", "0", "38400", "TEST BBS", "1", name, name, "100",
                 str(minutes), str(emulation), "1"]
    else:
        raise ValueError(kind)
    write_lines(os.path.join(door, filename), lines)
    return filename


# ---- The player file ----------------------------------------------------------------------

def read_players(door):
    """The player file as a list of 50 dicts (slot 1 first), or None when there is none."""
    return read_players_file(os.path.join(door, "VEXLO.ply"))


def read_players_file(path):
    """A file in the player file's format (the table, or a kept save) as read_players reads it."""
    if not os.path.exists(path):
        return None
    data = open(path, "rb").read()
    rows = []
    for n in range(len(data) // SLOT):
        s = data[n * SLOT:(n + 1) * SLOT]
        best, total = struct.unpack("<ff", s[35:43])
        rows.append({"name": s[0:25].decode("latin-1").rstrip(),
                     "played": s[25:35].decode("latin-1"), "best": best, "total": total,
                     "laston": s[43:53].decode("latin-1"), "marks": s[53:84].decode("latin-1")})
    return rows


def player(door, name):
    for row in (read_players(door) or [])[1:]:
        if row["name"] == name:
            return row
    return None


# ---- A call ----------------------------------------------------------------------------------

class Screen:
    """An 80 x 25 terminal fed with CP437 (the caller's side) or UTF-8 (the console) bytes."""

    def __init__(self, encoding="cp437", rows=25):
        self.screen = pyte.Screen(80, rows)
        self.stream = pyte.Stream(self.screen)
        self.decoder = codecs.getincrementaldecoder(encoding)(errors="replace")
        self.encoding = encoding
        self.raw = b""

    def feed(self, data):
        # Incremental: a UTF-8 character may be split across two reads.
        self.raw += data
        self.stream.feed(self.decoder.decode(data))

    def text(self):
        return "\n".join(self.screen.display)

    def sent_since(self, text, start):
        """True when `text` came in one piece in the bytes fed from offset `start` on, even if
        later bytes have already overwritten it on the screen."""
        try:
            return text.encode(self.encoding) in self.raw[start:]
        except UnicodeEncodeError:
            return False

    def row(self, n):
        return self.screen.display[n - 1]


def with_faketime(command, timestamp, environment):
    """The command run under libfaketime with `timestamp` ("@2026-06-15 12:00:00",
    "+0 x10", ...): the library goes straight into vexlo (faketime_env), so the process the test
    holds is the door itself; only without the library is the forking wrapper used."""
    try:
        environment.update(faketime_env(timestamp))
    except RuntimeError:
        return ["faketime", "-f", timestamp] + command
    return command


class Call:
    """The built vexlo started for one caller.

    mode "pty": stdio on a pseudo-terminal (the common Linux BBS way); "fd": an inherited
    socket (socketpair) named with --io=fd:N; "connect": the test listens on a free port of
    127.0.0.1 and the door connects to it (--io=connect:127.0.0.1:PORT), as ENiGMA's socket
    doors do. With console=True a second pty is the sysop console (--console=/dev/pts/N) and is
    rendered too; console="line" names the caller's own pty as the console (pty mode).
    stderr="line" gives the door the caller's pty as its stderr, as a BBS that runs doors on a
    pty does (pty mode); otherwise stderr is a pipe the test reads. `env` adds environment
    variables (faketime); `preexec` runs in the child just before vexlo starts (a resource
    limit). `cwd` is where vexlo starts (the door directory unless given). In pty mode `io` is
    the --io flag's value; None starts vexlo with no --io at all, as BBSes do. `pass_fds` are
    descriptors the door inherits in pty mode (a BBS's socket left open)."""

    def __init__(self, door, dropfile, mode="pty", console=False, args=(), env=None,
                 encoding="cp437", faketime=None, stderr="pipe", cwd=None, preexec=None, io="stdio",
                 pass_fds=()):
        self.door = door
        self.caller = Screen(encoding)
        self.console = Screen("utf-8") if console is True else None
        self.received = b""
        self.mode = mode
        extra = list(args)
        self._console_master = None
        if console is True:
            cm, cs = os.openpty()
            fcntl.ioctl(cs, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
            self._console_master = cm
            self._console_slave = cs
            extra.append("--console=" + os.ttyname(cs))
        environment = dict(os.environ)
        environment.setdefault("TERM", "xterm")
        if env:
            environment.update(env)
        command = [VEXLO]
        if faketime:
            command = with_faketime(command, faketime, environment)
        if mode == "pty":
            master, slave = os.openpty()
            fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
            self.fd = master

            def take_terminal():
                os.setsid()
                fcntl.ioctl(0, termios.TIOCSCTTY, 0)
                if preexec:
                    preexec()

            if console == "line":
                extra.append("--console=" + os.ttyname(slave))
            line = [f"--io={io}"] if io else []
            # dropfile None: no drop file on the command line at all (one a BBS's field cut off).
            named = [] if dropfile is None else [dropfile]
            self.proc = subprocess.Popen(command + line + [*extra, *named], cwd=cwd or door,
                                         stdin=slave, stdout=slave,
                                         stderr=slave if stderr == "line" else subprocess.PIPE,
                                         preexec_fn=take_terminal, env=environment, pass_fds=pass_fds)
            os.close(slave)
        elif mode == "fd":
            ours, theirs = socket.socketpair()
            self.sock = ours
            self.fd = ours.fileno()
            self.proc = subprocess.Popen(command + [f"--io=fd:{theirs.fileno()}", *extra, dropfile],
                                         cwd=cwd or door, stdin=subprocess.DEVNULL,
                                         stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                         pass_fds=(theirs.fileno(),), env=environment,
                                         preexec_fn=preexec)
            theirs.close()
        elif mode == "connect":
            listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            listener.bind(("127.0.0.1", 0))
            listener.listen(1)
            self.port = listener.getsockname()[1]
            self.proc = subprocess.Popen(command + [f"--io=connect:127.0.0.1:{self.port}", *extra, dropfile],
                                         cwd=cwd or door, stdin=subprocess.DEVNULL,
                                         stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=environment)
            try:
                self.sock = self._accept(listener)
            finally:
                listener.close()
            self.fd = self.sock.fileno()
        else:
            raise ValueError(mode)
        if console is True:
            os.close(self._console_slave)

    def _accept(self, listener, timeout=10):
        """The door's connection on the test's port; raises when the door ends or never comes."""
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            ready, _, _ = select.select([listener], [], [], 0.05)
            if ready:
                conn, _ = listener.accept()
                return conn
            if self.proc.poll() is not None:
                break
        self.proc.kill()
        self.proc.wait()
        raise AssertionError(f"vexlo did not connect to port {self.port}: {self.proc.stderr.read()!r}")

    # -- talking ------------------------------------------------------------------------------
    def send(self, keys, gap=0.0):
        """Types keys as the caller (a str is taken as CP437)."""
        data = keys.encode("latin-1") if isinstance(keys, str) else keys
        for i in range(len(data)):
            os.write(self.fd, data[i:i + 1])
            if gap:
                time.sleep(gap)

    def pump(self, timeout=0.05):
        """Reads whatever the door sent (caller and console) for up to `timeout` seconds."""
        fds = [self.fd] + ([self._console_master] if self._console_master is not None else [])
        end = time.monotonic() + timeout
        got = False
        while True:
            left = max(0.0, end - time.monotonic())
            ready, _, _ = select.select(fds, [], [], left)
            if not ready:
                return got
            for fd in ready:
                try:
                    chunk = os.read(fd, 65536)
                except OSError:
                    chunk = b""
                if not chunk:
                    fds.remove(fd)
                    if not fds:
                        return got
                    continue
                got = True
                if fd == self.fd:
                    self.received += chunk
                    self.caller.feed(chunk)
                else:
                    self.console.feed(chunk)
            if time.monotonic() >= end:
                return got

    def wait_for(self, text, timeout=10, screen=None):
        """Pumps until `text` shows on the caller's screen (or the console's); returns True.
        A text that arrived during the wait counts even when the door has overwritten it
        before the screen was looked at (a fast door under a sped-up clock, or the farewell
        clearing the screen as the program ends)."""
        target = screen or self.caller
        start = len(target.raw)
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            if text in target.text() or target.sent_since(text, start):
                return True
            if self.proc.poll() is not None:
                self.pump(0.05)
                return text in target.text() or target.sent_since(text, start)
            self.pump(0.05)
        return text in target.text() or target.sent_since(text, start)

    def expect(self, text, timeout=10, screen=None):
        if not self.wait_for(text, timeout, screen):
            raise AssertionError(f"did not see {text!r}; screen was:\n{(screen or self.caller).text()}")

    def settle(self, quiet=0.2, timeout=5):
        """Pumps until the door has been quiet for `quiet` seconds."""
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            if not self.pump(quiet):
                return

    # -- ending -------------------------------------------------------------------------------
    def hang_up(self):
        """The caller drops the line."""
        if self.mode == "pty":
            os.close(self.fd)
        else:
            self.sock.close()
        self.fd = -1

    def hang_up_console(self):
        """The sysop's terminal goes away (its window closed)."""
        os.close(self._console_master)
        self._console_master = None

    def wait_exit(self, timeout=10):
        """The exit status, pumping output meanwhile; raises when the door does not end."""
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            if self.proc.poll() is not None:
                break
            if self.fd >= 0:
                self.pump(0.05)
            else:
                time.sleep(0.02)
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
            raise AssertionError(f"vexlo still running after {timeout} s")
        if self.fd >= 0:
            self.pump(0.1)
        return self.proc.returncode

    def stderr(self):
        if not self.proc.stderr or self.proc.stderr.closed:
            return ""
        return self.proc.stderr.read().decode("latin-1", errors="replace")

    def close(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        if self.mode in ("fd", "connect") and self.fd >= 0:
            # The socket object owns its descriptor: closed behind its back, it would close the
            # same number again when collected, by then perhaps a later call's line.
            self.sock.close()
            self.fd = -1
        for fd in (self.fd, self._console_master):
            if fd is not None and fd >= 0:
                try:
                    os.close(fd)
                except OSError:
                    pass
        self.fd = -1
        self._console_master = None
        if self.proc.stderr:
            self.proc.stderr.close()


# ---- Playing ---------------------------------------------------------------------------------

def play_full_game(call, game_letters, timeout=10):
    """Plays one game to its end from the first "Put letter in Grid" prompt: the first 36 letters
    go into cells A1..F6 in order, the last two are discarded. Wildcards are answered with "E".
    Returns the grid as 36 letters, column by column."""
    grid = []
    for i, letter in enumerate(game_letters):
        if letter == "*":
            call.expect("Wildcard", timeout)
            call.send("E")
            letter = "E"
        call.expect("Put letter in Grid", timeout)
        if i < 36:
            column, row = "ABCDEF"[i // 6], str(i % 6 + 1)
            call.send("G")
            call.expect("Grid Column", timeout)
            call.send(column)
            call.expect("Grid Row", timeout)
            call.send(row)
            call.expect("Sure", timeout)
            call.send("Y")
            grid.append(letter)
        else:
            call.send("D")
            call.expect("Sure", timeout)
            call.send("Y")
        # The next prompt clears the row first; wait until this one is gone.
        call.settle(0.05, 2)
    return "".join(grid)


class Checks:
    """Collects failures so one run reports them all; exits non-zero when any failed."""

    def __init__(self, name):
        self.name = name
        self.failures = []
        self.passed = 0

    def check(self, condition, what):
        if condition:
            self.passed += 1
            print(f"ok   {what}", flush=True)
        else:
            self.failures.append(what)
            print(f"FAIL {what}", flush=True)

    def finish(self):
        print(f"{self.name}: {self.passed} passed, {len(self.failures)} failed")
        raise SystemExit(1 if self.failures else 0)


# ---- Bad input -------------------------------------------------------------------------------

# What AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer print when they find
# something; a build without them never prints these.
SANITIZER_MARKS = ("ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:",
                   "SUMMARY: AddressSanitizer", "SUMMARY: UndefinedBehaviorSanitizer")


def sanitizer_report(text):
    """The lines of `text` (a program's stderr) that come from a sanitizer, joined; "" if none."""
    return "\n".join(line for line in text.splitlines() if any(m in line for m in SANITIZER_MARKS))


def sanitizer_env():
    """Environment for running a sanitizer build under faketime: libfaketime is preloaded ahead of
    the sanitizer runtime, which ASan refuses unless told that the order is fine."""
    options = os.environ.get("ASAN_OPTIONS", "")
    extra = "verify_asan_link_order=0"
    return {"ASAN_OPTIONS": f"{options}:{extra}" if options else extra}


def spoilt_versions(good, seed):
    """(name, bytes) pairs: `good` (bytes) emptied, cut short, replaced by NUL or random bytes,
    its lines grown to a megabyte, grown to ten megabytes, or its lines turned to absurd
    numbers."""
    rng = random.Random(seed)
    lines = good.split(b"\n")
    huge = b"".join(line.rstrip(b"\r") + b"x" * (1 << 20) + b"\r\n" for line in lines[:12])
    ten = good + (b"Z" * 78 + b"\r\n") * ((10 << 20) // 80)
    absurd = b"".join(n + b"\r\n" for n in [b"99999999999", b"-5", b"NaN", b"1e999"] * 10)
    return [
        ("empty", b""),
        ("cut in half", good[:len(good) // 2]),
        ("NUL bytes", b"\0" * 4096),
        ("random bytes", bytes(rng.randrange(256) for _ in range(8192))),
        ("lines of a megabyte", huge),
        ("ten megabytes", ten),
        ("absurd numbers", absurd),
    ]
