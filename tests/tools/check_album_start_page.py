#!/usr/bin/python3
"""Serves a publication's start folder with `php -S` on loopback and checks the start page: it
lists every album folder beside it by the title of its "menu_entry.xml", links the folder and
its "preview.jpg", and prints odd folder names and titles as text, never as markup.

    check_album_start_page.py DATA_DIR OUT_DIR
"""

import html.parser
import os
import shutil
import socket
import subprocess
import sys
import time
import urllib.error
import urllib.parse
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import album_fixture  # noqa: E402

PHP = os.environ.get("ALBARIX_PHP", "php")

# Folder name -> album title; both albums are listed by title, in title order.
ALBUMS = [
    ("holidays", 'Holidays & "Friends"'),
    ("Zoe_s_birthday", "Zoë's <birthday>"),
]
# A folder whose name and title try to become markup on the page.
ODD_FOLDER = 'odd "<b>folder" & #1 ?x=é'
ODD_TITLE = "<script>window.injected=1</script>"


class Page(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.links = []  # (href, preview src or None, title text)
        self.tags = []
        self._in_title = False
        self._current = None

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        self.tags.append(tag)
        if tag == "a":
            self._current = [a.get("href"), None, ""]
        elif tag == "img" and self._current is not None:
            self._current[1] = a.get("src")
        elif tag == "span" and a.get("class") == "title":
            self._in_title = True

    def handle_endtag(self, tag):
        if tag == "span":
            self._in_title = False
        elif tag == "a" and self._current is not None:
            self.links.append(tuple(self._current))
            self._current = None

    def handle_data(self, data):
        if self._in_title and self._current is not None:
            self._current[2] += data


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def start_php(folder):
    port = free_port()
    proc = subprocess.Popen([PHP, "-S", "127.0.0.1:%d" % port, "-t", folder],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    deadline = time.monotonic() + 20
    while time.monotonic() < deadline:
        if proc.poll() is not None:
            raise RuntimeError("php -S ended at once (exit %d)" % proc.returncode)
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=1):
                return proc, "http://127.0.0.1:%d/" % port
        except OSError:
            time.sleep(0.1)
    proc.kill()
    raise RuntimeError("php -S did not answer")


def get(url):
    try:
        with urllib.request.urlopen(url, timeout=20) as r:
            return r.status, r.headers.get("Content-Type", ""), r.read()
    except urllib.error.HTTPError as e:
        return e.code, "", b""


def make_start_folder(data, out):
    start = os.path.join(out, "start")
    shutil.copytree(os.path.join(data, "MainMenu"), start)
    work = os.path.join(out, "work")
    for folder, title in ALBUMS:
        album_fixture.make_album(data, os.path.join(start, folder), work, title,
                                 [{"file": folder + ".jpg", "size": (400, 300)}])
    odd = os.path.join(start, ODD_FOLDER)
    os.makedirs(odd)
    menu = album_fixture.Elem("MENUENTRY", [("TITLE", album_fixture.xml_escape(ODD_TITLE)),
                                            ("NUMBEROFPHOTO", "0")])
    with open(os.path.join(odd, "menu_entry.xml"), "wb") as f:
        f.write(album_fixture.album_xml_text(menu).encode("utf-8"))
    # Neither a folder without a menu entry nor a hidden folder is an album.
    os.makedirs(os.path.join(start, "not-an-album"))
    os.makedirs(os.path.join(start, ".hidden"))
    shutil.copyfile(os.path.join(odd, "menu_entry.xml"), os.path.join(start, ".hidden", "menu_entry.xml"))
    return start


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    data, out = sys.argv[1], os.path.abspath(sys.argv[2])
    if shutil.which(PHP) is None:
        print("php is not installed (scripts/install-deps installs php-cli)", file=sys.stderr)
        return 1
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    start = make_start_folder(data, out)
    failures = []
    proc, base = start_php(start)
    try:
        status, ctype, body = get(base)
        text = body.decode("utf-8")
        with open(os.path.join(out, "start-page.html"), "w") as f:
            f.write(text)
        page = Page()
        page.feed(text)
        if status != 200 or "text/html" not in ctype:
            failures.append("the start page answered %d %s" % (status, ctype))
        for tag in ("script", "b"):
            if tag in page.tags:
                failures.append("a folder name or title became a %s element" % tag)
        expected = sorted([(t, f) for f, t in ALBUMS] + [(ODD_TITLE, ODD_FOLDER)],
                          key=lambda e: e[0].lower())
        listed = [(title, urllib.parse.unquote(href).rstrip("/")) for href, _, title in page.links]
        if listed != expected:
            failures.append("listed %r, not %r" % (listed, expected))
        for href, preview, title in page.links:
            if title not in dict((t, f) for f, t in ALBUMS):
                continue
            status, ctype, _ = get(base + href)
            if status != 200 or "text/html" not in ctype:
                failures.append("the link of %r answered %d %s" % (title, status, ctype))
            if preview is None:
                failures.append("%r has no preview picture" % title)
                continue
            status, ctype, data_ = get(base + preview)
            if status != 200 or not data_.startswith(b"\xff\xd8"):
                failures.append("the preview of %r answered %d %s" % (title, status, ctype))
    finally:
        proc.terminate()
        proc.wait(timeout=10)
    for f in failures:
        print("FAIL", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
