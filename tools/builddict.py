#!/usr/bin/env python3
"""Builds the game's dictionary files A1.dic .. Z1.dic from the SCOWL word lists.

The game looks a candidate word up in <dir><initial>1.dic with a forward scan that stops at the
first word sorting after it, so every file must hold capital words of one initial, sorted by
byte value, each once, one per line ending in CR LF.

The words come from Debian's scowl package (/usr/share/dict/scowl): the "words" category of the
lists english-words.N and <spelling>-words.N for every SCOWL size N up to the one chosen, where
the spellings are American, British and Canadian together by default (a caller may write COLOR
or COLOUR, GRAY or GREY) or the one --variant names. The other categories (abbreviations, proper
names, contractions, upper-case words) are not taken. Only words that can ever match a grid
candidate are kept: 4 to 6 letters a-z as written in the list, so nothing with a capital, an
apostrophe or an accent.

A word's family is made whole: its regular plural, and its verb forms when the list holds one of
them, are added when SCOWL lists them at the next size up (GAMER brings GAMERS), less the
reviewed exceptions of tools/dictlists/families.txt. A form whose base word SCOWL files only as
an abbreviation (TECHS, from TECH) is printed as a finding for a person to judge.

Left out are the offensive words of the npm packages naughty-words and cuss (the words cuss
rates as likely offensive; both installed by `npm ci` in tools/dictlists), less the words with an
everyday meaning in tools/dictlists/keep.txt, and the words of the reviewed, categorised
tools/dictlists/exclude.txt and of every --exclude file. The reviewed everyday words of
tools/dictlists/include.txt that SCOWL's size leaves out are added, and last the words of every
--include file, whatever the lists above say: an include file is the sysop's last word.

A word list file holds one word a line, in any case; blank lines and text after a "#" are
ignored. The reviewed files of tools/dictlists have a second field after the word (a category,
the dictionaries, the kind of exception). The same inputs always give the same bytes.
"""

import argparse
import json
import os
import re
import string
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
LISTS = ROOT / "tools" / "dictlists"
SCOWL_DIR = Path("/usr/share/dict/scowl")
SCOWL_SIZES = (10, 20, 35, 40, 50, 55, 60, 70, 80, 95)
DEFAULT_SIZE = 60
# The default list accepts each spelling SCOWL gives a word in American, British and Canadian
# use. The Australian list adds no spelling of its own over those at size 60, only regional words
# (ARVO, BOGAN, DUNNY), so it is built only when asked for.
VARIANTS = {
    "international": ("american", "british", "canadian"),
    "american": ("american",),
    "british": ("british",),
    "canadian": ("canadian",),
    "australian": ("australian",),
}
DEFAULT_VARIANT = "international"
PLAYABLE = re.compile(r"[a-z]{4,6}")
# The categories of tools/dictlists/exclude.txt: why a word is left out.
EXCLUDE_CATEGORIES = {
    "ethnic": "ethnic and national slurs",
    "disability": "disability slurs",
    "body": "slurs on the body",
    "sexuality": "slurs on sexuality",
    "sexual": "sexual slang",
    "profanity": "profanity",
    "fragment": "fragments of a phrase",
    "clipping": "clippings that are abbreviations",
}
# The kinds of exception of tools/dictlists/families.txt.
FAMILY_EXCEPTIONS = ("not-a-form", "alone")


class BuildError(Exception):
    """A missing or unreadable input: the message says what to do."""


def scowl_words(scowl_dir, spellings, size, kind="words", pattern=PLAYABLE):
    """The entries of one kind (words, abbreviations) of SCOWL's english list and the spellings'
    lists, of every size up to `size`, that match `pattern` (by default: playable)."""
    words = set()
    read = 0
    for level in SCOWL_SIZES:
        if level > size:
            break
        for category in ("english", *spellings):
            path = scowl_dir / f"{category}-{kind}.{level}"
            if not path.exists():
                continue  # not every spelling has a list at every size
            read += 1
            with open(path, encoding="utf-8") as f:
                words.update(w for w in (line.strip() for line in f) if pattern.fullmatch(w))
    if read == 0 and kind == "words":
        raise BuildError(f"no SCOWL word lists in {scowl_dir}; install them with: "
                         "apt-get install -y scowl")
    return words


def next_size(size):
    """The SCOWL size above `size`, or `size` itself at the top."""
    larger = [level for level in SCOWL_SIZES if level > size]
    return larger[0] if larger else size


def read_lines(path):
    """A list file's lines, with a message that says what is wrong when it cannot be read."""
    try:
        with open(path, encoding="utf-8") as f:
            return f.read().splitlines()
    except OSError as err:
        raise BuildError(f"cannot read {path}: {err.strerror}") from None
    except UnicodeDecodeError:
        raise BuildError(f"{path} is not UTF-8 text") from None


def read_list(path):
    """A word list file: (line number, word in lower case) for every word in it."""
    entries = []
    for number, line in enumerate(read_lines(path), 1):
        word = line.split("#", 1)[0].strip().lower()
        if word:
            entries.append((number, word))
    return entries


def reviewed_list(path, allowed=None):
    """A reviewed list of tools/dictlists: each line a word and what the review found about it
    (one of `allowed` when given, else free text such as the dictionaries that list the word).
    Gives {word: finding}. These files are ours, so a line that breaks the form stops the build."""
    entries = {}
    for number, line in enumerate(read_lines(path), 1):
        fields = line.split("#", 1)[0].split(None, 1)
        if not fields:
            continue
        word, finding = fields[0].lower(), (fields[1].strip() if len(fields) > 1 else "")
        where = f"{path}:{number}"
        if not PLAYABLE.fullmatch(word):
            raise BuildError(f"{where}: '{word}' is no grid word (4 to 6 letters a-z)")
        if not finding:
            raise BuildError(f"{where}: '{word}' has no second field")
        if allowed is not None and finding not in allowed:
            raise BuildError(f"{where}: '{finding}' is none of: {', '.join(allowed)}")
        if word in entries:
            raise BuildError(f"{where}: '{word}' is listed twice")
        entries[word] = finding
    return entries


def playable_list(path, warn):
    """The words of a list file that a grid can hold; says which lines it cannot use."""
    words = set()
    for number, word in read_list(path):
        if PLAYABLE.fullmatch(word):
            words.add(word)
        else:
            warn(f"{path}:{number}: '{word}' left aside: a grid word has 4 to 6 letters a-z")
    return words


def pinned_package_file(lists_dir, name, file):
    """The text of one file of an npm package of tools/dictlists, after checking that the version
    installed is the one the lockfile pins, so that every build reads the same list."""
    package = lists_dir / "node_modules" / name
    how = f"install it with: npm ci --prefix {lists_dir} (or run make dict)"
    try:
        with open(lists_dir / "package-lock.json", encoding="utf-8") as f:
            pinned = json.load(f)["packages"][f"node_modules/{name}"]["version"]
        with open(package / "package.json", encoding="utf-8") as f:
            installed = json.load(f)["version"]
        with open(package / file, encoding="utf-8") as f:
            text = f.read()
    except FileNotFoundError as err:
        raise BuildError(f"{err.filename} is missing; {how}") from None
    except (OSError, ValueError, KeyError, TypeError) as err:
        raise BuildError(f"cannot read the {name} package in {lists_dir}: {err}") from None
    if installed != pinned:
        raise BuildError(f"{name} {installed} is installed, the lockfile pins {pinned}; {how}")
    return text


def single_words(entries):
    """The entries that are one word of letters (phrases and words with digits never fill a grid)."""
    return {e.strip().lower() for e in entries if re.fullmatch(r"[a-z]+", e.strip().lower())}


def naughty_words(lists_dir):
    """The English list of naughty-words: a JSON array of words and phrases."""
    path = lists_dir / "node_modules" / "naughty-words" / "en.json"
    try:
        entries = json.loads(pinned_package_file(lists_dir, "naughty-words", "en.json"))
    except ValueError:
        entries = None
    if not isinstance(entries, list) or not all(isinstance(e, str) for e in entries):
        raise BuildError(f"{path} is not a list of words")
    return single_words(entries)


CUSS_ENTRY = re.compile(r"\s*(?:'([^'\\]*)'|([A-Za-z_$][\w$]*)):\s*([012]),?")


def cuss_ratings(text, path):
    """cuss's index.js is one object literal, `export const cuss = {`, one `word: rating,` a line,
    then `}`: read as that, and refused when a line inside is anything else, so that a changed
    layout stops the build instead of silently losing words."""
    lines = text.splitlines()
    try:
        start = lines.index("export const cuss = {")
        end = lines.index("}", start)
    except ValueError:
        raise BuildError(f"{path} does not hold the object 'export const cuss = {{ ... }}'") from None
    ratings = {}
    for number, line in enumerate(lines[start + 1:end], start + 2):
        match = CUSS_ENTRY.fullmatch(line)
        if not match:
            raise BuildError(f"{path}:{number}: not a 'word: rating' line: {line.strip()}")
        ratings[match.group(1) or match.group(2)] = int(match.group(3))
    if not ratings:
        raise BuildError(f"{path} holds no words")
    return ratings


def cuss_words(lists_dir):
    """The words cuss rates 2: likely used as a slur or profanity, unlikely in clean text. Those it
    rates 1 or 0 (ADDICT, BEAVER) are as often innocent; our own review covers the offensive ones."""
    path = lists_dir / "node_modules" / "cuss" / "index.js"
    ratings = cuss_ratings(pinned_package_file(lists_dir, "cuss", "index.js"), path)
    return single_words(w for w, rating in ratings.items() if rating == 2)


def offensive_words(lists_dir):
    """The offensive words of both published lists."""
    return naughty_words(lists_dir) | cuss_words(lists_dir)


def choose_words(source, larger, not_forms, offensive, keep, excluded, reviewed, included):
    """The dictionary: the source less the offensive and excluded words, with the reviewed
    everyday words; then the families of those made whole from the `larger` list (the additions
    pass the same filters); last the sysop's included words, whatever the lists say."""
    left_out = (offensive - keep) | excluded
    words = (source - left_out) | reviewed
    words |= family_additions(words, larger, not_forms) - left_out
    return words | included


def plural_forms(word):
    """The regular plural (or third person) of a word: -es after a hiss, -ies after a consonant
    and y, both -s and -es after o, else -s."""
    if re.search(r"(s|x|z|ch|sh)$", word):
        return {word + "es"}
    if re.search(r"[^aeiou]y$", word):
        return {word[:-1] + "ies"}
    if word.endswith("o"):
        return {word + "s", word + "es"}
    return {word + "s"}


def verb_forms(word):
    """The regular -ed and -ing forms: y to ied after a consonant, e dropped before -ing (ie to
    ying), a last consonant doubled after one short vowel (both spellings are tried)."""
    if re.search(r"[^aeiou]y$", word):
        return {word[:-1] + "ied", word + "ing"}
    if word.endswith("ee"):
        return {word + "d", word + "ing"}
    if word.endswith("ie"):
        return {word + "d", word[:-2] + "ying"}
    if word.endswith("e"):
        return {word + "d", word[:-1] + "ing"}
    forms = {word + "ed", word + "ing"}
    if re.search(r"(^|[^aeiou])[aeiou][bdgklmnprtvz]$", word):
        forms |= {word + word[-1] + "ed", word + word[-1] + "ing"}
    return forms


def family_additions(words, larger, not_forms):
    """The regular forms of the words that SCOWL lists at the next size up but not in `words`:
    the plural of every word, the verb forms of a word the list already uses as a verb (it holds
    its -ed or -ing form). A word ending in s gets none: what looks like its plural (HAWSES, LESSES)
    is another word. `not_forms` are the reviewed words that look like forms and are not."""
    added = set()
    for word in words:
        if word.endswith("s"):
            continue
        forms = plural_forms(word)
        verbs = verb_forms(word)
        if verbs & words:
            forms |= verbs
        added |= {f for f in forms if f in larger and f not in words and f not in not_forms}
    return added


def base_forms(form):
    """The words a regular plural, -ed or -ing form may come from."""
    bases = set()
    if form.endswith("ies") or form.endswith("ied"):
        bases.add(form[:-3] + "y")
    if form.endswith("es"):
        bases.add(form[:-2])
    if form.endswith("s") and not form.endswith("ss"):
        bases.add(form[:-1])
    if form.endswith("ed"):
        bases |= {form[:-2], form[:-1]}
    if form.endswith("ing"):
        bases |= {form[:-3], form[:-3] + "e"}
    doubled = re.search(r"([bdgklmnprtvz])\1(ed|ing)$", form)
    if doubled:
        bases.add(form[:-len(doubled.group(2)) - 1])
    return bases


def orphan_forms(words, known, clipped, alone):
    """Forms in the list whose base word is not: each (form, base) where no base the form may come
    from is in `known` (SCOWL's words up to the next size, of any length) and one is in `clipped` (what
    SCOWL files as an abbreviation: TECH for TECHS). `alone` are the reviewed forms that stand by
    themselves."""
    found = []
    known = known | words
    for form in sorted(words - alone):
        bases = base_forms(form)
        if bases and not bases & known:
            found += [(form, base) for base in sorted(bases & clipped)]
    return found


def write_files(words, out_dir):
    """One file per initial A..Z, CR LF line ends; a letter without words gets an empty file.
    Each is written aside and renamed into place, so a game checking words in a directory that
    is being rebuilt reads an old file or a new one, never half of one."""
    out_dir.mkdir(parents=True, exist_ok=True)
    ordered = sorted(w.upper() for w in words)
    counts = {}
    for letter in string.ascii_uppercase:
        chosen = [w for w in ordered if w[0] == letter]
        data = "".join(w + "\r\n" for w in chosen).encode("ascii")
        aside = out_dir / f".{letter}1.dic.new"
        aside.write_bytes(data)
        os.replace(aside, out_dir / f"{letter}1.dic")
        counts[letter] = len(chosen)
    return counts


def inflections(word):
    """Regular inflected forms of a word, to spot what an exclusion list names only as a stem."""
    forms = {word + s for s in ("s", "es", "ed", "ing", "er", "ers", "y")}
    if word.endswith("e"):
        forms |= {word + "d", word + "r", word + "rs", word[:-1] + "ing", word[:-1] + "y"}
    if word.endswith("y"):
        forms |= {word[:-1] + "ies", word[:-1] + "ied", word[:-1] + "ier"}
    if re.search(r"[^aeiou][aeiou][bdgklmnprtz]$", word):
        forms |= {word + word[-1] + s for s in ("ed", "ing", "er", "ers", "y")}
    return forms - {word}


def review(words, stems, keep):
    """Words in the result that look like inflections of a left-out stem, for a person to judge
    after the offensive list or the size changed: each goes into exclude.txt or stays."""
    lines = []
    for stem in sorted(stems):
        found = sorted(f for f in inflections(stem) if f in words and f not in keep)
        if found:
            lines.append(f"{stem}: {' '.join(found)}")
    return lines


def main(argv):
    parser = argparse.ArgumentParser(
        description=__doc__.splitlines()[0],
        epilog="Example: builddict.py --variant british --size 70 --include mywords.txt --out /srv/vexlo/dict")
    parser.add_argument("--size", type=int, default=DEFAULT_SIZE, choices=SCOWL_SIZES,
                        help=f"SCOWL size: the larger, the more (and rarer) words (default {DEFAULT_SIZE})")
    parser.add_argument("--variant", default=DEFAULT_VARIANT, choices=list(VARIANTS),
                        help=f"spelling: {DEFAULT_VARIANT} (the default) takes the American, British "
                             "and Canadian spellings together, the others one alone")
    parser.add_argument("--exclude", action="append", default=[], metavar="FILE",
                        help="words to leave out, one a line (may be given more than once)")
    parser.add_argument("--include", action="append", default=[], metavar="FILE",
                        help="words to add, one a line (may be given more than once)")
    parser.add_argument("--out", default=str(ROOT / "data" / "dict"),
                        help="directory for A1.dic .. Z1.dic (default data/dict)")
    parser.add_argument("--scowl", default=str(SCOWL_DIR), help=f"SCOWL lists (default {SCOWL_DIR})")
    parser.add_argument("--review", action="store_true",
                        help="also list the kept words that look like inflections of left-out ones")
    args = parser.parse_args(argv)

    def warn(message):
        print(f"builddict: {message}", file=sys.stderr)

    try:
        keep = playable_list(LISTS / "keep.txt", warn)
        excluded = set(reviewed_list(LISTS / "exclude.txt", EXCLUDE_CATEGORIES))
        for path in args.exclude:
            excluded |= playable_list(path, warn)
        reviewed = set(reviewed_list(LISTS / "include.txt"))
        included = set()
        for path in args.include:
            included |= playable_list(path, warn)
        exceptions = reviewed_list(LISTS / "families.txt", FAMILY_EXCEPTIONS)
        scowl, spellings = Path(args.scowl), VARIANTS[args.variant]
        source = scowl_words(scowl, spellings, args.size)
        larger = scowl_words(scowl, spellings, next_size(args.size))
        not_forms = {w for w, kind in exceptions.items() if kind == "not-a-form"}
        offensive = offensive_words(LISTS)
        words = choose_words(source, larger, not_forms, offensive, keep, excluded, reviewed, included)
        clipped = scowl_words(scowl, spellings, args.size, "abbreviations")
        alone = {w for w, kind in exceptions.items() if kind == "alone"}
        known = scowl_words(scowl, spellings, next_size(args.size), pattern=re.compile(r"[a-z]+"))
        orphans = orphan_forms(words, known, clipped - words, alone)
        counts = write_files(words, Path(args.out))
    except BuildError as err:
        warn(str(err))
        return 1
    except OSError as err:
        warn(f"cannot write {err.filename}: {err.strerror}")
        return 1
    print(f"builddict: {sum(counts.values())} words ({args.variant}, size {args.size}) into {args.out}")
    for form, base in orphans:
        print(f"finding: {form.upper()} without {base.upper()}")
    if args.review:
        for line in review(words, (offensive - keep) | excluded, keep):
            print(f"review: {line}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
