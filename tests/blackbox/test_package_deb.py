"""The Debian package as a sysop gets it: CPack builds the .deb from this build, it is unpacked
into a scratch root (dpkg-deb -x, so nothing is installed on the machine), and a call is played
with the unpacked files only: the installed vexlo, which finds the installed vexldat beside it
for the monthly maintenance, the sample door directory, the installed dictionary. Lintian, when
present, reports no error."""
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import doorcall as dc  # noqa: E402
import faultcall as fc  # noqa: E402

BUILD = dc.BUILD_DIR
DICT_LINE = "/usr/share/vexlo/dict/"


def build_package(out):
    """The .deb CPack makes from this build, staged and written inside `out`."""
    run = subprocess.run(["cpack", "-G", "DEB", "-B", out, "--config", os.path.join(BUILD, "CPackConfig.cmake")],
                         cwd=BUILD, capture_output=True, timeout=600)
    debs = [n for n in os.listdir(out) if n.endswith(".deb")]
    if run.returncode != 0 or len(debs) != 1:
        raise AssertionError(f"cpack failed ({run.returncode}): {run.stdout[-2000:]!r} {run.stderr[-2000:]!r}")
    return os.path.join(out, debs[0])


def check_contents(checks, root):
    def there(path, executable=False):
        full = os.path.join(root, path.lstrip("/"))
        return os.path.isfile(full) and (not executable or os.access(full, os.X_OK))

    for program in ("vexlo", "vexldat"):
        checks.check(there(f"/usr/bin/{program}", executable=True), f"the package installs /usr/bin/{program}")
        checks.check(there(f"/usr/share/man/man1/{program}.1.gz"), f"... and its manual page {program}(1)")
    letters = [f"{chr(c)}1.dic" for c in range(ord("A"), ord("Z") + 1)]
    missing = [n for n in letters if not there(f"/usr/share/vexlo/dict/{n}")]
    checks.check(not missing, f"the dictionary is in /usr/share/vexlo/dict ({missing or 'all 26 files'})")
    for name in ("VEXLO.CFG", "DORINFO1.DEF"):
        checks.check(there(f"/usr/share/vexlo/door-sample/{name}"), f"the sample door directory holds {name}")
    for name in ("sysop-guide.md", "copyright", "changelog.gz"):
        checks.check(there(f"/usr/share/doc/vexlo/{name}"), f"/usr/share/doc/vexlo holds {name}")
    with open(os.path.join(root, "usr/share/vexlo/door-sample/VEXLO.CFG"), encoding="latin-1") as f:
        cfg = f.read().splitlines()
    checks.check(len(cfg) >= 13 and cfg[12] == DICT_LINE,
                 f"the sample VEXLO.CFG points at the installed dictionary (line 13: {cfg[12:13]})")
    if shutil.which("man"):
        page = subprocess.run(["man", "-l", os.path.join(root, "usr/share/man/man1/vexlo.1.gz")],
                              capture_output=True, timeout=30, env={**os.environ, "MANWIDTH": "80"})
        text = page.stdout.decode("utf-8", errors="replace")
        checks.check(page.returncode == 0 and "--dir" in text and "EXIT STATUS" in text,
                     "man shows vexlo(1) with its flags and exit status")


def door_from_sample(root):
    """A door directory laid out as the guide says: the sample copied, line 13 naming the
    dictionary where the scratch root holds it (a real install leaves it at /usr/share/...)."""
    door = tempfile.mkdtemp(prefix="vexlo-deb-door-")
    sample = os.path.join(root, "usr/share/vexlo/door-sample")
    for name in os.listdir(sample):
        shutil.copy(os.path.join(sample, name), door)
    path = os.path.join(door, "VEXLO.CFG")
    with open(path, encoding="latin-1") as f:
        cfg = f.read().splitlines()
    cfg[12] = os.path.join(root, DICT_LINE.lstrip("/"))
    dc.write_lines(path, cfg, end="\n")
    return door


def play_with_installed_files(checks, root):
    dc.VEXLO = os.path.join(root, "usr/bin/vexlo")
    door = door_from_sample(root)
    dropfile = dc.write_dropfile(door, "DORINFO")

    # The first call of the month: the installed vexldat, beside the installed vexlo, makes the
    # month's letters.
    call = dc.Call(door, dropfile, env=dc.faketime_env(fc.FAKE_NOW))
    try:
        made = call.wait_for("Your Choice", 30)
        call.hang_up()
        call.wait_exit(10)
    finally:
        call.close()
    checks.check(made and os.path.exists(os.path.join(door, "VEXLO.DAT")),
                 "the first call runs the installed vexldat and reaches the menu")

    # A game whose letters spell six words: the installed dictionary scores them.
    fc.write_word_letters(door)
    call = dc.Call(door, dropfile, env=dc.faketime_env(fc.FAKE_NOW))
    try:
        call.expect("Your Choice", 15)
        call.send("3" + fc.full_game_keys())
        call.expect("Play another Game?", 30)
        call.send("N")
        call.expect("Play Another Day ?", 15)
        call.send("N")
        ended = call.wait_for("View The Top 12 Scores?", 30)
        call.send("N")
        status = call.wait_exit(20)
    finally:
        call.close()
    row = dc.player(door, "Jane Caller")
    checks.check(ended and status == 0, f"the call with the installed files ends in order (status {status})")
    checks.check(row is not None and row["best"] == fc.WORDS_POINTS,
                 f"the installed dictionary scores the six words: {fc.WORDS_POINTS} points ({row})")
    dc.remove_door(door)


def check_lintian(checks, deb):
    if not shutil.which("lintian"):
        print("note: lintian is not installed; the package is not checked with it")
        return
    run = subprocess.run(["lintian", deb], capture_output=True, timeout=600)
    errors = [line for line in run.stdout.decode("utf-8", errors="replace").splitlines() if line.startswith("E:")]
    checks.check(not errors, f"lintian reports no error {errors}")
    # Every tag lintian has, down to the pedantic and the informational ones, save those the
    # package's own overrides file documents (usr/share/lintian/overrides/vexlo).
    run = subprocess.run(["lintian", "--pedantic", "--display-info", deb], capture_output=True, timeout=600)
    tags = [line for line in run.stdout.decode("utf-8", errors="replace").splitlines()
            if line[:2] in ("E:", "W:", "I:", "P:", "X:")]
    checks.check(not tags, f"lintian --pedantic shows no tag but the documented overrides {tags}")


def main():
    checks = dc.Checks("test_package_deb")
    work = tempfile.mkdtemp(prefix="vexlo-deb-")
    try:
        deb = build_package(os.path.join(work, "package"))
        root = os.path.join(work, "root")
        subprocess.run(["dpkg-deb", "-x", deb, root], check=True, timeout=60)
        check_contents(checks, root)
        play_with_installed_files(checks, root)
        check_lintian(checks, deb)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    checks.finish()


if __name__ == "__main__":
    main()
