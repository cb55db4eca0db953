"""Command lines a BBS cut short, and drop files that name no node.

A BBS's field for the door's command line drops what does not fit without a word (WWIV's chain
editor keeps 78 characters, Synchronet's SCFG 100): a line with flags added loses its drop file,
and the door starts on the caller's pty with no drop file at all. That start is refused with one
line on the terminal, whatever the caller types at the sysop's keys (ESC j, Alt-J as NUL and scan
code 36, and a shell command that would print SHELL_42), and the sysop's note in the log names
the BBS the environment shows.

CHAIN.TXT names no node: two such calls at once never both play as node 0. The node comes from
the BBS's environment where it gives one (WWIV_INSTANCE), else the second call is refused while
the first plays. `vexlo check` warns of a drop file that names no node."""
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from doorcall import VEXLO, Call, Checks, make_door, remove_door, run_cases, seed_player_file  # noqa: E402
from calltools import cooked_like_wwiv, marking_shell  # noqa: E402

FIXTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures", "bbs-launch")
FAKETIME = "@2026-06-15 12:00:00"
TODAY = "06-15-2026"
HOSTILE_KEYS = [b"\x1bj", b"\x00\x24", b"echo SHELL_$((6*7))\r"]
REFUSAL = b"a local call starts with: vexlo --local"
# What the environment of the test run might carry of a BBS of its own: blanked for every call.
NO_BBS = {"BBS": "", "WWIV_INSTANCE": "", "SBBSNODE": "", "SBBSCTRL": "", "SBBSNNUM": ""}


def door_of_today():
    door = make_door(games=1, days=1)
    seed_player_file(door, TODAY)
    return door


def read_log(door):
    path = os.path.join(door, "door.log")
    return open(path, "rb").read() if os.path.exists(path) else b""


def send_quietly(call, keys):
    """Types keys; a door that has already ended leaves a pty nobody reads, which is fine."""
    try:
        call.send(keys)
    except OSError:
        pass


# ---- A command line cut before the drop file -----------------------------------------------

# label, environment as the BBS leaves it, pty set-up, what the sysop's note must name
CUT_STARTS = {
    "wwiv": ("WWIV STDIO chain cut before %E", {"TERM": "xterm", "BBS": "5.9.0"}, cooked_like_wwiv,
             [b"WWIV started the door", b"BBS=5.9.0", b"78 characters"]),
    "synchronet": ("Synchronet Standard door cut before %f", {"TERM": "pc3"}, None,
                   [b"Synchronet", b"TERM=pc3", b"100 characters"]),
    "sysop_shell": ("plain start from a shell, no BBS", {"TERM": "xterm"}, None, [b"vexlo --local"]),
}


def cut_start(key, rec):
    label, env, preexec, named = CUT_STARTS[key]
    door = door_of_today()
    try:
        log = os.path.join(door, "door.log")
        environment = dict(NO_BBS, **env, SHELL=marking_shell(door))
        # What is left of "vexlo --dir DOOR --verbose --log LOG DROPFILE" once the field is full.
        call = Call(door, None, io=None, env=environment, preexec=preexec, stderr="line",
                    args=["--dir", door, "--verbose", "--log", log])
        try:
            call.pump(1.0)
            # What the door wrote before the caller typed (the pty echoes the typing after).
            before = call.received
            for keys in HOSTILE_KEYS:
                send_quietly(call, keys)
                call.settle(0.3)
            call.settle(1.0)
            rec.check(not os.path.exists(os.path.join(door, "SHELL_RAN")), f"{label}: no shell for ESC j or Alt-J")
            rec.check(b"SHELL_42" not in call.received, f"{label}: no shell answers echo SHELL_$((6*7))")
            rec.check(REFUSAL in call.received, f"{label}: the terminal gets the refusal line ({call.received[-200:]!r})")
            lines = [line for line in before.split(b"\n") if line.strip(b"\r")]
            rec.check(len(lines) == 1, f"{label}: one line and nothing else ({lines!r})")
            status = call.wait_exit(10)
            rec.check(status == 2, f"{label}: the door ends at once with status 2 ({status})")
            text = read_log(door)
            rec.check(b"call start" not in text, f"{label}: no call starts")
            for word in named:
                rec.check(word in text, f"{label}: the log's note says {word!r} ({text!r})")
        finally:
            call.close()
    finally:
        remove_door(door)


def case_wwiv_chain_cut_before_dropfile(checks):
    cut_start("wwiv", checks)


def case_synchronet_line_cut_before_dropfile(checks):
    cut_start("synchronet", checks)


def case_plain_start_without_dropfile(checks):
    cut_start("sysop_shell", checks)


# ---- Two CHAIN.TXT calls at once -------------------------------------------------------------

def chain_txt(name):
    """WWIV's CHAIN.TXT as WWIV 5.9 wrote it, for another caller (line 2 the alias, 3 the name)."""
    with open(os.path.join(FIXTURES, "wwiv-5.9", "chain.txt"), "rb") as f:
        lines = f.read().split(b"\n")
    lines[1] = name.upper().encode()
    lines[2] = name.encode()
    return b"\n".join(lines)


def who_nodes(door):
    out = subprocess.run([VEXLO, "who", "--dir", door], capture_output=True, timeout=30).stdout.decode("latin-1")
    return [m.group(1) for m in re.finditer(r"^\s*(\d+)\s+\S", out, re.M)], out


# label, the environment of each of the two calls, the nodes `vexlo who` must list (None: the
# second call may be refused)
TWO_CALLS = {
    "no_node_anywhere": ("CHAIN.TXT, no node anywhere", [{}, {}], None),
    "wwiv_instance": ("CHAIN.TXT under WWIV", [{"BBS": "5.9.0", "WWIV_INSTANCE": "1"},
                                                {"BBS": "5.9.0", "WWIV_INSTANCE": "2"}], ["1", "2"]),
}


def two_chain_calls(key, rec):
    label, envs, nodes = TWO_CALLS[key]
    door = door_of_today()
    calls = []
    try:
        for n, (name, env) in enumerate(zip(["Jane Realname", "Joe Realname"], envs), start=1):
            temp = os.path.join(door, "e", str(n), "temp")
            os.makedirs(temp)
            with open(os.path.join(temp, "chain.txt"), "wb") as f:
                f.write(chain_txt(name))
            call = Call(door, os.path.join(temp, "chain.txt"), io=None, env=dict(NO_BBS, **env, TERM="xterm"),
                        faketime=FAKETIME, args=["--log", os.path.join(door, "door.log")])
            calls.append(call)
            call.wait_for("Your Choice", 20)
        for call in calls:
            call.settle(0.3)
        playing = [call for call in calls if call.proc.poll() is None and b"Your Choice" in call.received]
        listed, out = who_nodes(door)
        rec.check(playing, f"{label}: a call plays")
        rec.check(len(listed) == len(playing) and len(set(listed)) == len(listed),
                  f"{label}: `vexlo who` lists each of the {len(playing)} playing calls on a node of its own ({out!r})")
        if nodes is not None:
            rec.check(sorted(listed) == nodes, f"{label}: on the nodes the BBS gave ({listed!r})")
        for call in calls:
            if call not in playing:
                status = call.wait_exit(15)
                rec.check(b"busy on another line" in call.received and status == 0,
                          f"{label}: the call that cannot play is told so and ends in order ({status})")
        log = read_log(door).decode("latin-1")
        starts = re.findall(r"node (\d+): call start", log)
        rec.check(len(starts) == len(set(starts)), f"{label}: no two calls logged on one node ({starts!r})")
        for call in playing:
            call.send("4")
            rec.check(call.wait_exit(15) == 0, f"{label}: the menu's 4 ends a playing call")
    finally:
        for call in calls:
            call.close()
        remove_door(door)


def case_chain_txt_two_calls_without_node(checks):
    two_chain_calls("no_node_anywhere", checks)


def case_chain_txt_two_calls_node_from_environment(checks):
    two_chain_calls("wwiv_instance", checks)


# ---- vexlo check and a drop file without a node -----------------------------------------------

def door_sys_without_node():
    with open(os.path.join(FIXTURES, "wwiv-5.9", "door.sys"), "rb") as f:
        lines = f.read().split(b"\n")
    lines[3] = b""
    return b"\n".join(lines)


def fixture(name):
    with open(os.path.join(FIXTURES, name), "rb") as f:
        return f.read()


# drop file's name, its bytes, extra arguments, environment, whether check warns of no node
CHECKED = [
    ("chain.txt", fixture("wwiv-5.9/chain.txt"), [], {}, True),
    ("door.sys", door_sys_without_node(), [], {}, True),
    ("chain.txt", fixture("wwiv-5.9/chain.txt"), ["--node", "3"], {}, False),
    ("chain.txt", fixture("wwiv-5.9/chain.txt"), [], {"WWIV_INSTANCE": "2"}, False),
    ("door32.sys", fixture("wwiv-5.9/door32.sys"), [], {}, False),
]


def case_check_warns_of_no_node(checks):
    door = door_of_today()
    try:
        for name, data, args, env, warns in CHECKED:
            with open(os.path.join(door, name), "wb") as f:
                f.write(data)
            result = subprocess.run([VEXLO, "check", *args, name], cwd=door, capture_output=True, timeout=60,
                                    env={**os.environ, **NO_BBS, **env})
            out = (result.stdout + result.stderr).decode("latin-1")
            warning = [line for line in out.splitlines() if line.startswith("warning") and "names no node" in line]
            checks.check(bool(warning) == warns,
                         f"check {name} {args} {env}: {'a' if warns else 'no'} warning of no node ({warning!r})")
            os.remove(os.path.join(door, name))
    finally:
        remove_door(door)


run_cases(Checks("a BBS's cut command line and drop files without a node"), globals())
