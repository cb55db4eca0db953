"""Writes the seed corpora of the fuzz targets into fuzz/corpus/<target>/: small, real files of
each kind, laid out as the black-box tests lay them out (drop files of every kind, the shipped
configuration, a letter file and a player file of a played month, dictionary files, the door's
own screens in ANSI and AVATAR, a caller's keys over telnet and UTF-8). Run from the source
tree with the built vexldat: python3 fuzz/seeds.py build/vexldat. Existing seeds are replaced;
other corpus files (kept crash inputs) stay."""
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(SOURCE, "tests", "blackbox"))
os.environ.setdefault("VEXLO_SOURCE_DIR", SOURCE)

from calltools import day_marks, write_player_file  # noqa: E402
from doorcall import write_dropfile  # noqa: E402

DROP_KINDS = {"dorinfo": "DORINFO", "doorsys": "DOOR.SYS", "infobbs": "INFO.BBS",
              "callinfo": "CALLINFO", "sfdoors": "SFDOORS", "chaintxt": "CHAIN.TXT",
              "pcboard": "PCBOARD", "dobbs": "DOBBS", "door32": "DOOR32"}


def put(target, name, data):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "seed-" + name), "wb") as f:
        f.write(data)


def main(vexldat):
    work = tempfile.mkdtemp(prefix="vexlo-seeds-")
    for target, kind in DROP_KINDS.items():
        for n, (name, minutes, emulation, port) in enumerate(
                [("Jane Caller", 60, 1, 1), ("Sysop Local", 20, 0, 0), ("Ann Ray", 5, 2, 2)]):
            filename = write_dropfile(work, kind, name=name, minutes=minutes, emulation=emulation,
                                      port=port)
            put("dropfile_" + target, f"{n}", open(os.path.join(work, filename), "rb").read())
            os.remove(os.path.join(work, filename))

    config = open(os.path.join(SOURCE, "data", "door", "VEXLO.CFG"), "rb").read()
    for target in ("config_game", "config_vexldat"):
        put(target, "shipped", config)
        put(target, "lf-only", config.replace(b"\r\n", b"\n"))

    with open(os.path.join(work, "VEXLO.CFG"), "wb") as f:
        f.write(config)
    subprocess.run([vexldat, "--seed", "1234"], cwd=work, check=True, stdout=subprocess.DEVNULL)
    letters = open(os.path.join(work, "VEXLO.DAT"), "rb").read()
    put("letterfile", "seven-games", b"\x06" + letters)
    put("letterfile", "three-games", b"\x02" + letters)
    put("letterfile", "short", b"\x00" + letters[:600])

    write_player_file(work, "06-01-2026", [
        {"name": "Jane Caller", "total": 400, "best": 150, "marks": day_marks(6, 2026, played=(1, 2, 3))},
        {"name": "Pat Player", "total": 95, "best": 95, "marks": day_marks(6, 2026, played=(2,))}])
    players = open(os.path.join(work, "VEXLO.ply"), "rb").read()
    put("playerfile", "two-players", players)
    put("playerfile", "short", players[:84 * 3 + 20])

    for initial, word, length in (("A", b"BACK", 5), ("S", b"TONE", 5), ("Q", b"UIZZ", 5), ("Z", b"", 1)):
        words = open(os.path.join(SOURCE, "data", "dict", f"{initial}1.dic"), "rb").read()
        start = words.find(b"\r\n", len(words) // 3) + 2
        head = bytes([ord(initial) - ord("A"), length - 1]) + word
        put("dictionary", f"{initial}-crlf", head + words[start:start + 1500])
        put("dictionary", f"{initial}-lower-lf", bytes([head[0] | 0x80]) + head[1:] +
            words[start:start + 400].replace(b"\r\n", b"\n"))

    window = bytes([1, 1, 80, 23])
    ansi = (b"\x1b[0m\x1b[2J\x1b[1;1H\x1b[1;33;44m  VEXLO  \x1b[0;36m\x1b[5;12H\xc9\xcd\xcd\xbb"
            b"\x1b[18;3H\x1b[36mPut letter in Grid, Save or Discard ? (G S or D)  ?  \x1b[31m"
            b"\x1b[18;55HD\x1b[37m\x1b[s\x1b[10;70H\x1b[K\x1b[u\x1b[2A\x1b[3C\x1b[1B\x1b[4D"
            b"\r\nline\r\n\x07\x08\x08 \x1b[J\x1b[6n\x1b[?25l\x1b[=7h")
    avatar = (b"\x0c\x16\x01\x1f\x16\x08\x05\x0cHello\x16\x02\x16\x03\x16\x04\x16\x05\x16\x06\x16\x07"
              b"\x19\xcd\x20\x16\x01\x4e\x16\x08\x18\x50X\x16\x19\x03ab\x04\x16\x0a\x01\x05\x05\x0a\x0a"
              b"\x16\x0b\x01\x05\x05\x0a\x0a\x16\x0c\x1e\x02\x02\x16\x0d\x2a\x1e\x02\x02\x16\x0e"
              b"\x16\x09\x01\x0a\x0d")
    put("emulator", "ansi-screen", window + b"\x10" + ansi)
    put("emulator", "avatar-screen", window + b"\x11" + avatar)
    put("emulator", "small-window", bytes([10, 5, 40, 12, 0x21]) + ansi + b"x" * 200)

    def chunks(data, ticks=0):
        out = bytearray()
        for i in range(0, len(data), 15):
            piece = data[i:i + 15]
            out += bytes([(ticks << 4) | len(piece)]) + piece
        return bytes(out)
    keys = b"3G\x1b[CA1Y\x1bOB\x1b[1;5D\x1b\x7f\x08q\r\n"
    put("callerinput", "plain", b"\x00" + chunks(keys))
    put("callerinput", "telnet", b"\x01" + chunks(b"\xff\xfd\x01\xff\xfb\x03\xff\xfa\x18\x00ANSI\xff\xf0"
                                                    + keys + b"\xff\xff\r\x00\xff\xf4"))
    put("callerinput", "utf8", b"\x02" + chunks("Zoë ░▒▓█ é\r".encode() + keys + b"\xc3\x28\xe2\x82"))
    put("callerinput", "telnet-utf8-slow",
        b"\x03" + chunks(b"\x1b", 0) + chunks(b"[", 12) + chunks("C€\r".encode(), 3))
    shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main(os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/vexldat"))
