"""Black-box junk from the caller: escape sequences (cursor keys, Alt sent as an ESC prefix such as
"\\x1bx" and "\\x1bh"), telnet commands, NUL + BIOS scan codes ("\\0\\x2d" is Alt-X's, "\\0\\x23"
Alt-H's), CP437 high bytes and control bytes, typed at every prompt of a whole game while a sysop
console is attached, and random bytes of every value fed to calls on a pty and on a telnet
socket. Seeded, so a failure repeats.

Junk must never act as a sysop key (the log shows no hang-up, exit, shell, chat or time change),
never crash the door (no signal death, no sanitizer report), and at a prompt it must change
nothing: the game ends exactly as the same game without junk."""
import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from doorcall import (Call, Checks, letters, make_door, read_players, remove_door,  # noqa: E402
                      sanitizer_env, sanitizer_report, seed_player_file, write_dropfile)

TODAY = "06-15-2026"
FAKETIME = "@2026-06-15 10:00:00 x10"
SYSOP_SIGNS = (b"sysop", b"shell", b"chat")

PIECES = [b"\x1b", b"\x1bx", b"\x1bh", b"\x1bj", b"\x1bc", b"\x1b=", b"\x1b-", b"\x1bX", b"\x1bH",
          b"\x1b[A", b"\x1b[1;5D", b"\x1b[?25l", b"\x1bOP", b"\x1b[", b"\0\x2d", b"\0\x23", b"\0\x24",
          b"\0\x2e", b"\0\x13", b"\0\x82", b"\0\x83", b"\0", b"\xff\xfb\x01", b"\xff\xfd\x03",
          b"\xff\xfa\x18\x01\xff\xf0", b"\xff\xff", b"\xff\xf4", b"\xff", b"\x16\x01\x4f", b"\x16\x19",
          b"\x0c", b"\x07", b"\x08", b"\x7f", b"\x09", b"\x0a", b"\x03", b"\x1a", b"\x1c",
          b"\xb0\xb1\xb2\xdb", b"\x80\x9a\xe1", b"@X4F", b"@", b"%s%n", b"+++",
          b"~`!#$^&*()_={}[]|\\:;\"'<>,.?/"]

checks = Checks("badinput_caller")


def junk(rng, allowed, pieces):
    """Junk without the bytes the prompt at hand takes (a letter or digit it allows, or CR)."""
    out = bytearray()
    for _ in range(pieces):
        piece = rng.choice(PIECES) if rng.random() < 0.75 else bytes([0x80 | rng.randrange(128)])
        for byte in piece:
            if byte == 13 or (byte != 0 and chr(byte).upper() in allowed):
                continue
            out.append(byte)
    return bytes(out)


def new_door():
    door = make_door(games=1, days=1)
    seed_player_file(door, TODAY)
    return door, write_dropfile(door, "DORINFO")


def log_of(door):
    path = os.path.join(door, "door.log")
    return open(path, "rb").read() if os.path.exists(path) else b""


def check_end(what, call, status, door, reasons):
    err = call.stderr()
    checks.check(status == 0, f"{what}: ends with status 0 (got {status})")
    report = sanitizer_report(err)
    checks.check(not report, f"{what}: no sanitizer report" + (f"\n{report}" if report else ""))
    log = log_of(door)
    signs = [s.decode() for s in SYSOP_SIGNS if s in log]
    checks.check(not signs, f"{what}: no sysop action in the log {signs}")
    ended = [r for r in reasons if b"call ended: " + r in log]
    checks.check(bool(ended), f"{what}: ended for one of {reasons}" +
                 ("" if ended else "\n" + log.decode("latin-1")))


def play_with_junk(seed):
    """A whole game, junk (seed None: none) before every answer; returns the caller's row."""
    door, dropfile = new_door()
    rng = random.Random(seed) if seed is not None else None
    call = Call(door, dropfile, console=True, args=["--log", os.path.join(door, "door.log")],
                faketime=FAKETIME, env=sanitizer_env())
    what = f"junk at every prompt, seed {seed}"
    status = None
    try:
        def answer(prompt, allowed, key):
            call.expect(prompt, 15)
            if rng:
                noise = junk(rng, allowed, rng.randint(1, 6))
                call.send(noise)
                if b"\x1b" in noise:
                    # An escape sequence the junk leaves open would take the answer typed right
                    # behind it as its last byte, as a terminal's ESC [ A is one cursor key;
                    # past the time-out (half a second, a twentieth at ten times the speed) it
                    # is over.
                    call.pump(0.15)
            call.send(key)

        answer("Play Game", "1234", "3")
        for i, letter in enumerate(letters(door, 15, 1)):
            if letter == "*":
                answer("Wildcard", "ABCDEFGHIJKLMNOPQRSTUVWXYZ", "E")
            if i < 36:
                answer("Put letter in Grid", "GSDQ", "G")
                answer("Grid Column", "QABCDEF", "ABCDEF"[i // 6])
                answer("Grid Row", "Q123456", str(i % 6 + 1))
                answer("Sure", "YN", "Y")
            else:
                answer("Put letter in Grid", "GSDQ", "D")
                answer("Sure", "YN", "Y")
            call.settle(0.05, 2)
        answer("View The Top 12 Scores?", "YN", "N")
        status = call.wait_exit(20)
    except AssertionError as failure:
        checks.check(False, f"{what}: {str(failure)[:1500]}")
    finally:
        if status is not None:
            check_end(what, call, status, door, [b"normal"])
        call.close()
    rows = [r for r in (read_players(door) or []) if r["name"] == "Jane Caller"]
    remove_door(door)
    return rows[0] if rows else None


def random_bytes(mode, seed, utf8=False):
    """Thousands of random bytes (junk, game keys and bytes of any value) into a game, then the
    line drops. The door plays whatever they say and ends in order."""
    door, dropfile = new_door()
    before = open(os.path.join(door, "VEXLO.ply"), "rb").read()
    rng = random.Random(seed)
    args = ["--log", os.path.join(door, "door.log")] + (["--telnet"] if mode == "fd" else []) + \
        (["--utf8"] if utf8 else [])
    call = Call(door, dropfile, mode=mode, console=True, args=args, faketime=FAKETIME,
                env=sanitizer_env())
    what = f"random bytes over {'a telnet socket' if mode == 'fd' else 'a pty'}" + \
        (" to a UTF-8 caller" if utf8 else "") + f", seed {seed}"
    status = None
    try:
        call.expect("Play Game", 15)
        call.send("3")
        for _ in range(60):
            chunk = bytearray()
            for _ in range(50):
                r = rng.random()
                if r < 0.3:
                    chunk += junk(rng, "", 1)
                elif r < 0.5:
                    chunk += rng.choice(b"GSDQYNABCDEF123456").to_bytes(1, "little")
                else:
                    chunk.append(rng.randrange(256))
            if call.proc.poll() is not None:
                break
            try:
                call.send(bytes(chunk))
            except OSError:
                break
            call.pump(0.02)
        call.settle(0.2, 3)
        call.hang_up()
        status = call.wait_exit(20)
    except AssertionError as failure:
        checks.check(False, f"{what}: {str(failure)[:1500]}")
    finally:
        if status is not None:
            # Closing a pty's master side hangs up its session: SIGHUP may come before the
            # end of the line is read.
            check_end(what, call, status, door, [b"normal", b"dropped line", b"signal 1"])
        call.close()
    after = open(os.path.join(door, "VEXLO.ply"), "rb").read()
    checks.check(len(after) == 4200 and after[:84] == before[:84],
                 f"{what}: the player file is whole, its champion slot as it was")
    remove_door(door)


def signal_keys_while_leaving(seed):
    """^C, ^\\ and ^Z typed without a pause while the door says goodbye and gives the terminal
    back in the state it found it (cooked, where the kernel turns them into signals): the door
    still ends with status 0."""
    door, dropfile = new_door()
    rng = random.Random(seed)
    call = Call(door, dropfile, args=["--log", os.path.join(door, "door.log")], faketime=FAKETIME,
                env=sanitizer_env())
    what = "signal keys while the door ends"
    status = None
    try:
        call.expect("Play Game", 15)
        call.send("4")
        while call.proc.poll() is None:
            try:
                call.send(bytes(rng.choice(b"\x03\x1c\x1a") for _ in range(4)))
            except OSError:
                break
            call.pump(0.005)
        status = call.wait_exit(20)
    except AssertionError as failure:
        checks.check(False, f"{what}: {str(failure)[:1500]}")
    finally:
        if status is not None:
            check_end(what, call, status, door, [b"normal"])
        call.close()
    remove_door(door)


signal_keys_while_leaving(7)
clean = play_with_junk(None)
checks.check(clean is not None and clean["marks"][14] == "2", "a clean game is saved")
for seed in (1, 2):
    row = play_with_junk(seed)
    checks.check(row is not None and clean is not None and row["total"] == clean["total"]
                 and row["best"] == clean["best"] and row["marks"] == clean["marks"],
                 f"junk at every prompt, seed {seed}: the same game as without junk ({row} vs {clean})")
for seed in (11, 12):
    random_bytes("pty", seed)
    random_bytes("fd", seed + 100)
random_bytes("pty", 13, utf8=True)
checks.finish()
