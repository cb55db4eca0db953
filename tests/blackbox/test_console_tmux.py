"""The sysop's console as the sysop sees it: a local call of the built vexlo in a tmux pane of the
usual default size, 80 x 24, and in a smaller one. The status row (caller's name, "Local Mode",
the minutes left) is on the pane's last line, a smaller pane says what it cuts, and after a call
that ran the monthly maintenance nothing of vexldat's progress stays on the terminal."""
import os
import shutil
import subprocess
import sys
import time
import uuid

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import doorcall  # noqa: E402


class Pane:
    """A detached tmux server of its own (its own socket name) with one pane running `command`."""

    def __init__(self, command, cols, rows, cwd):
        self.socket = f"vexlo-test-{uuid.uuid4().hex[:12]}"
        subprocess.run(self._tmux("-f", "/dev/null", "new-session", "-d", "-x", str(cols), "-y", str(rows),
                                  "-c", cwd, "env TERM=screen-256color sh -c '" + command + "; sleep 30'"),
                       check=True, timeout=10)
        # The pane keeps the size it was given, whatever size a client would have.
        subprocess.run(self._tmux("set-option", "-g", "window-size", "manual"), timeout=10)

    def _tmux(self, *args):
        return ["tmux", "-L", self.socket, *args]

    def lines(self):
        out = subprocess.run(self._tmux("capture-pane", "-p"), capture_output=True, timeout=10)
        return out.stdout.decode("utf-8", "replace").split("\n")

    def wait_for(self, text, timeout=10):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            lines = self.lines()
            if any(text in line for line in lines):
                return lines
            time.sleep(0.05)
        return self.lines()

    def keys(self, *keys):
        subprocess.run(self._tmux("send-keys", *keys), timeout=10)

    def close(self):
        subprocess.run(self._tmux("kill-server"), capture_output=True, timeout=10)


def local_door(with_player_file):
    door = doorcall.make_door()
    doorcall.write_dropfile(door, "DORINFO", name="Jane Caller", port=0)
    if with_player_file:
        doorcall.seed_player_file(door, time.strftime("%m-%d-%Y"))
    return door


# The sample drop file says local; only --local makes it the sysop's call at this terminal.
COMMAND = f"{doorcall.VEXLO} --local DORINFO1.DEF; echo CALL-ENDED"


def case_80x24(checks):
    """80 x 24, a first call of the month: the maintenance runs vexldat on the console."""
    command = COMMAND
    door = local_door(with_player_file=False)
    pane = Pane(command, 80, 24, door)
    try:
        lines = pane.wait_for("Your Choice", 20)
        checks.check(any("Your Choice" in line for line in lines), "80x24: the call reaches the menu")
        last = lines[23] if len(lines) > 23 else ""
        checks.check(last.startswith(" Jane Caller"), f"80x24: the caller's name on the last line ({last!r})")
        checks.check("Local Mode" in last, "80x24: \"Local Mode\" on the last line")
        checks.check(not any("Not shown" in line for line in lines), "80x24: no notice, nothing of the call cut")
        checks.check(not any("Generating letters" in line for line in lines),
                     "80x24: vexldat's progress is drawn over once it is done")
        pane.keys("M-x")
        lines = pane.wait_for("CALL-ENDED", 10)
        checks.check(any("CALL-ENDED" in line for line in lines), "80x24: Alt-X ends the door")
        checks.check(not any("Generating letters" in line for line in lines),
                     "80x24: after the call nothing of vexldat's progress stays on the terminal")
        checks.check(os.path.exists(os.path.join(door, "VEXLO.ply")), "the maintenance ran")
    finally:
        pane.close()
        doorcall.remove_door(door)


def case_60x20(checks):
    """60 x 20: the status row still shows, and the line above it names what is cut."""
    command = COMMAND
    door = local_door(with_player_file=True)
    pane = Pane(command, 60, 20, door)
    try:
        lines = pane.wait_for("Not shown", 20)
        notice = lines[18] if len(lines) > 18 else ""
        last = lines[19] if len(lines) > 19 else ""
        checks.check(notice.startswith("Not shown: rows 19-24, columns 61-80"), f"60x20: the notice ({notice!r})")
        checks.check(last.startswith(" Jane Caller"), f"60x20: the caller's name on the last line ({last!r})")
        checks.check("Local Mode" in last, "60x20: \"Local Mode\" on the last line")
        pane.keys("M-x")
        pane.wait_for("CALL-ENDED", 10)
    finally:
        pane.close()
        doorcall.remove_door(door)


if __name__ == "__main__":
    if shutil.which("tmux") is None:
        print("SKIP: tmux is not installed")
        raise SystemExit(0)
    doorcall.run_cases(doorcall.Checks("console in tmux"), globals())
