#!/usr/bin/python3
"""Opens published albums of the photo story, the image wall, the Media RSS album and the slide
show in Debian's chromium, run headless, from disk (file://) and through a loopback
http.server, and checks what each viewer shows: every picture of the album's list in the page,
loaded, with an alt text and its size given before it arrives; thumbnails lazy; comments as
text, never as markup; an empty album and an unreadable list each with a clear message; on a
live page the keys step through the pictures and the focus stays visible.
First the files the page relies on are checked: the viewer beside it, no placeholder left, the
list as the album data-file form and its plain-ASCII twin.

    check_album_kinds_browser.py --data DATA_DIR --out OUT_DIR       albums made here
    check_album_kinds_browser.py --kind KIND --album FOLDER --out OUT_DIR
                                 an album published elsewhere (story, wall, rss, slideshow)
"""

import argparse
import json
import os
import re
import shutil
import sys
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browser_session  # noqa: E402
import check_album_browser as cab  # noqa: E402
import kind_fixture  # noqa: E402

MEDIA = "{http://search.yahoo.com/mrss}"
EMPTY = "This album holds no pictures yet."
UNREADABLE = "could not be read"

PICTURES = [
    {"file": "Beach day.jpg", "comments": "<b>Bold</b> move\r\nsecond line", "size": (900, 600),
     "colour": "#2060c0"},
    {"file": "Crème brûlée.jpg", "comments": "Crème brûlée — 東京 ]]> 🌸", "size": (600, 900),
     "colour": "#c04020"},
    {"file": "tom-and-jerry.jpg", "comments": "", "size": (640, 640), "colour": "#20a040"},
    {"file": "script.jpg", "comments": "<script>window.injected=1</script>x", "size": (500, 700),
     "colour": "#6040a0"},
    {"file": "wide.jpg", "size": (1600, 400), "colour": "#808020"},
]

# Per kind: the data file, its twin's variable, the fixture maker.
KINDS = {
    "story": ("data.xml", "albarixDataXml", kind_fixture.make_story),
    "wall": ("data.xml", "albarixDataXml", kind_fixture.make_wall),
    "rss": ("photos.rss", "albarixPhotosRss", kind_fixture.make_rss),
    "slideshow": ("images.ptm", "albarixImagesPtm", kind_fixture.make_slideshow),
}


# ---- what each album's own list says -----------------------------------------------------

def story_list(album):
    root = ET.parse(os.path.join(album, "data.xml")).getroot()
    return [{"file": i.findtext("Url").strip(), "comment": (i.findtext("Comment") or "").strip()}
            for i in root.findall("Image")]


def wall_list(album):
    root = ET.parse(os.path.join(album, "data.xml")).getroot()
    files = [i.findtext("Url").strip() for i in root.findall("Image")]
    return root, files


def rss_list(album):
    channel = ET.parse(os.path.join(album, "photos.rss")).getroot().find("channel")
    return [(i.find(MEDIA + "content").get("url"), i.find(MEDIA + "thumbnail").get("url"))
            for i in channel.findall("item")]


def slideshow_list(album):
    with open(os.path.join(album, "images.ptm"), "rb") as f:
        lines = f.read().decode("cp1252").split("\r\n")
    return [line[len("images/"):] for line in lines if line]


# ---- the checks of a loaded page ---------------------------------------------------------

def common(dom, failures, label, count):
    if dom.gallery.get("data-state") != "ready":
        failures.append("%s: the viewer is %r, not ready" % (label, dom.gallery.get("data-state")))
        return False
    body = dom.tags[dom.tags.index("body"):] if "body" in dom.tags else []
    for tag in ("script", "b"):
        if tag in body:
            failures.append("%s: a text of the list became a %s element" % (label, tag))
    if count == 0:
        if EMPTY not in "".join(dom.texts):
            failures.append("%s: an empty album does not say so" % label)
        return False
    return True


def check_image(img, failures, label, what, lazy=True):
    if img.get("data-state") != "loaded":
        failures.append("%s: %s is %r, not loaded" % (label, what, img.get("data-state")))
    if not img.get("alt"):
        failures.append("%s: %s has no alt text" % (label, what))
    if not img.get("width") or not img.get("height"):
        failures.append("%s: %s has no size before it arrives" % (label, what))
    if lazy and (img.get("loading") != "lazy" or not img.get("srcset") or not img.get("sizes")):
        failures.append("%s: %s is not lazy with its sizes offered" % (label, what))


def stage_of(dom):
    for img in dom.images:
        if "picture" in (img.get("class") or "").split():
            return img
    return None


def thumbs_of(dom):
    return [img for img in dom.images if "picture" not in (img.get("class") or "").split()]


def check_stage(dom, failures, label, first, kind_path=""):
    stage = stage_of(dom)
    if stage is None:
        failures.append("%s: no picture on the stage" % label)
        return
    if stage.get("data-file") != first or stage.get("data-state") != "loaded":
        failures.append("%s: the stage shows %r (%r), not %s loaded"
                        % (label, stage.get("data-file"), stage.get("data-state"), first))
    check_image(stage, failures, label, "the stage picture", lazy=False)


def check_story(dom, album, failures, label):
    pictures = story_list(album)
    if not common(dom, failures, label, len(pictures)):
        return
    check_stage(dom, failures, label, pictures[0]["file"])
    thumbs = thumbs_of(dom)
    if [t.get("data-file") for t in thumbs] != [p["file"] for p in pictures]:
        failures.append("%s: the strip holds %r" % (label, [t.get("data-file") for t in thumbs]))
    for i, (img, p) in enumerate(zip(thumbs, pictures)):
        check_image(img, failures, label, "the small picture of %s" % p["file"])
        want = p["comment"].split("\n")[0].strip() or "Picture %d of %d" % (i + 1, len(pictures))
        if img.get("alt") != want[:120]:
            failures.append("%s: %s has the alt text %r, not %r" % (label, p["file"], img.get("alt"), want))
    first = pictures[0]["comment"]
    if first and first.split("\n")[0].strip() not in "".join(dom.texts):
        failures.append("%s: the first comment is not shown as text" % label)


def check_wall(dom, album, failures, label):
    root, files = wall_list(album)
    if not common(dom, failures, label, len(files)):
        return
    shown = files[:int(root.get("columns")) * int(root.get("lines"))]
    cells = thumbs_of(dom)
    cells = [c for c in cells if c.get("loading") == "lazy"]
    if [c.get("data-file") for c in cells] != shown:
        failures.append("%s: the wall shows %r, not %r" % (label, [c.get("data-file") for c in cells], shown))
    for img in cells:
        check_image(img, failures, label, "the cell of %s" % img.get("data-file"))
    style = dom.gallery.get("style") or ""
    want = "--frame-width: %spx" % root.get("frameWidth")
    if want not in style or "--columns: %s" % root.get("columns") not in style:
        failures.append("%s: the wall's frame and columns are not %r: %r" % (label, want, style))


def check_rss(dom, album, failures, label):
    items = rss_list(album)
    if not common(dom, failures, label, len(items)):
        return
    check_stage(dom, failures, label, items[0][0])
    tiles = thumbs_of(dom)
    if [(t.get("data-file"), t.get("src")) for t in tiles] != items:
        failures.append("%s: the wall holds %r" % (label, [(t.get("data-file"), t.get("src")) for t in tiles]))
    for img in tiles:
        check_image(img, failures, label, "the thumbnail of %s" % img.get("data-file"))


def check_slideshow(dom, album, failures, label):
    files = slideshow_list(album)
    if not common(dom, failures, label, len(files)):
        return
    check_stage(dom, failures, label, files[0])


CHECKS = {"story": check_story, "wall": check_wall, "rss": check_rss, "slideshow": check_slideshow}


def check_damaged(dom, album, failures, label):
    if dom.gallery.get("data-state") != "error" or UNREADABLE not in "".join(dom.texts):
        failures.append("%s: no clear message for an unreadable list" % label)


def damage(album, kind):
    name, variable, _ = KINDS[kind]
    # The slide show's list is plain text: a line that names no picture is damage there.
    bad = "<rss><channel><item>" if kind != "slideshow" else "../../etc/passwd\r\n"
    with open(os.path.join(album, name), "w") as f:
        f.write(bad)
    with open(os.path.join(album, name + ".js"), "w") as f:
        f.write("var %s = %s;\r\n" % (variable, json.dumps(bad)))


# ---- files -------------------------------------------------------------------------------

def check_files(album, kind, failures, label):
    name, variable, _ = KINDS[kind]
    if not os.path.isfile(os.path.join(album, "viewer.js")):
        failures.append("%s: no viewer.js beside the page" % label)
    with open(os.path.join(album, "index.html"), "rb") as f:
        page = f.read().decode("utf-8", errors="replace").upper()
    for p in cab.PLACEHOLDERS:
        if p in page:
            failures.append("%s: index.html still holds %s" % (label, p))
    with open(os.path.join(album, name), "rb") as f:
        data = f.read()
    if name.endswith((".xml", ".rss")):
        if not data.startswith(b'\xef\xbb\xbf<?xml version="1.0" encoding="UTF-8" standalone="no"?>\r\n'):
            failures.append("%s: %s does not start with the BOM and its declaration" % (label, name))
        # Line breaks inside a comment are the comment's own; every line ends with CR LF.
        lines = re.sub(rb"<!\[CDATA\[.*?\]\]>", b"", data, flags=re.S).replace(b"\r\n", b"")
        if b"\r" in lines or b"\n" in lines:
            failures.append("%s: %s has lines that do not end with CR LF" % (label, name))
        text = data.decode("utf-8")
    else:
        text = data.decode("cp1252")
    try:
        with open(os.path.join(album, name + ".js"), "rb") as f:
            twin = f.read()
        prefix = ("var %s = " % variable).encode()
        if not twin.isascii():
            failures.append("%s: %s.js is not plain ASCII" % (label, name))
        elif not twin.startswith(prefix) or not twin.endswith(b";\r\n"):
            failures.append("%s: %s.js does not assign %s" % (label, name, variable))
        elif json.loads(twin[len(prefix):-3]) != text:
            failures.append("%s: %s.js does not hold the text of %s" % (label, name, name))
    except (OSError, ValueError) as e:
        failures.append("%s: %s.js: %s" % (label, name, e))


# ---- live pages --------------------------------------------------------------------------

CURRENT = "(document.querySelector('#gallery .picture') || {}).getAttribute" \
          " ? document.querySelector('#gallery .picture').getAttribute('data-file') : null"


def check_live(url, album, kind, label):
    """Keys step through the pictures and wrap; every Tab stop shows its focus; the wall's
    cell opens its picture large and Escape brings the focus back to it."""
    errors = []
    try:
        with browser_session.BrowserSession(url, window="1280,900") as page:
            if not page.wait_for("document.getElementById('gallery').dataset.state === 'ready'"):
                return ["%s: the viewer never became ready" % label]
            if kind == "wall":
                return check_wall_live(page, album, label)
            files = {"story": lambda: [p["file"] for p in story_list(album)],
                     "rss": lambda: [c for c, _ in rss_list(album)],
                     "slideshow": lambda: slideshow_list(album)}[kind]()
            for key, want in (("ArrowRight", 1), ("ArrowLeft", 0), ("ArrowLeft", -1), ("Home", 0),
                              ("End", -1), ("ArrowRight", 0)):
                page.press(key)
                if page.eval(CURRENT) != files[want]:
                    errors.append("%s: %s shows %r, not %s" % (label, key, page.eval(CURRENT), files[want]))
            errors += tab_stops(page, label)
    except browser_session.BrowserError as e:
        errors.append("%s: %s" % (label, e))
    return errors


def tab_stops(page, label):
    errors = []
    for _ in range(10):
        page.press("Tab")
        what = page.eval("""(function () {
            var e = document.activeElement, s = getComputedStyle(e);
            return [e.tagName + '.' + e.className, s.outlineStyle, parseFloat(s.outlineWidth)];
        })()""")
        if what[0].startswith("BODY"):
            break
        if what[1] == "none" or what[2] < 2:
            errors.append("%s: the focus on %s is not visible" % (label, what[0]))
    return errors


def check_wall_live(page, album, label):
    errors = []
    root, files = wall_list(album)
    columns = int(root.get("columns"))
    page.eval("document.querySelector('.cell').focus()")
    if len(files) < 2:
        return errors + tab_stops(page, label)
    # A wall of more than one line: ArrowDown goes one line down.
    if len(files) >= columns + 2:
        page.press("ArrowDown")
        at = page.eval("document.activeElement.dataset.index")
        if at != str(columns):
            errors.append("%s: ArrowDown went to cell %r, not %d" % (label, at, columns))
    else:
        columns = 0
    page.press("Enter")
    if not page.wait_for("document.querySelector('dialog.large').open"):
        return errors + ["%s: Enter on a cell opened no picture" % label]
    if page.eval("document.querySelector('dialog.large img').dataset.file") != files[columns]:
        errors.append("%s: the large picture is not the cell's" % label)
    page.press("ArrowRight")
    if page.eval("document.querySelector('dialog.large img').dataset.file") != files[columns + 1]:
        errors.append("%s: ArrowRight in the large picture did not step" % label)
    page.press("Escape")
    if not page.wait_for("!document.querySelector('dialog.large').open"):
        errors.append("%s: Escape did not close the large picture" % label)
    elif not page.wait_for("document.activeElement.dataset.index === %r" % str(columns + 1),
                           seconds=5):
        errors.append("%s: closing did not return to the picture's cell" % label)
    return errors + tab_stops(page, label)


def run(albums, out, failures):
    """albums: (name, folder, kind, check, live)."""
    jobs = []
    servers = []
    try:
        for name, folder, kind, check, live in albums:
            if check is not check_damaged:
                check_files(folder, kind, failures, name)
            server = cab.Server(folder)
            base = server.__enter__()
            servers.append(server)
            index = os.path.join(os.path.abspath(folder), "index.html")
            # An album with pictures is opened both ways; the empty and damaged ones, whose
            # viewers only show a message, one way each.
            if live or check is check_damaged:
                jobs.append((name + " (file)", "file://" + index, "desktop", folder, kind, check))
            if live or check is not check_damaged:
                jobs.append((name + " (http)", base + "index.html", "phone", folder, kind, check))
            if live:
                jobs.append((name + " (live)", base + "index.html", None, folder, kind, None))

        def work(job):
            label, url, window, folder, kind, check = job
            if check is None:
                return check_live(url, folder, kind, label)
            errors = []
            shot = os.path.join(out, "%s-%s.png" % (os.path.basename(folder), window))
            dom = cab.load(url, window, shot, errors, label)
            if dom is not None:
                check(dom, folder, errors, label)
            return errors

        with cab.concurrent.futures.ThreadPoolExecutor(max_workers=cab.PARALLEL_RUNS) as pool:
            for errors in pool.map(work, jobs):
                failures.extend(errors)
    finally:
        for server in servers:
            server.__exit__(None, None, None)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--data", help="the program's data folder (albums are made from it)")
    ap.add_argument("--album", help="a published album folder to check")
    ap.add_argument("--kind", choices=sorted(KINDS), help="the kind of --album")
    ap.add_argument("--out", required=True, help="folder for the albums made here and the screenshots")
    args = ap.parse_args()
    if shutil.which(cab.CHROMIUM) is None:
        print("chromium is not installed (scripts/install-deps installs it)", file=sys.stderr)
        return 1
    out = os.path.abspath(args.out)
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    failures = []
    if args.album:
        if not args.kind:
            ap.error("--album needs --kind")
        name = os.path.basename(os.path.normpath(args.album))
        albums = [(name, args.album, args.kind, CHECKS[args.kind], True)]
    else:
        if not args.data:
            ap.error("--data or --album is needed")
        albums = []
        work = os.path.join(out, "work")
        for kind, (_, _, make) in sorted(KINDS.items()):
            title = 'Summer & "Friends" <%s>' % kind
            extra = {"columns": 2, "lines": 2, "frame_width": 20} if kind == "wall" else {}
            for case, pictures in (("five", PICTURES), ("empty", [])):
                folder = os.path.join(out, "%s-%s" % (kind, case))
                make(args.data, folder, work, title, pictures, comments="Pictures of the summer",
                     pdp="The text at the bottom", **extra)
                albums.append((folder.rsplit("/", 1)[1], folder, kind, CHECKS[kind], case == "five"))
            folder = os.path.join(out, "%s-damaged" % kind)
            make(args.data, folder, work, "Damaged", [])
            damage(folder, kind)
            albums.append((folder.rsplit("/", 1)[1], folder, kind, check_damaged, False))
    run(albums, out, failures)
    for f in failures:
        print("FAIL", f)
    print("screenshots in", out)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
