"""Key-to-echo latency as a caller feels it: the built vexlo at the game's "Grid Column (A-F)"
prompt, where the column key comes back at row 18, column 25, side by side in the same run with a
minimal echo program (cat) on the same kind of line: a pseudo-terminal in stdio mode, and a TCP
socket on the loopback speaking telnet. The two take turns key by key, so a busy machine weighs
on both alike. The figure is the median of ROUNDS rounds' ratios, each taken within its round,
with the rounds' spread. The game is taken from whatever its first deal asks, a wildcard's
letter included. Goal: median < 1.3 x the minimal program's median."""
import os
import select
import socket
import statistics
import subprocess
import sys
import time
import tty

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import benchcall  # noqa: E402

ROUNDS = 5
SAMPLES = 80  # keys a round, each program
GOAL = 1.3

COLUMN_PROMPT = b"Grid Column (A-F)  ?  "
COLUMN_ECHO = b"\x1b[18;25HA"
# The first deal asks what to do with its letter, or first, when the day deals a wildcard, which
# letter it stands for.
CHOICE_PROMPT = b"(G S or D)"
WILDCARD_PROMPT = b"Pick a letter ( A to Z )"


class Line:
    """One end of a line the bench types on: a pty master or a socket."""

    def __init__(self, fd, closer):
        self.fd = fd
        self._closer = closer
        self._held = b""  # read but not yet looked for

    def send(self, data):
        os.write(self.fd, data)

    def until(self, marker, timeout=5.0):
        """Reads until `marker` has come, and takes everything up to its end."""
        return self.until_any([marker], timeout)[1]

    def until_any(self, markers, timeout=5.0):
        """Reads until one of `markers` has come; (the marker that came first, everything up to
        its end)."""
        end = time.monotonic() + timeout

        def first():
            found = [(self._held.index(m), m) for m in markers if m in self._held]
            return min(found)[1] if found else None
        while first() is None:
            left = end - time.monotonic()
            if left <= 0 or not select.select([self.fd], [], [], left)[0]:
                raise RuntimeError(f"none of {markers!r} within {timeout} s; got {self._held[-120:]!r}")
            chunk = os.read(self.fd, 65536)
            if not chunk:
                raise RuntimeError(f"the line ended before {markers!r}")
            self._held += chunk
        marker = first()
        cut = self._held.index(marker) + len(marker)
        got, self._held = self._held[:cut], self._held[cut:]
        return marker, got

    def close(self):
        self._closer()


def pty_line(argv, cwd):
    master, slave = os.openpty()
    tty.setraw(slave)
    proc = subprocess.Popen(argv, cwd=cwd, stdin=slave, stdout=slave, stderr=subprocess.DEVNULL,
                            start_new_session=True, close_fds=True)
    os.close(slave)
    return proc, Line(master, lambda: os.close(master))


def socket_line(argv, cwd):
    """argv with "{fd}" standing for the door's end of a loopback TCP connection."""
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", 0))
    listener.listen(1)
    ours = socket.create_connection(listener.getsockname())
    theirs, _ = listener.accept()
    listener.close()
    for s in (ours, theirs):
        s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    fd = theirs.fileno()
    argv = [a.replace("{fd}", str(fd)) for a in argv]
    proc = subprocess.Popen(argv, cwd=cwd, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL, pass_fds=(fd,), start_new_session=True)
    theirs.close()

    def close():
        ours.close()
    return proc, Line(ours.fileno(), close)


class Door:
    """The built vexlo, taken to the column prompt of a game."""

    def __init__(self, line_kind):
        self.dir = benchcall.make_door_dir(remote=True)
        if line_kind == "pty":
            self.proc, self.line = pty_line([benchcall.VEXLO, "--io=stdio", "DORINFO1.DEF"], self.dir)
        else:
            self.proc, self.line = socket_line([benchcall.VEXLO, "--io=fd:{fd}", "--telnet", "DORINFO1.DEF"],
                                               self.dir)
        self.line.until(b"Your Choice", 10)
        self.line.send(b"3")
        if self.line.until_any([CHOICE_PROMPT, WILDCARD_PROMPT], 10)[0] == WILDCARD_PROMPT:
            self.line.send(b"E")
            self.line.until(CHOICE_PROMPT, 10)
        self.line.send(b"G")
        self.line.until(COLUMN_PROMPT)

    def sample(self):
        start = time.perf_counter_ns()
        self.line.send(b"A")
        self.line.until(COLUMN_ECHO)
        took = (time.perf_counter_ns() - start) / 1e6
        # Back to the column prompt: the row prompt's Quit, then "not sure".
        self.line.until(b"(1-6) ? ")
        self.line.send(b"Q")
        self.line.until(b"(Y/N)   ? ")
        self.line.send(b"N")
        self.line.until(COLUMN_PROMPT)
        return took

    def close(self):
        self.line.close()
        benchcall.end(self.proc)
        benchcall.remove_door_dir(self.dir)


class Cat:
    """The minimal echo program on the same kind of line."""

    def __init__(self, line_kind):
        if line_kind == "pty":
            self.proc, self.line = pty_line(["cat"], None)
        else:
            self.proc, self.line = socket_line(["sh", "-c", "exec cat <&{fd} >&{fd}"], None)

    def sample(self):
        start = time.perf_counter_ns()
        self.line.send(b"A")
        self.line.until(b"A")
        return (time.perf_counter_ns() - start) / 1e6

    def close(self):
        self.line.close()
        benchcall.end(self.proc)


def measure(line_kind):
    door, cat = Door(line_kind), Cat(line_kind)
    try:
        for _ in range(20):  # warm up both
            door.sample()
            cat.sample()
        rounds = []
        for _ in range(ROUNDS):
            door_times, cat_times = [], []
            for _ in range(SAMPLES):
                door_times.append(door.sample())
                cat_times.append(cat.sample())
            rounds.append((statistics.median(door_times), statistics.median(cat_times)))
        return rounds
    finally:
        door.close()
        cat.close()


def main():
    for kind, label in (("pty", "a pty (stdio)"), ("telnet", "a telnet socket")):
        try:
            rounds = measure(kind)
        except (RuntimeError, OSError) as e:
            benchcall.failed(f"key-to-echo at the column prompt through {label}", e)
            continue
        ratios = [d / c for d, c in rounds]
        ratio = statistics.median(ratios)
        d = statistics.median(r[0] for r in rounds)
        c = statistics.median(r[1] for r in rounds)
        print(f"key-to-echo at the column prompt through {label}, median of {ROUNDS} rounds of {SAMPLES} keys: "
              f"vexlo {d:.3f} ms, cat {c:.3f} ms, {ratio:.2f} x (rounds {min(ratios):.2f}-{max(ratios):.2f} x) "
              f"(goal < {GOAL} x) {benchcall.verdict(ratio < GOAL)}")


if __name__ == "__main__":
    main()
    raise SystemExit(benchcall.exit_status())
