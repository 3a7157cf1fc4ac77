#!/usr/bin/python3
"""Opens published photo albums in Debian's chromium, run headless, from disk (file://) and
through a loopback http.server, and checks what the gallery shows: every picture of
"gallery.xml" has its thumbnail in the page, loaded, with its caption as alt text; the first
picture is on the stage, loaded; texts of the list arrive as text, never as markup; an
unreadable list is reported on the page; on a live page keys, focus and the slide show work and
no picture moves the layout when it arrives.
First the files the page relies on are checked: the viewer beside it, no placeholder left, the
list's form and its plain-ASCII twin. Screenshots (desktop from disk, phone over http) are saved
in the output folder.

    check_album_browser.py --data DATA_DIR --out OUT_DIR      albums made here from DATA_DIR
    check_album_browser.py --album FOLDER --out OUT_DIR       an album published elsewhere
"""

import argparse
import concurrent.futures
import functools
import html.parser
import http.server
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import album_fixture  # noqa: E402
import browser_session  # noqa: E402

CHROMIUM = os.environ.get("ALBARIX_CHROMIUM", "chromium")
# Virtual time the page gets before its DOM is read: far more than loading needs, as no real
# time passes while chromium waits for the network.
VIRTUAL_TIME_MS = "20000"
WINDOWS = {"desktop": "1280,900", "phone": "390,844"}
# Chromium runs at once: each takes a few seconds, mostly starting up.
PARALLEL_RUNS = 3

# Captions and titles that the page must show as text: markup in them stays characters.
CASES = [
    {
        "name": "five",
        "title": 'Summer & "Friends" <at the sea>',
        "photo_duration": 0.6,
        "comments": "Pictures of the summer",
        "pdp": "The text at the bottom of the page",
        "interaction": True,
        "pictures": [
            {"file": "Beach day.jpg", "caption": "<b>Bold</b> move", "size": (900, 600), "colour": "#2060c0"},
            {"file": "Crème brûlée.jpg", "caption": "Crème brûlée — 東京 🌸", "size": (600, 900), "colour": "#c04020"},
            {"file": "tom-and-jerry.jpg", "caption": "Tom & Jerry <3", "comments": "line one\r\nline two",
             "size": (640, 640), "colour": "#20a040"},
            {"file": "no caption.jpg", "caption": "", "size": (1600, 400), "colour": "#808020"},
            {"file": "script.jpg", "caption": "<script>window.injected=1</script>x", "size": (500, 700),
             "colour": "#6040a0"},
        ],
    },
    {"name": "empty", "title": "Nothing yet", "pictures": []},
]


class DomImages(html.parser.HTMLParser):
    """The img elements, the gallery element's attributes and every element name of a page."""

    def __init__(self):
        super().__init__()
        self.images = []
        self.gallery = None
        self.tags = []
        self.texts = []

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        self.tags.append(tag)
        if tag == "img":
            self.images.append(a)
        if a.get("id") == "gallery":
            self.gallery = a

    def handle_data(self, data):
        self.texts.append(data)


def gallery_pictures(album):
    """(file, caption) per image of the album's gallery.xml, read independently of the viewer."""
    root = ET.parse(os.path.join(album, "gallery.xml")).getroot()
    out = []
    for image in root.findall("image"):
        file = (image.findtext("filename") or "").strip()
        caption = "".join(image.find("Caption").itertext()).strip() if image.find("Caption") is not None else ""
        out.append((file, caption))
    return out


def chromium(profile, window, *args):
    cmd = [CHROMIUM, "--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
           "--disable-extensions", "--disable-background-networking", "--disable-component-update",
           "--hide-scrollbars", "--user-data-dir=" + profile, "--window-size=" + window,
           "--virtual-time-budget=" + VIRTUAL_TIME_MS, *args]
    return subprocess.run(cmd, capture_output=True, text=True, timeout=120)


class QuietServer(http.server.ThreadingHTTPServer):
    def handle_error(self, request, client_address):
        # A browser that closes a connection early (a page left, chromium ended) is no fault.
        if not isinstance(sys.exc_info()[1], ConnectionError):
            super().handle_error(request, client_address)


class Server:
    """A loopback http.server over one folder, on a free port."""

    def __init__(self, folder):
        handler = functools.partial(QuietHandler, directory=folder)
        self.httpd = QuietServer(("127.0.0.1", 0), handler)
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)

    def __enter__(self):
        self.thread.start()
        return "http://127.0.0.1:%d/" % self.httpd.server_address[1]

    def __exit__(self, *exc):
        self.httpd.shutdown()
        self.httpd.server_close()


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def load(url, window, screenshot_path, failures, label):
    """The page's DOM after loading in a fresh profile; with a path, also its screenshot."""
    profile = tempfile.mkdtemp(prefix="albarix-chromium-")
    try:
        args = ["--dump-dom", url]
        if screenshot_path:
            args.insert(0, "--screenshot=" + screenshot_path)
        run = chromium(profile, WINDOWS[window], *args)
    finally:
        shutil.rmtree(profile, ignore_errors=True)
    if run.returncode != 0 or "<html" not in run.stdout:
        failures.append("%s: chromium failed (%d): %s" % (label, run.returncode, run.stderr[-2000:]))
        return None
    if screenshot_path and not os.path.exists(screenshot_path):
        failures.append("%s: chromium saved no screenshot" % label)
    dom = DomImages()
    dom.feed(run.stdout)
    if dom.gallery is None:
        failures.append("%s: the page has no gallery element" % label)
        return None
    return dom


def check_page(dom, album, failures, label):
    expected = gallery_pictures(album)
    if dom.gallery.get("data-state") != "ready":
        failures.append("%s: the gallery is %r, not ready" % (label, dom.gallery.get("data-state")))
    body = dom.tags[dom.tags.index("body"):] if "body" in dom.tags else []
    for tag in ("script", "b"):
        if tag in body:
            failures.append("%s: a caption became a %s element" % (label, tag))
    thumbs = {}
    stage = None
    for img in dom.images:
        if "picture" in (img.get("class") or "").split():
            stage = img
        elif img.get("data-file"):
            thumbs[img["data-file"]] = img
    for i, (file, caption) in enumerate(expected):
        img = thumbs.get(file)
        if img is None:
            failures.append("%s: no thumbnail of %s in the page" % (label, file))
            continue
        if img.get("data-state") != "loaded":
            failures.append("%s: the thumbnail of %s is %r, not loaded" % (label, file, img.get("data-state")))
        alt = caption or "Picture %d of %d" % (i + 1, len(expected))
        if img.get("alt") != alt:
            failures.append("%s: the thumbnail of %s has the alt text %r, not %r" % (label, file, img.get("alt"), alt))
        for attr in ("width", "height"):
            if img.get(attr) != "64":
                failures.append("%s: the thumbnail of %s has %s %r" % (label, file, attr, img.get(attr)))
        if img.get("loading") != "lazy" or "piclens_thumbs/" not in (img.get("srcset") or ""):
            failures.append("%s: the thumbnail of %s is not lazy with its sizes offered" % (label, file))
    if len(thumbs) != len(expected):
        failures.append("%s: %d thumbnails for %d pictures" % (label, len(thumbs), len(expected)))
    if expected:
        first, caption = expected[0]
        if stage is None:
            failures.append("%s: no picture on the stage" % label)
        else:
            if stage.get("data-file") != first or stage.get("data-state") != "loaded":
                failures.append("%s: the stage shows %r (%r), not %s loaded"
                                % (label, stage.get("data-file"), stage.get("data-state"), first))
            if "images/" not in (stage.get("srcset") or ""):
                failures.append("%s: the stage picture offers no full size" % label)
        if caption and caption not in "".join(dom.texts):
            failures.append("%s: the caption %r is not shown as text" % (label, caption))
    elif "This album holds no pictures yet." not in "".join(dom.texts):
        failures.append("%s: an empty album does not say so" % label)


def check_damaged(dom, album, failures, label):
    """A list that is not XML gets a clear message instead of a blank page."""
    if dom.gallery.get("data-state") != "error" or "could not be read" not in "".join(dom.texts):
        failures.append("%s: no clear message for an unreadable list" % label)


def damage(album):
    with open(os.path.join(album, "gallery.xml"), "wb") as f:
        f.write(b"\xef\xbb\xbf<simpleviewerGallery><image>")
    with open(os.path.join(album, "gallery.xml.js"), "w") as f:
        f.write('var %s = "<simpleviewerGallery><image>";\r\n' % album_fixture.TWIN_GLOBAL)


# The size of every picture of the gallery, waiting or not.
BOXES = """JSON.stringify(Array.prototype.map.call(document.querySelectorAll("#gallery img"),
    function (i) { var r = i.getBoundingClientRect(); return [i.dataset.state, r.width, r.height]; }))"""


def check_interaction(url, album, label):
    """Keyboard, pointer and slide show on a live page; answers the failures."""
    errors = []
    files = [f for f, _ in gallery_pictures(album)]
    duration = int(ET.parse(os.path.join(album, "gallery.xml")).getroot().get("photoDuration"))
    current = "document.querySelector('#gallery .picture').getAttribute('data-file')"
    try:
        # At a phone's width, where the thumbnails take the width of their cells, on a network
        # slow enough that the pictures come after the page is drawn.
        with browser_session.BrowserSession(url, window=WINDOWS["phone"], latency_ms=300) as page:
            if not page.wait_for("document.getElementById('gallery').dataset.state === 'ready'"):
                return ["%s: the gallery never became ready" % label]
            # Every picture has its room before it arrives: nothing moves when it comes.
            before = json.loads(page.eval(BOXES))
            page.wait_for("Array.prototype.every.call(document.querySelectorAll('#gallery img'),"
                          " function (i) { return i.dataset.state !== 'waiting'; })", seconds=10)
            after = json.loads(page.eval(BOXES))
            if not any(state == "waiting" for state, _, _ in before):
                errors.append("%s: the pictures came before the page was drawn" % label)
            for (_, w0, h0), (_, w1, h1) in zip(before, after):
                if (w0, h0) != (w1, h1):
                    errors.append("%s: a picture's box grew from %gx%g to %gx%g when it arrived"
                                  % (label, w0, h0, w1, h1))
            # Arrow keys step and wrap around; Home and End go to the ends.
            for key, want in (("ArrowRight", 1), ("ArrowLeft", 0), ("ArrowLeft", -1), ("Home", 0),
                              ("End", -1), ("ArrowRight", 0)):
                page.press(key)
                if page.eval(current) != files[want]:
                    errors.append("%s: %s shows %r, not %s" % (label, key, page.eval(current), files[want]))
            # Every stop of the keyboard's Tab order shows where the focus is.
            for _ in range(8 + len(files)):
                page.press("Tab")
                what = page.eval("""(function () {
                    var e = document.activeElement, s = getComputedStyle(e);
                    return [e.tagName + '.' + e.className, s.outlineStyle, parseFloat(s.outlineWidth)];
                })()""")
                if what[1] == "none" or what[2] < 2:
                    errors.append("%s: the focus on %s is not visible" % (label, what[0]))
                if what[0] == "BUTTON.thumb":
                    break
            else:
                errors.append("%s: Tab never reached a thumbnail" % label)
            # A focused thumbnail opens its picture; the arrows move the focus along.
            page.eval("document.querySelectorAll('.thumb')[2].focus()")
            page.press("Enter")
            page.press("ArrowRight")
            if page.eval(current) != files[3] or not page.eval(
                    "document.activeElement === document.querySelectorAll('.thumb')[3]"):
                errors.append("%s: Enter and ArrowRight on a thumbnail did not reach picture 4" % label)
            # The slide show steps at the album's pace and stops with Escape.
            page.press("Home")
            page.eval("document.querySelector('.play').click()")
            if page.eval("document.querySelector('.play').getAttribute('aria-pressed')") != "true":
                errors.append("%s: the slide show button does not say it plays" % label)
            time.sleep(duration / 1000 / 3)
            if page.eval(current) != files[0]:
                errors.append("%s: the slide show stepped before %d ms" % (label, duration))
            if not page.wait_for("%s !== %r" % (current, files[0]), seconds=duration / 1000 * 5):
                errors.append("%s: the slide show did not step within %d ms" % (label, duration * 5))
            page.press("Escape")
            stopped = page.eval(current)
            time.sleep(duration / 1000 * 2.5)
            if page.eval(current) != stopped:
                errors.append("%s: the slide show went on after Escape" % label)
    except browser_session.BrowserError as e:
        errors.append("%s: %s" % (label, e))
    return errors


PLACEHOLDERS = ("%TITLE%", "%COMMENTS%", "%PDP%", "%TEXTCOLOR%", "%WIDTH%", "%HEIGHT%",
                "%BACKCOLOR%", "%ZARN_VERSION%")


def check_files(album, failures, label):
    """What the page relies on before any browser runs: the viewer beside it, every
    placeholder filled, the list as UTF-8 with a BOM and CR LF lines, and its twin holding the
    same text in plain ASCII."""
    if not os.path.isfile(os.path.join(album, "viewer.js")):
        failures.append("%s: no viewer.js beside the page" % label)
    with open(os.path.join(album, "index.html"), "rb") as f:
        page = f.read().decode("utf-8", errors="replace").upper()
    for p in PLACEHOLDERS:
        if p in page:
            failures.append("%s: index.html still holds %s" % (label, p))
    with open(os.path.join(album, "gallery.xml"), "rb") as f:
        xml = f.read()
    if not xml.startswith(b'\xef\xbb\xbf<?xml version="1.0" encoding="UTF-8" standalone="no"?>\r\n'):
        failures.append("%s: gallery.xml does not start with the BOM and its declaration" % label)
    # Line breaks inside a comment are the comment's own (LF); every line ends with CR LF.
    lines = re.sub(rb"<Comments>.*?</Comments>", b"", xml, flags=re.S).replace(b"\r\n", b"")
    if b"\r" in lines or b"\n" in lines:
        failures.append("%s: gallery.xml has lines that do not end with CR LF" % label)
    try:
        with open(os.path.join(album, "gallery.xml.js"), "rb") as f:
            twin = f.read()
        prefix = ("var %s = " % album_fixture.TWIN_GLOBAL).encode()
        if not twin.isascii():
            failures.append("%s: gallery.xml.js is not plain ASCII" % label)
        elif not twin.startswith(prefix) or not twin.rstrip().endswith(b";"):
            failures.append("%s: gallery.xml.js does not assign %s" % (label, album_fixture.TWIN_GLOBAL))
        elif json.loads(twin[len(prefix):].rstrip()[:-1]) != xml.decode("utf-8"):
            failures.append("%s: gallery.xml.js does not hold the text of gallery.xml" % label)
    except (OSError, ValueError) as e:
        failures.append("%s: gallery.xml.js: %s" % (label, e))


def run_checks(albums, out, failures):
    """Each album (name, folder, check, interactive) from disk with a desktop screenshot and
    over http with a phone screenshot, and live over http when interactive; the chromium runs
    go side by side."""
    jobs = []
    servers = []
    try:
        for name, folder, check, interactive in albums:
            if check is check_page:
                check_files(folder, failures, name)
            server = Server(folder)
            base = server.__enter__()
            servers.append(server)
            index = os.path.join(os.path.abspath(folder), "index.html")
            jobs.append((name + " (file)", "file://" + index, "desktop", folder, check))
            jobs.append((name + " (http)", base + "index.html", "phone", folder, check))
            if interactive:
                jobs.append((name + " (live)", base + "index.html", None, folder, None))

        def work(job):
            label, url, window, folder, check = job
            if check is None:
                return check_interaction(url, folder, label)
            errors = []
            shot = os.path.join(out, "%s-%s.png" % (os.path.basename(folder), window))
            dom = load(url, window, shot, errors, label)
            if dom is not None:
                check(dom, folder, errors, label)
            return errors

        with concurrent.futures.ThreadPoolExecutor(max_workers=PARALLEL_RUNS) as pool:
            for errors in pool.map(work, jobs):
                failures.extend(errors)
    finally:
        for server in servers:
            server.__exit__(None, None, None)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--data", help="the program's data folder (albums are made from it)")
    ap.add_argument("--album", help="a published album folder to check")
    ap.add_argument("--out", required=True, help="folder for the albums made here and the screenshots")
    args = ap.parse_args()
    if shutil.which(CHROMIUM) is None:
        print("chromium is not installed (scripts/install-deps installs it)", file=sys.stderr)
        return 1
    out = os.path.abspath(args.out)
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    failures = []
    if args.album:
        albums = [(os.path.basename(os.path.normpath(args.album)), args.album, check_page, True)]
    else:
        if not args.data:
            ap.error("--data or --album is needed")
        albums = []
        work = os.path.join(out, "work")
        for case in CASES:
            album = os.path.join(out, case["name"])
            album_fixture.make_album(args.data, album, work, case["title"], case["pictures"],
                                     comments=case.get("comments", ""), pdp=case.get("pdp", ""),
                                     photo_duration=case.get("photo_duration", 5.0))
            albums.append((case["name"], album, check_page, case.get("interaction", False)))
        album = os.path.join(out, "damaged")
        album_fixture.make_album(args.data, album, work, "Damaged", [])
        damage(album)
        albums.append(("damaged", album, check_damaged, False))
    run_checks(albums, out, failures)
    for f in failures:
        print("FAIL", f)
    print("screenshots in", out)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
