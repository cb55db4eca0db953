"""A hostile or dead line never pins the node or grows the door. Each case attacks the line as a
caller (or a dead connection in front of the BBS) can:

- a pty whose reader has stopped, with the door stuck writing to it, then SIGTERM from the BBS:
  the door ends within a few seconds, and the points the caller had earned are in VEXLO.ply;
- a flood of non-keys (cursor keys) at the menu: the door's peak memory stays bounded;
- a telnet negotiation storm, then the hang-up: bounded answers, and the door is gone promptly;
- escape sequences a terminal sends on its own (Linux console function keys, mouse reports,
  control strings, bracketed paste markers) at "Grid Column (A-F)": none picks a column;
- CR LF typed at the day prompt: one Enter, no LF left in the next field;
- a bad flag while stderr is the caller's pty: nothing reaches the caller, the log has it;
- too few descriptors: the error names that cause, not "not found";
- the log on a full disk (/dev/full): a note reaches stderr instead of being lost.

The time bounds here are liveness bounds (a process that hangs fails), measured by waiting on
the process with a time-out, never by sleeping for a game's time."""
import fcntl
import os
import resource
import signal
import socket
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import doorcall as dc  # noqa: E402
import faultcall as fc  # noqa: E402

GAME = fc.full_game_keys()
checks = dc.Checks("faults: hostile line")


def in_write_to_stdout(pid):
    """True while the process sits in write(1, ...) (its current system call)."""
    try:
        fields = open(f"/proc/{pid}/syscall").read().split()
    except OSError:
        return False
    return fields[:2] == ["1", "0x1"]


def memory_kb(pid, field):
    for line in open(f"/proc/{pid}/status"):
        if line.startswith(field + ":"):
            return int(line.split()[1])
    return 0


def case_stuck_pty_then_sigterm(checks):
    """The caller has earned 300 points (the grid is full, the 37th letter waits); then the
    caller's side stops reading and the door's screen output fills the pty."""
    what = "a pty nobody reads, then SIGTERM"
    door = fc.make_word_door()
    call = fc.start_call(door, mode="pty")
    try:
        call.expect("Your Choice")
        call.send("3" + GAME[:-4])
        call.expect("Working on letter number : 37", 15)
        call.settle(0.2, 2)
        flags = fcntl.fcntl(call.fd, fcntl.F_GETFL)
        fcntl.fcntl(call.fd, fcntl.F_SETFL, flags | os.O_NONBLOCK)
        # Quit? No: each pair draws the prompt again, and nobody reads it.
        stuck = False
        end = time.monotonic() + 20
        while time.monotonic() < end and not stuck:
            try:
                os.write(call.fd, b"QN" * 100)
            except BlockingIOError:
                pass
            deadline = time.monotonic() + 0.1
            while time.monotonic() < deadline and not stuck:
                stuck = in_write_to_stdout(call.proc.pid)
        checks.check(stuck, f"{what}: the door is stuck writing to the pty")
        call.proc.send_signal(signal.SIGTERM)
        try:
            call.proc.wait(timeout=8)
        except subprocess.TimeoutExpired:
            pass
        checks.check(call.proc.poll() == 0, f"{what}: the door ends within 8 s with status 0 "
                     f"(got {call.proc.poll()})")
        jane = dc.player(door, "Jane Caller")
        checks.check(jane is not None and (jane["total"], jane["best"]) == (300, 300),
                     f"{what}: the 300 points earned are saved ({jane})")
        checks.check(not fc.file_problems(door), f"{what}: the player file is sound")
    except AssertionError as failure:
        checks.check(False, f"{what}: {failure}")
    finally:
        call.close()
        dc.remove_door(door)


def case_flood_of_non_keys(checks):
    what = "a flood of 32 MB of cursor keys at the menu"
    door = fc.make_word_door()
    call = fc.start_call(door, mode="fd")
    try:
        call.expect("Your Choice")
        call.settle(0.2, 2)
        before = memory_kb(call.proc.pid, "VmHWM")
        chunk = b"\x1b[A" * (64 * 1024 // 3)
        sent = 0
        call.sock.settimeout(30)
        while sent < 32 * 1024 * 1024 and call.proc.poll() is None:
            call.sock.sendall(chunk)
            sent += len(chunk)
        call.sock.sendall(b"4")  # leaves once the flood is read
        call.expect("Returning you to", 120)
        peak = memory_kb(call.proc.pid, "VmHWM") if call.proc.poll() is None else None
        if peak is None:
            checks.check(False, f"{what}: the door was still there to be measured")
        else:
            print(f"     peak memory {before} kB before the flood, {peak} kB after it")
            checks.check(peak - before < 16 * 1024,
                         f"{what}: peak memory grows by less than 16 MB (grew {peak - before} kB)")
        checks.check(call.wait_exit(20) == 0, f"{what}: the call ends with status 0")
    except (AssertionError, OSError) as failure:
        checks.check(False, f"{what}: {failure}")
    finally:
        call.close()
        dc.remove_door(door)


def case_negotiation_storm_then_hang_up(checks):
    what = "a 10 MB telnet negotiation storm, then the hang-up"
    door = fc.make_word_door()
    call = fc.start_call(door, mode="fd", args=["--telnet"])
    received = bytearray()
    try:
        call.expect("Your Choice")
        call.settle(0.2, 2)
        stop = threading.Event()

        def reader():
            call.sock.settimeout(0.1)
            while not stop.is_set():
                try:
                    data = call.sock.recv(65536)
                except socket.timeout:
                    continue
                except OSError:
                    return
                if not data:
                    return
                received.extend(data)

        thread = threading.Thread(target=reader)
        thread.start()
        unit = b"".join(bytes([255, verb, option]) for option in range(40, 240)
                        for verb in (251, 253))  # WILL x, DO x: all refused
        storm = unit * (10 * 1024 * 1024 // len(unit))
        call.sock.settimeout(60)
        call.sock.sendall(storm)
        # The door has read the storm once it answers a key again.
        call.sock.sendall(b"2")
        end = time.monotonic() + 60
        while b"Press" not in received and b"Top" not in received and time.monotonic() < end:
            time.sleep(0.05)
        stop.set()
        thread.join()
        print(f"     {len(received)} bytes came back for {len(storm)} bytes of storm")
        checks.check(len(received) < 64 * 1024,
                     f"{what}: the answers are bounded ({len(received)} bytes, < 64 KB with the screen)")
        call.sock.shutdown(socket.SHUT_RDWR)
        call.sock.close()
        call.fd = -1
        try:
            call.proc.wait(timeout=5)
        except subprocess.TimeoutExpired:
            pass
        checks.check(call.proc.poll() == 0,
                     f"{what}: the door is gone within 5 s of the hang-up (status {call.proc.poll()})")
    except (AssertionError, OSError) as failure:
        checks.check(False, f"{what}: {failure}")
    finally:
        call.close()
        dc.remove_door(door)


SEQUENCES = [
    ("Linux console F1..F5", b"\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E"),
    ("an X10 mouse report", b"\x1b[MABC"),
    ("SGR mouse reports", b"\x1b[<0;3;4M\x1b[<0;3;4m"),
    ("an OSC string ended by BEL", b"\x1b]0;BAD\x07"),
    ("a DCS string ended by ST", b"\x1bP1$rB\x1b\\"),
    ("APC, PM and SOS strings", b"\x1b_A\x1b\\\x1b^B\x1b\\\x1bXC\x1b\\"),
    ("bracketed paste markers", b"\x1b[200~\x1b[201~"),
]


def case_sequences_at_the_column_prompt(checks):
    door = fc.make_word_door()
    call = fc.start_call(door, mode="pty")
    try:
        call.expect("Your Choice")
        call.send("3PG")
        call.expect("Grid Column (A-F)")
        for name, sequence in SEQUENCES:
            call.settle(0.3, 3)
            mark = len(call.received)
            call.send(sequence)
            call.settle(0.8, 3)
            got = call.received[mark:]
            checks.check(not got, f"{name} at \"Grid Column (A-F)\" picks no column (got {got[:60]!r})")
        call.send("A")
        call.expect("Grid Row")
        checks.check(True, "the prompt still takes a real column afterwards")
    except AssertionError as failure:
        checks.check(False, f"escape sequences at the column prompt: {failure}")
    finally:
        call.close()
        dc.remove_door(door)


def case_cr_lf_at_the_day_prompt(checks):
    what = "CR LF at the day prompt"
    players = [{"name": "Jane Caller", "total": 50, "best": 10, "marks": fc.marks_with(range(1, fc.DAY))}]
    door = fc.make_word_door(games=1, days=3, players=players)
    call = fc.start_call(door, mode="pty")
    try:
        call.expect("Your Choice")
        call.send("3" + GAME)
        call.expect("Play Another Day ?", 15)
        call.send("Y")
        call.expect("Play Ahead What Day?", 10)
        call.settle(0.2, 2)
        # A refused day first: the LF after it must not become the first letter of the next one.
        call.send(b"99\r\n")
        call.settle(0.3, 2)
        call.send(f"{fc.DAY + 1}\r\n".encode())
        checks.check(call.wait_for("Put letter in Grid", 10) or call.wait_for("Wildcard", 1),
                     f"{what}: day {fc.DAY + 1} typed after a refused day starts its game")
    except AssertionError as failure:
        checks.check(False, f"{what}: {failure}")
    finally:
        call.close()
        dc.remove_door(door)


def case_bad_flag_on_the_callers_line(checks):
    what = "a bad flag while stderr is the caller's pty"
    door = fc.make_word_door()
    log = os.path.join(door, "door.log")
    call = fc.start_call(door, mode="pty", stderr="line", args=["--bogus-flag", "--log", log])
    try:
        status = call.wait_exit(10)
        checks.check(status == 2, f"{what}: ends with status 2 (got {status})")
        checks.check(b"Usage" not in call.received and b"bogus" not in call.received,
                     f"{what}: nothing of it reaches the caller (got {call.received[:120]!r})")
        text = open(log, "rb").read() if os.path.exists(log) else b""
        checks.check(b"bogus-flag" in text and b"Usage" in text,
                     f"{what}: the reason and the usage line are in the log ({text[:200]!r})")
    except AssertionError as failure:
        checks.check(False, f"{what}: {failure}")
    finally:
        call.close()
        dc.remove_door(door)


def case_too_few_descriptors(checks):
    what = "too few descriptors (ulimit -n 4, with a log to open)"
    door = fc.make_word_door()
    log = os.path.join(door, "door.log")

    def limit():
        resource.setrlimit(resource.RLIMIT_NOFILE, (4, 4))

    call = fc.start_call(door, mode="pty", args=["--log", log], preexec=limit)
    try:
        status = call.wait_exit(10)
        err = call.stderr()
        checks.check(status in (0, 1), f"{what}: an orderly end (status {status})")
        error = [line for line in err.splitlines() if "ERROR" in line]
        checks.check(error and "Too many open files" in error[0],
                     f"{what}: the drop-file error names the cause ({err!r})")
        checks.check("not found" not in err, f"{what}: the error does not say \"not found\"")
    except AssertionError as failure:
        checks.check(False, f"{what}: {failure}")
    finally:
        call.close()
        dc.remove_door(door)


def case_log_on_a_full_disk(checks):
    what = "the log on a full disk"
    door = fc.make_word_door()
    try:
        dropfile = dc.write_dropfile(door, "DORINFO")
        proc = subprocess.run([dc.VEXLO, "--log", "/dev/full", "--io=fd:77", dropfile], cwd=door,
                              stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                              stderr=subprocess.PIPE, timeout=10)
        err = proc.stderr.decode("latin-1")
        checks.check(proc.returncode != 0, f"{what}: the call does not start (status {proc.returncode})")
        checks.check("descriptor 77" in err,
                     f"{what}: the note that would have gone to the log is on stderr ({err!r})")
    finally:
        dc.remove_door(door)


dc.run_cases(checks, globals())
