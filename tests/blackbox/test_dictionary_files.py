"""The shipped dictionary data/dict and its builder tools/builddict.py: the files' format, the
everyday words a caller expects to score, no abbreviation, proper name, slur or obscenity, the
builder's options, and `make dict` giving back the shipped files byte for byte.

The checks against SCOWL's own lists and the rebuild need Debian's scowl package and the npm
packages of tools/dictlists (both brought by tools/install-deps.sh); without them those checks
are skipped and say so."""
import json
import os
import re
import shutil
import string
import subprocess
import sys
import tempfile
import unittest

SOURCE = os.path.abspath(os.environ.get("VEXLO_SOURCE_DIR", "."))
DICT = os.path.join(SOURCE, "data", "dict")
BUILDER = os.path.join(SOURCE, "tools", "builddict.py")
LISTS = os.path.join(SOURCE, "tools", "dictlists")
SCOWL = "/usr/share/dict/scowl"
OFFENSIVE = os.path.join(LISTS, "node_modules", "naughty-words", "en.json")
# The shipped files are SCOWL's english and american word lists up to size 60.
SHIPPED_SIZES = (10, 20, 35, 40, 50, 55, 60)

# Everyday words, with their plurals and -ed, -ing and -er forms, that a caller builds on
# purpose and must be given points for.
EVERYDAY = """
    ABLE ABOUT AFTER AGAIN ANGRY ANIMAL ANSWER APPLE APPLES AUNT AUNTS BABY BAKED BAKER BAKING
    BEACH BEARD BEAUTY BIRD BIRDS BLACK BLOOD BOATS BOILED BONES BOOKS BORING BOTTLE BOXES BRAIN
    BREAD BRIDGE BROKEN BURNED BUYING CABLE CAKES CALLED CAMERA CANDLE CARDS CASTLE CHAIR CHEESE
    CHEWED CHILD CLEANS CLOSED CLOUDS COFFEE COOKED COOKIE CORNER COUSIN CRYING DANCED DANCER
    DANCES DINNER DIVING DOCTOR DRAGON DREAMS DRIVER DROPS DUCKS EAGLE EATING EMAIL EMAILS
    FAMILY FARMER FISHED FLOWER FRIEND GAMES GARDEN GIVING GLOVES GRAPES GREEN HAMMER HAPPY HELPED
    HIKING HOPED HORSE HOUSES HUNTED JACKET JOKES JUMPED JUMPER JUMPS KISSED KITTEN KNIVES LADDER
    LAPTOP LAUGH LEMON LETTER LIVING LOCKED LOVED LUNCH MAKING MARKET MELON MIRROR MISSED MONKEY
    MOVIES MUSIC NEEDLE NURSE OCEAN OFFICE ONLINE ORANGE PAINT PAPER PARTY PENCIL PEOPLE PIANO
    PICKED PICNIC PIZZA PLANET PLANTS PLAYED PLAYER POCKET POLICE PUPPY PUZZLE QUEEN QUICK QUIET
    RABBIT RAINED RAINY READS RIDING RIVER ROCKET ROOMS RULER RUNNER SAILOR SALAD SCHOOL SHORTS
    YELLED SILVER SINGER SISTER SKATED SLEEPY SMILED SNOWY SOCKS SOFA SONGS SPIDER SPOON SPRING
    STARS STOPS STORM STORY SUGAR SUMMER SUNNY SUSHI TABLE TALKED TEETH TEXTED THANKS TIGER
    TOAST TOMATO TRAINS TREES TURNED TURTLE VOTED WAITED WALKED WASHED WATER WINDOW WINTER WOLVES
    WOMEN WORKED WRITER YELLOW ZEBRA
""".split()

# What no caller would call a word, and which the old list took: abbreviations, a fragment of
# a Latin phrase and a misspelling.
NO_WORDS = """
    ABBR ASAP ASSN ATTN BLDG BLVD DEPT GOVT MISC NATL PKWY TBSP UNIV SITU VERSA TIEING
""".split()

# Names, which SCOWL keeps in lists of their own: none is also a word in small letters.
NAMES = "ALICE BOSTON DENVER EUROPE LONDON JAMES KAREN PARIS TEXAS TOKYO".split()


def shipped_files():
    files = {}
    for letter in string.ascii_uppercase:
        with open(os.path.join(DICT, f"{letter}1.dic"), "rb") as f:
            files[letter] = f.read()
    return files


def shipped_words():
    words = set()
    for data in shipped_files().values():
        words.update(data.decode("ascii").split())
    return words


def list_file(path):
    """A word list of tools/dictlists: one word a line, "#" comments, in capitals."""
    words = set()
    with open(path, encoding="utf-8") as f:
        for line in f:
            word = line.split("#", 1)[0].strip()
            if word:
                words.add(word.upper())
    return words


def scowl_list(category, sizes=SHIPPED_SIZES, spellings=("english", "american"), letters="A-Za-z"):
    """SCOWL's entries of a category at the sizes given that could stand in a grid, upper-cased.
    The words are the ones written in small letters only (letters="a-z")."""
    words = set()
    for spelling in spellings:
        for size in sizes:
            path = os.path.join(SCOWL, f"{spelling}-{category}.{size}")
            if os.path.exists(path):
                with open(path, encoding="utf-8") as f:
                    words.update(w.strip().upper() for w in f if re.fullmatch(f"[{letters}]{{4,6}}", w.strip()))
    return words


def scowl_words(sizes=SHIPPED_SIZES):
    return scowl_list("words", sizes, letters="a-z")


def build(out, *options):
    return subprocess.run([sys.executable, BUILDER, "--out", out, *options],
                          capture_output=True, text=True, timeout=120)


def needs_inputs(test):
    missing = [what for what, path in (("scowl", SCOWL), ("the npm word lists", OFFENSIVE))
               if not os.path.exists(path)]
    return unittest.skipIf(missing, "not installed: " + ", ".join(missing)
                           + " (tools/install-deps.sh installs them)")(test)


class ShippedFormat(unittest.TestCase):
    def test_every_file_is_sorted_capital_words_of_its_letter_with_cr_lf(self):
        for letter, data in shipped_files().items():
            with self.subTest(file=f"{letter}1.dic"):
                self.assertTrue(data, "no file is empty")
                self.assertTrue(data.endswith(b"\r\n"), "the last line ends in CR LF")
                lines = data[:-2].split(b"\r\n")
                self.assertNotIn(b"\n", data.replace(b"\r\n", b""), "no bare LF")
                self.assertNotIn(b"\r", data.replace(b"\r\n", b""), "no bare CR")
                bad = [w for w in lines if not re.fullmatch(rb"[A-Z]{4,6}", w) or w[:1] != letter.encode()]
                self.assertEqual(bad, [], "4 to 6 capitals, beginning with the file's letter")
                self.assertEqual(lines, sorted(set(lines)), "ascending by byte value, each once")

    def test_everyday_words_are_all_there(self):
        missing = sorted(set(EVERYDAY) - shipped_words())
        self.assertEqual(missing, [])

    def test_abbreviations_fragments_misspellings_and_names_are_not(self):
        self.assertEqual(sorted(set(NO_WORDS + NAMES) & shipped_words()), [])

    def test_no_word_of_the_exclusion_list_is_shipped(self):
        excluded = list_file(os.path.join(LISTS, "exclude.txt"))
        self.assertGreater(len(excluded), 50)
        self.assertEqual(sorted(excluded & shipped_words()), [])

    @unittest.skipUnless(os.path.exists(OFFENSIVE), "the npm word lists are not installed")
    def test_no_offensive_word_is_shipped_but_those_reviewed_as_everyday(self):
        with open(OFFENSIVE, encoding="utf-8") as f:
            offensive = {w.strip().upper() for w in json.load(f)}
        keep = list_file(os.path.join(LISTS, "keep.txt"))
        self.assertEqual(sorted((offensive - keep) & shipped_words()), [])
        self.assertEqual(sorted(keep - offensive), [], "keep.txt names only words of the list")


@unittest.skipUnless(os.path.isdir(SCOWL), "scowl is not installed")
class ShippedAgainstScowl(unittest.TestCase):
    def test_every_word_is_a_scowl_word_of_the_shipped_size(self):
        self.assertEqual(sorted(shipped_words() - scowl_words()), [])

    def test_no_abbreviation_name_or_upper_case_entry_that_is_not_also_a_word(self):
        spellings = ("english", "american", "british", "canadian", "australian",
                     "variant_1", "variant_2", "variant_3")
        sizes = (10, 20, 35, 40, 50, 55, 60, 70, 80, 95)
        words = scowl_words(sizes)
        shipped = shipped_words()
        for category in ("abbreviations", "proper-names", "upper", "contractions"):
            with self.subTest(category=category):
                others = scowl_list(category, sizes, spellings) - words
                self.assertEqual(sorted(others & shipped), [])
        # The abbreviations that are nothing but abbreviations are many: the check above bites.
        self.assertGreater(len(scowl_list("abbreviations", sizes, spellings) - words), 1000)


class Builder(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="vexlo-dict-")

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def path(self, name):
        return os.path.join(self.dir, name)

    def write(self, name, text):
        with open(self.path(name), "w", encoding="utf-8") as f:
            f.write(text)
        return self.path(name)

    def words(self, out):
        words = set()
        for letter in string.ascii_uppercase:
            with open(os.path.join(out, f"{letter}1.dic"), "rb") as f:
                words.update(f.read().decode("ascii").split())
        return words

    @needs_inputs
    def test_make_dict_gives_back_the_shipped_files_byte_for_byte(self):
        out = self.path("dict")
        run = build(out)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(run.stderr, "")
        for letter, data in shipped_files().items():
            with open(os.path.join(out, f"{letter}1.dic"), "rb") as f:
                self.assertEqual(f.read(), data, f"{letter}1.dic differs from the shipped one")
        self.assertEqual(sorted(os.listdir(out)), [f"{c}1.dic" for c in string.ascii_uppercase])

    @needs_inputs
    def test_variant_size_and_a_sysops_own_words(self):
        exclude = self.write("out.txt", "# words I do not want\napple\nRadio  # and this one\n\nqueen\n")
        include = self.write("in.txt", "vexlo\nZorbed\nqueen\n")
        out = self.path("dict")
        run = build(out, "--variant", "british", "--size", "70",
                     "--exclude", exclude, "--include", include)
        self.assertEqual(run.returncode, 0, run.stderr)
        words = self.words(out)
        self.assertTrue({"COLOUR", "CENTRE", "VEXLO", "ZORBED", "QUEEN"} <= words,
                        "British spellings, the included words, an included word also excluded")
        self.assertFalse({"COLOR", "CENTER", "APPLE", "RADIO"} & words,
                         "no American spelling, the excluded words are out")
        self.assertGreater(len(words), len(shipped_words()) + 3000, "size 70 holds more words")

    @needs_inputs
    def test_a_list_line_that_cannot_be_a_grid_word_is_named_and_left_aside(self):
        include = self.write("in.txt", "abc\ndon't\nmeteors\ncafé\nplumb\n")
        run = build(self.path("dict"), "--include", include)
        self.assertEqual(run.returncode, 0, run.stderr)
        for number, word in ((1, "abc"), (2, "don't"), (3, "meteors"), (4, "café")):
            self.assertIn(f"{include}:{number}: '{word}' left aside", run.stderr)
        self.assertNotIn(":5:", run.stderr)

    def test_a_missing_input_ends_the_build_before_anything_is_written(self):
        cases = ((["--include", self.path("nowhere.txt")], "nowhere.txt: No such file"),
                 (["--exclude", self.path("nowhere.txt")], "nowhere.txt: No such file"),
                 (["--scowl", self.path("empty")], "apt-get install -y scowl"))
        for options, message in cases:
            with self.subTest(options=options):
                out = self.path("dict")
                run = build(out, *options)
                self.assertEqual(run.returncode, 1)
                self.assertIn(message, run.stderr)
                self.assertFalse(os.path.exists(out))

    def test_a_wrong_size_or_variant_is_refused(self):
        for option in (["--size", "65"], ["--variant", "martian"]):
            with self.subTest(option=option):
                run = build(self.path("dict"), *option)
                self.assertEqual(run.returncode, 2)
                self.assertIn("invalid choice", run.stderr)


@unittest.skipUnless(shutil.which("cmake") and os.environ.get("VEXLO_BIN"), "no build to install")
class Install(unittest.TestCase):
    def test_the_install_carries_the_words_the_source_and_scowls_notices(self):
        build_dir = os.path.dirname(os.path.abspath(os.environ["VEXLO_BIN"]))
        prefix = tempfile.mkdtemp(prefix="vexlo-install-")
        try:
            run = subprocess.run(["cmake", "--install", build_dir, "--prefix", prefix],
                                 capture_output=True, text=True, timeout=120)
            self.assertEqual(run.returncode, 0, run.stderr)
            installed = os.path.join(prefix, "share", "vexlo", "dict")
            names = set(os.listdir(installed))
            self.assertTrue({"SOURCE.txt", "SCOWL-COPYRIGHT.txt"} <= names)
            self.assertTrue({f"{c}1.dic" for c in string.ascii_uppercase} <= names)
            with open(os.path.join(installed, "SCOWL-COPYRIGHT.txt"), encoding="utf-8") as f:
                notice = f.read()
            self.assertIn("Copyright 2000-2018 by Kevin Atkinson", notice)
            self.assertIn("WordNet 1.6 Copyright 1997 by Princeton University", notice)
        finally:
            shutil.rmtree(prefix, ignore_errors=True)


if __name__ == "__main__":
    unittest.main(verbosity=2)
