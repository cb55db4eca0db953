"""The busy board of busy_board.py with 2000 calls playing at once, the median of three runs: the key-to-echo
figure against one call alone in the same run (goal < 2 x), and the 2000 saves shown with no
goal of their own beyond every one landing (each save syncs under the door's lock, so their time
is the disk's)."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import benchcall  # noqa: E402
import busy_board  # noqa: E402

CALLS = 2000

if __name__ == "__main__":
    busy_board.main(CALLS, runs_wanted=3, saves_goal=None)
    raise SystemExit(benchcall.exit_status())
