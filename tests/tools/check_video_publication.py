#!/usr/bin/python3
"""Publishes videos with Debian's ffmpeg through `albarix-harness publish` to a loopback FTP
server (pyftpdlib) and checks what arrives, then opens the published pages in headless
chromium over a loopback http.server.

A two-second clip made here (320 x 240 test picture, a sine tone) goes out three times: as a
video album, whose folder must hold videos/video.flv (Flash video at the album's 640 x 480, read
by ffprobe) and videos/video.mp4 (H.264 and AAC of the same size and duration), as a video album
that never chose a template (it publishes the default template's page, index.html), and as
three children of a media channel, giving video_0 to video_2 and three "video" entries in
data.xml. No work file may be left in the work folder. On the pages every video must have its
<video> element (also on the page opened from disk), and over http it reports a duration near
two seconds once its metadata is loaded. The first album's title holds Japanese, Greek, an emoji
and markup signs: the page stays in Windows-1252, and the browser shows the title whole.

    check_video_publication.py HARNESS FTP_SERVER_SCRIPT OUT_DIR
"""

import base64
import functools
import html
import http.server
import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser_session import BrowserSession  # noqa: E402

CLIP_SECONDS = 2.0
USER, PASSWORD = "ann", "v1deo-pass"
CINEMA = "C:\\Program Files\\Albarix\\Template\\Video\\Cinema\\"
# Japanese, Greek, an emoji beyond the 16-bit range, the euro sign (in Windows-1252), markup.
WORLD_TITLE = "\u65e5\u672c\u8a9e \u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac \U0001F600 \u20ac & <b>"

VIDEO_ALBUM = """<VideoAlbum>
<Name Value="{name}"/>
<FileName Value="{clip}"/>
<Comments Value="A clip &amp; its sound"/>
<Format Value="1"/>
<FrameRate Value="0"/>
<BitRate Value="1024"/>
<Deinterlace Value="FALSE"/>
<MaxImageWidth Value="640"/>
<MaxImageHeight Value="480"/>
<TemplatePath Value="{template}"/>
<TextColor R="240" G="240" B="240" A="255"/>
<Title Value="{title}"/>
<PDP Value=""/>
<FileExt Value="{ext}"/>
<PasswordEnabled Value="FALSE"/>
<BGColor R="16" G="16" B="16" A="255"/>
<FrameColor R="255" G="255" B="255" A="255"/>
<FrameWidth Value="0"/>
<QuantizerScale Value="1"/>
</VideoAlbum>
"""

PROJECT = """\ufeff<?xml encoding="UTF-8" version="1.0" standalone="no"?>
<TKivo_Project>
<Name Value="Videos"/>
<Root>
<Name Value="Root"/>
<Children>
<Server>
<Name Value="Server"/>
<Host Value="127.0.0.1"/>
<Port Value="{port}"/>
<User Value="{user}"/>
<Passwd Value="{password}"/>
<Folder Value=""/>
<ServerType Value="0"/>
<ServerName Value="Loopback"/>
<WebUrl Value="http://127.0.0.1/"/>
<AutoMenu Value="FALSE"/>
<Template Value="FALSE"/>
<PassiveMode Value="TRUE"/>
<Children>
{album}<MediaChannel>
<Name Value="Channel"/>
<Title Value="Three clips"/>
<FolderName Value="channel"/>
<TemplatePath Value="Cinema"/>
<FileExt Value=".html"/>
<MaxWidth Value="640"/>
<MaxHeight Value="480"/>
<Format Value="1"/>
<Children>
{children}</Children>
</MediaChannel>
</Children>
</Server>
</Children>
</Root>
</TKivo_Project>
"""


def run(cmd, **kw):
    return subprocess.run(cmd, capture_output=True, text=True, timeout=300, **kw)


def probe(path):
    out = run(["ffprobe", "-v", "error", "-print_format", "json", "-show_format", "-show_streams",
               path])
    if out.returncode != 0:
        return None
    return json.loads(out.stdout)


class Failures(list):
    def check(self, ok, text):
        if not ok:
            self.append(text)
        return ok


def check_flv(failures, path):
    info = probe(path)
    if not failures.check(info is not None, "%s: ffprobe cannot read it" % path):
        return
    failures.check(info["format"]["format_name"] == "flv", "%s: not FLV: %s" % (path, info["format"]))
    video = [s for s in info["streams"] if s["codec_type"] == "video"]
    failures.check(video and (video[0]["width"], video[0]["height"]) == (640, 480),
                   "%s: not 640 x 480: %s" % (path, video))


def check_mp4(failures, path):
    info = probe(path)
    if not failures.check(info is not None, "%s: ffprobe cannot read it" % path):
        return
    codecs = sorted(s["codec_name"] for s in info["streams"])
    failures.check(codecs == ["aac", "h264"], "%s: streams %s" % (path, codecs))
    video = [s for s in info["streams"] if s["codec_type"] == "video"]
    failures.check(video and (video[0]["width"], video[0]["height"]) == (640, 480),
                   "%s: not 640 x 480" % path)
    duration = float(info["format"].get("duration", 0))
    failures.check(abs(duration - CLIP_SECONDS) < 0.3, "%s: lasts %.2f s" % (path, duration))


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def album_xml(name, clip, title, template=CINEMA, ext=".html"):
    return VIDEO_ALBUM.format(name=name, clip=clip, title=html.escape(title, quote=True),
                              template=template, ext=ext)


def check_page(failures, url, expected, out, label, loaded=True, title=None):
    # The page is watched in real time: a player without the browser's own controls loads its
    # metadata only as time passes, which a virtual-time budget never lets happen.
    with BrowserSession(url, window="1024,900") as page:
        count = "document.querySelectorAll('video').length"
        page.wait_for("%s >= %d" % (count, expected), 20)
        if loaded:
            page.wait_for("[...document.querySelectorAll('video')]"
                          ".every(v => v.getAttribute('data-state') !== 'waiting')", 20)
        shot = page.call("Page.captureScreenshot", format="png")["data"]
        with open(os.path.join(out, label + ".png"), "wb") as f:
            f.write(base64.b64decode(shot))
        videos = page.eval("[...document.querySelectorAll('video')].map(v => "
                           "[v.getAttribute('data-state'), v.getAttribute('data-duration')])")
        if title is not None:
            shown = page.eval("[document.title, document.querySelector('h1').textContent]")
            failures.check(shown == [title, title], "%s: title shown as %r" % (label, shown))
    failures.check(len(videos) == expected, "%s: %d <video> elements, %d expected"
                   % (label, len(videos), expected))
    for i, (state, duration) in enumerate(videos if loaded else []):
        failures.check(state == "loaded" and abs(float(duration or 0) - CLIP_SECONDS) < 0.3,
                       "%s: video %d state %s, duration %s" % (label, i, state, duration))


def main():
    harness, ftp_script, out = sys.argv[1:4]
    os.makedirs(out, exist_ok=True)
    failures = Failures()
    work = tempfile.mkdtemp(prefix="albarix-video-")
    server = None
    try:
        clip = os.path.join(work, "my clip.mp4")
        made = run(["ffmpeg", "-nostdin", "-v", "error", "-f", "lavfi", "-i",
                    "testsrc=duration=2:size=320x240", "-f", "lavfi", "-i", "sine=duration=2",
                    "-shortest", clip])
        if made.returncode != 0:
            print("cannot make the clip: " + made.stderr)
            return 1
        root = os.path.join(work, "ftp")
        os.makedirs(root)
        server = subprocess.Popen(["/usr/bin/python3", ftp_script, root, os.path.join(work, "ftp.log"),
                                   "--user", USER, "--password", PASSWORD],
                                  stdout=subprocess.PIPE, text=True)
        port = int(server.stdout.readline())
        album = (album_xml("Clip", clip, WORLD_TITLE)
                 + album_xml("Bare", clip, "No template", template="", ext=""))
        children = "".join(album_xml("v%d" % i, clip, "Clip %d" % i) for i in range(3))
        project = os.path.join(work, "videos.zarn")
        with open(project, "w", encoding="utf-8", newline="\r\n") as f:
            f.write(PROJECT.format(port=port, user=USER, password=PASSWORD, album=album,
                                   children=children))
        env = dict(os.environ, XDG_DATA_HOME=os.path.join(work, "appdata"),
                   XDG_CONFIG_HOME=os.path.join(work, "config"))
        published = run([harness, "publish", project], env=env)
        print(published.stdout, published.stderr)
        failures.check(published.returncode == 0, "publish failed (%d)" % published.returncode)

        check_flv(failures, os.path.join(root, "Clip/videos/video.flv"))
        check_mp4(failures, os.path.join(root, "Clip/videos/video.mp4"))
        for i in range(3):
            check_flv(failures, os.path.join(root, "channel/videos/video_%d.flv" % i))
            check_mp4(failures, os.path.join(root, "channel/videos/video_%d.mp4" % i))
        check_mp4(failures, os.path.join(root, "Bare/videos/video.mp4"))
        for folder in ("Clip", "Bare", "channel"):
            for name in ("index.html", "viewer.js", "style.css", "data.xml", "data.xml.js"):
                failures.check(os.path.isfile(os.path.join(root, folder, name)),
                               "%s/%s missing" % (folder, name))
        data = ET.parse(os.path.join(root, "channel/data.xml")).getroot()
        files = [(v.get("aspectRatio"), v.find("filename").text, v.find("filename").get("aspectRatio"))
                 for v in data.findall("video")]
        ratio = "1.33333333333333"
        failures.check(files == [(ratio, "videos/video_%d.flv" % i, ratio) for i in range(3)],
                       "channel data.xml entries: %s" % files)
        left = os.listdir(os.path.join(work, "appdata", "Corvantis"))
        failures.check(left == [], "work files left: %s" % left)

        # From disk the page reads the data file's script twin; the elements must be there.
        with open(os.path.join(root, "Clip/index.html"), "rb") as f:
            page = f.read()
        failures.check(b'charset="windows-1252"' in page and all(b < 0x80 or b == 0x80 for b in page),
                       "Clip/index.html: not Windows-1252 with references")
        check_page(failures, "file://" + os.path.join(root, "Clip/index.html"), 1, out,
                   "video-album-file", loaded=False, title=WORLD_TITLE)
        check_page(failures, "file://" + os.path.join(root, "channel/index.html"), 3, out,
                   "media-channel-file", loaded=False)
        handler = functools.partial(QuietHandler, directory=root)
        httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        threading.Thread(target=httpd.serve_forever, daemon=True).start()
        base = "http://127.0.0.1:%d/" % httpd.server_address[1]
        try:
            check_page(failures, base + "Clip/index.html", 1, out, "video-album", title=WORLD_TITLE)
            check_page(failures, base + "Bare/index.html", 1, out, "video-album-no-template",
                       title="No template")
            check_page(failures, base + "channel/index.html", 3, out, "media-channel")
        finally:
            httpd.shutdown()
            httpd.server_close()
    finally:
        if server:
            server.kill()
            server.wait()
        shutil.rmtree(work, ignore_errors=True)
    for f in failures:
        print("FAIL: " + f)
    print("video publication: %s" % ("ok" if not failures else "%d failures" % len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
