"""The board's web page and VEXLO.JSON after two calls by callers with hostile names, one named
like a script element and one like an attribute break-out with an image: the files appear where
VEXLO.INI's [web] says; VEXLO.JSON parses and matches the player file row for row; headless
Chromium's DOM of the page shows the ranking in order with both names as plain text and no
element or handler they could have made; and screenshots at a desktop size and at a phone's are
the committed references, give or take anti-aliasing, so a broken layout fails.

Run with VEXLO_UPDATE_WEB_REFERENCES=1 to write new reference screenshots (then look at them)."""
import json
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import doorcall as dc  # noqa: E402
import faultcall as fc  # noqa: E402
import webtools as wt  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
REFERENCES = os.path.join(HERE, "web")
UPDATE = os.environ.get("VEXLO_UPDATE_WEB_REFERENCES") == "1"
SIZES = [(1280, 800), (390, 844)]
# Of the pixels, this share may differ beyond what anti-aliasing explains.
ALLOWED_SHARE = 0.002

SCRIPT_NAME = "<script>alert(1)</script>"
IMAGE_NAME = '"><img src=x onerror=f()>'
# The game writes a caller's name as ProperName leaves it: a capital after each blank.
IMAGE_SHOWN = '"><img Src=x Onerror=f()>'

PLAYERS = [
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
ORDER = ["Ann Archer", "Bob Baker", SCRIPT_NAME, IMAGE_SHOWN, "Ren\u00e9 M\u00fcller",
         "O'Neil & Sons", "Carol Cooper"]
ALLOWED_TAGS = {"html", "head", "meta", "title", "style", "body", "main", "h1", "h2", "p",
                "div", "section", "table", "thead", "tbody", "tr", "th", "td", "span", "time",
                "footer"}


def iso(mmddyyyy):
    text = mmddyyyy.strip()
    return f"{text[6:]}-{text[:2]}-{text[3:5]}" if text else None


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


def check_json(checks, door, path):
    try:
        data = json.load(open(path, encoding="utf-8"))
    except (OSError, ValueError) as failure:
        checks.check(False, f"VEXLO.JSON parses ({failure})")
        return
    checks.check(data.get("version") == 1, "VEXLO.JSON: version 1")
    checks.check(data.get("month") == "2026-03" and data.get("written") == iso(fc.TODAY),
                 f"VEXLO.JSON: month and date of writing ({data.get('month')}, {data.get('written')})")
    rows = dc.read_players(door)
    players = [r for r in rows[1:] if r["name"] != "No One Yet"]
    listed = data.get("players", [])
    checks.check(len(listed) == len(players) == len(ORDER),
                 f"VEXLO.JSON: every player of the month ({len(listed)} of {len(players)})")
    for n, (got, row) in enumerate(zip(listed, players), start=1):
        days = row["marks"].count("2")
        want = {"rank": n, "name": cp437(row["name"]), "last_on": iso(row["laston"]),
                "score": int(row["total"]), "plays": days,
                "average": int(row["total"]) // days if days else int(row["total"]),
                "best": int(row["best"])}
        checks.check(got == want, f"VEXLO.JSON row {n} matches the player file ({got} / {want})")
        checks.check(all(type(got.get(k)) is int for k in ("rank", "score", "plays", "average", "best")),
                     f"VEXLO.JSON row {n}: numbers are numbers")
    champion = data.get("champion", {})
    checks.check(champion == {"name": rows[0]["name"], "points": int(rows[0]["best"]),
                              "best": int(rows[0]["total"])},
                 f"VEXLO.JSON: the champion of slot 1 ({champion})")
    checks.check(data.get("league") is None, "VEXLO.JSON: no league")


def check_dom(checks, page):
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
    names = [td.all_text() for td in ranking[0].find_all("td", "name")]
    checks.check(names == ORDER, f"DOM: the ranking in order, names as text ({names})")
    champion = [s.all_text() for s in root.find_all("span", "champion-name")]
    checks.check(champion == ["Old Champion"], f"DOM: the champion ({champion})")
    row = [td.all_text() for td in ranking[0].find_all("tr")[3].find_all("td")]
    checks.check(row == ["Ann Archer", fc.TODAY, "900", "3", "300"],
                 f"DOM: the leader's row: name, last on, score, plays, average ({row})")
    carol = [td.all_text() for td in ranking[0].find_all("tr")[-1].find_all("td")]
    checks.check(carol[2:] == ["35", "0", "35"], f"DOM: no day played, the average is the score ({carol})")


def check_screenshots(checks, page, work):
    for width, height in SIZES:
        shot = wt.screenshot(page, width, height, os.path.join(work, f"shot-{width}x{height}.png"))
        reference = os.path.join(REFERENCES, f"page-{width}x{height}.png")
        if UPDATE:
            os.makedirs(REFERENCES, exist_ok=True)
            shutil.copyfile(shot, reference)
            print(f"wrote {reference}")
            continue
        got, want = wt.read_png(shot), wt.read_png(reference)
        checks.check((got.width, got.height) == (want.width, want.height),
                     f"screenshot {width}x{height}: size {got.width}x{got.height}")
        count, first = wt.differing_pixels(got, want)
        share = count / (want.width * want.height)
        kept = os.path.join(tempfile.gettempdir(), f"vexlo-web-{width}x{height}.png")
        if share > ALLOWED_SHARE:
            shutil.copyfile(shot, kept)
        checks.check(share <= ALLOWED_SHARE,
                     f"screenshot {width}x{height} is the reference but for anti-aliasing "
                     f"({count} pixels differ, first at {first}" +
                     (f"; kept as {kept})" if share > ALLOWED_SHARE else ")"))


# Copies of the page with its layout broken on purpose: the comparison must tell each from the
# reference, or it would pass anything.
BROKEN = [
    ("a table that wraps on the phone", "white-space: nowrap;", "", (390, 844)),
    ("names in the wrong colour", "td.name { color: #FF5555;", "td.name { color: #FF55FF;", (1280, 800)),
    ("the box drawn wider", "padding: 2px 8px;", "padding: 2px 9px;", (1280, 800)),
]


def check_broken_layouts_fail(checks, page, work):
    html = open(page, encoding="utf-8").read()
    for what, old, new, (width, height) in BROKEN:
        checks.check(old in html, f"the page has {old!r} to break")
        broken = os.path.join(work, "broken.html")
        with open(broken, "w", encoding="utf-8") as f:
            f.write(html.replace(old, new))
        shot = wt.screenshot(broken, width, height, os.path.join(work, "broken.png"))
        reference = wt.read_png(os.path.join(REFERENCES, f"page-{width}x{height}.png"))
        count, _ = wt.differing_pixels(wt.read_png(shot), reference)
        checks.check(count / (width * height) > ALLOWED_SHARE,
                     f"the comparison fails a page with {what} ({count} pixels differ)")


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
        check_json(checks, door, data)
        if wt.find_chromium() is None:
            print("skip the browser checks: chromium is not installed "
                  "(tools/install-deps.sh installs the Debian package as root)")
            checks.finish()
        check_dom(checks, page)
        check_screenshots(checks, page, work)
        if not UPDATE:
            check_broken_layouts_fail(checks, page, work)
    except AssertionError as failure:
        checks.check(False, f"stopped: {failure}")
    finally:
        dc.remove_door(door)
        shutil.rmtree(work, ignore_errors=True)
    checks.finish()


main()
