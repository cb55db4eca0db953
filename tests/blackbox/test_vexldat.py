"""Black-box tests of vexldat: the built program run in a scratch door directory, as the game's
monthly maintenance runs it, and by a sysop from a shell."""
import hashlib
import hmac
import os
import pty
import re
import resource
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import unittest

import pyte

VEXLDAT = os.environ.get("VEXLDAT_BIN", "build/vexldat")
LINE = re.compile(rb"[A-Z*]{266}\r\n")


def config(line9="1", count=13):
    lines = ["VEXLO", "Test BBS", "Sam", "Sysop", "", "3", "3", "", line9, "NONE", "NONE",
             "NO", "HOME"]
    return "".join(text + "\r\n" for text in lines[:count])


class DoorDir(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="vexldat-test-")

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def path(self, name):
        return os.path.join(self.dir, name)

    def write(self, name, data):
        with open(self.path(name), "wb") as f:
            f.write(data.encode() if isinstance(data, str) else data)

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def run_vexldat(self, *args, preexec=None):
        return subprocess.run([VEXLDAT, *args], cwd=self.dir, capture_output=True,
                              timeout=60, preexec_fn=preexec)

    def entries(self):
        return sorted(os.listdir(self.dir))


class LetterFileTests(DoorDir):
    def test_writes_31_lines_of_266_letters_with_cr_lf(self):
        self.write("VEXLO.CFG", config())
        result = self.run_vexldat()
        self.assertEqual(result.returncode, 0, result.stderr)
        data = self.read("VEXLO.DAT")
        self.assertEqual(len(data), 31 * 268)
        for day in range(31):
            self.assertRegex(data[day * 268:(day + 1) * 268], LINE, f"day {day + 1}")
        self.assertEqual(self.entries(), ["VEXLO.CFG", "VEXLO.DAT"])

    def test_same_seed_same_file_other_seed_other_file(self):
        self.write("VEXLO.CFG", config("2"))
        months = []
        for seed in ("17", "17", "18"):
            result = self.run_vexldat("--seed", seed)
            self.assertEqual(result.returncode, 0, result.stderr)
            months.append(self.read("VEXLO.DAT"))
        self.assertEqual(months[0], months[1])
        self.assertNotEqual(months[0], months[2])

    def test_two_runs_without_seed_differ(self):
        self.write("VEXLO.CFG", config())
        months = []
        for _ in range(2):
            self.assertEqual(self.run_vexldat().returncode, 0)
            months.append(self.read("VEXLO.DAT"))
        self.assertNotEqual(months[0], months[1])

    def test_line_9_selects_the_letter_set(self):
        cases = [("1", 1), ("0", 1), ("", 1), ("many", 1), ("5", 5), ("7", 5), ("99", 5),
                 ("3", 3), ("2.5", 3), ("1.5", 1)]
        for line9, expected in cases:
            with self.subTest(line9=line9):
                self.write("VEXLO.CFG", config(line9))
                result = self.run_vexldat("--seed", "4")
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertIn(f"letter set {expected},".encode(), result.stdout)

    def test_set_1_streams_always_hold_an_e_and_an_i(self):
        self.write("VEXLO.CFG", config("1"))
        self.assertEqual(self.run_vexldat().returncode, 0)
        for line in self.read("VEXLO.DAT").split(b"\r\n")[:31]:
            for k in range(7):
                segment = line[38 * k:38 * (k + 1)]
                self.assertIn(b"E", segment)
                self.assertIn(b"I", segment)
                self.assertLessEqual(segment.count(b"*"), 12)

    def test_config_found_under_any_case(self):
        self.write("vexlo.cfg", config("5"))
        result = self.run_vexldat("--seed", "1")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn(b"letter set 5,", result.stdout)
        self.assertTrue(os.path.isfile(self.path("VEXLO.DAT")))


class FailureTests(DoorDir):
    def test_missing_or_short_config_writes_nothing(self):
        for name, contents in [("missing", None), ("short", config(count=12)),
                               ("empty", "")]:
            with self.subTest(name):
                for entry in self.entries():
                    os.remove(self.path(entry))
                if contents is not None:
                    self.write("VEXLO.CFG", contents)
                result = self.run_vexldat()
                self.assertNotEqual(result.returncode, 0)
                self.assertIn(b"VEXLO.CFG", result.stderr)
                self.assertEqual(result.stdout, b"")
                self.assertFalse(os.path.exists(self.path("VEXLO.DAT")))

    def test_short_config_keeps_the_old_letter_file(self):
        self.write("VEXLO.CFG", config(count=5))
        self.write("VEXLO.DAT", "old month\r\n")
        self.assertNotEqual(self.run_vexldat().returncode, 0)
        self.assertEqual(self.read("VEXLO.DAT"), b"old month\r\n")

    def test_failed_write_keeps_the_old_letter_file(self):
        # A file-size limit stands in for a full disk: write() fails part-way.
        def limit_file_size():
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
            resource.setrlimit(resource.RLIMIT_FSIZE, (4096, 4096))

        self.write("VEXLO.CFG", config())
        self.write("VEXLO.DAT", "old month\r\n")
        result = self.run_vexldat(preexec=limit_file_size)
        self.assertNotEqual(result.returncode, 0)
        self.assertIn(b"not written", result.stderr)
        self.assertEqual(self.read("VEXLO.DAT"), b"old month\r\n")
        self.assertEqual(self.entries(), ["VEXLO.CFG", "VEXLO.DAT"])

    def test_letter_file_path_taken_by_a_directory(self):
        self.write("VEXLO.CFG", config())
        os.mkdir(self.path("VEXLO.DAT"))
        result = self.run_vexldat()
        self.assertNotEqual(result.returncode, 0)
        self.assertIn(b"VEXLO.DAT", result.stderr)
        self.assertTrue(os.path.isdir(self.path("VEXLO.DAT")))
        self.assertEqual(self.entries(), ["VEXLO.CFG", "VEXLO.DAT"])


class LeagueLetterTests(DoorDir):
    """A league's boards draw their letters apart, each from the seed the league key gives the
    month; the letter file must come out byte for byte the same on every machine."""

    # A fixed league key and month, and the SHA-256 of the letter file they must give with
    # letter set 2. The seed is computed here with Python's own HMAC, apart from the door's.
    KEY = bytes.fromhex("6c6561677565206b657920666f722074657374696e672c2033322062797465732e2e")
    MONTH = "2027-03"
    DIGEST = "1cbe9c889fb716b153346cc8aa3b150b8de96313d5ed5b8f35a7eb4d4be0f61f"

    @classmethod
    def seed(cls):
        mac = hmac.new(cls.KEY, ("VEXLO letters " + cls.MONTH).encode(), hashlib.sha256).digest()
        return str(int.from_bytes(mac[:8], "big"))

    def test_fixed_key_and_month_give_the_pinned_letter_file(self):
        self.write("VEXLO.CFG", config(line9="4"))
        result = self.run_vexldat("--seed", self.seed(), "--letter-set", "2")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(hashlib.sha256(self.read("VEXLO.DAT")).hexdigest(), self.DIGEST)
        self.assertIn(b"letter set 2", result.stdout)

    def test_letter_set_flag_overrides_line_9(self):
        files = {}
        for line9, args in (("2", []), ("5", ["--letter-set", "2"]), ("5", [])):
            self.write("VEXLO.CFG", config(line9=line9))
            result = self.run_vexldat("--seed", "99", *args)
            self.assertEqual(result.returncode, 0, result.stderr)
            files[(line9, tuple(args))] = self.read("VEXLO.DAT")
        self.assertEqual(files[("2", ())], files[("5", ("--letter-set", "2"))])
        self.assertNotEqual(files[("5", ())], files[("2", ())])


class CommandLineTests(DoorDir):
    def test_bad_flags_print_the_usage_line(self):
        self.write("VEXLO.CFG", config())
        for args in (["--bogus"], ["--seed"], ["--seed", "-1"], ["--seed", "12x"],
                     ["--seed", "18446744073709551616"], ["extra"]):
            with self.subTest(args=args):
                result = self.run_vexldat(*args)
                self.assertNotEqual(result.returncode, 0)
                self.assertIn(b"usage: vexldat [--seed N] [--letter-set N] [--dir DIR] [--help] [--version]", result.stderr)
                self.assertFalse(os.path.exists(self.path("VEXLO.DAT")))

    def test_bad_letter_sets_print_the_usage_line(self):
        self.write("VEXLO.CFG", config())
        for value in ("0", "6", "-1", "2x", "", "99999999999999999999"):
            with self.subTest(value=value):
                result = self.run_vexldat("--letter-set", value)
                self.assertEqual(result.returncode, 2)
                self.assertIn(b"--letter-set takes a whole number from 1 to 5", result.stderr)
                self.assertFalse(os.path.exists(self.path("VEXLO.DAT")))

    def test_help_and_version(self):
        for flag, expected in (("--help", b"--seed"), ("--version", b"vexldat")):
            with self.subTest(flag):
                result = self.run_vexldat(flag)
                self.assertEqual(result.returncode, 0)
                self.assertIn(expected, result.stdout)
                self.assertEqual(self.entries(), [])


class TerminalTests(DoorDir):
    def test_progress_line_on_a_terminal(self):
        self.write("VEXLO.CFG", config())
        pid, fd = pty.fork()
        if pid == 0:
            try:
                os.chdir(self.dir)
                os.execv(VEXLDAT, [VEXLDAT, "--seed", "9"])
            finally:
                os._exit(127)
        output = b""
        while True:
            ready, _, _ = select.select([fd], [], [], 30)
            if not ready:
                break
            try:
                chunk = os.read(fd, 4096)
            except OSError:
                break
            if not chunk:
                break
            output += chunk
        _, status = os.waitpid(pid, 0)
        self.assertEqual(os.waitstatus_to_exitcode(status), 0)
        self.assertTrue(output.startswith(b"\x1b[2J"), output[:40])
        for day in (1, 15, 31):
            self.assertIn(b"\x1b[4;4HGenerating letters for Day %d" % day, output)
        screen = pyte.Screen(80, 25)
        stream = pyte.ByteStream(screen)
        stream.feed(output)
        self.assertEqual(screen.display[3][3:].rstrip(), "Generating letters for Day 31")
        # The seed the month was drawn with, so a sysop at the terminal can repeat the month too.
        self.assertTrue(screen.display[5].startswith("vexldat: wrote VEXLO.DAT, 31 days, letter set 1, seed 9"),
                        screen.display[5])
        self.assertEqual(len(self.read("VEXLO.DAT")), 31 * 268)


if __name__ == "__main__":
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    from cases import unittest_main
    unittest_main()
