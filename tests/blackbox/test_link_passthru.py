"""A Synchronet "Socket" door: the BBS hands over a passthru socket (DOOR32.SYS line 1 "2", line 2
the descriptor, as Synchronet 3.22a writes it) and runs the telnet protocol itself, escaping
whatever the door writes. The door must send no telnet command of its own: no 0xFF byte before
the first screen, and a 0xFF in the door's text goes out as one byte. Should the line turn out
to be a raw telnet socket after all (the caller sends IAC commands), they are stripped, not
taken as keys and not answered, and from then on the door doubles its 0xFF bytes."""
import os
import socket
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import doorcall as dc  # noqa: E402
import faultcall as fc  # noqa: E402
import linkcall  # noqa: E402

# The drop file Synchronet 3.22a wrote for a Socket door (its line 2 becomes our descriptor).
CAPTURED = ["2", "17", "38400", "Synchronet BBS for Linux  Version 3.22a", "25", "Xena Tester", "Xena",
            "50", "239", "1", "1"]
IAC, WILL, DO, SB, SE = 255, 251, 253, 250, 240
# A player whose name holds the CP437 byte 0xFF, shown on the score screen.
NAME = "Zo\xffe Player"
checks = dc.Checks("link: Synchronet passthru socket")


def drop_file_lines(fd):
    lines = list(CAPTURED)
    lines[1] = str(fd)
    return lines


def scores(sock, what):
    sock.sendall(b"2")
    data = linkcall.read_until(sock.fileno(), lambda d: b"Your Choice" in d and NAME[:2].encode() in d, 10)
    checks.check(b"Zo" in data, f"{what}: the score screen came")
    return data


door = fc.make_word_door(players=[{"name": NAME, "total": 100, "best": 50, "marks": fc.marks_with([1])}])
ours, theirs = socket.socketpair()
dropfile = os.path.join(door, "node1", "DOOR32.SYS")
os.makedirs(os.path.dirname(dropfile))
with open(dropfile, "wb") as f:
    # Synchronet ends its lines with LF alone.
    f.write(("\n".join(drop_file_lines(theirs.fileno())) + "\n").encode("latin-1"))
environment = dict(os.environ, **dc.faketime_env(fc.FAKE_NOW))
proc = subprocess.Popen([dc.VEXLO, dropfile], cwd=door, stdin=subprocess.DEVNULL,
                        stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, pass_fds=(theirs.fileno(),),
                        env=environment)
theirs.close()
try:
    first = linkcall.read_until(ours.fileno(), lambda d: b"Your Choice" in d, 10)
    checks.check(b"Your Choice" in first, "the first screen comes over the socket")
    checks.check(b"\xff" not in first, f"no 0xFF byte before the first screen (got {first[:16]!r})")
    shown = scores(ours, "before any telnet from the caller")
    checks.check(b"Zo\xffe" in shown and b"\xff\xff" not in shown,
                 "the name's 0xFF goes out as one byte while the line shows no telnet")

    # Commands whose option bytes are the menu's keys "3" and "1": taken as keys they would start
    # a game or the instructions.
    ours.sendall(bytes([IAC, WILL, ord("3"), IAC, DO, ord("1"), IAC, SB, 31, 0, 80, 0, 25, IAC, SE]))
    answer = linkcall.read_until(ours.fileno(), lambda d: False, 1.0)
    checks.check(answer == b"", f"the caller's commands are stripped and not answered (got {answer[:40]!r})")
    shown = scores(ours, "after the caller's telnet")
    checks.check(b"Zo\xff\xffe" in shown, "from the first command on, 0xFF goes out doubled")
    ours.sendall(b"4")
    linkcall.read_until(ours.fileno(), lambda d: False, 3)
finally:
    ours.close()
    try:
        proc.wait(timeout=10)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()
checks.check(proc.returncode == 0, f"the call ends with status 0 (got {proc.returncode})")
dc.remove_door(door)
checks.finish()
