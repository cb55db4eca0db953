"""The manual pages agree with the programs: every flag that a `--help` of vexlo, of each of its
sysop commands and of vexldat lists is described in its page (not only named in the synopsis),
every sysop command has its entry, every VEXLO.INI key the code knows is in the VEXLO.INI section
and every file the code names is under FILES."""
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import doorcall as dc  # noqa: E402
from cases import run_cases  # noqa: E402

MAN = os.path.join(dc.SOURCE, "docs", "man")
FLAG = re.compile(r"(?<![\w-])--[a-z][a-z0-9-]*")


def man_sections(page):
    """The page's sections by name, each as plain text: roff's escapes and macro names gone,
    so that `.BI \\-\\-dir " DIR"` reads "--dir DIR"."""
    sections = {}
    name = ""
    for line in open(os.path.join(MAN, page), encoding="utf-8"):
        if line.startswith('.\\"'):
            continue
        if line.startswith(".SH "):
            name = line[4:].strip().strip('"')
            sections[name] = ""
            continue
        text = re.sub(r"\\f[BIRP]", "", line).replace("\\-", "-").replace("\\(12", "½")
        text = re.sub(r"^\.[A-Z]{1,2}\s?", "", text).replace('"', "")
        sections[name] = sections.get(name, "") + text
    return sections


def described(sections, word, where):
    pattern = re.compile(r"(?<![\w-])" + re.escape(word) + r"(?![\w-])")
    return any(pattern.search(sections.get(name, "")) for name in where)


def help_of(*args, binary=None):
    result = subprocess.run([binary or dc.VEXLO, *args], capture_output=True, timeout=20,
                            stdin=subprocess.DEVNULL)
    return result.returncode, result.stdout.decode("utf-8", "replace")


def sysop_commands():
    _, text = help_of("--help")
    return sorted(set(re.findall(r"^\s+vexlo ([a-z][a-z-]+)", text, re.M)) - {"COMMAND"})


def case_every_flag_of_every_help_is_described(rec):
    vexlo = man_sections("vexlo.1")
    vexldat = man_sections("vexldat.1")
    status, text = help_of("--help")
    rec.check(status == 0, f"vexlo --help exits 0 ({status})")
    # vexlo's own flags, and the league import's, are options of the door.
    for flag in sorted(set(FLAG.findall(text.split("Sysop commands")[0]))):
        rec.check(described(vexlo, flag, ["OPTIONS"]), f"vexlo {flag} is described under OPTIONS")
    for command in sysop_commands():
        status, text = help_of(command, "--help")
        rec.check(status == 0, f"vexlo {command} --help exits 0 ({status})")
        for flag in sorted(set(FLAG.findall(text)) - {"--help"}):
            rec.check(described(vexlo, flag, ["SYSOP COMMANDS", "OPTIONS"]),
                      f"vexlo {command} {flag} is described in the page")
    status, text = help_of("--help", binary=dc.VEXLDAT)
    rec.check(status == 0, f"vexldat --help exits 0 ({status})")
    for flag in sorted(set(FLAG.findall(text))):
        rec.check(described(vexldat, flag, ["OPTIONS"]), f"vexldat {flag} is described under OPTIONS")


def case_every_sysop_command_has_its_entry(rec):
    vexlo = man_sections("vexlo.1")
    commands = sysop_commands()
    rec.check(len(commands) >= 8, f"vexlo --help lists the sysop commands ({commands})")
    for command in commands:
        rec.check(described(vexlo, command, ["SYSOP COMMANDS"]), f"{command} has an entry under SYSOP COMMANDS")
        rec.check(described(vexlo, "vexlo " + command, ["SYNOPSIS"]), f"{command} is in the synopsis")


def code_ini_keys():
    """(section, key) of every VEXLO.INI key the code knows: the concerns' table and the door
    kit's settings of [door]."""
    source = open(os.path.join(dc.SOURCE, "formats", "doorini.cpp"), encoding="utf-8").read()
    keys = re.findall(r'IniKey\{"([a-z]+)", "([a-z_0-9]+)"', source)
    kit = open(os.path.join(dc.SOURCE, "common", "doorsettingkeys.h"), encoding="utf-8").read()
    listed = re.search(r"DoorSettingKeys\(\) \{.*?\{([^}]*)\}", kit, re.S)
    keys += [("door", key) for key in re.findall(r'"([a-z_0-9]+)"', listed.group(1))] if listed else []
    return keys


def case_every_ini_key_is_in_the_page(rec):
    vexlo = man_sections("vexlo.1")
    keys = code_ini_keys()
    rec.check(len(keys) >= 20 and {s for s, _ in keys} >= {"door", "web", "league"},
              f"the code's keys are found ({keys})")
    rec.check("VEXLO.INI" in vexlo, f"the page has a VEXLO.INI section ({sorted(vexlo)})")
    text = vexlo.get("VEXLO.INI", "")
    for section in sorted({s for s, _ in keys}):
        rec.check(f"[{section}]" in text, f"[{section}] is in the VEXLO.INI section")
    for section, key in keys:
        rec.check(described(vexlo, key, ["VEXLO.INI"]), f"[{section}] {key} is in the VEXLO.INI section")


def code_file_names():
    names = set()
    for folder in ("common", "doorkit", "formats", "lettergen", "league", "store", "publish", "sysop", "game"):
        for root, _, files in os.walk(os.path.join(dc.SOURCE, folder)):
            for name in files:
                if not name.endswith((".h", ".cpp")):
                    continue
                text = open(os.path.join(root, name), encoding="utf-8").read()
                for value in re.findall(r'constexpr const char\* k\w+ = "([^"]+)"', text):
                    if re.fullmatch(r"VEX[A-Z]*\.[A-Za-z.]+|[a-z]+(-[a-z]+)*\.log|league-[a-z]+", value):
                        names.add(value)
    return sorted(names)


def case_every_file_is_under_files(rec):
    vexlo = man_sections("vexlo.1")
    names = code_file_names()
    rec.check(len(names) >= 10, f"the code's file names are found ({names})")
    for name in names:
        rec.check(re.search(r"(?<![\w.-])" + re.escape(name), vexlo.get("FILES", "")) is not None,
                  f"{name} is under FILES")


if __name__ == "__main__":
    run_cases(dc.Checks("the manual pages agree with the programs"), globals())
