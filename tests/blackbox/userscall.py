"""The throwaway users of the black-box tests that play a board's users: `bbs`, the BBS's own user
that runs the door, and `vexlo-other`, another user of the same machine (made with useradd when
the machine has none). Several scripts' cases share them, run as processes side by side: each
holds a shared lock while it runs, and the last one to finish removes what was made."""
import fcntl
import grp
import os
import pwd
import subprocess

WWW_DATA = 33
USERS_LOCK = "/tmp/vexlo-test-users.lock"
USERS_MADE = "/tmp/vexlo-test-users.made"


def take_users(www_data=False):
    """Makes the users that are missing (and, with `www_data`, gives bbs the web server's group, as
    a sysop who keeps the page in it does); returns the lock to hand to release_users."""
    lock = open(USERS_LOCK, "a+")
    fcntl.flock(lock, fcntl.LOCK_EX)
    made = open(USERS_MADE).read().split() if os.path.exists(USERS_MADE) else []
    for name in ("bbs", "vexlo-other"):
        try:
            pwd.getpwnam(name)
        except KeyError:
            subprocess.run(["useradd", "--system", "--no-create-home", "--shell", "/usr/sbin/nologin", name],
                           check=True, timeout=30)
            made.append(name)
    if www_data and "bbs" not in grp.getgrgid(WWW_DATA).gr_mem:
        subprocess.run(["usermod", "-aG", "www-data", "bbs"], check=True, timeout=30)
        made.append("bbs:www-data")
    with open(USERS_MADE, "w") as f:
        f.write("\n".join(made))
    fcntl.flock(lock, fcntl.LOCK_SH)
    return lock


def release_users(lock):
    try:
        fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
    except BlockingIOError:
        return  # another case still runs; the last one cleans up
    made = open(USERS_MADE).read().split() if os.path.exists(USERS_MADE) else []
    for name in reversed(made):
        if name == "bbs:www-data":
            subprocess.run(["gpasswd", "-d", "bbs", "www-data"], capture_output=True, timeout=30, check=False)
        else:
            subprocess.run(["userdel", name], timeout=30, check=False)
    if os.path.exists(USERS_MADE):
        os.remove(USERS_MADE)
    lock.close()
