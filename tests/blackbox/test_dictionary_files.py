"""The shipped dictionary data/dict and its builder tools/builddict.py: the files' format, the
everyday words a caller expects to score (both spellings, whole families, today's words), no
abbreviation, proper name, slur or obscenity, SOURCE.txt telling the truth about the list, the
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
CUSS = os.path.join(LISTS, "node_modules", "cuss", "index.js")
# The shipped files are SCOWL's english, american, british and canadian word lists up to size 60,
# with the family forms of size 70.
SHIPPED_SIZES = (10, 20, 35, 40, 50, 55, 60)
SHIPPED_SPELLINGS = ("english", "american", "british", "canadian")

# The same word in American and British (or Canadian) spelling: a caller may write either.
SPELLING_PAIRS = [
    ("COLOR", "COLOUR"), ("CENTER", "CENTRE"), ("HONOR", "HONOUR"), ("GRAY", "GREY"),
    ("FAVOR", "FAVOUR"), ("HUMOR", "HUMOUR"), ("LABOR", "LABOUR"), ("RUMOR", "RUMOUR"),
    ("ARMOR", "ARMOUR"), ("ODOR", "ODOUR"), ("FIBER", "FIBRE"), ("LITER", "LITRE"),
    ("METER", "METRE"), ("SABER", "SABRE"), ("PLOW", "PLOUGH"),
    ("MOLD", "MOULD"), ("PAJAMA", "PYJAMA"), ("COZY", "COSY"), ("TIDBIT", "TITBIT"),
    ("AGING", "AGEING"), ("ENROLL", "ENROL"), ("CZAR", "TSAR"), ("CURB", "KERB"),
]

# A word and its regular forms, all in the list: the families the old list broke (GAMER without
# GAMERS, TECHS without TECH) and others the builder completes from SCOWL's next size.
FAMILIES = [
    ("GAMER", "GAMERS"), ("TECH", "TECHS"), ("GLYPH", "GLYPHS"), ("GRAIL", "GRAILS"),
    ("INTRO", "INTROS"), ("STAT", "STATS"), ("VLOG", "VLOGS"), ("DONUT", "DONUTS"),
    ("EBOOK", "EBOOKS"), ("MORPH", "MORPHS"), ("THERM", "THERMS"), ("TEXT", "TEXTED", "TEXTS"),
]

# Words left out, by the category exclude.txt gives them: the ones callers met (the slurs,
# slang and oaths that counted as words) and others of each kind.
REMOVED = {
    "ethnic": "CHINK CHINKS LIMEY LIMEYS GRINGO GYPSY POMMY COONS SPICS",
    "disability": "MIDGET GIMP GIMPS GIMPY RETARD SCHIZO",
    "body": "FATSO FATSOS",
    "sexuality": "DYKE FAGOT HOMO POOF POOFS PONCE",
    "sexual": "PERV PERVS HOTTIE SEXPOT BIMBO BUSTY",
    "profanity": "CRAP CRAPPY DAMMIT ARSE BUGGER FUCK",
    "fragment": "SITU VERSA",
    "clipping": "SPEC SPECS",
}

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


def scowl_list(category, sizes=SHIPPED_SIZES, spellings=SHIPPED_SPELLINGS, letters="A-Za-z"):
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


def scowl_words(sizes=SHIPPED_SIZES, spellings=SHIPPED_SPELLINGS):
    return scowl_list("words", sizes, spellings, letters="a-z")


def reviewed_file(path):
    """A reviewed list of tools/dictlists: {WORD: second field}, and {WORD: comment}."""
    fields, notes = {}, {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            text, _, note = line.partition("#")
            parts = text.split(None, 1)
            if parts:
                fields[parts[0].upper()] = parts[1].strip() if len(parts) > 1 else ""
                notes[parts[0].upper()] = note.strip()
    return fields, notes


def cuss_likely():
    """The words the cuss package rates 2 (likely offensive)."""
    with open(CUSS, encoding="utf-8") as f:
        return {m.group(1).upper() for m in re.finditer(r"^  '?([a-z]+)'?: 2,?$", f.read(), re.M)}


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
        excluded, _ = reviewed_file(os.path.join(LISTS, "exclude.txt"))
        self.assertGreater(len(excluded), 50)
        self.assertEqual(sorted(set(excluded) & shipped_words()), [])

    def test_both_spellings_of_a_word_are_words(self):
        shipped = shipped_words()
        for american, british in SPELLING_PAIRS:
            with self.subTest(pair=(american, british)):
                self.assertEqual([w for w in (american, british) if w not in shipped], [])

    def test_a_word_comes_with_its_family(self):
        shipped = shipped_words()
        for family in FAMILIES:
            with self.subTest(family=family):
                self.assertEqual([w for w in family if w not in shipped], [])

    def test_every_reviewed_everyday_word_is_in_and_names_its_dictionaries(self):
        included, _ = reviewed_file(os.path.join(LISTS, "include.txt"))
        self.assertTrue({"DONUT", "EBOOK", "VLOG", "WIFI", "TECH"} <= set(included))
        self.assertEqual(sorted(set(included) - shipped_words()), [])
        dictionaries = {"Merriam-Webster", "Oxford", "Collins"}
        for word, named in included.items():
            with self.subTest(word=word):
                self.assertTrue(named.split(), "names the dictionaries that list it")
                self.assertLessEqual(set(named.split()), dictionaries)
        self.assertIn("GAMERS", shipped_words(), "GAMERS comes with GAMER's family")

    def test_removed_words_are_out_under_their_category(self):
        excluded, _ = reviewed_file(os.path.join(LISTS, "exclude.txt"))
        shipped = shipped_words()
        for category, words in REMOVED.items():
            for word in words.split():
                with self.subTest(category=category, word=word):
                    self.assertFalse(word in shipped, f"{word} is shipped")
                    self.assertEqual(excluded.get(word), category)

    def test_every_kept_word_gives_its_reason(self):
        with open(os.path.join(LISTS, "keep.txt"), encoding="utf-8") as f:
            entries = [line for line in f if line.split("#", 1)[0].strip()]
        self.assertGreater(len(entries), 50)
        for line in entries:
            with self.subTest(line=line.strip()):
                self.assertTrue(line.partition("#")[2].strip(), "a reason after the #")

    @unittest.skipUnless(os.path.exists(OFFENSIVE) and os.path.exists(CUSS), "the npm word lists are not installed")
    def test_no_offensive_word_is_shipped_but_those_reviewed_as_everyday(self):
        with open(OFFENSIVE, encoding="utf-8") as f:
            offensive = {w.strip().upper() for w in json.load(f)} | cuss_likely()
        self.assertIn("CHINK", cuss_likely(), "the second list names what the first misses")
        keep = list_file(os.path.join(LISTS, "keep.txt"))
        self.assertEqual(sorted((offensive - keep) & shipped_words()), [])
        self.assertEqual(sorted(keep - offensive), [], "keep.txt names only words of the lists")


class SourceText(unittest.TestCase):
    """SOURCE.txt writes the words the list holds in capitals and those it leaves out in small
    letters: each word it names is where it says."""

    def setUp(self):
        with open(os.path.join(DICT, "SOURCE.txt"), encoding="utf-8") as f:
            self.text = f.read()

    def test_every_word_in_capitals_is_in_the_list(self):
        prose = re.sub(r"\S+\.(txt|dic|json|js|md|py)\b|\S+/\S+", " ", self.text)
        named = set(re.findall(r"\b[A-Z]{4,6}\b", prose)) - {"VEXLO", "SCOWL"}
        self.assertGreater(len(named), 100)
        self.assertEqual(sorted(named - shipped_words()), [])

    def test_the_table_of_left_out_words_is_the_exclusion_lists(self):
        excluded, _ = reviewed_file(os.path.join(LISTS, "exclude.txt"))
        rows = re.findall(r"^  ([a-z]+) \((\d+)\): ((?:.|\n      )+)", self.text, re.M)
        self.assertEqual({r[0] for r in rows}, set(REMOVED))
        shipped = shipped_words()
        for category, count, words in rows:
            words = words.upper().split()
            with self.subTest(category=category):
                self.assertEqual(len(words), int(count))
                self.assertEqual([w for w in words if excluded.get(w) != category], [])
                self.assertEqual(sorted(set(words) & shipped), [])

    def test_the_word_count_is_the_lists(self):
        count = re.match(r".*\n=+\n\n([\d,]+) words", self.text).group(1)
        self.assertEqual(int(count.replace(",", "")), len(shipped_words()))


@unittest.skipUnless(os.path.isdir(SCOWL), "scowl is not installed")
class ShippedAgainstScowl(unittest.TestCase):
    def test_every_word_is_a_scowl_word_of_the_shipped_size_a_family_form_or_reviewed(self):
        included, _ = reviewed_file(os.path.join(LISTS, "include.txt"))
        shipped = shipped_words()
        others = shipped - scowl_words() - set(included)
        next_size = scowl_words((70,))
        self.assertEqual(sorted(others - next_size), [], "SCOWL words of size 60, or of 70 ...")
        not_family = [w for w in others if not any(
            w in (b + "S", b + "ES", b[:-1] + "IES", b + "ED", b + "ING") and b in shipped
            for b in (w[:-1], w[:-2], w[:-3] + "Y", w[:-2], w[:-3]))]
        self.assertEqual(sorted(not_family), [], "... that are the forms of a word of the list")
        self.assertIn("GAMERS", others)

    @unittest.skipUnless(os.path.exists(OFFENSIVE) and os.path.exists(CUSS), "the npm word lists are not installed")
    def test_every_word_left_out_for_offence_has_its_category(self):
        with open(OFFENSIVE, encoding="utf-8") as f:
            offensive = {w.strip().upper() for w in json.load(f)} | cuss_likely()
        keep = list_file(os.path.join(LISTS, "keep.txt"))
        excluded, _ = reviewed_file(os.path.join(LISTS, "exclude.txt"))
        left_out = (offensive - keep) & scowl_words()
        self.assertGreater(len(left_out), 50)
        self.assertEqual(sorted(left_out - set(excluded)), [])

    def test_no_abbreviation_name_or_upper_case_entry_that_is_not_also_a_word(self):
        spellings = ("english", "american", "british", "canadian", "australian",
                     "variant_1", "variant_2", "variant_3")
        sizes = (10, 20, 35, 40, 50, 55, 60, 70, 80, 95)
        words = scowl_words(sizes)
        # The reviewed everyday words are words by the dictionaries include.txt names, though
        # SCOWL files some as abbreviations or names (TECH, WIFI).
        included, _ = reviewed_file(os.path.join(LISTS, "include.txt"))
        shipped = shipped_words() - set(included)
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
        self.assertNotIn("finding:", run.stdout, "every form of the shipped list has its base word")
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
    def test_one_spelling_alone_on_request(self):
        cases = (("american", {"COLOR", "CENTER", "GRAY"}, {"COLOUR", "CENTRE", "GREY"}),
                 ("british", {"COLOUR", "CENTRE", "GREY"}, {"COLOR", "CENTER", "GRAY"}))
        for variant, present, absent in cases:
            with self.subTest(variant=variant):
                out = self.path(variant)
                run = build(out, "--variant", variant)
                self.assertEqual(run.returncode, 0, run.stderr)
                words = self.words(out)
                self.assertLessEqual(present, words)
                self.assertFalse(absent & words)
                self.assertLess(len(words), len(shipped_words()), "fewer than both spellings")

    def fake_scowl(self, lists):
        """A SCOWL directory of the lists given as {file name: words}."""
        scowl = self.path("scowl")
        os.makedirs(scowl, exist_ok=True)
        for name, words in lists.items():
            self.write(os.path.join("scowl", name), "\n".join(words.split()) + "\n")
        return scowl

    @needs_inputs
    def test_families_are_made_whole_and_a_form_without_its_base_is_a_finding(self):
        scowl = self.fake_scowl({
            "english-words.10": "zorb gaze gazed blur plinks hard apple",
            "english-words.20": "zorbs gazes gazing blurs blured blurred hards applet",
            "english-abbreviations.10": "plink",
        })
        out = self.path("dict")
        run = build(out, "--scowl", scowl, "--size", "10")
        self.assertEqual(run.returncode, 0, run.stderr)
        words = self.words(out)
        self.assertTrue({"ZORBS", "BLURS", "GAZES", "GAZING"} <= words, "plurals and verb forms of size 20")
        self.assertFalse({"BLURED", "BLURRED"} & words, "no verb forms for a word not used as a verb")
        self.assertNotIn("HARDS", words, "families.txt: HARDS is no plural of HARD")
        self.assertNotIn("APPLET", words, "only forms of a word are taken from the next size")
        self.assertIn("finding: PLINKS without PLINK", run.stdout)
        self.assertEqual(run.stdout.count("finding:"), 1)

    def test_a_broken_line_of_a_reviewed_list_stops_the_build(self):
        lists = self.path("lists")
        shutil.copytree(LISTS, lists, ignore=shutil.ignore_patterns("node_modules"))
        if os.path.isdir(os.path.join(LISTS, "node_modules")):
            os.symlink(os.path.join(LISTS, "node_modules"), os.path.join(lists, "node_modules"))
        script = self.path("builddict.py")
        shutil.copy(BUILDER, script)
        os.makedirs(self.path("tools"), exist_ok=True)
        os.replace(lists, self.path(os.path.join("tools", "dictlists")))
        shutil.move(script, self.path(os.path.join("tools", "builddict.py")))
        cases = (("exclude.txt", "chink\n", "'chink' has no second field"),
                 ("exclude.txt", "chink rude\n", "'rude' is none of: ethnic"),
                 ("include.txt", "donut\ndonut Collins\n", "'donut' has no second field"),
                 ("families.txt", "hards maybe\n", "'maybe' is none of: not-a-form, alone"))
        for name, text, message in cases:
            with self.subTest(file=name, text=text):
                target = self.path(os.path.join("tools", "dictlists", name))
                with open(target, encoding="utf-8") as f:
                    saved = f.read()
                self.write(os.path.join("tools", "dictlists", name), saved + text)
                out = self.path("dict")
                run = subprocess.run([sys.executable, self.path(os.path.join("tools", "builddict.py")),
                                      "--out", out], capture_output=True, text=True, timeout=120)
                self.write(os.path.join("tools", "dictlists", name), saved)
                self.assertEqual(run.returncode, 1)
                self.assertIn(message, run.stderr)
                self.assertFalse(os.path.exists(out))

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
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    from cases import unittest_main
    unittest_main()
