"""Pieces shared by the fault tests (dropped lines, many nodes at once, killed saves, time
limits, the month's turn): a door directory whose letters spell known words, a player file laid
out row by row, the keys of a whole game typed ahead, and a check that a player file is sound.

Every call runs under libfaketime from a fixed moment (10 March 2026, noon), so no test meets
the Christmas greeting or a month's end by the real calendar."""
import os
import struct
import time

import doorcall as dc

TODAY = "03-10-2026"
DAY = 10
FAKE_NOW = "@2026-03-10 12:00:00"

# Six column words: a game whose letters go into A1..F6 in order scores 6 x 50 points.
WORDS = "PLANETGARDENSILVERMARKETFORESTBASKET"
WORDS_POINTS = 300
# Game 1 of every day starts with a wildcard (named "P" again); the other games do not.
GAME1 = "*" + WORDS[1:] + "QZ"
OTHER_GAME = WORDS + "QZ"


def full_game_keys(wildcard=True):
    """Keys of one whole game, typed ahead: the wildcard named "P", 36 letters into A1..F6
    (column, row, sure), the last two discarded."""
    keys = "P" if wildcard else ""
    for i in range(36):
        keys += "G" + "ABCDEF"[i // 6] + str(i % 6 + 1) + "Y"
    return keys + "DYDY"


# Quitting the first game at its first letter: name the wildcard, Q, sure, really quit.
QUIT_GAME_KEYS = "PQYY"


def write_word_letters(door):
    line = GAME1 + OTHER_GAME * 6
    dc.write_lines(os.path.join(door, "VEXLO.DAT"), [line] * 31)


def slot(name, played=TODAY, best=0, total=0, laston=TODAY, marks="0" * 31):
    return (name.encode("latin-1").ljust(25)[:25] + played.encode().ljust(10)[:10] +
            struct.pack("<ff", best, total) + laston.encode().ljust(10)[:10] +
            marks.encode().ljust(31, b"0")[:31])


def player_file_bytes(players=(), champion=("No One Yet", 0, 0, "0" * 31), stamp=TODAY):
    """A month's player file: slot 1 the champion dated `stamp`, then `players` as dicts with
    name, total, best, marks (ranked by total here), then empty slots dated `stamp`."""
    name, total, best, marks = champion
    # Slot 1 holds the champion's total where a player's best game goes.
    data = slot(name, stamp, total, best, stamp, marks)
    ranked = sorted(players, key=lambda p: -p.get("total", 0))
    for p in ranked:
        data += slot(p["name"], p.get("played", stamp), p.get("best", 0), p.get("total", 0),
                     p.get("laston", stamp), p.get("marks", "0" * 31))
    for _ in range(dc.SLOTS - 1 - len(ranked)):
        data += slot("No One Yet", stamp, 0, 0, " " * 10, "0" * 31)
    return data


def write_player_file(door, data):
    with open(os.path.join(door, "VEXLO.ply"), "wb") as f:
        f.write(data)


def player_file(door):
    with open(os.path.join(door, "VEXLO.ply"), "rb") as f:
        return f.read()


def make_word_door(games=3, days=3, players=(), **config):
    """A door directory with the word letters and this month's player file: no maintenance runs,
    so the letters stay the test's."""
    door = dc.make_door(games=games, days=days, letters_seed=None, **config)
    write_word_letters(door)
    write_player_file(door, player_file_bytes(players))
    return door


def marks_with(played_days, month_days=31):
    marks = ["0"] * 31
    for d in range(month_days + 1, 32):
        marks[d - 1] = "1"
    for d in played_days:
        marks[d - 1] = "2"
    return "".join(marks)



def file_problems(door):
    """What is wrong with the player file: size, names, dates, marks, numbers."""
    path = os.path.join(door, "VEXLO.ply")
    if not os.path.exists(path):
        return ["no player file"]
    data = open(path, "rb").read()
    problems = []
    if len(data) != dc.SLOT * dc.SLOTS:
        problems.append(f"the file is {len(data)} bytes, not {dc.SLOT * dc.SLOTS}")
    names = []
    for n, row in enumerate(dc.read_players(door) or [], start=1):
        if not row["name"] or any(ord(c) < 32 for c in row["name"]):
            problems.append(f"slot {n}: name {row['name']!r}")
        if row["name"] != "No One Yet" and n > 1:
            names.append(row["name"])
        for field in ("played", "laston"):
            text = row[field]
            if text.strip() and not (len(text) == 10 and text[2] == "-" and text[5] == "-" and
                                     (text[:2] + text[3:5] + text[6:]).isdigit()):
                problems.append(f"slot {n}: {field} {text!r}")
        if n > 1 and set(row["marks"]) - set("012"):
            problems.append(f"slot {n}: marks {row['marks']!r}")
        for field in ("best", "total"):
            value = row[field]
            if value != value or value < 0 or value != int(value):
                problems.append(f"slot {n}: {field} {value!r}")
    if len(names) != len(set(names)):
        problems.append("a player has two rows")
    return problems


def start_call(door, name="Jane Caller", mode="pty", emulation=1, minutes=60, fake=FAKE_NOW,
               kind="DORINFO", node=1, **kwargs):
    """One caller's call on the door. Each node keeps its drop file in a directory of its own, as
    a BBS does, so calls on several nodes never share one."""
    node_dir = os.path.join(door, f"node{node}")
    os.makedirs(node_dir, exist_ok=True)
    dropfile = dc.write_dropfile(node_dir, kind, name=name, minutes=minutes, emulation=emulation)
    return dc.Call(door, os.path.join(node_dir, dropfile), mode=mode, env=dc.faketime_env(fake),
                   **kwargs)


def timed_exit(call, timeout=10):
    """(exit status, seconds from now until the process ended)."""
    start = time.monotonic()
    status = call.wait_exit(timeout)
    return status, time.monotonic() - start


def expect_sent(call, text, timeout=10):
    """Waits until `text` has been sent to the caller, whether or not it is still on the screen
    (at faked speed a message may be overwritten within the same read)."""
    wanted = text.encode("latin-1")
    end = time.monotonic() + timeout
    while wanted not in call.received:
        if time.monotonic() > end or (call.proc.poll() is not None and not call.pump(0.05)):
            if wanted in call.received:
                return
            raise AssertionError(f"{text!r} was not sent; the screen was:\n{call.caller.text()}")
        call.pump(0.0005)
