#!/usr/bin/python3
"""Publishes one album of every kind (photo album, photo story, image wall, Media RSS album,
video album, media channel) through `albarix-harness publish` into a local folder, with the
program's own templates and viewers, serves the folder over a loopback http.server that keeps
the answer to every request, and opens each page in Debian's chromium, run headless:
- no request of any page fails (the server's log) and no page reports an error;
- the user's texts (title, comments, bottom text) holding markup and ampersands show as those
  same texts, and no element is made of them;
- every value of each kind's data file changes what the page shows (the table FIELDS): each
  case is the published album with that one value changed in its data file and script twin,
  and the page's answer to the case's question must be what the value says, where the
  published album's answer was not.

    check_album_fields_browser.py HARNESS OUT_DIR
"""

import concurrent.futures
import functools
import http.server
import json
import os
import re
import shutil
import sys
import threading

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browser_session  # noqa: E402
import project_fixture as pf  # noqa: E402

TITLE = 'Tom & Jerry <b>x</b> "y"'
COMMENTS = "<i>a</i> & b"
PDP = "<script>window.injected=1</script>"
# Chromium runs at once: each session takes a few seconds to start.
PARALLEL_RUNS = 3
WINDOW = "1280,900"

PICTURES = [("wide.jpg", (600, 300), "#2060c0", "Wide one", "A wide picture"),
            ("tall.jpg", (300, 600), "#c04020", "Tall one", "A tall picture"),
            ("square.jpg", (400, 400), "#20a040", "Square one", ""),
            ("Crème.jpg", (500, 300), "#808020", "Crème", "Crème brûlée"),
            ("last.jpg", (300, 300), "#6040a0", "Last", "The last one")]
FIRST, SECOND = "wide.jpg", "tall.jpg"


# ---- the published site ------------------------------------------------------------------

def make_site(harness, work):
    pictures = []
    for name, size, colour, caption, comments in PICTURES:
        path = pf.make_picture(os.path.join(work, "pictures", name), size, colour)
        pictures.append(pf.picture(path, Caption=caption, Comments=comments))
    clip = pf.make_clip(os.path.join(work, "clip.mp4"))
    texts = {"Title": TITLE, "Comments": COMMENTS, "PDP": PDP}
    look = dict(texts, TemplatePath="Default", FileName="index.html", FileExt=".html",
                TextColor=(240, 240, 240, 255), BGColor=(22, 22, 22, 255),
                FrameColor=(255, 255, 255, 255), CaptionTextColor=(221, 221, 221, 255),
                FrameWidth=8, StagePadding=10, ThumbnailColumns=2, ThumbnailRows=2,
                NavPosition=1, EnableRigthClickOpen=True, MaxImageWidth=400, MaxImageHeight=300)
    video = dict(texts, FileName=clip, TemplatePath="Cinema", FileExt=".html", Format=1,
                 MaxImageWidth=640, MaxImageHeight=480, BGColor=(16, 16, 16, 255),
                 TextColor=(240, 240, 240, 255), FrameColor=(255, 255, 255, 255), FrameWidth=0)
    albums = [
        pf.node("Album", dict(look, Name="photo", FolderName="photo", PhotoDuration=1), pictures),
        pf.node("Slide", dict(look, Name="story", FolderName="story"), pictures[:3]),
        pf.node("ImageWall", dict(look, Name="wall", FolderName="wall"), pictures),
        pf.node("Piclens", dict(look, Name="feed", FolderName="feed"), pictures[:3]),
        pf.node("VideoAlbum", dict(video, Name="clip")),
        pf.node("MediaChannel", dict(texts, Name="channel", FolderName="channel",
                                     TemplatePath="Cinema", FileExt=".html", MaxWidth=640,
                                     MaxHeight=480, Format=1, TextColor=(240, 240, 240, 255),
                                     BGColor=(16, 16, 16, 255), FrameColor=(255, 255, 255, 255)),
                [pf.node("VideoAlbum", dict(video, Name="v%d" % i)) for i in range(2)]),
    ]
    site = os.path.join(work, "site")
    project = pf.write_project(os.path.join(work, "kinds.zarn"),
                               {"ServerType": -1, "Folder": site}, albums)
    pf.publish(harness, work, project)
    return site


# ---- the server --------------------------------------------------------------------------

class LoggingHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def log_request(self, code="-", size="-"):
        with self.server.lock:
            self.server.answers.append((self.path, int(code) if isinstance(code, int) else 0))


class Server(http.server.ThreadingHTTPServer):
    def __init__(self, folder):
        super().__init__(("127.0.0.1", 0), functools.partial(LoggingHandler, directory=folder))
        self.lock = threading.Lock()
        self.answers = []
        threading.Thread(target=self.serve_forever, daemon=True).start()
        self.base = "http://127.0.0.1:%d/" % self.server_address[1]

    def handle_error(self, request, client_address):
        # A browser that closes a connection early (a page left, chromium ended) is no fault.
        if not isinstance(sys.exc_info()[1], ConnectionError):
            super().handle_error(request, client_address)

    def failed(self, prefix):
        with self.lock:
            return [(p, c) for p, c in self.answers if p.startswith(prefix) and c >= 400]


# ---- the data files and their cases ------------------------------------------------------

def twin(variable, text):
    return "var %s = %s;\r\n" % (variable, json.dumps(text, ensure_ascii=True))


def set_attr(tag, name, value, nth=0):
    """An edit: attribute `name` of the nth element `tag` becomes `value` (None: removed)."""
    def edit(text):
        found = [m for m in re.finditer(r"<%s\b[^>]*>" % re.escape(tag), text)][nth]
        element = found.group(0)
        pattern = r' %s="[^"]*"' % re.escape(name)
        new = "" if value is None else ' %s="%s"' % (name, value)
        if re.search(pattern, element):
            changed = re.sub(pattern, new, element)
        else:
            changed = re.sub(r"(/?>)$", lambda m: new + m.group(1), element)
        return text[:found.start()] + changed + text[found.end():]
    return edit


def set_text(tag, value, nth=0):
    """An edit: the text of the nth element `tag` becomes `value`."""
    def edit(text):
        found = [m for m in re.finditer(r"<%s>(.*?)</%s>" % (re.escape(tag), re.escape(tag)), text,
                                        re.S)][nth]
        return text[:found.start(1)] + value + text[found.end(1):]
    return edit


def both(*edits):
    return lambda text: functools.reduce(lambda t, e: e(t), edits, text)


KINDS = {
    # kind: (folder, data file, twin variable, host element)
    "photo": ("photo", "gallery.xml", "albarixGalleryXml", "gallery"),
    "story": ("story", "data.xml", "albarixDataXml", "gallery"),
    "wall": ("wall", "data.xml", "albarixDataXml", "gallery"),
    "rss": ("feed", "photos.rss", "albarixPhotosRss", "gallery"),
    "video": ("clip", "data.xml", "albarixDataXml", "videos"),
    "channel": ("channel", "data.xml", "albarixDataXml", "videos"),
}

# Questions put to a page, with the helpers they share.
HELPERS = """window.Q = {
  el: function (s) { return document.querySelector(s); },
  css: function (s, p) { var e = Q.el(s); return e ? getComputedStyle(e).getPropertyValue(p) : null; },
  attr: function (s, a) { var e = Q.el(s); return e ? e.getAttribute(a) : null; },
  text: function (s) { var e = Q.el(s); return e ? e.textContent : null; },
  count: function (s) { return document.querySelectorAll(s).length; },
  box: function (s) { var r = Q.el(s).getBoundingClientRect(); return [r.left, r.top, r.width, r.height]; },
  columns: function (s) {
    var xs = {};
    document.querySelectorAll(s).forEach(function (e) { xs[Math.round(e.getBoundingClientRect().left)] = 1; });
    return Object.keys(xs).length;
  },
  side: function (nav, stage) {
    var n = Q.el(nav).getBoundingClientRect(), t = Q.el(stage).getBoundingClientRect();
    return n.right <= t.left ? "left" : n.left >= t.right ? "right" : n.bottom <= t.top ? "top"
      : n.top >= t.bottom ? "bottom" : "overlaps";
  },
  // The time from the slide show's start to its first step, in milliseconds.
  slideStep: function () {
    return new Promise(function (resolve) {
      var img = Q.el(".picture"), first = img.getAttribute("data-file"), start = performance.now();
      var watch = new MutationObserver(function () {
        if (img.getAttribute("data-file") !== first) {
          watch.disconnect();
          resolve(Math.round(performance.now() - start));
        }
      });
      watch.observe(img, { attributes: true });
      Q.el(".play").click();
      setTimeout(function () { resolve(-1); }, 10000);
    });
  },
  // The fade of the story's next picture, in milliseconds.
  fade: function () {
    Q.el(".next").click();
    var a = Q.el(".picture").getAnimations();
    return a.length ? a[0].effect.getTiming().duration : 0;
  },
  // The player's own buttons and slider, used in turn: what each leaves the video and itself.
  player: function () {
    var v = Q.el("video"), play = Q.el(".bar .play"), mute = Q.el(".bar .sound"), seek = Q.el(".bar .seek");
    var after = function (event, act) {
      return new Promise(function (resolve) {
        v.addEventListener(event, function () { resolve(); }, { once: true });
        act();
      });
    };
    var seen = {}, wasMuted = v.muted;
    var done = (v.paused ? Promise.resolve() : after("pause", function () { play.click(); }))
      .then(function () {
        seen.paused = [v.paused, play.getAttribute("aria-label")];
        return after("playing", function () { v.currentTime = 0; play.click(); });
      }).then(function () {
        seen.playing = [v.paused, play.getAttribute("aria-label")];
        return after("volumechange", function () { mute.click(); });
      }).then(function () {
        seen.muted = [v.muted !== wasMuted, mute.getAttribute("aria-label") === (v.muted ? "Sound on" : "Mute")];
        // The loopback server answers no ranges, so the slider's length is asked, not a seek.
        seen.length = Number(seek.max) > 0.9;
        seen.time = Q.text(".bar .time").replace(/^\d+:\d+/, "-");
        return seen;
      });
    return Promise.race([done, new Promise(function (resolve) { setTimeout(resolve, 8000, null); })]);
  },
  // Whether the video plays within ms: true as soon as it does (a loaded machine may take a
  // few seconds to start it), false when it has not by then.
  playing: function (ms) {
    return new Promise(function (resolve) {
      var end = performance.now() + ms;
      (function look() {
        if (Q.attr("video", "data-playing") === "true") resolve(true);
        else if (performance.now() >= end) resolve(false);
        else setTimeout(look, 50);
      })();
    });
  }
};"""


def near(ms):
    return lambda v: isinstance(v, (int, float)) and 0.8 * ms <= v <= 1.8 * ms


def equal(want):
    return lambda v: v == want


def starts(prefix):
    return lambda v: isinstance(v, str) and v.startswith(prefix)


def rgb(r, g, b):
    return equal("rgb(%d, %d, %d)" % (r, g, b))


# kind, data-file value, its edit, the question, what the changed value must answer.
FIELDS = [
    ("photo", "maxImageWidth", set_attr("simpleviewerGallery", "maxImageWidth", "200"),
     "Q.attr('.picture', 'width')", equal("200")),
    ("photo", "maxImageHeight", set_attr("simpleviewerGallery", "maxImageHeight", "100"),
     "Q.attr('.picture', 'height')", equal("100")),
    ("photo", "textColor", set_attr("simpleviewerGallery", "textColor", "0x102030"),
     "Q.css('body', 'color')", rgb(16, 32, 48)),
    ("photo", "bgColor", set_attr("simpleviewerGallery", "bgColor", "0x405060"),
     "Q.css('body', 'background-color')", rgb(64, 80, 96)),
    ("photo", "frameColor", set_attr("simpleviewerGallery", "frameColor", "0xFF0000"),
     "Q.css('.frame', 'border-top-color')", rgb(255, 0, 0)),
    ("photo", "captionTextColor", set_attr("simpleviewerGallery", "captionTextColor", "0x00FF00"),
     "Q.css('.caption', 'color')", rgb(0, 255, 0)),
    ("photo", "frameWidth", set_attr("simpleviewerGallery", "frameWidth", "3"),
     "Q.css('.frame', 'border-top-width')", equal("3px")),
    ("photo", "stagePadding", set_attr("simpleviewerGallery", "stagePadding", "31"),
     "Q.css('#gallery', 'padding-top')", equal("31px")),
    ("photo", "thumbnailColumns", set_attr("simpleviewerGallery", "thumbnailColumns", "3"),
     "Q.columns('.thumb')", equal(3)),
    ("photo", "thumbnailRows", set_attr("simpleviewerGallery", "thumbnailRows", "1"),
     "Q.count('.thumb')", equal(2)),
    ("photo", "navPosition top", set_attr("simpleviewerGallery", "navPosition", "top"),
     "Q.side('.thumbs', '.stage')", equal("top")),
    ("photo", "navPosition right", set_attr("simpleviewerGallery", "navPosition", "right"),
     "Q.side('.thumbs', '.stage')", equal("right")),
    ("photo", "navPosition bottom", set_attr("simpleviewerGallery", "navPosition", "bottom"),
     "Q.side('.thumbs', '.stage')", equal("bottom")),
    ("photo", "title", set_attr("simpleviewerGallery", "title", "Other &lt;title&gt; &amp; more"),
     "Q.text('h1')", equal("Other <title> & more")),
    ("photo", "enableRightClickOpen",
     set_attr("simpleviewerGallery", "enableRightClickOpen", "false"),
     "Q.count('a.picture-link')", equal(0)),
    ("photo", "backgroundImagePath",
     set_attr("simpleviewerGallery", "backgroundImagePath", "images/tall.jpg"),
     "Q.css('body', 'background-image')", lambda v: "/images/tall.jpg" in (v or "")),
    ("photo", "imagePath", set_attr("simpleviewerGallery", "imagePath", "piclens_thumbs"),
     "Q.attr('.picture', 'src')", starts("piclens_thumbs/")),
    ("photo", "thumbPath", set_attr("simpleviewerGallery", "thumbPath", "piclens_thumbs"),
     "Q.attr('.thumb img', 'src')", starts("piclens_thumbs/")),
    ("photo", "photoDuration", set_attr("simpleviewerGallery", "photoDuration", "2500"),
     "Q.slideStep()", near(2500)),
    ("photo", "image filename", set_text("filename", SECOND),
     "Q.attr('.picture', 'data-file')", equal(SECOND)),
    ("photo", "image Caption", set_text("Caption", "Changed caption"),
     "Q.text('.caption')", equal("Changed caption")),
    ("photo", "image Comments", set_text("Comments", "Changed comments"),
     "Q.text('.comments')", equal("Changed comments")),

    ("story", "frameColor", set_attr("PhotoStory", "frameColor", "0xFF0000"),
     "Q.css('.frame', 'border-top-color')", rgb(255, 0, 0)),
    ("story", "textColor", set_attr("PhotoStory", "textColor", "0x00FF00"),
     "Q.css('.comments', 'color')", rgb(0, 255, 0)),
    ("story", "cellDimension", set_attr("PhotoStory", "cellDimension", "100"),
     "Q.attr('.thumb img', 'width')", equal("65")),
    ("story", "scale", set_attr("PhotoStory", "scale", "50"),
     "Q.attr('.thumb img', 'width')", equal("128")),
    ("story", "frameWidth", set_attr("PhotoStory", "frameWidth", "3"),
     "Q.css('.frame', 'border-top-width')", equal("3px")),
    ("story", "animDuration", set_attr("PhotoStory", "animDuration", "900"),
     "Q.fade()", equal(900)),
    ("story", "Image Url", set_text("Url", SECOND),
     "Q.attr('.picture', 'data-file')", equal(SECOND)),
    ("story", "Image Comment", set_text("Comment", "<![CDATA[Changed & <i>x</i>]]>"),
     "Q.text('.comments')", equal("Changed & <i>x</i>")),
    ("story", "Image maxImageWidth", set_text("maxImageWidth", "200"),
     "Q.attr('.picture', 'width')", equal("200")),
    ("story", "Image maxImageHeight", set_text("maxImageHeight", "100"),
     "Q.attr('.picture', 'height')", equal("100")),

    ("wall", "cellDimension", set_attr("ImageWall", "cellDimension", "100"),
     "Math.round(Q.box('.cell')[2])", equal(100)),
    ("wall", "columns", set_attr("ImageWall", "columns", "3"),
     "Q.columns('.cell')", equal(3)),
    ("wall", "lines", set_attr("ImageWall", "lines", "1"),
     "Q.count('.cell')", equal(2)),
    ("wall", "frameWidth", set_attr("ImageWall", "frameWidth", "5"),
     "Q.css('.cell', 'border-top-width')", equal("5px")),
    ("wall", "frameColor", set_attr("ImageWall", "frameColor", "0xFF0000"),
     "Q.css('.cell', 'border-top-color')", rgb(255, 0, 0)),
    ("wall", "Image Url", set_text("Url", SECOND),
     "Q.attr('.cell img', 'data-file')", equal(SECOND)),

    ("rss", "item title", set_text("title", "Changed title"),
     "Q.text('figcaption.title')", equal("Changed title")),
    ("rss", "item link", set_text("link", SECOND),
     "Q.attr('a.picture-link', 'href')", equal("images/" + SECOND)),
    ("rss", "item media:content", set_attr("media:content", "url", "images/" + SECOND),
     "Q.attr('.picture', 'data-file')", equal("images/" + SECOND)),
    ("rss", "item media:thumbnail", set_attr("media:thumbnail", "url", "images/" + FIRST),
     "Q.attr('.tile img', 'src')", equal("images/" + FIRST)),

    ("video", "maxImageWidth", set_attr("mediaChannel", "maxImageWidth", "320"),
     "Math.round(Q.box('video')[2])", equal(320)),
    ("video", "maxImageHeight", set_attr("mediaChannel", "maxImageHeight", "100"),
     "Math.round(Q.box('video')[3])", equal(100)),
    ("video", "frameColor",
     both(set_attr("mediaChannel", "frameColor", "0xFF0000"), set_attr("mediaChannel", "frameSize", "2")),
     "Q.css('video', 'border-top-color')", rgb(255, 0, 0)),
    ("video", "backgroundColor", set_attr("mediaChannel", "backgroundColor", "0x203040"),
     "Q.css('body', 'background-color')", rgb(32, 48, 64)),
    ("video", "frameSize", set_attr("mediaChannel", "frameSize", "6"),
     "Q.css('video', 'border-top-width')", equal("6px")),
    ("video", "aspectRatio",
     both(set_attr("mediaChannel", "aspectRatio", "2"), set_attr("video", "aspectRatio", None)),
     "Q.el('video').style.aspectRatio", equal("2 / 1")),
    ("video", "autoPlay", set_attr("mediaChannel", "autoPlay", "false"),
     "Q.playing(6000)", equal(False)),
    ("video", "video aspectRatio", set_attr("video", "aspectRatio", "1"),
     "Q.el('video').style.aspectRatio", equal("1 / 1")),
    ("video", "filename aspectRatio", set_attr("filename", "aspectRatio", "2"),
     "Q.el('video').style.aspectRatio", equal("2 / 1")),
    ("video", "filename", set_text("filename", "videos/other.flv"),
     "Q.attr('video source', 'src')", equal("videos/other.mp4")),
]

# Questions that act on the page (the slide show, the next picture, the player) are put to a
# fresh page each; with what the published album must answer where that is known.
ACTING = {"Q.slideStep()": near(1000), "Q.fade()": equal(300), "Q.playing(6000)": equal(True)}


def variant(site, kind, number, edit):
    """The published album of `kind` once more, beside it, with its data file edited."""
    folder, data, variable, _ = KINDS[kind]
    source = os.path.join(site, folder)
    target = os.path.join(site, "%s~%d" % (folder, number))
    os.makedirs(target)
    for name in os.listdir(source):
        path = os.path.join(source, name)
        if os.path.isdir(path):
            os.makedirs(os.path.join(target, name))
            for file in os.listdir(path):
                os.symlink(os.path.join(path, file), os.path.join(target, name, file))
        else:
            shutil.copyfile(path, os.path.join(target, name))
    if kind == "video":
        # The changed file name must still name a video.
        os.symlink(os.path.join(source, "videos", "video.mp4"),
                   os.path.join(target, "videos", "other.mp4"))
    with open(os.path.join(source, data), encoding="utf-8-sig") as f:
        text = edit(f.read())
    with open(os.path.join(target, data), "w", encoding="utf-8-sig", newline="") as f:
        f.write(text)
    with open(os.path.join(target, data + ".js"), "w", encoding="ascii", newline="") as f:
        f.write(twin(variable, text))
    return os.path.basename(target)


# ---- one kind in one browser ---------------------------------------------------------------

def open_page(page, server, folder, host, failures, label):
    page.navigate(server.base + folder + "/index.html")
    ready = "(document.getElementById(%r) || {dataset: {}}).dataset.state" % host
    if not page.wait_for("%s === 'ready'" % ready):
        failures.append("%s: the viewer is %r, not ready" % (label, page.eval(ready)))
        return False
    # What the page shows first has arrived before it is asked about.
    page.wait_for("Array.prototype.every.call(document.querySelectorAll('.stage img, .cell img'),"
                  " function (i) { return i.dataset.state !== 'waiting'; })", seconds=10)
    page.eval(HELPERS)
    return True


def check_texts(page, kind, failures, label):
    heading, comments, foot = ((".page-head h1", ".page-comments", ".page-foot")
                               if kind in ("video", "channel")
                               else (".album-head h1", ".album-comments", ".album-foot"))
    shown = page.eval("[document.title, Q.text(%r), Q.text(%r), Q.text(%r),"
                      " document.querySelectorAll('header *, footer *').length,"
                      " typeof window.injected]" % (heading, comments, foot))
    want = [TITLE, TITLE, COMMENTS, PDP, 2, "undefined"]
    if shown != want:
        failures.append("%s: the user's texts show as %r, not %r" % (label, shown, want))


PLAYER = {"paused": [True, "Play"], "playing": [False, "Pause"], "muted": [True, True],
          "length": True, "time": "- / 0:01"}


def check_player(page, failures):
    if not page.wait_for("Q.el('video').readyState >= 1"):
        failures.append("video: the player read nothing of its video")
        return
    seen = page.eval("Q.player()")
    if seen != PLAYER:
        failures.append("video: the player's controls leave %r, not %r" % (seen, PLAYER))


def check_kind(kind, site, server):
    failures = []
    folder, _, _, host = KINDS[kind]
    label = kind
    try:
        with browser_session.BrowserSession("about:blank", window=WINDOW) as page:
            if not open_page(page, server, folder, host, failures, label):
                return failures
            check_texts(page, kind, failures, label)
            if kind == "video":
                check_player(page, failures)
            if kind == "channel":
                if page.eval("Q.count('video')") != 2:
                    failures.append("channel: %d players for 2 videos" % page.eval("Q.count('video')"))
            cases = [(i, c) for i, c in enumerate(FIELDS) if c[0] == kind]
            # What the published album answers, asked on the page already open where asking
            # changes nothing.
            published = {}
            questions = list(dict.fromkeys(c[3] for _, c in cases))
            for question in sorted(questions, key=lambda q: q in ACTING):
                if question in ACTING:
                    open_page(page, server, folder, host, failures, label)
                    published[question] = page.eval(question)
                    if not ACTING[question](published[question]):
                        failures.append("%s: the published album answers %r to %s"
                                        % (label, published[question], question))
                else:
                    published[question] = page.eval(question)
            for number, (_, field, edit, question, want) in cases:
                what = "%s %s" % (kind, field)
                if not open_page(page, server, variant(site, kind, number, edit), host, failures, what):
                    continue
                answer = page.eval(question)
                if not want(answer) or answer == published[question]:
                    failures.append("%s: the page answers %r (the published album %r)"
                                    % (what, answer, published[question]))
            failures += ["%s: %s" % (label, e) for e in page.console_errors()]
    except browser_session.BrowserError as e:
        failures.append("%s: %s" % (label, e))
    failures += ["%s: %s answered %d" % (label, p, c) for p, c in server.failed("/" + folder)]
    return failures


def main():
    harness, out = sys.argv[1], os.path.abspath(sys.argv[2])
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    site = make_site(harness, out)
    server = Server(site)
    failures = []
    try:
        with concurrent.futures.ThreadPoolExecutor(max_workers=PARALLEL_RUNS) as pool:
            for found in pool.map(lambda k: check_kind(k, site, server), KINDS):
                failures += found
    finally:
        server.shutdown()
        server.server_close()
    for f in failures:
        print("FAIL", f)
    print("%d failure(s); the site is in %s" % (len(failures), site))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
