"""A busy board: 250 calls playing at once in one door directory, each the built vexlo on its own
connected pair of sockets (TCP on the loopback, handed over with --io=fd) as a BBS's socket door
runs it, each caller typing a key every 100 ms through a whole game. Two figures:

Each figure is the median of RUNS runs, each in a door of its own, with the runs' spread; a
ratio is taken within its run. tools/bench/busy_board_2000.py runs the same with 2000 calls.

- key-to-echo at the game's prompts, 99th percentile, against one call alone in the same door
  driven the same way (goal < 2 x): from the key leaving the bench to the first byte of the
  door's answer (the echo of the key, or the letter drawn in the grid) arriving, as the kernel
  stamps its arrival (SO_TIMESTAMPNS), so the time the bench's own loop takes to come round to
  a line does not count;
- the 250 saves at the end of those games, asked for in the same second (each call's last key
  goes out at once, once all 250 wait at "Play another Game?"): from the first call asking for
  the door directory's lock to the last new VEXLO.ply renamed into place (goal < 1 s), with all
  250 landed: 250 player files written, every call's log saying its save was kept.

One process drives every call from one event loop (selectors), so the driver itself stays a small
part of the machine; its own lateness in sending keys is printed beside the figure."""
import gc
import heapq
import os
import random
import resource
import selectors
import socket
import statistics
import struct
import subprocess
import sys
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
sys.path.insert(0, os.path.join(here, "..", "..", "tests", "blackbox"))
import benchcall  # noqa: E402
import doorcall  # noqa: E402

CALLS = 250
RUNS = 3  # the figures are the median of this many runs, with their spread
KEY_GAP = 0.100  # seconds between one caller's keys
GAMES_ALONE = 3  # the lone call plays every game of its day, for enough samples
LATENCY_GOAL = 2.0  # p99 with CALLS playing, over p99 alone
SAVES_GOAL = 1.0  # seconds for all CALLS saves
START_LIMIT = 60.0  # seconds for every call to reach its menu
PLAY_LIMIT = 180.0  # seconds for every game to be played
SAVE_LIMIT = 60.0  # seconds for every save and the calls' ends

# What the door shows, each the end of one write of it, so that nothing more of that write
# follows and the next byte after a key is the door's answer to it.
MENU = b"Your Choice ?      "
CHOICE = b"(G S or D)  ?  "
WILDCARD = b"Pick a letter ( A to Z )  "
COLUMN = b"Grid Column (A-F)  ?  "
ROW = b"Grid Row  (1-6) ? "
SURE = b"Sure  (Y/N)   ? "
ANOTHER_GAME = b"Play another Game? Y/N  "
ANOTHER_DAY = b"Play Another Day ? (Y/N)   "
UPDATING = b"Updating Score Files...  "
BULLETINS = b" Writing Bulletins ...   "
TOP_SCORES = b"View The Top 12 Scores? "
SAVE_KEPT = "points this month: ok"  # a save's line in the call's log

SO_TIMESTAMPNS = getattr(socket, "SO_TIMESTAMPNS", 35)
STAMP = struct.Struct("qq")  # struct timespec

PLAYER_FILE = "VEXLO.ply"
LOCK_FILE = "VEXLO.LCK"


# ---- What one caller does, as a script of steps -----------------------------------------------

class Wait:
    """Until one of the markers has come; the script is handed the one that came first."""

    def __init__(self, *markers):
        self.markers = markers


class Key:
    """One key. A paced key goes KEY_GAP after the caller's previous one; a measured key's answer
    time is a sample of the key-to-echo figure."""

    def __init__(self, key, measured=True, paced=True):
        self.key, self.measured, self.paced = key, measured, paced


class Hold:
    """Until every call of the run has come to the same hold (`name`)."""

    def __init__(self, name):
        self.name = name


RELEASED = object()  # what a call at a hold is handed when every call has come to it


def one_game():
    """The 38 deals of a game: the first 36 letters into A1..F6 in order, the last two discarded;
    a wildcard stands for E."""
    placed = 0
    while placed < 38:
        asked = yield Wait(CHOICE, WILDCARD)
        if asked == WILDCARD:
            yield Key(b"E")
            continue
        if placed < 36:
            yield Key(b"G")
            yield Wait(COLUMN)
            yield Key(b"ABCDEF"[placed // 6:placed // 6 + 1])
            yield Wait(ROW)
            yield Key(str(placed % 6 + 1).encode())
        else:
            yield Key(b"D")
        yield Wait(SURE)
        yield Key(b"Y")
        placed += 1


def caller_script(games):
    """A caller's whole call: the menu, `games` games, then the save held until every call is
    ready for its own, the bulletins, and the top-scores question answered No."""
    yield Wait(MENU)
    yield Hold("menu")
    yield Key(b"3", measured=False)
    for game in range(games):
        yield from one_game()
        yield Wait(ANOTHER_GAME, ANOTHER_DAY)
        if game + 1 < games:
            yield Key(b"Y", measured=False)
    yield Hold("save")
    asked = None
    while asked != UPDATING:
        yield Key(b"N", measured=False, paced=False)
        asked = yield Wait(ANOTHER_DAY, UPDATING)
    yield Wait(BULLETINS)
    yield Wait(TOP_SCORES)
    yield Key(b"N", measured=False, paced=False)


# ---- One call ---------------------------------------------------------------------------------

def connected_pair(listener):
    """(the bench's end, the door's end) of a fresh TCP connection through `listener`; the
    bench's end stamps what arrives."""
    ours = socket.create_connection(listener.getsockname())
    theirs, _ = listener.accept()
    for end in (ours, theirs):
        end.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    ours.setsockopt(socket.SOL_SOCKET, SO_TIMESTAMPNS, 1)
    return ours, theirs


def arrival_ns(ancillary):
    """The kernel's receive time stamp (CLOCK_REALTIME, ns) among a recvmsg's ancillary data."""
    for level, kind, data in ancillary:
        if level == socket.SOL_SOCKET and kind == SO_TIMESTAMPNS and len(data) >= STAMP.size:
            seconds, nanoseconds = STAMP.unpack_from(data)
            return seconds * 1_000_000_000 + nanoseconds
    return time.time_ns()


class Call:
    def __init__(self, door, number, name, games, listener):
        self.number = number
        self.node_dir = os.path.join("nodes", str(number))
        os.makedirs(os.path.join(door, self.node_dir), exist_ok=True)
        first, last = name.split(" ", 1)
        doorcall.write_lines(os.path.join(door, self.node_dir, "DORINFO1.DEF"),
                             ["BUSY BBS", "SAM", "SYSOP", "COM1", "38400 BAUD,N,8,1", "0", first, last,
                              "SOMEWHERE", "1", "100", "60"])
        self.log = os.path.join(door, self.node_dir, "call.log")
        ours, theirs = connected_pair(listener)
        self.proc = subprocess.Popen(
            [benchcall.VEXLO, f"--io=fd:{theirs.fileno()}", f"--node={number}", f"--log={self.log}",
             os.path.join(self.node_dir, "DORINFO1.DEF")],
            cwd=door, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            pass_fds=(theirs.fileno(),), start_new_session=True)
        theirs.close()
        ours.setblocking(False)
        self.sock = ours
        self.script = caller_script(games)
        self.step = next(self.script)
        self.held = b""  # received and not yet looked for
        self.last_key = 0.0  # when the previous paced key went
        self.answer_due = None  # when a measured key went (ns), until its answer's first byte comes
        self.timer_set = False  # a paced key is waiting in the run's timers
        self.done = False  # the script has ended
        self.ended = False  # ... and then the door hung up
        self.failure = None

    def take(self, markers):
        """The first of `markers` in what has come, with everything up to its end; or None."""
        first = None
        for marker in markers:
            at = self.held.find(marker)
            if at >= 0 and (first is None or at < first[0]):
                first = (at, marker)
        if first is None:
            return None
        at, marker = first
        self.held = self.held[at + len(marker):]
        return marker

    def close(self):
        self.sock.close()


class Run:
    """Drives a set of calls to the end of their scripts from one event loop."""

    def __init__(self, calls):
        self.calls = calls
        self.selector = selectors.DefaultSelector()
        for call in calls:
            self.selector.register(call.sock, selectors.EVENT_READ, call)
        self.timers = []  # (when, sequence, call): paced keys not yet due
        self.sequence = 0
        self.holding = {}  # hold name -> calls there
        self.latencies = []  # ms, key to the first byte of the answer
        self.lateness = []  # ms, how late the driver sent paced keys
        self.deadline = None
        self.phase = "start"

    def live(self):
        return [c for c in self.calls if not c.done and c.failure is None]

    def fail(self, call, why):
        if call.failure is not None:
            return
        call.failure = why
        self.selector.unregister(call.sock)
        # The others at a hold go on without it.
        for name, there in list(self.holding.items()):
            there.discard(call)
            if there and len(there) >= len(self.live()):
                self.release(name, time.perf_counter())

    # -- the steps -------------------------------------------------------------------------------
    def advance(self, call, value, now):
        """Runs the call's script on from its current step as far as it can go now."""
        while not call.done and call.failure is None:
            step = call.step
            if isinstance(step, Wait):
                value = call.take(step.markers)
                if value is None:
                    return
            elif isinstance(step, Key):
                if call.timer_set:
                    return
                if step.paced and now < call.last_key + KEY_GAP:
                    heapq.heappush(self.timers, (call.last_key + KEY_GAP, self.sequence, call))
                    self.sequence += 1
                    call.timer_set = True
                    return
                self.send(call, step, now)
                value = None
            elif isinstance(step, Hold):
                if value is not RELEASED:
                    self.arrive(call, step.name, now)
                    return
                value = None
            try:
                call.step = call.script.send(value)
            except StopIteration:
                call.done = True

    def send(self, call, step, due):
        sent = time.perf_counter()
        sent_ns = time.time_ns()  # the clock of the receive stamps
        try:
            call.sock.send(step.key)
        except OSError as e:
            self.fail(call, f"the line failed: {e}")
            return
        if step.paced:
            self.lateness.append(max(0.0, sent - due) * 1000)
            call.last_key = sent
        call.answer_due = sent_ns if step.measured else None

    def arrive(self, call, name, now):
        """A call at a hold; once every live call is there, all go on."""
        there = self.holding.setdefault(name, set())
        there.add(call)
        if len(there) < len(self.live()):
            return
        self.release(name, now)

    def release(self, name, now):
        there = self.holding.pop(name, set())
        self.on_release(name)
        for call in sorted(there, key=lambda c: c.number):
            if call.failure is not None:
                continue
            if name == "menu":
                # The callers start within one key gap of each other, as on a real board.
                call.last_key = now - KEY_GAP + random.uniform(0, KEY_GAP)
            self.advance(call, RELEASED, time.perf_counter())

    def on_release(self, name):
        """Called when every call leaves the hold `name`; the run sets its limits here."""

    # -- the loop ---------------------------------------------------------------------------------
    def received(self, call, now):
        try:
            data, ancillary, _, _ = call.sock.recvmsg(65536, socket.CMSG_SPACE(STAMP.size))
        except BlockingIOError:
            return
        except OSError as e:
            data = b""
            why = str(e)
        else:
            why = "the door hung up"
        if not data:
            if call.done:
                self.selector.unregister(call.sock)
                call.sock.close()
                call.ended = True
            else:
                self.fail(call, f"{why} while the bench waited for {self.waited_for(call)}")
            return
        if call.answer_due is not None:
            self.latencies.append((arrival_ns(ancillary) - call.answer_due) / 1e6)
            call.answer_due = None
        call.held += data
        self.advance(call, None, now)

    @staticmethod
    def waited_for(call):
        step = call.step
        if isinstance(step, Wait):
            return " or ".join(repr(m) for m in step.markers) + f" (last bytes {call.held[-60:]!r})"
        return type(step).__name__

    def watch(self, fd, handler):
        """handler(now) is called whenever fd can be read."""
        self.selector.register(fd, selectors.EVENT_READ, handler)

    def run(self, limit):
        """Until every call has ended its script and its door has hung up, or `limit` seconds
        pass without that; False with the calls that had not (their .failure says why)."""
        self.deadline = time.monotonic() + limit
        for call in self.calls:
            self.advance(call, None, time.perf_counter())
        while any(not c.ended and c.failure is None for c in self.calls):
            left = self.deadline - time.monotonic()
            if left <= 0:
                for call in self.calls:
                    if not call.ended and call.failure is None:
                        call.failure = f"still waiting for {self.waited_for(call)} in the {self.phase}"
                return False
            timeout = left
            if self.timers:
                timeout = min(timeout, max(0.0, self.timers[0][0] - time.perf_counter()))
            events = self.selector.select(timeout)
            now = time.perf_counter()
            for key, _ in events:
                if isinstance(key.data, Call):
                    self.received(key.data, now)
                else:
                    key.data(now)
            now = time.perf_counter()
            while self.timers and self.timers[0][0] <= now:
                due, _, call = heapq.heappop(self.timers)
                call.timer_set = False
                if call.failure is None:
                    self.send(call, call.step, due)
                    try:
                        call.step = call.script.send(None)
                    except StopIteration:
                        call.done = True
                    self.advance(call, None, now)
                now = time.perf_counter()
        return all(c.failure is None for c in self.calls)


# ---- The figures ---------------------------------------------------------------------------------

def percentile(samples, share):
    ordered = sorted(samples)
    return ordered[min(len(ordered) - 1, max(0, int(share * len(ordered) + 0.999999) - 1))]


def raise_descriptor_limit(wanted):
    """Enough open files for the driver's end of every call and the children it starts."""
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    if soft >= wanted:
        return
    try:
        resource.setrlimit(resource.RLIMIT_NOFILE, (max(wanted, soft), max(wanted, hard)))
    except (ValueError, OSError):
        resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))


def end_calls(calls):
    for call in calls:
        call.close()
    for call in calls:
        try:
            call.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            benchcall.end(call.proc)


def play(door, names, games, watch=None):
    """Plays one script per name in the door; returns the finished Run and its calls."""
    with socket.create_server(("127.0.0.1", 0), backlog=64) as listener:
        calls = [Call(door, number, name, games, listener) for number, name in enumerate(names, start=1)]
    run = Run(calls)

    def limits(name):
        run.phase = {"menu": "games", "save": "saves"}[name]
        run.deadline = time.monotonic() + (PLAY_LIMIT if name == "menu" else SAVE_LIMIT)
        if name == "save" and watch is not None:
            watch(time.perf_counter())  # what happened before the saves does not count
            watch.opened.clear()
            watch.renamed.clear()

    run.on_release = limits
    if watch is not None:
        run.watch(watch.fd, watch)
    run.phase = "start"
    try:
        run.run(START_LIMIT)
    finally:
        end_calls(calls)
    return run, calls


def first_failure(calls):
    for call in calls:
        if call.failure is not None:
            return f"call {call.number}: {call.failure}"
    return None


def saves_kept(calls):
    """How many calls' logs say their save was kept."""
    kept = 0
    for call in calls:
        try:
            with open(call.log, encoding="latin-1") as f:
                kept += any(SAVE_KEPT in line for line in f)
        except OSError:
            pass
    return kept


def one_run(calls_wanted):
    """One run in a door of its own: one call alone, then `calls_wanted` at once. A dict of the
    run's figures, or a string saying what went wrong."""
    door = doorcall.make_door(letters_seed=None)  # the lone call's maintenance deals the month
    watch = None
    try:
        alone, lone_calls = play(door, ["Lone Caller"], GAMES_ALONE)
        trouble = first_failure(lone_calls)
        if trouble:
            return f"one call alone: {trouble}"
        watch = benchcall.FileEvents(door)
        busy, calls = play(door, [f"Busy Caller{n:04}" for n in range(1, calls_wanted + 1)], 1, watch)
        trouble = first_failure(calls)
        if trouble:
            return f"{calls_wanted} calls at once: {trouble}"
        figures = {
            "busy_p99": percentile(busy.latencies, 0.99),
            "busy_median": percentile(busy.latencies, 0.5),
            "busy_keys": len(busy.latencies),
            "alone_p99": percentile(alone.latencies, 0.99),
            "alone_median": percentile(alone.latencies, 0.5),
            "alone_keys": len(alone.latencies),
            "late_p99": percentile(busy.lateness, 0.99),
        }
        figures["ratio"] = figures["busy_p99"] / figures["alone_p99"]
        asked = sorted(watch.opened.get(LOCK_FILE, []))
        landed = sorted(watch.renamed.get(PLAYER_FILE, []))
        kept = saves_kept(calls)
        if not asked or not landed:
            return f"{len(asked)} lock requests and {len(landed)} player files seen at the saves"
        table = doorcall.read_players(door) or []
        ours = sum(1 for row in table[1:] if row["name"].startswith("Busy Caller") or row["name"] == "Lone Caller")
        empty = sum(1 for row in table[1:] if row["name"].startswith("No One"))
        figures.update({
            "asked_within": asked[-1] - asked[0],
            "landed": len(landed),
            "kept": kept,
            "saves": landed[-1] - asked[0],
            # Every row of the table is one of this run's callers (it holds 49 of the month's players).
            "all_landed": len(landed) == calls_wanted and kept == calls_wanted and
            ours == min(calls_wanted + 1, 49) == len(table) - 1 - empty,
        })
        return figures
    finally:
        if watch is not None:
            watch.close()
        doorcall.remove_door(door)


def spread(runs, key, digits=2):
    values = [run[key] for run in runs]
    return f"{min(values):.{digits}f}-{max(values):.{digits}f}"


def main(calls_wanted=CALLS, runs_wanted=RUNS, saves_goal=SAVES_GOAL):
    """The busy board's figures as the median of `runs_wanted` runs, each ratio within its run;
    the saves against `saves_goal` seconds (None: shown, no goal)."""
    raise_descriptor_limit(4 * calls_wanted + 256)
    gc.disable()  # a collection of the bench's own heap would hold up every line at once
    runs = []
    for _ in range(runs_wanted):
        figures = one_run(calls_wanted)
        if isinstance(figures, str):
            benchcall.failed(f"busy board of {calls_wanted} calls", figures)
            return
        runs.append(figures)
        gc.collect()

    def median(key):
        return statistics.median(run[key] for run in runs)
    ratio = median("ratio")
    print(f"busy board, key-to-echo with {calls_wanted} calls playing at once (a key every "
          f"{KEY_GAP * 1000:.0f} ms each, a TCP connection each, one door directory), p99, median of "
          f"{len(runs)} runs: {median('busy_p99'):.3f} ms (median {median('busy_median'):.3f}, "
          f"{runs[0]['busy_keys']} keys a run), one call alone {median('alone_p99'):.3f} ms (median "
          f"{median('alone_median'):.3f}, {runs[0]['alone_keys']} keys): {ratio:.2f} x (runs {spread(runs, 'ratio')} x, "
          f"each within its run; goal < {LATENCY_GOAL:g} x; the bench sent its keys "
          f"{median('late_p99'):.1f} ms late at p99) {benchcall.verdict(ratio < LATENCY_GOAL)}", flush=True)

    all_landed = all(run["all_landed"] for run in runs)
    saves = median("saves")
    goal = f"goal < {saves_goal:g} s, all {calls_wanted} landed" if saves_goal else f"all {calls_wanted} landed"
    ok = all_landed and (saves_goal is None or saves < saves_goal)
    print(f"busy board, {calls_wanted} saves asked for in the same second (the lock file opened within "
          f"{median('asked_within'):.3f} s), median of {len(runs)} runs: {min(r['landed'] for r in runs)} player "
          f"files renamed into place and {min(r['kept'] for r in runs)} saves kept by the calls' logs at the "
          f"least, in {saves:.3f} s from the first request to the last file (runs {spread(runs, 'saves', 3)} s; "
          f"{goal}) {benchcall.verdict(ok)}")


if __name__ == "__main__":
    main()
    raise SystemExit(benchcall.exit_status())
