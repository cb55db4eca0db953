#!/usr/bin/env python3
"""Builds the game's dictionary files A1.dic .. Z1.dic from the SCOWL word lists.

The game looks a candidate word up in <dir><initial>1.dic with a forward scan that stops at the
first word sorting after it, so every file must hold capital words of one initial, sorted by
byte value, each once, one per line ending in CR LF.

The words come from Debian's scowl package (/usr/share/dict/scowl): the "words" category of the
lists english-words.N and <variant>-words.N for every SCOWL size N up to the one chosen. The
other categories (abbreviations, proper names, contractions, upper-case words) are never read.
Only words that can ever match a grid candidate are kept: 4 to 6 letters a-z as written in the
list, so nothing with a capital, an apostrophe or an accent.

Left out are the offensive words of the npm package naughty-words (installed by `npm ci` in
tools/dictlists), less the words with an everyday meaning in tools/dictlists/keep.txt, and the
words of tools/dictlists/exclude.txt and of every --exclude file. The words of every --include
file are then added, whatever the lists above say: an include file is the sysop's last word.

A word list file holds one word a line, in any case; blank lines and text after a "#" are
ignored. The same inputs always give the same bytes.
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
VARIANTS = ("american", "british", "canadian", "australian")
DEFAULT_SIZE = 60
DEFAULT_VARIANT = "american"
OFFENSIVE_PACKAGE = "naughty-words"
PLAYABLE = re.compile(r"[a-z]{4,6}")


class BuildError(Exception):
    """A missing or unreadable input: the message says what to do."""


def scowl_words(scowl_dir, variant, size):
    """The playable words of the english and the variant's word lists of every size up to `size`."""
    words = set()
    read = 0
    for level in SCOWL_SIZES:
        if level > size:
            break
        for category in ("english", variant):
            path = scowl_dir / f"{category}-words.{level}"
            if not path.exists():
                continue  # not every spelling has a list at every size
            read += 1
            with open(path, encoding="utf-8") as f:
                words.update(w for w in (line.strip() for line in f) if PLAYABLE.fullmatch(w))
    if read == 0:
        raise BuildError(f"no SCOWL word lists in {scowl_dir}; install them with: "
                         "apt-get install -y scowl")
    return words


def read_list(path):
    """A word list file: (line number, word in lower case) for every word in it."""
    try:
        with open(path, encoding="utf-8") as f:
            lines = f.read().splitlines()
    except OSError as err:
        raise BuildError(f"cannot read {path}: {err.strerror}") from None
    except UnicodeDecodeError:
        raise BuildError(f"{path} is not UTF-8 text") from None
    entries = []
    for number, line in enumerate(lines, 1):
        word = line.split("#", 1)[0].strip().lower()
        if word:
            entries.append((number, word))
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


def offensive_words(lists_dir):
    """The offensive list's single words (its phrases and words with digits can never fill a
    grid), from the package version the lockfile pins, so that every build reads the same list."""
    package = lists_dir / "node_modules" / OFFENSIVE_PACKAGE
    how = f"install it with: npm ci --prefix {lists_dir} (or run make dict)"
    try:
        with open(lists_dir / "package-lock.json", encoding="utf-8") as f:
            pinned = json.load(f)["packages"][f"node_modules/{OFFENSIVE_PACKAGE}"]["version"]
        with open(package / "package.json", encoding="utf-8") as f:
            installed = json.load(f)["version"]
        with open(package / "en.json", encoding="utf-8") as f:
            entries = json.load(f)
    except FileNotFoundError as err:
        raise BuildError(f"{err.filename} is missing; {how}") from None
    except (OSError, ValueError, KeyError, TypeError) as err:
        raise BuildError(f"cannot read the {OFFENSIVE_PACKAGE} package in {lists_dir}: {err}") from None
    if installed != pinned:
        raise BuildError(f"{OFFENSIVE_PACKAGE} {installed} is installed, the lockfile pins {pinned}; {how}")
    if not isinstance(entries, list) or not all(isinstance(e, str) for e in entries):
        raise BuildError(f"{package / 'en.json'} is not a list of words")
    return {e.strip().lower() for e in entries if re.fullmatch(r"[a-z]+", e.strip().lower())}


def choose_words(source, offensive, keep, excluded, included):
    """The dictionary: the source less the offensive and excluded words, plus the included ones."""
    return (source - (offensive - keep) - excluded) | included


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
    parser.add_argument("--variant", default=DEFAULT_VARIANT, choices=VARIANTS,
                        help=f"spelling (default {DEFAULT_VARIANT})")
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
        excluded = playable_list(LISTS / "exclude.txt", warn)
        for path in args.exclude:
            excluded |= playable_list(path, warn)
        included = set()
        for path in args.include:
            included |= playable_list(path, warn)
        source = scowl_words(Path(args.scowl), args.variant, args.size)
        offensive = offensive_words(LISTS)
        words = choose_words(source, offensive, keep, excluded, included)
        counts = write_files(words, Path(args.out))
    except BuildError as err:
        warn(str(err))
        return 1
    except OSError as err:
        warn(f"cannot write {err.filename}: {err.strerror}")
        return 1
    print(f"builddict: {sum(counts.values())} words ({args.variant}, size {args.size}) into {args.out}")
    if args.review:
        for line in review(words, (offensive - keep) | excluded, keep):
            print(f"review: {line}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
