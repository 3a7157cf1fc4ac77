"""Publishes photo albums through `albarix-harness publish`, into a local folder and to a
pyftpdlib server on 127.0.0.1 (tests/albums/ftp_server.py), with pictures made here by gm, and
checks the publication from outside:
- the documented tree: template files, "viewer.js", the page, the data files and their twin,
  every picture three times in its size, "preview.jpg" 80 x 80 in publications only;
- the data files as text (byte-order mark, declaration, CR LF, attribute order) and as XML,
  with the album's edge cases (escaped title, markup captions, duration, navigation word);
- the preview picture's pixels: white corners, the card and the first picture where they lie;
- a preview into "test" with neither "preview.jpg" nor protection files;
- protection files only for the hosting service's host, deleted once the album is open;
- a second run sends nothing; a rotation re-sends that picture's three files only; a renamed
  folder re-sends every picture, also after a preview in between;
- the browser check of the published album (check_album_browser.py --album);
- `php -S` on the start folder of a two-album FTP publication lists both titles.

  check_album_publish.py HARNESS SOURCE_DIR OUT_DIR
"""
import json
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import urllib.request
import xml.etree.ElementTree as ET

HARNESS, SOURCE, OUT = sys.argv[1], sys.argv[2], sys.argv[3]
PY = "/usr/bin/python3"
FTP_SERVER = os.path.join(SOURCE, "tests", "albums", "ftp_server.py")
HOSTING_SERVER = os.path.join(SOURCE, "tests", "albums", "hosting_test_server.py")
BROWSER_CHECK = os.path.join(SOURCE, "tests", "tools", "check_album_browser.py")
BOM = b"\xef\xbb\xbf"
DECLARATION = b'<?xml version="1.0" encoding="UTF-8" standalone="no"?>\r\n'
GALLERY_ATTRIBUTES = [
    "maxImageWidth", "maxImageHeight", "textColor", "frameColor", "bgColor", "captionTextColor",
    "frameWidth", "stagePadding", "thumbnailColumns", "thumbnailRows", "navPosition", "title",
    "enableRightClickOpen", "backgroundImagePath", "imagePath", "thumbPath", "photoDuration"]
failures = []


def check(cond, what):
    if not cond:
        failures.append(what)
        print("FAIL:", what, flush=True)
    return cond


# ---- the project file ---------------------------------------------------------------------

def esc(text):
    return (text.replace("&", "&amp;").replace('"', "&quot;").replace("<", "&lt;")
            .replace(">", "&gt;").replace("\r", "&#13;").replace("\n", "&#10;"))


def field(name, value):
    if isinstance(value, bool):
        value = "TRUE" if value else "FALSE"
    return '<%s Value="%s"/>' % (name, esc(str(value)))


def picture_xml(p):
    return "<PhotoAlbum>%s%s</PhotoAlbum>" % (field("Name", os.path.basename(p["FileName"])), "".join(
        field(k, p[k]) for k in ("FileName", "Caption", "Comments", "Rotation") if k in p))


def album_xml(a):
    parts = [field("Name", a.get("Name", a["FolderName"] + " node"))]
    for key in ("FolderName", "Title", "NavPosition", "PhotoDuration", "PasswordEnabled",
                "Logins", "Passwords", "FileExt"):
        if key in a:
            parts.append(field(key, a[key]))
    parts.append(field("FileName", "index.html"))
    pictures = "".join(picture_xml(p) for p in a.get("pictures", []))
    if pictures:
        parts.append("<Children>%s</Children>" % pictures)
    return "<Album>%s</Album>" % "".join(parts)


def target_xml(t):
    parts = [field("Name", t.get("Name", "Server"))]
    for key in ("Host", "Port", "User", "Passwd", "Folder", "ServerType", "WebUrl", "AutoMenu"):
        if key in t:
            parts.append(field(key, t[key]))
    parts.append("<Children>%s</Children>" % "".join(album_xml(a) for a in t["albums"]))
    return "<Server>%s</Server>" % "".join(parts)


def write_project(name, targets):
    path = os.path.join(work, name + ".zarn")
    text = ('\ufeff<?xml version="1.0" encoding="UTF-8" standalone="no"?>\n<TKivo_Project>'
            + field("Name", "Check") + "<Root>" + field("Name", "Root") + "<Children>"
            + "".join(target_xml(t) for t in targets) + "</Children></Root></TKivo_Project>\n")
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)
    return path


# ---- pictures ------------------------------------------------------------------------------

def make_picture(name, size, colour):
    path = os.path.join(work, "pictures", name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    subprocess.run(["gm", "convert", "-size", "%dx%d" % size, "xc:" + colour, "-quality", "95",
                    path], check=True)
    return path


def picture_size(path):
    out = subprocess.run(["gm", "identify", "-format", "%w %h", path], capture_output=True,
                         text=True, check=True).stdout.split()
    return int(out[0]), int(out[1])


def pixels(path):
    """(width, height, rows of (r, g, b)) of a picture."""
    data = subprocess.run(["gm", "convert", path, "ppm:-"], capture_output=True, check=True).stdout
    fields = re.match(rb"P6\s+(\d+)\s+(\d+)\s+(\d+)\s", data)
    w, h = int(fields.group(1)), int(fields.group(2))
    body = data[fields.end():]
    return w, h, [[tuple(body[(y * w + x) * 3:(y * w + x) * 3 + 3]) for x in range(w)]
                  for y in range(h)]


# ---- runs ----------------------------------------------------------------------------------

class Run:
    def __init__(self, result):
        self.code = result.returncode
        self.lines = result.stdout.splitlines()
        self.stderr = result.stderr

    def values(self, key, lines=None):
        lines = self.lines if lines is None else lines
        return [l[len(key) + 2:] for l in lines if l.startswith(key + ": ")]

    def run_lines(self, n):
        start = self.lines.index("run %d" % n)
        end = next(i for i in range(start, len(self.lines))
                   if self.lines[i].startswith("run %d:" % n))
        return self.lines[start + 1:end]


def publish(project, *options, env=None):
    r = subprocess.run([HARNESS, "publish", project, *options], capture_output=True, text=True,
                       env=env or base_env, timeout=300)
    run = Run(r)
    check(r.returncode == 0, "%s %s: exit %d: %s %s" % (
        os.path.basename(project), options, r.returncode, run.values("error"), r.stderr[-500:]))
    return run


def tree(root):
    """Every file below root: relative path -> (inode, mtime, bytes)."""
    files = {}
    for d, _, names in os.walk(root):
        for n in names:
            path = os.path.join(d, n)
            st = os.stat(path)
            with open(path, "rb") as f:
                files[os.path.relpath(path, root)] = (st.st_ino, st.st_mtime_ns, f.read())
    return files


def rewritten(before, after):
    return sorted(p for p in after if p not in before or before[p][:2] != after[p][:2])


class Peer:
    def __init__(self, args, log):
        self.log = log
        open(log, "w").close()
        self.proc = subprocess.Popen([PY] + args, stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL, text=True)
        self.port = int(self.proc.stdout.readline().split()[-1])

    def events(self):
        with open(self.log, encoding="utf-8") as f:
            return [line.rstrip("\n") for line in f]

    def clear(self):
        open(self.log, "w").close()

    def stop(self):
        self.proc.kill()
        self.proc.wait()


def stored(peer):
    return sorted(e[len("stored "):] for e in peer.events() if e.startswith("stored "))


# ---- the checks of one published album folder ----------------------------------------------

def check_xml_text(what, data):
    """The album data-file form: BOM, the declaration, CR LF line ends."""
    check(data.startswith(BOM + DECLARATION), what + ": no BOM and declaration")
    check(data.endswith(b"\r\n"), what + ": last line without CR LF")
    return ET.fromstring(data[len(BOM):].decode("utf-8"))


def check_album_folder(what, folder, album, publication, extra=(), icon=None, page="index.html"):
    names = {"red beach.jpg": "red_beach", "green.jpg": "green", "blue.jpg": "blue",
             "gold.jpg": "gold"}
    webs = [names[os.path.basename(p["FileName"])] for p in album["pictures"]]
    files = set()
    for d, _, fs in os.walk(folder):
        files.update(os.path.relpath(os.path.join(d, f), folder) for f in fs)
    expected = {page, "style.css", "viewer.js", "gallery.xml", "gallery.xml.js",
                "menu_entry.xml", "photos.rss"}
    if publication:
        expected.add("preview.jpg")
    expected |= set(extra)
    for w in webs:
        expected |= {"images/%s.jpg" % w, "thumbs/%s.jpg" % w, "piclens_thumbs/%s.jpg" % w}
    check(files == expected, "%s: files %s, expected %s" % (what, sorted(files), sorted(expected)))
    if files != expected:
        return

    data = open(os.path.join(folder, "gallery.xml"), "rb").read()
    gallery = check_xml_text(what + " gallery.xml", data)
    first = data.split(b"\r\n")[1].decode("utf-8")
    order = re.findall(r' ([A-Za-z]+)="', first)
    check(order == GALLERY_ATTRIBUTES, "%s: gallery attributes in the order %s" % (what, order))
    check(gallery.get("title") == album["Title"], "%s: title %r" % (what, gallery.get("title")))
    check(gallery.get("navPosition") == "left", "%s: navPosition 7 is %s" % (what, gallery.get("navPosition")))
    check(gallery.get("photoDuration") == "2500", "%s: photoDuration %s" % (what, gallery.get("photoDuration")))
    check(gallery.get("textColor") == "0x000000" or re.fullmatch(r"0x[0-9A-F]{6}", gallery.get("textColor") or ""),
          "%s: textColor %s" % (what, gallery.get("textColor")))
    images = gallery.findall("image")
    check([i.findtext("filename") for i in images] == [w + ".jpg" for w in webs],
          "%s: gallery images %s" % (what, [i.findtext("filename") for i in images]))
    caption = images[0].find("Caption")
    check(caption is not None and caption.find("b") is not None and caption.find("b").text == "sea",
          "%s: a well-formed markup caption is not kept as markup" % what)
    check(images[1].findtext("Caption") == "Fish & chips < 5",
          "%s: caption %r" % (what, images[1].findtext("Caption")))
    check(images[0].findtext("Comments") == "Line one\nline two",
          "%s: comments %r" % (what, images[0].findtext("Comments")))
    lines = data.split(b"\r\n")
    check(all(b"\n" not in l or l.startswith(b"<Comments>") or l.startswith(b"line two")
              for l in lines), "%s: gallery.xml has a line not ending in CR LF" % what)

    twin = open(os.path.join(folder, "gallery.xml.js"), "rb").read()
    check(all(b < 128 for b in twin), "%s: the twin is not plain ASCII" % what)
    m = re.fullmatch(rb'var albarixGalleryXml = (".*");\r\n', twin, re.S)
    check(m is not None and json.loads(m.group(1)) == data.decode("utf-8"),
          "%s: the twin does not hold gallery.xml's text" % what)

    menu_data = open(os.path.join(folder, "menu_entry.xml"), "rb").read()
    menu = check_xml_text(what + " menu_entry.xml", menu_data)
    check(menu.tag == "MENUENTRY" and menu.get("TITLE") == album["Title"]
          and menu.get("NUMBEROFPHOTO") == str(len(webs)), "%s: menu entry %s" % (what, menu.attrib))
    check(re.search(rb'<MENUENTRY TITLE="[^"]*" NUMBEROFPHOTO="\d+"/>', menu_data) is not None,
          "%s: menu entry attribute order" % what)

    rss = check_xml_text(what + " photos.rss", open(os.path.join(folder, "photos.rss"), "rb").read())
    media = "{http://search.yahoo.com/mrss}"
    items = rss.find("channel").findall("item")
    check([(i.findtext("title"), i.find(media + "content").get("url"),
            i.find(media + "thumbnail").get("url")) for i in items]
          == [(w + ".jpg", "images/%s.jpg" % w, "piclens_thumbs/%s.jpg" % w) for w in webs],
          "%s: feed items" % what)
    found = rss.find("channel").findtext("{http://www.w3.org/2005/Atom}icon")
    check(found == icon, "%s: feed icon %r, expected %r" % (what, found, icon))

    text = open(os.path.join(folder, page), "rb").read()
    check(text.startswith(BOM) and b"%TITLE%" not in text.upper(), "%s: the page is not filled" % what)

    # Sizes: the pictures fit the album's box, thumbnails 64 x 64, piclens within 320.
    box = int(gallery.get("maxImageWidth")), int(gallery.get("maxImageHeight"))
    sources = {names[os.path.basename(p["FileName"])]: p for p in album["pictures"]}
    for w in webs:
        sw, sh = picture_size(sources[w]["FileName"])
        if sources[w].get("Rotation", 0) in (90, 270):
            sw, sh = sh, sw
        iw, ih = picture_size(os.path.join(folder, "images", w + ".jpg"))
        check(iw <= box[0] and ih <= box[1] and (iw == box[0] or ih == box[1])
              and abs(iw / ih - sw / sh) < 0.02, "%s: images/%s is %dx%d" % (what, w, iw, ih))
        check(picture_size(os.path.join(folder, "thumbs", w + ".jpg")) == (64, 64),
              "%s: thumbs/%s" % (what, w))
        pw, ph = picture_size(os.path.join(folder, "piclens_thumbs", w + ".jpg"))
        check(max(pw, ph) == 320 and abs(pw / ph - sw / sh) < 0.02,
              "%s: piclens_thumbs/%s is %dx%d" % (what, w, pw, ph))

    if publication:
        w, h, px = pixels(os.path.join(folder, "preview.jpg"))
        check((w, h) == (80, 80), "%s: preview.jpg is %dx%d" % (what, w, h))
        corners = [px[1][1], px[1][78], px[78][1], px[78][78]]
        check(all(min(c) >= 240 for c in corners), "%s: preview corners %s" % (what, corners))
        r, g, b = px[20][52]
        check(r > 150 and g < 110 and b < 110, "%s: the first picture's card shows %s" % (what, (r, g, b)))
        # The card picture (a warm grey) shows around the pictures.
        greys = [c for row in px for c in row
                 if 60 < c[0] < 235 and abs(c[0] - c[1]) < 40 and abs(c[1] - c[2]) < 50]
        check(len(greys) > 200, "%s: the card is hardly seen (%d pixels)" % (what, len(greys)))


# ---- the checks ----------------------------------------------------------------------------

work = tempfile.mkdtemp(prefix="albarix_album_publish_")
os.makedirs(OUT, exist_ok=True)
base_env = dict(os.environ, HOME=work, XDG_CONFIG_HOME=os.path.join(work, "config"),
                XDG_DATA_HOME=os.path.join(work, "data"), XDG_CACHE_HOME=os.path.join(work, "cache"),
                ALBARIX_REGISTRY_USER=os.path.join(work, "registry-user.reg"),
                ALBARIX_HOSTING_WEB_URL="", ALBARIX_HOSTING_ALBUM_URL="",
                ALBARIX_HOSTING_FALLBACK_FTP_HOST="")
PREVIEW_ROOT = os.path.join(base_env["XDG_DATA_HOME"], "AlbarixTmp")
red = make_picture("red beach.jpg", (800, 600), "#e02020")
green = make_picture("green.jpg", (600, 800), "#20c040")
blue = make_picture("blue.jpg", (500, 500), "#2040e0")
gold = make_picture("gold.jpg", (640, 480), "#d0a020")


def summer(folder="Summer", **kw):
    a = {"FolderName": folder, "Title": 'Tom & "Jerry" <at sea>', "NavPosition": 7,
         "PhotoDuration": 2.5,
         "pictures": [{"FileName": red, "Caption": "At the <b>sea</b>",
                       "Comments": "Line one\r\nline two"},
                      {"FileName": green, "Caption": "Fish & chips < 5"},
                      {"FileName": blue}, {"FileName": gold, "Caption": "\u00c9t\u00e9 \u2600"}]}
    a.update(kw)
    return a


ftp = hosting = None
try:
    # ---- a local folder: the tree, the data files, the preview, a second run ---------------
    local = os.path.join(work, "local")
    album = summer()
    r = publish(write_project("local", [{"ServerType": -1, "Folder": local, "albums": [album]}]),
                "--runs", "2")
    check_album_folder("local", os.path.join(local, "Summer"), album, True)
    second = r.run_lines(2)
    check(not [l for l in second if l.startswith("log: File exported")],
          "local: the second run sent %s" % [l for l in second if "exported" in l])
    check(not [p for p in os.listdir(os.path.join(local, "Summer")) if p.startswith(".ht")],
          "local: protection files without a hosting service")

    # The browser check on the real publication.
    b = subprocess.run([PY, BROWSER_CHECK, "--album", os.path.join(local, "Summer"), "--out",
                        os.path.join(OUT, "published")], capture_output=True, text=True,
                       timeout=600)
    check(b.returncode == 0, "browser check of the publication: %s %s" % (b.stdout[-2000:], b.stderr[-1000:]))

    # ---- a preview: into "test", no preview picture and no protection ----------------------
    r = publish(write_project("preview", [{"ServerType": -1, "Folder": local, "albums": [
        summer(PasswordEnabled=True, Logins="'ann'", Passwords="'pw'")]}]), "--preview")
    check_album_folder("preview", os.path.join(PREVIEW_ROOT, "test"), album, False)
    check(not [p for p in os.listdir(os.path.join(PREVIEW_ROOT, "test")) if p.startswith(".ht")],
          "preview: protection files")

    # ---- one session: rotation, rename after a preview -------------------------------------
    steps = os.path.join(work, "steps")
    project = write_project("steps", [{"ServerType": -1, "Folder": steps, "albums": [summer()]}])
    r = publish(project, "--runs", "4", "--set", "2", "green.jpg", "Rotation", "90",
                "--preview-at", "3", "--set", "4", "Summer node", "FolderName", "Winter")
    check(not r.values("error"), "steps: errors %s" % r.values("error"))
    sent = {n: [os.path.relpath(p, steps) for p in r.values("log: File exported", r.run_lines(n))]
            for n in (1, 2, 4)}
    check(len(sent[1]) > 9, "steps: the first run sent %s" % sent[1])
    check(sorted(sent[2]) == ["Summer/images/green.jpg", "Summer/piclens_thumbs/green.jpg",
                              "Summer/thumbs/green.jpg"], "steps: the rotation sent %s" % sent[2])
    pictures_sent = sorted(p for p in sent[4] if p.endswith(".jpg") and "/" in p[len("Winter/"):])
    check(pictures_sent == sorted("Winter/%s/%s.jpg" % (sub, w)
                                  for w in ("red_beach", "green", "blue", "gold")
                                  for sub in ("images", "thumbs", "piclens_thumbs")),
          "steps: after the rename and a preview the pictures sent were %s" % pictures_sent)
    winter = os.path.join(steps, "Winter")
    for w in ("red_beach", "green", "blue"):
        for sub in ("images", "thumbs", "piclens_thumbs"):
            check(os.path.exists(os.path.join(winter, sub, w + ".jpg")),
                  "steps: renamed folder lacks %s/%s.jpg" % (sub, w))

    # ---- protection: hosting host only; deleted once open ----------------------------------
    hosting = Peer([HOSTING_SERVER, os.path.join(work, "hosting.log")], os.path.join(work, "hosting.log"))
    os.makedirs(os.path.join(work, "ftp"), exist_ok=True)
    ftp = Peer([FTP_SERVER, os.path.join(work, "ftp"), os.path.join(work, "ftp.log"), "--user", "Ann",
                "--password", "pw"], os.path.join(work, "ftp.log"))
    # The site's start-up pages fail, so the fallback host (this server) is the hosting host.
    hosted_env = dict(base_env, ALBARIX_HOSTING_WEB_URL="http://127.0.0.1:%d/missing" % hosting.port,
                      ALBARIX_HOSTING_FALLBACK_FTP_HOST="127.0.0.1")
    ftp_common = {"Host": "127.0.0.1", "Port": ftp.port, "User": "Ann", "Passwd": "pw"}
    protected = summer(PasswordEnabled=True, Logins="'ann';'bob'", Passwords="'secret'")
    r = publish(write_project("hosted", [dict(ftp_common, ServerType=1, Folder="",
                                              albums=[protected])]), env=hosted_env)
    access = os.path.join(work, "ftp", "Summer", ".htaccess")
    check(os.path.exists(access) and open(access, "rb").read().startswith(
        b"AuthUserFile a/ann/Summer/.htpasswd\r\nAuthGroupFile /dev/null\r\n"),
        "hosted: .htaccess %r" % (open(access, "rb").read() if os.path.exists(access) else None))
    passwd = os.path.join(work, "ftp", "Summer", ".htpasswd")
    check(os.path.exists(passwd) and open(passwd, "rb").read()
          == b"ann:{SHA}5en6G6MezRroT3XKqkdPOmY/BfQ=\r\nbob:{SHA}2jmj7l5rSw0yVb/vlWAYkK/YBwk=\r\n",
          "hosted: .htpasswd")
    # The feed names the icon on the service's site.
    check_album_folder("hosted", os.path.join(work, "ftp", "Summer"), protected, True,
                       extra=(".htaccess", ".htpasswd"), page="index.php",
                       icon="http://127.0.0.1:%d/missing/i/albarix_cooliris.png" % hosting.port)

    r = publish(write_project("opened", [dict(ftp_common, ServerType=1, Folder="",
                                              albums=[summer(PasswordEnabled=False)])]), env=hosted_env)
    check(not os.path.exists(access) and not os.path.exists(passwd),
          "opened: protection files not deleted")

    # A local folder that kept the default host (the hosting FTP host) gets them too, naming
    # the service's root folder.
    ok_env = dict(base_env, ALBARIX_HOSTING_WEB_URL="http://127.0.0.1:%d/ok" % hosting.port)
    kept = os.path.join(work, "kept")
    r = publish(write_project("kept", [{"ServerType": -1, "Folder": kept, "User": "Bob",
                                        "albums": [protected]}]), env=ok_env)
    text = open(os.path.join(kept, "Summer", ".htaccess"), "rb").read() \
        if os.path.exists(os.path.join(kept, "Summer", ".htaccess")) else b""
    expected = ("AuthUserFile /srv/albums/b/bob/%s/.htpasswd\r\nAuthGroupFile /dev/null\r\n"
                "AuthName PasswdProtection\r\nAuthType Basic\r\n\r\nrequire valid-user\r\n"
                % os.path.join(kept, "Summer").strip("/")).encode()
    check(text == expected, "kept host: .htaccess %r, expected %r" % (text, expected))

    # An FTP server of the user's own: never protection files, whatever the album says.
    ftp.stop()
    shutil.rmtree(os.path.join(work, "ftp"))
    os.makedirs(os.path.join(work, "ftp"))
    ftp = Peer([FTP_SERVER, os.path.join(work, "ftp"), os.path.join(work, "ftp.log"), "--user", "Ann",
                "--password", "pw"], os.path.join(work, "ftp.log"))
    ftp_common["Port"] = ftp.port
    r = publish(write_project("own", [dict(ftp_common, ServerType=0, Folder="site", AutoMenu=True,
                                           albums=[protected, summer("Autumn", Title="Autumn")])]),
                env=hosted_env | {"ALBARIX_HOSTING_FALLBACK_FTP_HOST": "ftp.hosting.test"})
    names = stored(ftp)
    check(not [n for n in names if "/.ht" in n], "own FTP: protection files %s" % names)
    check("site/Summer/preview.jpg" in names and "site/Summer/gallery.xml.js" in names,
          "own FTP: stored %s" % names)

    # ---- the start page over php -S lists both albums ---------------------------------------
    site = os.path.join(work, "ftp", "site")
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        port = s.getsockname()[1]
    php = subprocess.Popen(["php", "-S", "127.0.0.1:%d" % port, "-t", site],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        page = None
        for _ in range(50):
            try:
                page = urllib.request.urlopen("http://127.0.0.1:%d/index.php" % port, timeout=5).read()
                break
            except OSError:
                time.sleep(0.1)
        text = (page or b"").decode("utf-8", "replace")
        check("Autumn" in text and "Tom &amp; &quot;Jerry&quot; &lt;at sea&gt;" in text,
              "start page: titles missing: %s" % text[:1500])
    finally:
        php.kill()
        php.wait()
finally:
    for peer in (ftp, hosting):
        if peer:
            peer.stop()
    shutil.rmtree(work, ignore_errors=True)

if failures:
    print("%d failures" % len(failures))
    sys.exit(1)
print("album publication checks passed")
