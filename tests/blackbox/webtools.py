"""Tools for the black-box tests of the web page: headless Chromium started on a local file (its
serialised DOM), the same page looked at through puppeteer-core with a phone's and a desktop's
real device emulation (tests/browser/pagecheck.js: the boxes of every table row's cells, and
screenshots), the DOM read back into elements and texts, and a PNG decoder and a tolerant image
comparison written with the standard library only.

Chromium runs with a profile directory of its own for every run (other tests may run one at the
same time), with everything that would reach the network switched off; the page itself loads
nothing."""
import os
import shutil
import struct
import subprocess
import tempfile
import zlib
from html.parser import HTMLParser

CHROMIUM_NAMES = ("chromium", "chromium-browser", "google-chrome")


def find_chromium():
    for name in CHROMIUM_NAMES:
        path = shutil.which(name)
        if path:
            return path
    return None


def _chromium(page, extra, timeout=90):
    chromium = find_chromium()
    if chromium is None:
        raise RuntimeError("chromium is not installed")
    profile = tempfile.mkdtemp(prefix="vexlo-chromium-")
    try:
        command = [chromium, "--headless", "--disable-gpu", "--no-first-run",
                   "--no-default-browser-check", "--disable-extensions", "--disable-sync",
                   "--disable-background-networking", "--disable-component-update",
                   "--disable-default-apps", "--disable-domain-reliability", "--mute-audio",
                   "--no-pings", "--metrics-recording-only", "--hide-scrollbars",
                   "--force-device-scale-factor=1", "--force-color-profile=srgb",
                   "--font-render-hinting=none", f"--user-data-dir={profile}", *extra,
                   "file://" + os.path.abspath(page)]
        if os.geteuid() == 0:
            # Chromium's sandbox refuses to start as root; the page is our own and runs no script.
            command.insert(1, "--no-sandbox")
        env = dict(os.environ, HOME=profile, XDG_CONFIG_HOME=profile, XDG_CACHE_HOME=profile)
        return subprocess.run(command, capture_output=True, timeout=timeout, env=env,
                              stdin=subprocess.DEVNULL)
    finally:
        shutil.rmtree(profile, ignore_errors=True)


BROWSER_TOOLS = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "browser")


def puppeteer_missing():
    """Why tests/browser cannot run, or None: node or its npm packages are not installed."""
    if shutil.which("node") is None:
        return "node is not installed"
    if not os.path.isdir(os.path.join(BROWSER_TOOLS, "node_modules", "puppeteer-core")):
        return ("puppeteer-core is not installed in tests/browser "
                "(tools/install-deps.sh, or npm ci --prefix tests/browser)")
    return None


def look_at(page, out_dir, shots=()):
    """The page through pagecheck.js: a dict with "phone" and "desktop", each the layout
    viewport's size, the document's scroll width and every table row's cells with their boxes
    in CSS pixels, and "phoneShot" / "desktopShot", the PNGs asked for in `shots`. The script
    starts Chromium and stops it before it ends."""
    import json
    command = ["node", os.path.join(BROWSER_TOOLS, "pagecheck.js"), os.path.abspath(page), out_dir]
    if shots:
        command.append("--shots=" + ",".join(shots))
    chromium = find_chromium()
    env = dict(os.environ, VEXLO_CHROMIUM=chromium) if chromium else dict(os.environ)
    done = subprocess.run(command, capture_output=True, timeout=120, env=env, stdin=subprocess.DEVNULL)
    if done.returncode != 0:
        raise RuntimeError(f"pagecheck.js failed ({done.returncode}): {done.stderr[-1500:]!r}")
    return json.loads(done.stdout.decode("utf-8"))


def dump_dom(page):
    """The page's DOM after loading, as Chromium serialises it."""
    done = _chromium(page, ["--dump-dom"])
    if done.returncode != 0 or not done.stdout:
        raise RuntimeError(f"chromium --dump-dom failed ({done.returncode}): {done.stderr[-800:]!r}")
    return done.stdout.decode("utf-8")


# ---- The DOM ---------------------------------------------------------------------------------

class Element:
    def __init__(self, tag, attrs, parent):
        self.tag = tag
        self.attrs = dict(attrs)
        self.parent = parent
        self.children = []
        self.text = ""

    def classes(self):
        return (self.attrs.get("class") or "").split()

    def all_text(self):
        return self.text + "".join(c.all_text() for c in self.children)

    def walk(self):
        yield self
        for c in self.children:
            yield from c.walk()

    def find_all(self, tag, cls=None):
        return [e for e in self.walk() if e.tag == tag and (cls is None or cls in e.classes())]


VOID = {"meta", "br", "img", "input", "link", "hr", "source", "wbr", "area", "base", "col",
        "embed", "param", "track"}


class _TreeBuilder(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.root = Element("#document", [], None)
        self.current = self.root

    def handle_starttag(self, tag, attrs):
        element = Element(tag, attrs, self.current)
        self.current.children.append(element)
        if tag not in VOID:
            self.current = element

    def handle_startendtag(self, tag, attrs):
        self.current.children.append(Element(tag, attrs, self.current))

    def handle_endtag(self, tag):
        node = self.current
        while node is not None and node.tag != tag:
            node = node.parent
        if node is not None and node.parent is not None:
            self.current = node.parent

    def handle_data(self, data):
        # Text is kept in document order by giving it its own child.
        text = Element("#text", [], self.current)
        text.text = data
        self.current.children.append(text)


def parse_dom(html):
    builder = _TreeBuilder()
    builder.feed(html)
    builder.close()
    return builder.root


# ---- PNG ---------------------------------------------------------------------------------------

class Image:
    """8-bit RGB pixels, row by row: rows[y] is a bytes of width * 3."""

    def __init__(self, width, height, rows):
        self.width = width
        self.height = height
        self.rows = rows

    def pixel(self, x, y):
        row = self.rows[y]
        return row[3 * x], row[3 * x + 1], row[3 * x + 2]


def _unfilter(kind, line, previous, bpp):
    if kind == 0:
        return line
    out = bytearray(line)
    n = len(out)
    if kind == 1:
        for i in range(bpp, n):
            out[i] = (out[i] + out[i - bpp]) & 0xFF
    elif kind == 2:
        for i in range(n):
            out[i] = (out[i] + previous[i]) & 0xFF
    elif kind == 3:
        for i in range(n):
            left = out[i - bpp] if i >= bpp else 0
            out[i] = (out[i] + ((left + previous[i]) >> 1)) & 0xFF
    elif kind == 4:
        for i in range(n):
            a = out[i - bpp] if i >= bpp else 0
            b = previous[i]
            c = previous[i - bpp] if i >= bpp else 0
            p = a + b - c
            pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
            predictor = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
            out[i] = (out[i] + predictor) & 0xFF
    else:
        raise ValueError(f"PNG: unknown filter {kind}")
    return bytes(out)


def read_png(path):
    """Decodes an 8-bit, non-interlaced RGB or RGBA PNG (what Chromium writes); alpha is
    dropped (the page's background is opaque)."""
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path}: not a PNG")
    pos, idat, header = 8, [], None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat.append(body)
        elif kind == b"IEND":
            break
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace:
        raise ValueError(f"{path}: PNG of depth {depth}, colour type {colour}, interlace {interlace}")
    bpp = 3 if colour == 2 else 4
    raw = zlib.decompress(b"".join(idat))
    stride = width * bpp
    rows, previous = [], bytes(stride)
    for y in range(height):
        start = y * (stride + 1)
        line = _unfilter(raw[start], raw[start + 1:start + 1 + stride], previous, bpp)
        previous = line
        if bpp == 4:
            rgb = bytearray(width * 3)
            rgb[0::3], rgb[1::3], rgb[2::3] = line[0::4], line[1::4], line[2::4]
            line = bytes(rgb)
        rows.append(line)
    return Image(width, height, rows)


def differing_pixels(got, want, channel_tolerance=80, reach=1):
    """The pixels of `got` that nothing in `want` near them explains, and the other way round:
    a pixel counts as matching when a pixel of the other image within `reach` pixels has every
    channel within `channel_tolerance`. Anti-aliasing and glyphs a pixel to the side pass; text
    in another place, other colours or a box drawn elsewhere do not. Returns (count, first)."""
    if (got.width, got.height) != (want.width, want.height):
        return got.width * got.height, (0, 0)

    def near(img, x, y, r, g, b):
        for ny in range(max(0, y - reach), min(img.height, y + reach + 1)):
            row = img.rows[ny]
            for nx in range(max(0, x - reach), min(img.width, x + reach + 1)):
                if (abs(row[3 * nx] - r) <= channel_tolerance and
                        abs(row[3 * nx + 1] - g) <= channel_tolerance and
                        abs(row[3 * nx + 2] - b) <= channel_tolerance):
                    return True
        return False

    count, first = 0, None
    for y in range(got.height):
        a, b = got.rows[y], want.rows[y]
        if a == b:
            continue
        for x in range(got.width):
            i = 3 * x
            if a[i:i + 3] == b[i:i + 3]:
                continue
            if not near(want, x, y, a[i], a[i + 1], a[i + 2]) or \
                    not near(got, x, y, b[i], b[i + 1], b[i + 2]):
                count += 1
                if first is None:
                    first = (x, y)
    return count, first
