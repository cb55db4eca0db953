"""The board's web page and VEXLO.JSON as visitors meet them, after two calls by callers with
hostile names (one named like a script element, one like an attribute break-out with an image)
and a first call of the next month:

- the files appear where VEXLO.INI's [web] says; VEXLO.JSON validates against the documented
  schema (docs/vexlo-json.schema.json, version 2) and matches the player file row for row, a date
  the file does not hold blank as on the page;
- headless Chromium's DOM of the page shows the ranking in order, ranked, with both names as plain
  text, a name's double blank kept, and no element or handler they could have made;
- through puppeteer-core with a phone's real device emulation (390 x 844 CSS pixels, scale 3,
  mobile) the rank, name and points cells of every row lie inside the viewport, the other cells
  too, and nothing scrolls sideways; a page without the phone layout fails that check;
- at 1280 x 800 the screenshot is the committed reference, give or take anti-aliasing, and
  broken layouts are told from it;
- after the month changes (faketime) the closing month's page and JSON are kept beside the current
  ones as VEXLO-2026-03.HTM / .JSON, and the new month's page links the kept page and names its
  champion.

Run with VEXLO_UPDATE_WEB_REFERENCES=1 to write a new reference screenshot (then look at it)."""
import json
import os
import re
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import doorcall as dc  # noqa: E402
import faultcall as fc  # noqa: E402
import webtools as wt  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.environ.get("VEXLO_SOURCE_DIR") or os.path.dirname(os.path.dirname(HERE))
SCHEMA = os.path.join(SOURCE, "docs", "vexlo-json.schema.json")
REFERENCES = os.path.join(HERE, "web")
DESKTOP_REFERENCE = os.path.join(REFERENCES, "page-1280x800.png")
UPDATE = os.environ.get("VEXLO_UPDATE_WEB_REFERENCES") == "1"
# Of the pixels, this share may differ beyond what anti-aliasing explains.
ALLOWED_SHARE = 0.002
PHONE_WIDTH = 390

SCRIPT_NAME = "<script>alert(1)</script>"
IMAGE_NAME = '"><img src=x onerror=f()>'
# The game writes a caller's name as ProperName leaves it: a capital after each blank.
IMAGE_SHOWN = '"><img Src=x Onerror=f()>'
# The longest name a row holds, with a double blank that must stay.
LONG_NAME = "Max  Worthington-Smithers"

PLAYERS = [
    # Seven digits: the widest points cell; a last-on day that does not exist is blank.
    {"name": LONG_NAME, "total": 1234567, "best": 700, "marks": fc.marks_with([8]), "laston": "02-30-2026"},
    {"name": "Ann Archer", "total": 900, "best": 300, "marks": fc.marks_with([1, 2, 3])},
    {"name": "Bob Baker", "total": 300, "best": 300, "marks": fc.marks_with([4])},
    # CP437: 0x82 is e acute, 0x81 u diaeresis.
    {"name": "Ren\x82 M\x81ller", "total": 120, "best": 70, "marks": fc.marks_with([5, 6]),
     "laston": "03-06-2026"},
    {"name": "O'Neil & Sons", "total": 60, "best": 60, "marks": fc.marks_with([7])},
    {"name": "Carol Cooper", "total": 35, "best": 35, "marks": fc.marks_with([])},
]
CHAMPION = ("Old Champion", 4321, 650, fc.marks_with(range(1, 21), 28))
# The ranking after both calls: each caller scores 300 and ranks behind those already there.
ORDER = [LONG_NAME, "Ann Archer", "Bob Baker", SCRIPT_NAME, IMAGE_SHOWN, "Ren\u00e9 M\u00fcller",
         "O'Neil & Sons", "Carol Cooper"]
ALLOWED_TAGS = {"html", "head", "meta", "title", "style", "body", "main", "h1", "h2", "p",
                "div", "section", "table", "caption", "thead", "tbody", "tr", "th", "td", "span",
                "time", "footer", "ul", "li", "a"}
# The first call of April runs the monthly maintenance; ten times speed, the date stays the 1st.
ON_APRIL_FIRST = "@2026-04-01 09:00:00 x10"
WRITTEN = re.compile(r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d")


def iso(mmddyyyy):
    text = mmddyyyy.strip()
    if not re.fullmatch(r"\d\d-\d\d-\d{4}", text):
        return ""
    month, day, year = int(text[:2]), int(text[3:5]), int(text[6:])
    days = [31, 29 if year % 4 == 0 and (year % 100 or year % 400 == 0) else 28, 31, 30, 31, 30,
            31, 31, 30, 31, 30, 31]
    if not 1 <= month <= 12 or not 1 <= day <= days[month - 1]:
        return ""
    return f"{text[6:]}-{text[:2]}-{text[3:5]}"


def cp437(name):
    """A name read from the player file (as latin-1 bytes) as the page shows it."""
    return name.encode("latin-1").decode("cp437")


def play_calls(checks, door):
    for name in (SCRIPT_NAME, IMAGE_NAME):
        call = fc.start_call(door, name=name, kind="DOOR.SYS")
        try:
            call.expect("Your Choice", timeout=30)
            call.send("3" + fc.full_game_keys() + "N")
            checks.check(call.wait_exit(90) == 0, f"the call of {name!r} ends with status 0")
        finally:
            call.close()


def schema_problems(data):
    """What the documented schema finds wrong with `data` (Debian's python3-jsonschema)."""
    import jsonschema
    schema = json.load(open(SCHEMA, encoding="utf-8"))
    validator = jsonschema.Draft202012Validator(schema)
    return [f"{'/'.join(map(str, e.absolute_path))}: {e.message}" for e in validator.iter_errors(data)]


def load_json(checks, path, what):
    try:
        data = json.load(open(path, encoding="utf-8"))
    except (OSError, ValueError) as failure:
        checks.check(False, f"{what} parses ({failure})")
        return None
    problems = schema_problems(data)
    checks.check(not problems, f"{what} validates against {os.path.relpath(SCHEMA, SOURCE)} ({problems[:3]})")
    return data


def check_json(checks, door, path):
    data = load_json(checks, path, "VEXLO.JSON")
    if data is None:
        return
    checks.check(data.get("version") == 2, "VEXLO.JSON: version 2")
    written = data.get("written", "")
    checks.check(data.get("month") == "2026-03" and WRITTEN.fullmatch(written) and
                 written.startswith(iso(fc.TODAY) + "T12:"),
                 f"VEXLO.JSON: month, and the moment of writing with its offset ({data.get('month')}, {written})")
    rows = dc.read_players(door)
    players = [r for r in rows[1:] if r["name"] != "No One Yet"]
    listed = data.get("players", [])
    checks.check(len(listed) == len(players) == len(ORDER),
                 f"VEXLO.JSON: every player of the month ({len(listed)} of {len(players)})")
    for n, (got, row) in enumerate(zip(listed, players), start=1):
        days = row["marks"].count("2")
        want = {"rank": n, "name": cp437(row["name"]), "last_on": iso(row["laston"]),
                "score": int(row["total"]), "days": days,
                "average": int(row["total"]) // days if days else int(row["total"]),
                "best": int(row["best"])}
        checks.check(got == want, f"VEXLO.JSON row {n} matches the player file ({got} / {want})")
    long_row = [p for p in listed if p.get("name") == LONG_NAME]
    checks.check(long_row and long_row[0]["last_on"] == "",
                 f"VEXLO.JSON: the impossible day 02-30-2026 is blank ({long_row})")
    champion = data.get("champion", {})
    checks.check(champion == {"name": rows[0]["name"], "points": int(rows[0]["best"]),
                              "best": int(rows[0]["total"])},
                 f"VEXLO.JSON: the champion of slot 1 ({champion})")
    checks.check(data.get("league") is None and data.get("past_months") == [],
                 "VEXLO.JSON: no league, no past month yet")
    return data


def check_dom(checks, page, written):
    root = wt.parse_dom(wt.dump_dom(page))
    elements = [e for e in root.walk() if not e.tag.startswith("#")]
    tags = {e.tag for e in elements}
    checks.check(tags <= ALLOWED_TAGS, f"DOM: only the page's own elements ({sorted(tags - ALLOWED_TAGS)})")
    handlers = [(e.tag, a) for e in elements for a in e.attrs if a.lower().startswith("on")]
    checks.check(not handlers, f"DOM: no event handler attribute ({handlers})")
    checks.check(not any(e.tag in ("script", "img", "iframe", "object", "svg") for e in elements),
                 "DOM: no script, image or frame element")
    ranking = root.find_all("table", "ranking")
    checks.check(len(ranking) == 1, "DOM: one ranking table")
    if not ranking:
        return
    caption = [c.all_text() for c in ranking[0].find_all("caption")]
    checks.check(caption == ["The ranking of March 2026"], f"DOM: the ranking has its caption ({caption})")
    names = [td.all_text() for td in ranking[0].find_all("td", "name")]
    checks.check(names == ORDER, f"DOM: the ranking in order, names as text, blanks kept ({names})")
    ranks = [td.all_text() for td in ranking[0].find_all("td", "rank")]
    checks.check(ranks == [str(n) for n in range(1, len(ORDER) + 1)], f"DOM: ranks 1 to {len(ORDER)} ({ranks})")
    champion = [s.all_text() for s in root.find_all("span", "champion-name")]
    checks.check(champion == ["Old Champion"], f"DOM: the champion ({champion})")
    rows = [tr for tr in ranking[0].find_all("tr", "row") if "heads" not in tr.classes()]
    checks.check(len(rows) == len(ORDER), f"DOM: a row of class \"row\" per player ({len(rows)})")
    if len(rows) != len(ORDER):
        return
    second = [td.all_text() for td in rows[1].find_all("td")]
    checks.check(second == ["2", "Ann Archer", fc.TODAY, "900", "3", "300"],
                 f"DOM: the second row: rank, name, last on, score, days, average ({second})")
    long_row = [td.all_text() for td in rows[ORDER.index(LONG_NAME)].find_all("td")]
    checks.check(long_row[2] == "", f"DOM: the impossible day is blank, as in the JSON ({long_row})")
    carol = [td.all_text() for td in rows[-1].find_all("td")]
    checks.check(carol[3:] == ["35", "0", "35"], f"DOM: no day played, the average is the score ({carol})")
    times = [t.attrs.get("datetime") for t in root.find_all("footer")[0].find_all("time")]
    checks.check(times == [written], f"DOM: the footer's time is the JSON's written ({times} / {written})")


def phone_problems(look):
    """What keeps a visitor of a 390 px phone from seeing each row: a rank, name or points cell
    outside the viewport or of no size, another cell out of sight, or a page wider than the
    screen."""
    phone = look["phone"]
    width = phone["innerWidth"]
    problems = []
    if width != PHONE_WIDTH or phone["devicePixelRatio"] != 3:
        problems.append(f"the emulated phone is {width} px at scale {phone['devicePixelRatio']}")
    if phone["scrollWidth"] > width:
        problems.append(f"the page is {phone['scrollWidth']} px wide in a {width} px screen")
    if not phone["rows"]:
        problems.append("no table row found")
    for row in phone["rows"]:
        cells = row["cells"]
        first = cells.get("name") or cells.get("board")
        for key, cell in (("rank", cells.get("rank")), ("name", first), ("points", cells.get("points"))):
            if cell is None:
                problems.append(f"{row['table']}: a row without its {key} cell")
            elif cell["width"] <= 0 or cell["height"] <= 0 or cell["left"] < 0 or cell["right"] > width + 0.5:
                problems.append(f"{row['table']} {cell['text']!r}: {key} at x {cell['left']:.0f}..{cell['right']:.0f}")
        for key, cell in cells.items():
            if cell["text"] and (cell["width"] <= 0 or cell["left"] < 0 or cell["right"] > width + 0.5):
                problems.append(f"{row['table']} {key} {cell['text']!r} out of sight")
    return problems


def check_phone(checks, look):
    problems = phone_problems(look)
    if problems and look.get("phoneShot"):
        kept = os.path.join(tempfile.gettempdir(), "vexlo-web-phone.png")
        shutil.copyfile(look["phoneShot"], kept)
        problems.append(f"screenshot kept as {kept}")
    rows = look["phone"]["rows"]
    checks.check(not problems, f"phone 390x844 at scale 3: rank, name and points of all {len(rows)} rows "
                               f"in view, nothing off the side ({problems[:4]})")


def compare_with_reference(shot, reference):
    got, want = wt.read_png(shot), wt.read_png(reference)
    if (got.width, got.height) != (want.width, want.height):
        return 1.0, f"size {got.width}x{got.height}, not {want.width}x{want.height}"
    count, first = wt.differing_pixels(got, want)
    return count / (want.width * want.height), f"{count} pixels differ, first at {first}"


def check_desktop(checks, look):
    shot = look["desktopShot"]
    if UPDATE:
        os.makedirs(REFERENCES, exist_ok=True)
        shutil.copyfile(shot, DESKTOP_REFERENCE)
        print(f"wrote {DESKTOP_REFERENCE}")
        return
    share, detail = compare_with_reference(shot, DESKTOP_REFERENCE)
    kept = os.path.join(tempfile.gettempdir(), "vexlo-web-1280x800.png")
    if share > ALLOWED_SHARE:
        shutil.copyfile(shot, kept)
        detail += f"; kept as {kept}"
    checks.check(share <= ALLOWED_SHARE, f"desktop 1280x800 is the reference but for anti-aliasing ({detail})")


# Copies of the page broken on purpose: each check must tell them from the real page, or it
# would pass anything.
BROKEN_DESKTOP = [
    ("names in the wrong colour", "td.name { color: #FF5555;", "td.name { color: #FF55FF;"),
    ("the box drawn wider", "padding: 2px 8px;", "padding: 2px 9px;"),
]
BROKEN_PHONE = ("no phone layout", "@media (max-width: 40em)", "@media (max-width: 1px)")


def check_broken_layouts_fail(checks, page, work):
    html = open(page, encoding="utf-8").read()
    broken = os.path.join(work, "broken.html")
    for what, old, new in BROKEN_DESKTOP + [BROKEN_PHONE]:
        checks.check(old in html, f"the page has {old!r} to break")
        with open(broken, "w", encoding="utf-8") as f:
            f.write(html.replace(old, new))
        out = os.path.join(work, "broken")
        os.makedirs(out, exist_ok=True)
        if (what, old, new) == BROKEN_PHONE:
            problems = phone_problems(wt.look_at(broken, out))
            checks.check(problems, f"the phone check fails a page with {what} ({problems[:2]})")
        else:
            share, detail = compare_with_reference(wt.look_at(broken, out, ["desktop"])["desktopShot"],
                                                   DESKTOP_REFERENCE)
            checks.check(share > ALLOWED_SHARE, f"the comparison fails a page with {what} ({detail})")


def check_past_month(checks, door, work):
    """The first call of April: the maintenance keeps March beside the current files."""
    call = fc.start_call(door, name="April Caller", fake=ON_APRIL_FIRST)
    try:
        call.expect("Your Choice", timeout=60)
        call.send("3" + fc.QUIT_GAME_KEYS + "N")
        checks.check(call.wait_exit(90) == 0, "the first call of April ends with status 0")
    finally:
        call.close()
    www = os.path.join(door, "www")
    kept_page = os.path.join(www, "VEXLO-2026-03.HTM")
    kept_json = os.path.join(www, "VEXLO-2026-03.JSON")
    checks.check(os.path.exists(kept_page) and os.path.exists(kept_json),
                 f"March is kept beside the current files ({sorted(os.listdir(www))})")
    if not os.path.exists(kept_page):
        return
    march = load_json(checks, kept_json, "VEXLO-2026-03.JSON")
    if march is not None:
        names = [p["name"] for p in march["players"]]
        checks.check(march["month"] == "2026-03" and names == ORDER,
                     f"VEXLO-2026-03.JSON holds March's ranking ({march['month']}, {names})")
    april = load_json(checks, os.path.join(www, "VEXLO.JSON"), "April's VEXLO.JSON")
    if april is not None:
        april_names = [p["name"] for p in april["players"]]
        checks.check(april["month"] == "2026-04" and april_names == ["April Caller"] and april["past_months"] == [
            {"month": "2026-03", "champion": {"name": LONG_NAME, "points": 1234567},
             "page": "VEXLO-2026-03.HTM", "json": "VEXLO-2026-03.JSON"}],
            f"April's VEXLO.JSON: April's caller, March listed with its champion "
            f"({april['month']}, {april_names}, {april['past_months']})")
    root = wt.parse_dom(wt.dump_dom(os.path.join(www, "VEXLO.HTM")))
    past = root.find_all("ul", "past-months")
    items = [li.all_text() for li in past[0].find_all("li")] if past else []
    links = [a.attrs.get("href") for a in root.find_all("a")]
    checks.check(items == [f"March 2026: {LONG_NAME} With 1234567  Points"] and links == ["VEXLO-2026-03.HTM"],
                 f"April's page lists March's champion and links March's page ({items}, {links})")
    checks.check(all(os.path.exists(os.path.join(www, link)) for link in links), "the link leads to the kept page")
    kept = wt.parse_dom(wt.dump_dom(kept_page))
    names = [td.all_text() for td in kept.find_all("td", "name")]
    back = [a.attrs.get("href") for a in kept.find_all("a")]
    checks.check(names == ORDER and back == ["VEXLO.HTM"],
                 f"March's kept page: March's ranking and a link back to the current page ({names}, {back})")
    checks.check(not phone_problems(wt.look_at(kept_page, work)), "March's kept page fits the phone too")


def main():
    checks = dc.Checks("web: the page and VEXLO.JSON in a browser")
    door = fc.make_word_door(games=1, days=1, players=PLAYERS)
    fc.write_player_file(door, fc.player_file_bytes(PLAYERS, champion=CHAMPION))
    os.mkdir(os.path.join(door, "www"))
    dc.write_lines(os.path.join(door, "VEXLO.INI"),
                   ["[web]", "html = www/VEXLO.HTM", "json = www/VEXLO.JSON"])
    work = tempfile.mkdtemp(prefix="vexlo-web-")
    try:
        play_calls(checks, door)
        page = os.path.join(door, "www", "VEXLO.HTM")
        data = os.path.join(door, "www", "VEXLO.JSON")
        checks.check(os.path.exists(page) and os.path.exists(data), "both files where [web] says")
        if not os.path.exists(page):
            checks.finish()
        html = open(page, "rb").read()
        checks.check(SCRIPT_NAME.encode() not in html and b"<img" not in html,
                     "the page holds neither name unescaped")
        facts = check_json(checks, door, data)
        if wt.find_chromium() is None:
            print("skip the browser checks: chromium is not installed "
                  "(tools/install-deps.sh installs the Debian package as root)")
            checks.finish()
        missing = wt.puppeteer_missing()
        checks.check(missing is None, f"puppeteer-core can drive chromium ({missing})")
        if missing:
            checks.finish()
        check_dom(checks, page, (facts or {}).get("written"))
        look = wt.look_at(page, work, ["desktop", "phone"])
        check_phone(checks, look)
        check_desktop(checks, look)
        if not UPDATE:
            check_broken_layouts_fail(checks, page, work)
        check_past_month(checks, door, work)
    except (AssertionError, RuntimeError) as failure:
        checks.check(False, f"stopped: {failure}")
    finally:
        dc.remove_door(door)
        shutil.rmtree(work, ignore_errors=True)
    checks.finish()


main()
