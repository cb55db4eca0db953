"""Shared pieces of the black-box league tests that carry packets with Debian's binkd: a board's
spool laid out as the Debian package lays out /var/spool/ftn (inb and outb, 0755 ftn:ftn), its
binkd.cfg, the binkd server started as the package's user `ftn` on a free loopback port and
stopped again, a poll (`binkd -p`), the door's commands run as the BBS's user, a member of
binkd's group, as a BBS runs them, and a league of such boards (Mesh) with the standings its
boards must agree on byte for byte."""
import grp
import os
import pwd
import shutil
import signal
import socket
import subprocess
import tempfile
import time

from doorcall import VEXLO, faketime_env, remove_door
from leaguecall import make_league_door

BINKD = shutil.which("binkd") or "/usr/sbin/binkd"
MAILER_USER = "ftn"       # the Debian package's user and group
# The BBS's user, made for a test and removed after it; each test that runs doors as this user
# names its own (use_bbs_user), as tests run side by side.
BBS_USER = "vexlobbs"


def use_bbs_user(name):
    global BBS_USER
    BBS_USER = name
PASSWORD = "league-link"


def free_port():
    return free_ports(1)[0]


def free_ports(count):
    """`count` free ports of 127.0.0.1, each a different one: all are held until all are chosen,
    as two picks one after the other may get the same port back."""
    held = []
    try:
        for _ in range(count):
            s = socket.socket()
            held.append(s)
            s.bind(("127.0.0.1", 0))
        return [s.getsockname()[1] for s in held]
    finally:
        for s in held:
            s.close()


def have_binkd():
    try:
        pwd.getpwnam(MAILER_USER)
    except KeyError:
        return False
    return os.path.exists(BINKD)


def _account_command(command):
    """useradd and its kin, tried again while another test holds the account files' lock."""
    for _ in range(50):
        if subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0:
            return True
        time.sleep(0.1)
    return False


def make_bbs_user():
    """The BBS's user, in binkd's group; made when missing."""
    try:
        pwd.getpwnam(BBS_USER)
    except KeyError:
        _account_command(["useradd", "--no-create-home", "--shell", "/usr/sbin/nologin", "--groups",
                          MAILER_USER, BBS_USER])
    if not _account_command(["usermod", "-a", "-G", MAILER_USER, BBS_USER]):
        raise AssertionError(f"cannot make the user {BBS_USER} in the group {MAILER_USER}")


def remove_bbs_user():
    _account_command(["userdel", BBS_USER])


def chown_tree(path, user, group=None):
    uid = pwd.getpwnam(user).pw_uid
    gid = grp.getgrnam(group or user).gr_gid
    for root, dirs, files in os.walk(path):
        os.chown(root, uid, gid)
        for name in dirs + files:
            os.lchown(os.path.join(root, name), uid, gid)


class Spool:
    """One board's /var/spool/ftn as Debian's package leaves it: inb and outb 0755 ftn:ftn; the
    mailer's own temporary and log directories beside them."""

    def __init__(self):
        self.root = tempfile.mkdtemp(prefix="vexlo-spool-")
        os.chmod(self.root, 0o755)
        self.ftn = os.path.join(self.root, "ftn")
        for sub in ("", "inb", "outb", "inb-unknown", "tmp", "log"):
            os.makedirs(os.path.join(self.ftn, sub), exist_ok=True)
            os.chmod(os.path.join(self.ftn, sub), 0o755)
        chown_tree(self.ftn, MAILER_USER)
        self.inb = os.path.join(self.ftn, "inb")
        self.outb = os.path.join(self.ftn, "outb")
        self.packets = os.path.join(self.ftn, "vexlo")

    def apply_guide_recipe(self):
        """What the guide's section 10 tells a Debian sysop to do (as root)."""
        os.chmod(self.inb, 0o2770)
        os.chmod(self.outb, 0o2770)
        subprocess.run(["install", "-d", "-o", MAILER_USER, "-g", MAILER_USER, "-m", "2770", self.packets],
                       check=True)

    def remove(self):
        shutil.rmtree(self.root, ignore_errors=True)


class DoorSpool:
    """A mailer's directories inside a door directory (inb, outb and the mailer's own beside
    them), owned by whoever runs the test: for a league whose binkd runs as the test's own user.
    The door's removal removes them."""

    def __init__(self, door):
        self.ftn = door
        for sub in ("inb", "outb", "inb-unknown", "tmp", "log"):
            os.makedirs(os.path.join(door, sub), exist_ok=True)
        self.inb = os.path.join(door, "inb")
        self.outb = os.path.join(door, "outb")

    def remove(self):
        pass


def binkd_config(spool, board, port, peers, extra=()):
    lines = [f"domain vexlo {spool.outb} {board.split(':')[0]}",
             f"address {board}@vexlo",
             'sysname "VEXLO test"', 'sysop "Sysop"', 'location "Test"', "nodeinfo 115200,TCP,BINKP",
             f"iport {port}", "bindaddr 127.0.0.1", "call-delay 1", "rescan-delay 1", "try 3", "hold 1",
             f"inbound {spool.inb}", f"inbound-nonsecure {spool.ftn}/inb-unknown",
             f"temp-inbound {spool.ftn}/tmp", f"log {spool.ftn}/log/binkd.log", "loglevel 6", "conlog 0",
             "percents", f"pid-file {spool.ftn}/binkd.pid", "kill-dup-partial-files"]
    lines += list(extra)
    lines += [f"node {peer}@vexlo 127.0.0.1:{peer_port} {PASSWORD}" for peer, peer_port in peers]
    path = os.path.join(spool.ftn, "binkd.cfg")
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")
    os.chmod(path, 0o644)
    return path


def as_user(user, command):
    """`command` run as `user` with that user's groups, as a service or a BBS starts it; as the
    test's own user when `user` is None."""
    if user is None:
        return list(command)
    return ["setpriv", f"--reuid={user}", f"--regid={user}", "--init-groups", "--", *command]


def spawn_server(config, user=MAILER_USER):
    """binkd -s as the mailer's user (or `user`), not yet listening."""
    return subprocess.Popen(as_user(user, [BINKD, "-s", "-q", config]), stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL, start_new_session=True, preexec_fn=lambda: os.umask(0o022))


def wait_listening(ports, limit=20):
    """Until every port on 127.0.0.1 answers, or `limit` seconds pass."""
    deadline = time.monotonic() + limit
    for port in ports:
        while time.monotonic() < deadline:
            try:
                socket.create_connection(("127.0.0.1", port), timeout=1).close()
                break
            except OSError:
                time.sleep(0.02)


def start_server(config, port, user=MAILER_USER):
    """binkd's server for `config`, as `user`; returned once its port answers (20 s at most)."""
    server = spawn_server(config, user)
    wait_listening([port])
    return server


def stop_server(server):
    try:
        os.killpg(server.pid, signal.SIGTERM)
        server.wait(10)
    except (ProcessLookupError, subprocess.TimeoutExpired):
        server.kill()
        server.wait()


def poll(config, user=MAILER_USER):
    """binkd -p as the mailer's user (or `user`): calls every node that has something and ends."""
    return subprocess.run(as_user(user, [BINKD, "-p", "-q", config]), capture_output=True, timeout=90,
                          preexec_fn=lambda: os.umask(0o022))


def door_command(door, args, timestamp, user=None, umask=0o022, prefix=()):
    """`vexlo ARGS` in `door` as the BBS's user with a usual umask, under faketime (preloaded
    into vexlo only: libfaketime's semaphore must belong to the user that runs it)."""
    user = user or BBS_USER
    fake = [f"{k}={v}" for k, v in faketime_env(timestamp).items()]
    return subprocess.run([*prefix, *as_user(user, ["env", *fake, VEXLO, *args])], cwd=door, capture_output=True,
                          timeout=120, preexec_fn=lambda: os.umask(umask))


def binkd_log(spool):
    path = os.path.join(spool.ftn, "log", "binkd.log")
    return open(path, errors="replace").read() if os.path.exists(path) else ""


def tear_down(checks, servers, spools, doors, remove_door, logged=None, tail=2500):
    """Stops the binkd servers, shows the binkd logs of `logged` (every spool by default) when a
    check failed (none when `checks` is None), and removes the door directories and the spools."""
    for server in servers:
        stop_server(server)
    if checks is not None and checks.failures:
        for spool in spools if logged is None else logged:
            print(f"---- binkd log of {spool.ftn}\n{binkd_log(spool)[-tail:]}")
    for door in doors:
        remove_door(door)
    for spool in spools:
        spool.remove()


def require_root_and_binkd(checks):
    """Ends the script with a failure unless it runs as root with Debian's binkd: these tests make
    users and run binkd as ftn."""
    if os.geteuid() != 0 or not have_binkd():
        checks.check(False, "runs as root with Debian's binkd and its user ftn (tools/install-deps.sh)")
        checks.finish()


def run_vexlo(door, timestamp, *args):
    """vexlo with `args` in `door` under faketime at `timestamp`, its output captured."""
    env = dict(os.environ)
    env.update(faketime_env(timestamp))
    return subprocess.run([VEXLO, *args], cwd=door, env=env, capture_output=True, timeout=60)


def standings_lines(door, month):
    """The standings of `month` as VEXLEAGUE.DAT holds them: every board's block, in order."""
    path = os.path.join(door, "VEXLEAGUE.DAT")
    lines = open(path, "rb").read().split(b"\n") if os.path.exists(path) else []
    out, inside = [], False
    for line in lines:
        if line.startswith(b"standings "):
            inside = line.split(b" ")[2] == month.encode()
        elif not line.startswith(b"row "):
            inside = False
        if inside:
            out.append(line)
    return out


class Mesh:
    """Boards of one league, each with its Debian spool and binkd, every one a peer of every other;
    with a hub, each leaf's binkd knows the hub alone. `binkd_extra` goes into every binkd.cfg."""

    def __init__(self, boards, extra=(), hub=None, binkd_extra=()):
        self.boards = boards
        self.spools = [Spool() for _ in boards]
        self.ports = free_ports(len(boards))
        self.doors, self.servers = [], []
        for (board, name), spool in zip(boards, self.spools):
            spool.apply_guide_recipe()
            more = [f"packets = {spool.packets}"] + (extra(board) if callable(extra) else list(extra))
            if hub:
                more.append(f"hub = {hub}")
            self.doors.append(make_league_door((board, name), boards, transport="bso", outbound=spool.outb,
                                               inbound=spool.inb, extra=tuple(more)))
        self.configs = []
        for (board, _), spool, port in zip(boards, self.spools, self.ports):
            if hub and board != hub:
                peers = [(hub, p) for (b, _), p in zip(boards, self.ports) if b == hub]
            else:
                peers = [(b, p) for (b, _), p in zip(boards, self.ports) if b != board]
            self.configs.append(binkd_config(spool, board, port, peers, binkd_extra))

    def start(self, which=None):
        """Starts the binkd servers of the boards numbered in `which` (every one by default), all
        at once, and waits until each listens."""
        chosen = [i for i in range(len(self.boards)) if which is None or i in which]
        self.servers += [spawn_server(self.configs[i]) for i in chosen]
        wait_listening([self.ports[i] for i in chosen])

    def tear_down(self, checks=None):
        tear_down(checks, self.servers, self.spools, self.doors, remove_door)
