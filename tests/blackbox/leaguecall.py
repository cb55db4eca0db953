"""Shared pieces of the black-box league tests: a league of boards laid out in temporary door
directories (VEXLO.CFG, a VEXLO.INI with the [league] section, readable by its owner only), the
league's packets written and signed as a member board would, and `vexlo --league-import` run
as a BBS's timed event runs it."""
import hashlib
import hmac
import os
import subprocess
import time

from doorcall import VEXLO, Call, faketime_env, make_door, play_full_game, write_dropfile, write_lines

KEY = "6c6561677565206b657920666f722074657374696e672c2033322062797465732e2e"
LEAGUE = "Northern Lights"


def ini_text(board, members, transport="dir", outbound="out", inbound="in", extra=(),
             letter_set=2, games=1, key=KEY):
    lines = ["[league]", f"name = {LEAGUE}", f"board_id = {board[0]}", f"board_name = {board[1]}",
             f"key = {key}"]
    lines += [f"member = {mid} {mname}" for mid, mname in members]
    lines += [f"letter_set = {letter_set}", f"games_per_day = {games}", f"transport = {transport}",
              f"outbound = {outbound}", f"inbound = {inbound}",
              "bulletin1 = LEAGUE1.TXT", "bulletin2 = LEAGUE2.TXT"]
    lines += list(extra)
    return "\n".join(lines) + "\n"


def make_league_door(board, members, mode=0o600, games=1, cfg_letter_set=2, **ini):
    """A door directory of `board` (id, name) in a league of `members`, its VEXLO.CFG saying
    `games` a day and letter set `cfg_letter_set`; returns its path."""
    door = make_door(games=games, days=1, letters_seed=None, letter_set=cfg_letter_set)
    path = os.path.join(door, "VEXLO.INI")
    with open(path, "w", encoding="latin-1") as f:
        f.write(ini_text(board, members, **ini))
    os.chmod(path, mode)
    return door


def packet(board, month, sequence, rows, key=KEY, league=LEAGUE, made=None, closing=False):
    """A packet as a member board writes it: rows are (total, days, best, laston, name); with
    `made` (seconds since 1970) it says when it was made, as boards of today write them."""
    text = f"VEXLO-LEAGUE 1\nleague {league}\nboard {board}\nmonth {month}\nsequence {sequence}\n"
    if made is not None:
        text += f"version 2\nmade {made}\nclosing {'yes' if closing else 'no'}\n"
    text += f"rows {len(rows)}\n"
    for total, days, best, laston, name in rows:
        text += f"row {total} {days} {best} {laston} {name}\n"
    data = text.encode("cp437")
    mac = hmac.new(bytes.fromhex(key), data, hashlib.sha256).hexdigest()
    return data + f"hmac {mac}\n".encode()


def make_bso_hub_door(hub, leaves):
    """The door directory of `hub` (id, name) in a league of it and `leaves` over bso, the hub of
    the league, its inbound and outbound inside it (inb/, outb/); returns its path."""
    door = make_league_door(hub, [hub] + list(leaves), transport="bso", outbound="outb", inbound="inb",
                            extra=(f"hub = {hub[0]}",))
    os.mkdir(os.path.join(door, "inb"))
    os.mkdir(os.path.join(door, "outb"))
    return door


def write_flood(inbound, board, month, count, first_made, laston):
    """`count` packets of `board` for `month` (YYYY-MM) in `inbound` as a busy member sends them,
    made a second apart from `first_made`, each with one player of its own, last on `laston`."""
    compact = month.replace("-", "")
    for n in range(count):
        made = first_made + n
        name = f"vxl_{board.replace(':', '_').replace('/', '_')}_{compact}_{made}.vlp"
        with open(os.path.join(inbound, name), "wb") as f:
            f.write(packet(board, month, made, [(410, 2, 210, laston, f"Ann {n}")], made=made))


def drop_into(folder, name, data, age=120):
    """A packet file in `folder` that arrived `age` seconds ago (two minutes unless told), so a
    garbled one is no transfer still going on; its path."""
    path = os.path.join(folder, name)
    with open(path, "wb") as f:
        f.write(data)
    when = time.time() - age
    os.utime(path, (when, when))
    return path


def drop(door, name, data):
    """A packet file that arrived two minutes ago in the door's inbound `in`."""
    return drop_into(os.path.join(door, "in"), name, data)


def league_import(door, timestamp, extra=()):
    """`vexlo --league-import` in `door` under faketime; the finished process."""
    env = dict(os.environ)
    env.update(faketime_env(timestamp))
    return subprocess.run([VEXLO, "--league-import", *extra], cwd=door, env=env, capture_output=True,
                          timeout=60)


def table_standings(door):
    """{(board, month): [names]} from the door's VEXLEAGUE.DAT."""
    found = {}
    path = os.path.join(door, "VEXLEAGUE.DAT")
    if not os.path.exists(path):
        return found
    current = None
    for line in open(path, "rb").read().decode("cp437").splitlines():
        if line.startswith("standings "):
            # standings <board> <month> <sequence> <count> [<made> <closing|open>]
            board, month = line.split(" ")[1:3]
            current = found.setdefault((board, month), [])
        elif line.startswith("row ") and current is not None:
            current.append(line.split(" ", 5)[5])
    return found


def packet_key(name):
    """A packet's name as the board keeps it: the name it goes out under without its sequence."""
    stem = name[:-4] if name.endswith(".vlp") else name
    parts = stem.split("_")
    if len(parts) >= 6 and parts[-1].isdigit() and len(parts[-2]) == 6 and parts[-2].isdigit():
        return "_".join(parts[:-1]) + ".vlp"
    return name


__all__ = ["packet_key", "KEY", "LEAGUE", "ini_text", "make_league_door", "make_bso_hub_door", "packet", "write_flood",
           "drop_into", "drop", "league_import", "table_standings", "league_screens", "write_lines"]


def play_league_game(call, door, scores_timeout=30):
    """From the menu of a league board's call on the 15th: one whole game of the day's letters,
    then no to the top twelve and to the league's scores, to the farewell."""
    call.expect("Your Choice", 30)
    call.send("3")
    with open(os.path.join(door, "VEXLO.DAT"), "rb") as f:
        letters = f.read().split(b"\r\n")[14][:38].decode()
    play_full_game(call, letters, timeout=20)
    call.expect("View The Top 12 Scores? ", scores_timeout)
    call.send("N")
    call.expect("View The League Scores? ", 10)
    call.send("N")
    call.expect("Returning you to", 10)


def league_screens(door, caller, timestamp):
    """A caller who already played today asks for the league's two screens, the players' and the
    boards': their texts, and the bytes the door sent for both."""
    dropfile = write_dropfile(door, "DORINFO", name=caller)
    call = Call(door, dropfile, mode="fd", console=False, faketime=timestamp)
    try:
        call.expect("ALREADY PLAYED", 30)
        call.expect("MAKEUP A MISSED DAY?", 10)
        call.send("N")
        call.expect("View The Top 12 Scores? ", 10)
        call.send("N")
        call.expect("View The League Scores? ", 10)
        before = len(call.caller.raw)
        call.send("Y")
        call.expect("Press Any Key", 10)
        players = call.caller.text()
        call.send(" ")
        call.expect("Address", 10)
        call.expect("Press Any Key", 10)
        boards = call.caller.text()
        sent = call.caller.raw[before:]
        call.send(" ")
        call.expect("Returning you to", 10)
        call.wait_exit(15)
        return players, boards, sent
    finally:
        call.close()
