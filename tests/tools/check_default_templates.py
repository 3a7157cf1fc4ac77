#!/usr/bin/python3
"""Every album kind on the template its creation gives it: a project holding a photo album, a
photo story, an image wall, a Media RSS album, a video album and a media channel, each naming
the "Default" template as the program's new albums and older projects do, is published through
`albarix-harness publish` into a local folder, and each page is opened in Debian's chromium,
run headless, over a loopback http.server: its pictures (or its video) show, and no request of
the page fails.

    check_default_templates.py HARNESS OUT_DIR
"""

import functools
import http.server
import os
import shutil
import subprocess
import sys
import threading

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browser_session  # noqa: E402

HARNESS, OUT = sys.argv[1], sys.argv[2]
failures = []


def check(cond, what):
    if not cond:
        failures.append(what)
        print("FAIL:", what, flush=True)
    return cond


def field(name, value):
    return '<%s Value="%s"/>' % (name, value)


def pictures_xml(files):
    return "<Children>%s</Children>" % "".join(
        "<PhotoAlbum>%s%s</PhotoAlbum>" % (field("Name", "PhotoAlbum"), field("FileName", f))
        for f in files)


def grid_xml(kind, folder, files):
    return "<%s>%s%s%s%s%s</%s>" % (kind, field("Name", folder), field("FolderName", folder),
                                    field("FileName", "index.html"), field("TemplatePath", "Default"),
                                    pictures_xml(files), kind)


def video_xml(name, clip):
    return "<VideoAlbum>%s%s%s%s</VideoAlbum>" % (field("Name", name), field("FileName", clip),
                                                  field("Title", name), field("TemplatePath", "Default"))


# The requests the page made, with their answers' status; a failed one fails the check.
class Handler(http.server.SimpleHTTPRequestHandler):
    requests = []

    def log_request(self, code="-", size="-"):
        Handler.requests.append((self.path, int(code) if str(code).isdigit() else 0))

    def log_message(self, *args):
        pass


def main():
    shutil.rmtree(OUT, ignore_errors=True)
    os.makedirs(OUT)
    pictures = []
    for n, colour in enumerate(("#2060c0", "#c04020", "#20a040")):
        path = os.path.join(OUT, "picture-%d.jpg" % n)
        subprocess.run(["gm", "convert", "-size", "640x480", "xc:" + colour, path], check=True)
        pictures.append(path)
    clip = os.path.join(OUT, "clip.mp4")
    subprocess.run(["ffmpeg", "-v", "error", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=25",
                    "-f", "lavfi", "-i", "sine=frequency=440", "-t", "2", "-pix_fmt", "yuv420p",
                    clip], check=True)
    site = os.path.join(OUT, "site")
    albums = (grid_xml("Album", "photo", pictures) + grid_xml("Slide", "story", pictures)
              + grid_xml("ImageWall", "wall", pictures) + grid_xml("Piclens", "rss", pictures)
              + video_xml("video", clip)
              + "<MediaChannel>%s%s%s<Children>%s</Children></MediaChannel>" % (
                  field("Name", "channel"), field("FolderName", "channel"),
                  field("TemplatePath", "Default"), video_xml("clip", clip)))
    project = os.path.join(OUT, "kinds.zarn")
    with open(project, "w", encoding="utf-8") as f:
        f.write('\ufeff<?xml version="1.0" encoding="UTF-8" standalone="no"?>\n<TKivo_Project>'
                + field("Name", "Kinds") + "<Root>" + field("Name", "Root") + "<Children><Server>"
                + field("Name", "Server") + field("ServerType", "-1") + field("Folder", site)
                + "<Children>" + albums + "</Children></Server></Children></Root></TKivo_Project>\n")
    env = dict(os.environ, HOME=OUT, XDG_CONFIG_HOME=os.path.join(OUT, "config"),
               XDG_DATA_HOME=os.path.join(OUT, "data"), XDG_CACHE_HOME=os.path.join(OUT, "cache"),
               ALBARIX_REGISTRY_USER=os.path.join(OUT, "registry-user.reg"))
    r = subprocess.run([HARNESS, "publish", project], capture_output=True, text=True, env=env,
                       timeout=300)
    if not check(r.returncode == 0, "publish: exit %d: %s %s" % (r.returncode, r.stdout[-800:],
                                                                  r.stderr[-800:])):
        return

    server = http.server.ThreadingHTTPServer(
        ("127.0.0.1", 0), functools.partial(Handler, directory=site))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    shows = {
        "photo": "Array.from(document.images).some(i => i.complete && i.naturalWidth > 0)",
        "story": "Array.from(document.images).some(i => i.complete && i.naturalWidth > 0)",
        "wall": "Array.from(document.images).some(i => i.complete && i.naturalWidth > 0)",
        "rss": "Array.from(document.images).some(i => i.complete && i.naturalWidth > 0)",
        "video": "Array.from(document.querySelectorAll('video')).some(v => v.readyState >= 1)",
        "channel": "Array.from(document.querySelectorAll('video')).some(v => v.readyState >= 1)",
    }
    try:
        for folder, shown in shows.items():
            page = os.path.join(site, folder, "index.html")
            if not check(os.path.isfile(page), "%s: no index.html" % folder):
                continue
            Handler.requests.clear()
            url = "http://127.0.0.1:%d/%s/index.html" % (server.server_address[1], folder)
            with browser_session.BrowserSession(url) as session:
                check(session.wait_for(shown, 20), "%s: nothing shows on its page" % folder)
            # The browser asks for a site icon on its own; the page never names one.
            failed = [(p, c) for p, c in Handler.requests if c >= 400 and p != "/favicon.ico"]
            check(not failed, "%s: requests failed: %s" % (folder, failed))
    finally:
        server.shutdown()


main()
for f in failures:
    print("FAIL:", f)
sys.exit(1 if failures else 0)
