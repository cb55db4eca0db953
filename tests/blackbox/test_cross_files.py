"""The same files on every architecture: the door and vexldat of another architecture (VEXLO_BIN,
VEXLDAT_BIN: a cross build's, run under qemu-user) and this machine's own (VEXLO_NATIVE_BIN,
VEXLDAT_NATIVE_BIN) do the same things in door directories of their own, and what they write
must be the same bytes: the letter file from a given seed, the player file, bulletins and web
files after a whole game, the league's signed packets; what one writes, the other reads (a
letter file drawn there played here, packets signed here imported there and back). A spoilt
drop file ends both the same way, and a player file dated after January 2038 reads the same.
The cross build's Debian package is the target's and lintian-clean.

tools/cross-test.sh runs it from the cross build's CTest (cmake/emulated.cmake)."""
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import doorcall as dc  # noqa: E402
from calltools import day_marks, write_player_file  # noqa: E402
from cases import run_cases  # noqa: E402
from leaguecall import ini_text, league_import, make_league_door, table_standings  # noqa: E402

ARCH = os.environ.get("VEXLO_CROSS_ARCH", "other")
PROGRAMS = {
    ARCH: (dc.VEXLO, dc.VEXLDAT),
    "native": (os.path.abspath(os.environ.get("VEXLO_NATIVE_BIN", "build/vexlo")),
               os.path.abspath(os.environ.get("VEXLDAT_NATIVE_BIN", "build/vexldat"))),
}
SIDES = ("native", ARCH)
TODAY = "06-15-2026"
# The clock runs from noon for a call (its pauses wait on it); it stands still for the sysop's
# commands, so that the league packets' sequence (seconds) is the same on both sides.
RUNNING = "@2026-06-15 12:00:00"
STILL = "2026-06-15 12:00:00"
ALPHA = ("21:1/100", "Alpha BBS")
BETA = ("21:1/101", "Beta BBS")

checks = dc.Checks(f"the same files on {ARCH} as on this machine")


def use(side):
    """Points doorcall's programs at one side's vexlo and vexldat."""
    dc.VEXLO, dc.VEXLDAT = PROGRAMS[side]


def vexlo(side, door, *args, timestamp=STILL):
    env = dict(os.environ)
    env.update(dc.faketime_env(timestamp))
    return subprocess.run([PROGRAMS[side][0], *args], cwd=door, env=env, capture_output=True, timeout=120)


def read(path):
    return open(path, "rb").read() if os.path.exists(path) else None


def files_of(door):
    """{relative path: bytes} of every file in a door directory but the log."""
    found = {}
    for root, _, names in os.walk(door):
        for name in names:
            path = os.path.join(root, name)
            relative = os.path.relpath(path, door)
            if not relative.upper().endswith(".LOG"):
                found[relative] = read(path)
    return found


def check_same(what, native, other):
    differing = sorted(name for name in set(native) | set(other) if native.get(name) != other.get(name))
    checks.check(not differing and native, f"{what}: the same bytes on {ARCH} as here ({differing or sorted(native)})")


def draw_letters(side, door, seed):
    use(side)
    run = subprocess.run([PROGRAMS[side][1], "--seed", str(seed)], cwd=door, capture_output=True, timeout=60)
    return run.returncode, read(os.path.join(door, "VEXLO.DAT"))


def case_letters_from_a_seed(checks):
    doors = {side: dc.make_door(games=3, days=3, letters_seed=None) for side in SIDES}
    try:
        for seed in (1234, 4000000000, 2 ** 63 + 5):
            drawn = {side: draw_letters(side, doors[side], seed) for side in SIDES}
            checks.check(all(status == 0 and data and len(data) == 31 * 268 for status, data in drawn.values()),
                         f"seed {seed}: both sides write a letter file ({[(s, len(d or b'')) for s, d in drawn.values()]})")
            checks.check(drawn["native"][1] == drawn[ARCH][1], f"seed {seed}: VEXLO.DAT is the same bytes on {ARCH}")
    finally:
        for door in doors.values():
            dc.remove_door(door)


def web_door(letters):
    """A door of this month with the given letter file, a [web] page and JSON file in www/."""
    door = dc.make_door(games=1, days=1, letters_seed=None)
    with open(os.path.join(door, "VEXLO.DAT"), "wb") as f:
        f.write(letters)
    dc.seed_player_file(door, TODAY)
    os.mkdir(os.path.join(door, "www"))
    dc.write_lines(os.path.join(door, "VEXLO.INI"), ["[web]", "html = www/VEXLO.HTM", "json = www/VEXLO.JSON"])
    return door


def play_a_game(side, door):
    use(side)
    dropfile = dc.write_dropfile(door, "DORINFO")
    call = dc.Call(door, dropfile, faketime=RUNNING)
    try:
        call.expect("Your Choice", 30)
        call.send("3")
        dc.play_full_game(call, dc.letters(door, 15, 1), timeout=30)
        call.expect("View The Top 12 Scores? ", 30)
        call.send("N")
        status = call.wait_exit(30)
    finally:
        call.close()
    return status


def case_whole_game(checks):
    """A letter file drawn there, a whole game played on it on both sides."""
    scratch = dc.make_door(letters_seed=None)
    doors = {}
    try:
        _, letters = draw_letters(ARCH, scratch, 77)
        checks.check(letters is not None, f"vexldat on {ARCH} draws the letters")
        doors = {side: web_door(letters or b"") for side in SIDES}
        for side in SIDES:
            status = play_a_game(side, doors[side])
            checks.check(status == 0, f"{side}: the call ends in order (status {status})")
        row = dc.player(doors["native"], "Jane Caller")
        checks.check(row is not None and row["best"] > 0, f"the game here, on {ARCH}'s letters, scores ({row})")
        found = {side: files_of(doors[side]) for side in SIDES}
        checks.check(all(name in found["native"] for name in ("VEXLO.ply", "www/VEXLO.JSON", "www/VEXLO.HTM")),
                     f"the call wrote the player file and the web files ({sorted(found['native'])})")
        check_same("after a whole game, every file of the door", found["native"], found[ARCH])
    finally:
        for door in [scratch, *doors.values()]:
            dc.remove_door(door)


def case_bad_drop_file(checks):
    for label, data in [("binary", bytes(range(256)) * 4), ("cut short", b"Test BBS\r\nSam\r\n"),
                        ("absurd numbers", b"99999999999\r\n-5\r\n" * 8)]:
        seen = {}
        for side in SIDES:
            use(side)
            with dc.removed_after(dc.make_door(games=1, days=1)) as door:
                dc.seed_player_file(door, TODAY)
                players = read(os.path.join(door, "VEXLO.ply"))
                with open(os.path.join(door, "DORINFO1.DEF"), "wb") as f:
                    f.write(data)
                call = dc.Call(door, os.path.join(door, "DORINFO1.DEF"), faketime=RUNNING)
                try:
                    status = call.wait_exit(60)
                    call.settle(0.3)
                    text = call.caller.text()
                finally:
                    call.close()
                seen[side] = (status, text)
                checks.check(read(os.path.join(door, "VEXLO.ply")) == players,
                             f"{label} ({side}): player file untouched")
        checks.check(seen["native"] == seen[ARCH] and seen["native"][0] is not None,
                     f"{label}: the same end and the same screen on {ARCH} as here ({seen})")


def league_keys():
    """Alpha's and Beta's key files and member lines, made once, so that both sides sign alike."""
    keys = {}
    for board in (ALPHA, BETA):
        door = make_league_door(board, [ALPHA, BETA])
        try:
            made = vexlo("native", door, "league-keygen")
            public = [t for t in made.stdout.decode("latin-1").split() if t.startswith("ed25519:")]
            checks.check(made.returncode == 0 and public, f"{board[1]}: a key pair ({made.stderr!r})")
            keys[board[0]] = (public[0] if public else "", read(os.path.join(door, "VEXLEAGUE.KEY")))
        finally:
            dc.remove_door(door)
    return keys


def league_board(board, keys, outbound, inbound, player):
    door = make_league_door(board, [ALPHA, BETA])
    members = [(b[0], f"{keys[b[0]][0]} {b[1]}") for b in (ALPHA, BETA)]
    path = os.path.join(door, "VEXLO.INI")
    with open(path, "w", encoding="latin-1") as f:
        f.write(ini_text(board, members, outbound=outbound, inbound=inbound))
    os.chmod(path, 0o600)
    key = os.path.join(door, "VEXLEAGUE.KEY")
    with open(key, "wb") as f:
        f.write(keys[board[0]][1] or b"")
    os.chmod(key, 0o600)
    write_player_file(door, TODAY, [player])
    return door


def save_and_carry(side, door, old, new, inbound):
    """A sysop's rename on `side` saves the table: the packet it sends, {name: bytes}."""
    saved = vexlo(side, door, "rename-player", old, new)
    sent = {n: read(os.path.join(inbound, n)) for n in sorted(os.listdir(inbound))}
    checks.check(saved.returncode == 0 and len(sent) == 1 and all(b"\nsignature " in d for d in sent.values()),
                 f"a save on {side} sends one signed packet ({sorted(sent)} {saved.stderr!r})")
    return sent


def case_league_both_ways(checks):
    """Alpha and Beta over the dir transport (each one's outbound the other's inbound), once with
    Alpha here and Beta there and once the other way round: each imports what the other signed,
    and each board's packets are the same bytes whichever side wrote them."""
    keys = league_keys()
    people = {ALPHA: {"name": "Al Alpha", "total": 300, "best": 300, "marks": day_marks(6, 2026, played={15})},
              BETA: {"name": "Bea Beta", "total": 410, "best": 210, "marks": day_marks(6, 2026, played={14, 15})}}
    packets, tables = {}, {}
    doors = []
    try:
        for alpha_side, beta_side in (("native", ARCH), (ARCH, "native")):
            wire = dc.make_door(letters_seed=None)
            doors.append(wire)
            to_alpha, to_beta = os.path.join(wire, "to_alpha"), os.path.join(wire, "to_beta")
            os.makedirs(to_alpha)
            os.makedirs(to_beta)
            alpha = league_board(ALPHA, keys, to_beta, to_alpha, people[ALPHA])
            beta = league_board(BETA, keys, to_alpha, to_beta, people[BETA])
            doors += [alpha, beta]
            # Beta renames its player and Alpha imports the packet, then the other way round.
            legs = [(BETA, beta_side, beta, "Bea Beta", "Bea Signed", to_alpha, ALPHA, alpha_side, alpha),
                    (ALPHA, alpha_side, alpha, "Al Alpha", "Al Signed", to_beta, BETA, beta_side, beta)]
            for sender, sent_on, sender_door, old, new, carried_to, taker, taken_on, taker_door in legs:
                packets[(sender, sent_on)] = save_and_carry(sent_on, sender_door, old, new, carried_to)
                imported = vexlo(taken_on, taker_door, "--league-import", timestamp=RUNNING)
                out = imported.stdout.decode("latin-1")
                checks.check(imported.returncode == 0 and "1 imported, 0 refused" in out and
                             table_standings(taker_door).get((sender[0], "2026-06")) == [new],
                             f"{taker[1].split()[0]} on {taken_on} imports what {sender[1].split()[0]} signed on "
                             f"{sent_on} ({out.strip()!r})")
            for board, door, side in ((ALPHA, alpha, alpha_side), (BETA, beta, beta_side)):
                tables[(board, side)] = {"VEXLEAGUE.DAT": read(os.path.join(door, "VEXLEAGUE.DAT"))}
        for board in (ALPHA, BETA):
            check_same(f"{board[1]}'s signed packet", packets[(board, "native")], packets[(board, ARCH)])
            check_same(f"{board[1]}'s league table", tables[(board, "native")], tables[(board, ARCH)])
    finally:
        for door in doors:
            dc.remove_door(door)


def case_dates_after_2038(checks):
    """A player file whose last calls fall after January 2038, listed by `vexlo players`."""
    players = [{"name": "Late Larry", "total": 120, "best": 60, "marks": "0" * 31, "laston": "01-20-2038"},
               {"name": "Far Fiona", "total": 90, "best": 90, "marks": "0" * 31, "laston": "12-31-2099"}]
    shown = {}
    for side in SIDES:
        door = dc.make_door(games=1, days=1)
        try:
            write_player_file(door, "01-19-2038", players)
            listed = vexlo(side, door, "players")
            shown[side] = (listed.returncode, listed.stdout, read(os.path.join(door, "VEXLO.ply")))
        finally:
            dc.remove_door(door)
    text = shown["native"][1].decode("latin-1")
    checks.check(shown["native"][0] == 0 and "01-20-2038" in text and "12-31-2099" in text,
                 f"the listing here shows the dates after 2038 ({text!r})")
    checks.check(shown["native"] == shown[ARCH], f"{ARCH} lists them the same and leaves the file as it was")


def case_package(checks):
    """The cross build's Debian package: the target's architecture, its programs built for it,
    the same files as this machine's package otherwise, and lintian-clean to the same standard."""
    import tempfile
    build = os.path.dirname(dc.BUILD_DIR)  # build-ARCH/emulated/vexlo
    work = tempfile.mkdtemp(prefix="vexlo-cross-deb-")
    try:
        made = subprocess.run(["cpack", "-G", "DEB", "-B", work, "--config", os.path.join(build, "CPackConfig.cmake")],
                              cwd=build, capture_output=True, timeout=600, env={**os.environ, "DEB_HOST_ARCH": ARCH})
        debs = [os.path.join(work, n) for n in os.listdir(work) if n.endswith(".deb")]
        checks.check(made.returncode == 0 and len(debs) == 1, f"cpack builds the {ARCH} package ({made.stderr[-500:]!r})")
        if not debs:
            return
        fields = subprocess.run(["dpkg-deb", "-f", debs[0], "Architecture", "Depends"], capture_output=True,
                                timeout=60).stdout.decode()
        checks.check(f"Architecture: {ARCH}" in fields and "libc6" in fields,
                     f"the package is {ARCH}'s and names the libraries it needs ({fields.strip()!r})")
        root = os.path.join(work, "root")
        subprocess.run(["dpkg-deb", "-x", debs[0], root], check=True, timeout=60)
        machine = {"arm64": "ARM aarch64", "armhf": "ARM, EABI5"}.get(ARCH, ARCH)
        for program in ("vexlo", "vexldat"):
            kind = subprocess.run(["file", "-b", os.path.join(root, "usr/bin", program)], capture_output=True,
                                  timeout=60).stdout.decode()
            checks.check(machine in kind and "stripped" in kind and "not stripped" not in kind,
                         f"/usr/bin/{program} is a stripped {ARCH} program ({kind.strip()!r})")
        if shutil.which("lintian"):
            run = subprocess.run(["lintian", "--pedantic", "--display-info", debs[0]], capture_output=True, timeout=600)
            tags = [line for line in run.stdout.decode("utf-8", errors="replace").splitlines()
                    if line[:2] in ("E:", "W:", "I:", "P:", "X:")]
            checks.check(not tags, f"lintian --pedantic shows no tag but the documented overrides {tags}")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    run_cases(checks, globals())
