"""The door set up on a board as the sysop guide shows it, without a wrapper script: the BBS starts
vexlo from a directory of its own with --dir naming the door directory and the drop file's path
relative to where the BBS started it; vexldat takes --dir too. The node number comes from the
drop file (DOOR.SYS line 4, the n of DORINFOn.DEF, DOOR32.SYS line 11) unless --node names one.
ENiGMA's socket doors listen on a port for the door to connect to (--io=connect:HOST:PORT):
a listener of the test's own on 127.0.0.1 takes the door's connection, plays a whole game on it
and hangs up, which ends the call as a dropped line does and keeps the game's points."""
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import doorcall as dc  # noqa: E402
import faultcall as fc  # noqa: E402

PLAY_GAME = "3" + fc.full_game_keys()
ONE_GAME_A_CALL = {"games": 1, "days": 1}
HANGUP_LIMIT = 1.5 + 1.0  # the kit's 18-tick farewell, and a loaded machine's slack


def read(path):
    try:
        with open(path, "rb") as f:
            return f.read().decode("latin-1")
    except OSError:
        return ""


def bbs_dir():
    """Where the BBS runs the door from: its node directories hold the drop files."""
    path = tempfile.mkdtemp(prefix="vexlo-bbs-")
    os.makedirs(os.path.join(path, "node1"))
    return path


def door_files(path):
    """The door's own files in a directory: letters, players, lock, bulletins."""
    return sorted(n for n in os.listdir(path)
                  if n.upper().startswith(("VEXLO.", "VEXLMAKE", "BULLET")) and n != "vexlo.log")


def check_dir_call(checks):
    """A whole game through --dir, the drop file and the log named relative to the BBS's own
    directory: scores and letters land in the door directory, nothing of the door's in the BBS's."""
    door = fc.make_word_door(**ONE_GAME_A_CALL)
    bbs = bbs_dir()
    dc.write_dropfile(os.path.join(bbs, "node1"), "DOOR.SYS")
    call = dc.Call(door, "node1/DOOR.SYS", cwd=bbs, args=["--dir", door, "--log", "vexlo.log"],
                   env=dc.faketime_env(fc.FAKE_NOW))
    try:
        call.expect("Your Choice", 15)
        call.send(PLAY_GAME)
        call.expect("View The Top 12 Scores?", 30)
        call.send("N")
        status = call.wait_exit(20)
    finally:
        call.close()
    row = dc.player(door, "Jane Caller")
    checks.check(status == 0, f"--dir: the call ends with status 0 (got {status})")
    checks.check(row is not None and row["total"] == fc.WORDS_POINTS,
                 f"--dir: the game's {fc.WORDS_POINTS} points are in the door directory's player file ({row})")
    checks.check(door_files(bbs) == [], f"--dir: nothing of the door's in the BBS's directory ({door_files(bbs)})")
    log = read(os.path.join(bbs, "vexlo.log"))
    checks.check("call start: drop file kind 2" in log and 'node "1"' in log,
                 "--dir: a relative --log is written where the BBS started the door, with the node of DOOR.SYS line 4"
                 + ("" if log else " (no log)"))
    for path in (door, bbs):
        dc.remove_door(path)


def check_dir_errors(checks):
    door = fc.make_word_door()
    bbs = bbs_dir()
    dc.write_dropfile(os.path.join(bbs, "node1"), "DOOR.SYS")
    missing = os.path.join(bbs, "no-such-door")
    run = subprocess.run([dc.VEXLO, "--dir", missing, "--log", "vexlo.log", "node1/DOOR.SYS"], cwd=bbs,
                         capture_output=True, timeout=20, stdin=subprocess.DEVNULL)
    checks.check(run.returncode == 1, f"--dir to a missing directory: status 1 ({run.returncode})")
    checks.check(f"call not started: cannot change into the door directory {missing}" in
                 read(os.path.join(bbs, "vexlo.log")), "... and the reason in the log, the sysop's record")
    # Without a log the reason goes to stderr, which is no caller's line here.
    run = subprocess.run([dc.VEXLO, "--dir", missing, "node1/DOOR.SYS"], cwd=bbs,
                         capture_output=True, timeout=20, stdin=subprocess.DEVNULL)
    err = run.stderr.decode("latin-1")
    checks.check(run.returncode == 1 and f"cannot change into the door directory {missing}" in err,
                 f"without a log: status 1 and the reason on stderr ({run.returncode}, {err!r})")
    # A drop file relative to the door directory is not the one meant: the sysop sees the path.
    run = subprocess.run([dc.VEXLO, "--dir", door, "DOOR.SYS"], cwd=bbs, capture_output=True, timeout=20,
                         stdin=subprocess.DEVNULL)
    checks.check(b"ERROR: DOOR.SYS not found or BBS type not recognized." in run.stderr and run.returncode == 0,
                 f"a relative drop file is looked for where the door was started ({run.stderr!r})")
    for path in (door, bbs):
        dc.remove_door(path)


def check_vexldat_dir(checks):
    door = dc.make_door(letters_seed=None)
    elsewhere = tempfile.mkdtemp(prefix="vexlo-elsewhere-")
    run = subprocess.run([dc.VEXLDAT, "--dir", door, "--seed", "7"], cwd=elsewhere, capture_output=True,
                         timeout=30)
    checks.check(run.returncode == 0 and os.path.exists(os.path.join(door, "VEXLO.DAT")),
                 f"vexldat --dir writes VEXLO.DAT into the door directory ({run.returncode}, {run.stderr!r})")
    checks.check(os.listdir(elsewhere) == [], "... and nothing where it was started")
    # The same seed gives the same month wherever vexldat runs.
    here = dc.make_door(letters_seed=None)
    subprocess.run([dc.VEXLDAT, "--seed", "7"], cwd=here, check=True, capture_output=True, timeout=30)
    checks.check(read(os.path.join(here, "VEXLO.DAT")) == read(os.path.join(door, "VEXLO.DAT")),
                 "vexldat --dir DIR makes the letters vexldat makes in DIR")
    run = subprocess.run([dc.VEXLDAT, "--dir", os.path.join(elsewhere, "none")], cwd=elsewhere,
                         capture_output=True, timeout=30)
    checks.check(run.returncode == 1 and b"cannot change into the door directory" in run.stderr,
                 f"vexldat --dir to a missing directory: status 1 and why ({run.returncode}, {run.stderr!r})")
    run = subprocess.run([dc.VEXLDAT, "--dir"], capture_output=True, timeout=30)
    checks.check(run.returncode == 2 and b"--dir" in run.stderr, "vexldat --dir without a directory is a usage error")
    for path in (door, here, elsewhere):
        dc.remove_door(path)


# drop file kind, file name, what to change in it (line number from 1, text), extra flags, node
NODE_CASES = [
    ("DOOR.SYS", "DOOR.SYS", (4, "7"), [], "7"),
    ("DOOR.SYS", "DOOR.SYS", (4, ""), [], ""),
    ("DOOR.SYS", "DOOR.SYS", (4, "7"), ["--node", "12"], "12"),
    ("DORINFO", "DORINFO3.DEF", None, [], "3"),
    ("DORINFO", "dorinfob.def", None, [], "12"),
    ("DORINFO", "DORINFO.DEF", None, [], ""),
    ("DOOR32", "door32.sys", (11, "5"), [], "5"),
]


def check_nodes(checks):
    door = fc.make_word_door()
    for kind, name, change, flags, node in NODE_CASES:
        node_dir = tempfile.mkdtemp(prefix="vexlo-node-", dir=door)
        dc.write_dropfile(node_dir, kind, filename=name)
        if change:
            path = os.path.join(node_dir, name)
            lines = read(path).split("\r\n")
            lines[change[0] - 1] = change[1]
            with open(path, "wb") as f:
                f.write("\r\n".join(lines).encode("latin-1"))
        log = os.path.join(node_dir, "vexlo.log")
        call = dc.Call(door, os.path.join(node_dir, name), mode="fd", args=["--log", log, *flags],
                       env=dc.faketime_env(fc.FAKE_NOW))
        try:
            call.expect("Your Choice", 15)
            call.hang_up()
            call.wait_exit(10)
        finally:
            call.close()
        text = read(log)
        checks.check(f'node "{node}", line' in text,
                     f"{name} {' '.join(flags)}: the call's node is \"{node}\"" +
                     ("" if f'node "{node}", line' in text else f"\n{text}"))
    dc.remove_door(door)


def check_connect_call(checks):
    """ENiGMA's io: socket: DOOR32.SYS as ENiGMA writes it (comm type 2, no handle), the door
    connects to the port the BBS gave it, a whole game is played, then the BBS side hangs up."""
    door = fc.make_word_door(**ONE_GAME_A_CALL)
    bbs = bbs_dir()
    dc.write_dropfile(os.path.join(bbs, "node1"), "DOOR32", filename="door32.sys")
    path = os.path.join(bbs, "node1", "door32.sys")
    lines = read(path).split("\r\n")
    lines[1] = "-1"
    with open(path, "wb") as f:
        f.write("\r\n".join(lines).encode("latin-1"))
    call = dc.Call(door, path, mode="connect", cwd=bbs, args=["--dir", door, "--log", "vexlo.log"],
                   env=dc.faketime_env(fc.FAKE_NOW))
    try:
        call.expect("Your Choice", 15)
        call.send(PLAY_GAME)
        call.expect("View The Top 12 Scores?", 30)
        call.settle(0.2, 2)
        start = time.monotonic()
        call.hang_up()
        status = call.wait_exit(10)
        elapsed = time.monotonic() - start
        err = call.stderr()
    finally:
        call.close()
    log = read(os.path.join(bbs, "vexlo.log"))
    row = dc.player(door, "Jane Caller")
    checks.check(f"line connect:127.0.0.1:{call.port}," in log,
                 "connect: the log names the port the door connected to" + ("" if log else " (no log)"))
    checks.check(status == 0 and elapsed < HANGUP_LIMIT,
                 f"connect: the BBS hanging up ends the call in {elapsed:.2f} s with status {status}")
    checks.check("call ended: dropped line" in log, "connect: the log says the line dropped")
    checks.check(row is not None and row["total"] == fc.WORDS_POINTS,
                 f"connect: the finished game's points are saved ({row})")
    checks.check(err.strip() == "", f"connect: nothing on stderr ({err!r})")
    for path in (door, bbs):
        dc.remove_door(path)


def check_connect_refused(checks):
    door = fc.make_word_door()
    dropfile = dc.write_dropfile(door, "DOOR.SYS")
    before = door_files(door)
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    port = listener.getsockname()[1]
    listener.close()  # a port nobody listens on
    run = subprocess.run([dc.VEXLO, f"--io=connect:127.0.0.1:{port}", dropfile], cwd=door,
                         capture_output=True, timeout=20, stdin=subprocess.DEVNULL,
                         env={**os.environ, **dc.faketime_env(fc.FAKE_NOW)})
    err = run.stderr.decode("latin-1")
    checks.check(run.returncode == 1 and f"cannot connect to 127.0.0.1:{port}" in err,
                 f"connect to a closed port: status 1 and why ({run.returncode}, {err!r})")
    checks.check(door_files(door) == before, "... and the door directory is as it was")
    dc.remove_door(door)


def main():
    checks = dc.Checks("test_board_door")
    check_dir_call(checks)
    check_dir_errors(checks)
    check_vexldat_dir(checks)
    check_nodes(checks)
    check_connect_call(checks)
    check_connect_refused(checks)
    checks.finish()


if __name__ == "__main__":
    main()
