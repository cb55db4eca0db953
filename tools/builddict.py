#!/usr/bin/env python3
"""Builds the game's dictionary files A1.dic .. Z1.dic from any plain word list.

The game looks a candidate word up in <dir><initial>1.dic with a forward scan that stops at the
first word sorting after it, so every file must hold capital words of one initial, sorted by
byte value, each once, one per line ending in CR LF.

Only words that can ever match a grid candidate are kept: 4 to 6 letters a-z as written in the
source. A word with a capital in the source is a proper noun or an abbreviation and is left out,
as is anything with an apostrophe, a hyphen or an accented letter, and the Roman numerals that
the source lists among its words.

Usage: builddict.py [--source FILE] [--out DIR]
(default source: /usr/share/dict/american-english-large from Debian's wamerican-large)
"""

import argparse
import re
import string
import sys
from pathlib import Path

DEFAULT_SOURCE = "/usr/share/dict/american-english-large"
PLAIN_WORD = re.compile(r"[a-z]{4,6}")
# The source list carries Roman numerals (xiii, lxiv, ...) in lower case; they are not words.
ROMAN_NUMERAL = re.compile(r"m{0,4}(cm|cd|d?c{0,3})(xc|xl|l?x{0,3})(ix|iv|v?i{0,3})")


def playable_words(lines):
    """The source's words that the game can score, upper-cased, unique, in byte order."""
    words = set()
    for line in lines:
        word = line.strip()
        if PLAIN_WORD.fullmatch(word) and not ROMAN_NUMERAL.fullmatch(word):
            words.add(word.upper())
    return sorted(words, key=lambda w: w.encode("ascii"))


def write_files(words, out_dir):
    """One file per initial A..Z, CR LF line ends; a letter without words gets an empty file."""
    out_dir.mkdir(parents=True, exist_ok=True)
    counts = {}
    for letter in string.ascii_uppercase:
        chosen = [w for w in words if w[0] == letter]
        data = "".join(w + "\r\n" for w in chosen).encode("ascii")
        (out_dir / f"{letter}1.dic").write_bytes(data)
        counts[letter] = len(chosen)
    return counts


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--source", default=DEFAULT_SOURCE, help="word list, one word a line")
    parser.add_argument("--out", default=str(Path(__file__).resolve().parent.parent / "data" / "dict"),
                        help="directory for A1.dic .. Z1.dic")
    args = parser.parse_args(argv)
    try:
        with open(args.source, encoding="utf-8", errors="replace") as source:
            words = playable_words(source)
    except OSError as err:
        print(f"builddict: cannot read {args.source}: {err.strerror}", file=sys.stderr)
        if args.source == DEFAULT_SOURCE:
            print("builddict: install it with: apt-get install -y wamerican-large", file=sys.stderr)
        return 1
    counts = write_files(words, Path(args.out))
    print(f"builddict: {sum(counts.values())} words from {args.source} into {args.out}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
