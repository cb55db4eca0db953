"""Tools for the black-box tests of whole calls, beside doorcall.py: letters and player files laid
out before a call, an independent reckoning of a grid's words and points from the dictionary
files, the bulletins and the score screen as their layout says they must read, a small AVATAR
terminal for the caller's side, and a runner that drives several calls at once so a test file
does not wait for the game's pauses one call after another."""
import os
import struct
import termios
import threading
import time
import traceback

from doorcall import DICT, SLOT, SLOTS, Call, write_dropfile

# ---- Letters -------------------------------------------------------------------------------

SEGMENT = 38
SEGMENTS = 7


def set_game_letters(door, day, game, letters):
    """Puts 38 letters into the letter file as game `game` of day `day`; the other games stay."""
    assert len(letters) == SEGMENT, letters
    path = os.path.join(door, "VEXLO.DAT")
    with open(path, "rb") as f:
        lines = f.read().split(b"\r\n")
    line = bytearray(lines[day - 1])
    line[SEGMENT * (game - 1):SEGMENT * game] = letters.encode("ascii")
    lines[day - 1] = bytes(line)
    with open(path, "wb") as f:
        f.write(b"\r\n".join(lines))


def grid_letters(rows, discards="QZ", wildcards=()):
    """The 38 letters that play_full_game puts into a grid whose six rows read `rows` (column A
    top to bottom first, then column B, ...), followed by the two letters it discards. The cells
    numbered in `wildcards` (1..36) are dealt as "*", which play_full_game answers with "E"."""
    cells = "".join(rows[r][c] for c in range(6) for r in range(6))
    dealt = list(cells + discards)
    for n in wildcards:
        assert dealt[n - 1] == "E", "a wildcard is answered with E"
        dealt[n - 1] = "*"
    return "".join(dealt)


# ---- Player files --------------------------------------------------------------------------

def days_in_month(month, year):
    if month in (4, 6, 9, 11):
        return 30
    if month == 2:
        return 29 if 1992 <= year <= 3000 and (year - 1992) % 4 == 0 else 28
    return 31


def day_marks(month, year, played=(), all_played_through=0):
    """31 marks for a month: "1" beyond its last day, "2" on the played days (and on every day up
    to `all_played_through`), "0" elsewhere."""
    last = days_in_month(month, year)
    marks = []
    for d in range(1, 32):
        if d > last:
            marks.append("1")
        elif d in played or d <= all_played_through:
            marks.append("2")
        else:
            marks.append("0")
    return "".join(marks)


def slot_bytes(name, played, first_float, second_float, laston, marks):
    return (name.encode("latin-1").ljust(25)[:25] + played.encode().ljust(10)[:10] +
            struct.pack("<ff", first_float, second_float) + laston.encode().ljust(10)[:10] +
            marks.encode())


def write_player_file(door, date, players=(), champion=("No One Yet", 0, 0, "0" * 31)):
    """A player file as the game leaves it: slot 1 holds last month's champion (name, month
    total, best game, marks) dated `date` (mm-dd-yyyy, which also keeps the monthly
    maintenance away this month), then the `players` in the order given, each a dict with
    name, total, best, marks and optionally laston (default `date`); the rest is empty."""
    name, total, best, marks = champion
    # Slot 1 holds the champion's total where a player's best game lies, and the other way round.
    data = slot_bytes(name, date, total, best, date, marks)
    for p in players:
        laston = p.get("laston", date)
        data += slot_bytes(p["name"], laston, p["best"], p["total"], laston, p["marks"])
    for _ in range(SLOTS - 1 - len(players)):
        data += slot_bytes("No One Yet", date, 0, 0, "", "0" * 31)
    assert len(data) == SLOT * SLOTS
    with open(os.path.join(door, "VEXLO.ply"), "wb") as f:
        f.write(data)


# ---- Words and points, reckoned from the dictionary files ---------------------------------

def dictionary_words(directory=DICT):
    words = set()
    for name in os.listdir(directory):
        if name.upper().endswith("1.DIC"):
            with open(os.path.join(directory, name), encoding="latin-1") as f:
                words.update(line.strip() for line in f)
    return words


def word_entries(grid):
    """The 74 candidate words of a grid given as 36 letters, column by column."""
    cell = lambda c, r: grid[(c - 1) * 6 + (r - 1)]
    entries = ["".join(cell(k, k) for k in range(1, 7)),
               "".join(cell(k, 7 - k) for k in range(1, 7))]
    entries += ["".join(cell(c, r) for r in range(1, 7)) for c in range(1, 7)]
    entries += ["".join(cell(c, r) for c in range(1, 7)) for r in range(1, 7)]
    lines = entries[2:14]
    for line in lines:
        entries += [line[0:5], line[1:6]]
    for line in lines:
        entries += [line[0:4], line[1:5], line[2:6]]
    return entries


def score_grid(grid, words=None):
    """What a finished game must show: the found words in the order they are listed (word,
    points), each line's points after the shorter words inside longer ones and the overlapping
    four-letter words are cancelled, and the game's total."""
    words = dictionary_words() if words is None else words
    entries = word_entries(grid)
    points = [0] * 74
    found = []
    for i, w in enumerate(entries):
        if "." in w:
            continue
        if w not in words:
            continue
        n = i + 1
        if len(w) == 6:
            points[i] = 100 if n <= 2 else 50
        else:
            points[i] = 25 if len(w) == 5 else 10
        found.append((w, points[i]))
        if 3 <= n <= 14:
            k = n
            for j in (15 + 2 * (k - 3), 16 + 2 * (k - 3)):
                entries[j - 1] = "....."
            for j in range(39 + 3 * (k - 3), 42 + 3 * (k - 3)):
                entries[j - 1] = "...."
        elif 15 <= n <= 38:
            k = 3 + (n - 15) // 2
            for j in range(39 + 3 * (k - 3), 42 + 3 * (k - 3)):
                entries[j - 1] = "...."
    for i in range(38, 74):
        if points[i] == 10:
            first = 38 + 3 * ((i - 38) // 3)
            for j in range(first, first + 3):
                if j != i:
                    points[j] = -5
    total = sum(p for p in points if p > 0)
    return {"found": found, "points": points, "total": total, "entries": entries}


def listed_words(found):
    """The word list at the right of the play screen: row, column 60, text."""
    return [(5 + n, " " * (7 - len(w)) + w + " - " + num(p)) for n, (w, p) in enumerate(found)]


def num(n):
    """A number as the game writes it: one leading blank when not negative."""
    return (" " if n >= 0 else "") + str(int(n))


# ---- Bulletins and the score screen -------------------------------------------------------

H, V = "\u2500", "\u2502"


def _box(left, mid, right):
    return "    " + left + H * 27 + mid + H * 12 + mid + H * 9 + mid + H * 8 + mid + H * 8 + right


def average(total, marks):
    days = marks.count("2")
    return int(total / days) if days else int(total)


def ranked(players):
    """Rows 2..50 of the table after the ranking: highest month total first, equal totals in
    their old order (the padded empty rows included)."""
    rows = list(players) + [{"name": "No One Yet", "total": 0, "best": 0, "marks": "0" * 31,
                             "laston": ""}] * (SLOTS - 1 - len(players))
    return sorted(rows, key=lambda p: -p["total"])


def plain_bulletin(champion_name, champion_points, rows):
    """The plain bulletin's lines (without line ends) for the twelve `rows` (dicts with name,
    laston, total, marks)."""
    pts = num(champion_points)
    lines = ["    \u250c" + H * 68 + "\u2510",
             "    " + V + " " * 19 + " V E X L O  - Last Month Champ" + " " * 19 + V,
             "    \u251c" + H * 68 + "\u2524",
             "    " + V + " " * 10 + champion_name.ljust(25)[:25] + " With " + pts + "  Points !" +
             " " * (17 - len(pts)) + V,
             _box("\u251c", "\u252c", "\u2524"),
             "    " + V + "  Player's Name            " + V + "  Last On!  " + V + " Scores  " + V +
             "No.Days " + V + "Average " + V,
             _box("\u251c", "\u253c", "\u2524")]
    for p in rows:
        lines.append("    " + V + " " + p["name"].ljust(25)[:25] + " " + V + " " +
                     p["laston"].ljust(10) + " " + V + num(p["total"]).rjust(8) + " " + V +
                     num(p["marks"].count("2")).rjust(7) + " " + V +
                     num(average(p["total"], p["marks"])).rjust(7) + " " + V + " ")
    lines.append(_box("\u2514", "\u2534", "\u2518"))
    return lines


def colour_bulletin(champion_name, champion_points, rows):
    """The colour-coded bulletin's lines (without line ends)."""
    pts = num(champion_points)
    lines = ["@X0B    \u250c" + H * 68 + "\u2510",
             "@X0B    " + V + "@X4F" + " " * 20 + "V E X L O - Last Month Champ" + " " * 20 + "@X0B" + V,
             "    \u251c" + H * 68 + "\u2524",
             "@X0B    " + V + " @X0C         " + champion_name.ljust(25)[:25] + " With " + pts +
             "  Points !@X0B" + " " * (17 - len(pts)) + V,
             _box("\u251c", "\u252c", "\u2524"),
             "@X0B    " + V + "@X0D  Name                     @X0B" + V + "@X0D  Last On!  @X0B" + V +
             "@X0D Scores  @X0B" + V + "@X0DNo.Plays@X0B" + V + "@X0DAverage @X0B" + V,
             _box("\u251c", "\u253c", "\u2524")]
    for p in rows:
        points, days = num(p["total"]), num(p["marks"].count("2"))
        avg = num(average(p["total"], p["marks"]))
        lines.append("   " + " @X0B" + V + " " + "@X0C" + p["name"].ljust(25)[:25] + " @X0B" + V +
                     " " + "@X0B" + p["laston"].ljust(10) + "@X0B " + V +
                     " " * (8 - len(points)) + "@X0F" + points + "@X0B " + V +
                     " " * (7 - len(days)) + "@X0D" + days + "@X0B " + V +
                     " " * (7 - len(avg)) + "@X0A" + avg + " @X0B" + V + " ")
    lines.append(_box("\u2514", "\u2534", "\u2518"))
    return lines


def bulletin_bytes(lines):
    return "".join(line + "\r\n" for line in lines).encode("cp437")


def score_screen_rows(champion_name, champion_points, rows):
    """Rows 1..20 of the score screen as the caller's terminal shows them (80 columns)."""
    screen = [[" "] * 80 for _ in range(20)]

    def put(row, col, text):
        for i, ch in enumerate(text):
            if col - 1 + i < 80:
                screen[row - 1][col - 1 + i] = ch

    inner = "    " + V + " " * 68 + V
    bars = "    " + V + " " * 27 + V + " " * 12 + V + " " * 9 + V + " " * 8 + V + " " * 8 + V
    put(1, 1, "    \u250c" + H * 68 + "\u2510")
    put(2, 1, inner)
    put(3, 1, "    \u251c" + H * 68 + "\u2524")
    put(4, 1, inner)
    put(5, 1, _box("\u251c", "\u252c", "\u2524"))
    put(6, 1, bars)
    put(7, 1, _box("\u251c", "\u253c", "\u2524"))
    for r in range(8, 20):
        put(r, 1, bars)
    put(20, 1, _box("\u2514", "\u2534", "\u2518"))
    put(2, 6, " " * 20 + "V E X L O - Last Month Champ" + " " * 20)
    put(4, 6, " " * 10 + champion_name.ljust(25)[:25] + " With " + num(champion_points) +
        "  Points !")
    for col, text in ((6, "  Name "), (35, "Last On!"), (47, " Scores "), (57, "No.Plays"),
                      (66, "Average")):
        put(6, col, text)
    for t, p in enumerate(rows):
        r = t + 8
        put(r, 6, p["name"].ljust(25)[:25])
        put(r, 35, p["laston"].ljust(10))
        put(r, 47, num(p["total"]).rjust(8))
        put(r, 57, num(p["marks"].count("2")).rjust(7))
        put(r, 66, num(average(p["total"], p["marks"])).rjust(7))
    return ["".join(row) for row in screen]


# ---- Screens -------------------------------------------------------------------------------

def rows_of(screen, first=1, last=23):
    """Rows first..last of a doorcall Screen (or AvatarScreen) as texts of 80 characters."""
    return [screen.row(n) for n in range(first, last + 1)]


class AvatarScreen:
    """The caller's side of an AVATAR call: an 80 x 25 terminal that understands FF, CR, LF,
    BS, BEL and the AVATAR commands ^V^A attr (colour) and ^V^H row col (cursor), plus ^Y
    char count (repeat). Any other ^V command is noted in `unknown`."""

    def __init__(self, rows=25):
        self.rows = rows
        self.cells = [[" "] * 80 for _ in range(rows)]
        self.attrs = [[7] * 80 for _ in range(rows)]
        self.y = self.x = 0
        self.attr = 3
        self.unknown = []
        self.commands = {}
        self._pending = b""

    def _scroll(self):
        self.cells.pop(0)
        self.attrs.pop(0)
        self.cells.append([" "] * 80)
        self.attrs.append([7] * 80)
        self.y = self.rows - 1

    def _put(self, ch):
        if self.x >= 80:
            self.x = 0
            self.y += 1
            if self.y >= self.rows:
                self._scroll()
        self.cells[self.y][self.x] = ch
        self.attrs[self.y][self.x] = self.attr
        self.x += 1

    def feed(self, data):
        data = self._pending + data
        self._pending = b""
        i = 0
        while i < len(data):
            b = data[i]
            if b == 22:
                if i + 1 >= len(data):
                    break
                cmd = data[i + 1]
                need = {1: 3, 8: 4}.get(cmd, 2)
                if i + need > len(data):
                    break
                self.commands[cmd] = self.commands.get(cmd, 0) + 1
                if cmd == 1:
                    self.attr = data[i + 2] & 0x7F
                elif cmd == 8:
                    self.y = max(0, min(self.rows - 1, data[i + 2] - 1))
                    self.x = max(0, min(79, data[i + 3] - 1))
                else:
                    self.unknown.append(cmd)
                i += need
                continue
            if b == 25:
                if i + 2 >= len(data):
                    break
                for _ in range(data[i + 2]):
                    self._put(bytes([data[i + 1]]).decode("cp437"))
                i += 3
                continue
            if b == 12:
                self.cells = [[" "] * 80 for _ in range(self.rows)]
                self.attrs = [[3] * 80 for _ in range(self.rows)]
                self.y = self.x = 0
                self.attr = 3
            elif b == 13:
                self.x = 0
            elif b == 10:
                self.y += 1
                if self.y >= self.rows:
                    self._scroll()
            elif b == 8:
                self.x = max(0, self.x - 1)
            elif b == 7:
                pass
            else:
                self._put(bytes([b]).decode("cp437"))
            i += 1
        self._pending = data[i:]

    def row(self, n):
        return "".join(self.cells[n - 1])


# ---- Driving several calls at once -------------------------------------------------------

class Recorder:
    """A Checks stand-in for one scenario; its results are handed to the real Checks later,
    in order, so parallel scenarios do not mix their lines."""

    def __init__(self, label):
        self.label = label
        self.results = []

    def check(self, condition, what):
        self.results.append((bool(condition), f"{self.label}: {what}"))


def run_parallel(checks, scenarios):
    """Runs each (label, function) in its own thread; the function gets a Recorder. A scenario
    that raises (a screen that never came) counts as one failure with the reason."""
    recorders = [Recorder(label) for label, _ in scenarios]

    def run(fn, rec):
        try:
            fn(rec)
        except Exception:  # noqa: BLE001 - reported as a failed check with its trace
            rec.results.append((False, f"{rec.label}: stopped: " +
                                traceback.format_exc().strip().replace("\n", "\n    ")))

    threads = [threading.Thread(target=run, args=(fn, rec))
               for (_, fn), rec in zip(scenarios, recorders)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    for rec in recorders:
        for ok, what in rec.results:
            checks.check(ok, what)


def quit_game(call, timeout=10):
    """From a "Put letter in Grid" prompt: Q, "Sure" Y, "Really Quit" Y. The game then reports
    the grid not completed and pauses 5 seconds."""
    call.expect("Put letter in Grid", timeout)
    call.send("Q")
    call.expect("Sure", timeout)
    call.send("Y")
    call.expect("Really Quit", timeout)
    call.send("Y")


def shows_at(screen, row, col, text):
    """True when `text` stands on the screen at row, col (both from 1)."""
    return screen.row(row)[col - 1:col - 1 + len(text)] == text


def mirror_difference(call, first=1, last=23):
    """None when the caller's screen and the console's window rows first..last read the same;
    otherwise the first row that differs, on both sides."""
    call.settle(0.3)
    for n in range(first, last + 1):
        mine, theirs = call.caller.row(n), call.console.row(n)
        if mine != theirs:
            return f"row {n}:\n  caller  {mine!r}\n  console {theirs!r}"
    return None


STATUS_TEXTS = (b"Kestrix Software Door Kit", b"BAUD,N,8,1", b" min. ")


def status_leak(call):
    """The status-line texts that reached the caller (none should)."""
    return [t for t in STATUS_TEXTS if t in call.received]


def wait_received(call, predicate, timeout=10):
    """Pumps until predicate(all bytes the caller got so far) holds; returns whether it did."""
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        if predicate(call.received):
            return True
        call.pump(0.05)
    return predicate(call.received)


class ByteScript:
    """Keys and waits by the bytes the caller receives rather than by a rendered screen: for
    plain ASCII calls, whose texts wrap and scroll, and for AVATAR calls, which pyte cannot
    render. Each expect looks only at what arrived since the last key sent and after the text the
    previous expect found."""

    def __init__(self, call):
        self.call = call
        self.mark = len(call.received)

    def send(self, keys):
        self.mark = len(self.call.received)
        self.call.send(keys)

    def seen(self, text, timeout=10):
        """Whether `text` arrives (past the last text expected) within `timeout` seconds; the
        next expect looks past it."""
        data = text.encode("cp437") if isinstance(text, str) else text
        if not wait_received(self.call, lambda got: data in got[self.mark:], timeout):
            return False
        # The next expect looks past this text, so two prompts in a row are told apart.
        self.mark = self.call.received.index(data, self.mark) + len(data)
        return True

    def expect(self, text, timeout=10):
        data = text.encode("cp437") if isinstance(text, str) else text
        if not self.seen(data, timeout):
            raise AssertionError(f"did not receive {data!r} since byte {self.mark} of "
                                 f"{len(self.call.received)}; last bytes: {self.call.received[-300:]!r}")


# ---- Starting the door as BBSes do ---------------------------------------------------------

def marking_shell(door):
    """$SHELL for the call: leaves a mark, then runs a real shell on whatever terminal it got."""
    path = os.path.join(door, "marking-shell")
    with open(path, "w") as f:
        f.write(f"#!/bin/sh\ntouch '{door}/SHELL_RAN'\nexec /bin/sh\n")
    os.chmod(path, 0o755)
    return path


def cooked_like_wwiv():
    """The line discipline WWIV 5.9 hands a STDIO chain: canonical, echoing, signals on, with
    ^D as the interrupt key and ^W as end of file."""
    attrs = termios.tcgetattr(0)
    attrs[3] |= termios.ICANON | termios.ECHO | termios.ISIG
    cc = attrs[6]
    cc[termios.VINTR] = b"\x04"
    cc[termios.VEOF] = b"\x17"
    cc[termios.VSTART] = b"\x03"
    cc[termios.VSTOP] = b"\x1c"
    attrs[6] = cc
    termios.tcsetattr(0, termios.TCSANOW, attrs)


def play_one_game(door, name, rec, owner=None, preexec=None, args=(), faketime=None, who=None):
    """A DORINFO call of `name` that quits its one game, so the day is marked and the table saved,
    with its log in call.log. `owner` (a pwd entry) gets the drop file, as the BBS's user writes
    it; `preexec` runs in the child before vexlo (a switch to another user, say)."""
    dropfile = write_dropfile(door, "DORINFO", name=name)
    if owner is not None:
        os.chown(os.path.join(door, dropfile), owner.pw_uid, owner.pw_gid)
    call = Call(door, dropfile, preexec=preexec, faketime=faketime,
                args=("--log", os.path.join(door, "call.log"), *args))
    try:
        call.expect("Your Choice", 20)
        call.send("3")
        quit_game(call, 20)
        call.expect("View The Top 12 Scores? ", 20)
        call.send("N")
        rec.check(call.wait_exit(20) == 0, f"{who or name + chr(39) + 's'} call ends in order")
    finally:
        call.close()
