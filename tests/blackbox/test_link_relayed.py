"""BBSes that run the door on a pty and relay between that pty and the caller's socket, leaving
the socket open in the door and naming it in DOOR32.SYS (Talisman's older releases, MagickaBBS):
with no flag at all the door plays on the pty and leaves the socket to the BBS's relay, which
keeps reading it. A whole game is played and saved, from the drop files these BBSes wrote
(fixtures/bbs-launch/)."""
import os
import socket
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import doorcall as dc  # noqa: E402
import faultcall as fc  # noqa: E402
from cases import run_cases  # noqa: E402

FIXTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures", "bbs-launch")
FAST = "@2026-03-10 12:00:00 x10"
FULL_GAME = "3" + fc.full_game_keys()

# label, the drop file as the BBS wrote it, where it writes it, the descriptor line 2 names
RELAYS = [
    ("Talisman 0.54 older DOOR32.SYS", "talisman-0.54/DOOR32.SYS-older", "temp/1/door32.sys"),
    ("MagickaBBS 0.9 door32.sys", "magicka-0.9/door32.sys", "node1/door32.sys"),
]


def named_descriptor(data):
    return int(data.split(b"\n")[1].strip())


def relayed_call(rec, label, fixture, relative):
    with open(os.path.join(FIXTURES, fixture), "rb") as f:
        data = f.read()
    fd = named_descriptor(data)
    door = fc.make_word_door(games=1, days=1)
    path = os.path.join(door, relative)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)
    bbs_end, door_end = socket.socketpair()
    # The BBS's relay: it keeps its end of the caller's socket and reads whatever comes.
    relay = subprocess.Popen(["cat"], stdin=bbs_end.fileno(), stdout=subprocess.DEVNULL)
    bbs_end.close()
    log = os.path.join(door, "door.log")

    def socket_at_named_descriptor():
        # In the door the socket is the descriptor the drop file names, as the BBS leaves it.
        os.dup2(door_end.fileno(), fd)

    # The descriptor kept across exec must be open here too; ours may have no such number yet.
    placeholder = None
    try:
        os.fstat(fd)
    except OSError:
        placeholder = os.dup2(door_end.fileno(), fd)
    try:
        call = dc.Call(door, path, io=None, env=dc.faketime_env(FAST), pass_fds=(fd,),
                       preexec=socket_at_named_descriptor, args=["--log", log])
    finally:
        if placeholder is not None:
            os.close(fd)
    try:
        rec.check(call.wait_for("Your Choice", 20), f"{label}: the menu comes on the pty")
        call.send(FULL_GAME)
        rec.check(call.wait_for("View The Top 12 Scores?", 60), f"{label}: the whole game is played on the pty")
        call.send("N")
        status = call.wait_exit(30)
        rec.check(status == 0, f"{label}: the call ends with status 0 ({status})")
        saved = [row for row in (dc.read_players(door) or [])[1:] if row["total"] == fc.WORDS_POINTS]
        rec.check(len(saved) == 1, f"{label}: the game is saved ({saved})")
        text = open(log, encoding="latin-1").read() if os.path.exists(log) else ""
        rec.check("line stdio" in text, f"{label}: the log names the stdio line:\n{text}")
        rec.check(relay.poll() is None, f"{label}: the BBS's relay still holds its socket")
    finally:
        call.close()
        door_end.close()
        relay.kill()
        relay.wait()
        dc.remove_door(door)


def case_relayed_socket_left_to_the_bbs(rec):
    for label, fixture, relative in RELAYS:
        relayed_call(rec, label, fixture, relative)


if __name__ == "__main__":
    run_cases(dc.Checks("relayed socket"), globals())
