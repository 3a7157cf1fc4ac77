"""Publishes projects holding a photo story, an image wall and a Media RSS album through
`albarix-harness publish` into local folders and to a pyftpdlib server on 127.0.0.1
(tests/albums/ftp_server.py), and checks from outside what each run sent: the story's data
file and page names, everything sent again on every run; the wall's frame and grid; the feed's
items, thumbnails and its states (nothing sent again when nothing changed; a protected album on
the hosting service sends its protection files); a template with a sub-folder published into a fresh local folder and as a
preview.

  check_harness_publish_kinds.py HARNESS SOURCE_DIR
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

HARNESS, SOURCE = sys.argv[1], sys.argv[2]
PY = "/usr/bin/python3"
FTP_SERVER = os.path.join(SOURCE, "tests", "albums", "ftp_server.py")
MEDIA = "{http://search.yahoo.com/mrss}"
failures = []


def check(cond, what):
    if not cond:
        failures.append(what)
        print("FAIL:", what, flush=True)
    return cond


def esc(text):
    return (text.replace("&", "&amp;").replace('"', "&quot;").replace("<", "&lt;")
            .replace(">", "&gt;").replace("\r", "&#13;").replace("\n", "&#10;"))


def field(name, value):
    if isinstance(value, bool):
        value = "TRUE" if value else "FALSE"
    return '<%s Value="%s"/>' % (name, esc(str(value)))


def picture_xml(path, comments="", rotation=0):
    return "<PhotoAlbum>%s%s%s%s</PhotoAlbum>" % (
        field("Name", "PhotoAlbum"), field("FileName", path), field("Comments", comments),
        field("Rotation", rotation))


def album_xml(kind, folder, pictures, **fields):
    parts = [field("Name", folder), field("FolderName", folder), field("FileName", "index.html"),
             field("FileExt", ".php")]
    parts += [field(k, v) for k, v in fields.items()]
    parts.append("<Children>%s</Children>" % "".join(pictures))
    return "<%s>%s</%s>" % (kind, "".join(parts), kind)


def write_project(path, target, albums):
    parts = [field("Name", "Server")] + [field(k, v) for k, v in target.items()]
    parts.append("<Children>%s</Children>" % "".join(albums))
    text = ('\ufeff<?xml version="1.0" encoding="UTF-8" standalone="no"?>\n<TKivo_Project>'
            + field("Name", "Kinds") + "<Root>" + field("Name", "Root") + "<Children><Server>"
            + "".join(parts) + "</Server></Children></Root></TKivo_Project>\n")
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)
    return path


def jpeg_size(path):
    with open(path, "rb") as f:
        data = f.read()
    i = 2
    while i < len(data):
        marker, length = data[i + 1], struct.unpack(">H", data[i + 2:i + 4])[0]
        if marker in (0xC0, 0xC1, 0xC2):
            h, w = struct.unpack(">HH", data[i + 5:i + 9])
            return w, h
        i += 2 + length
    return None


class Ftp:
    def __init__(self, root, log):
        self.root, self.log = root, log
        os.makedirs(root)
        open(log, "w").close()
        self.proc = subprocess.Popen(
            [PY, FTP_SERVER, root, log, "--user", "Ann", "--password", "pw"],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.port = int(self.proc.stdout.readline().split()[-1])

    def stored(self):
        with open(self.log, encoding="utf-8") as f:
            return sorted(l[len("stored "):].rstrip("\n") for l in f if l.startswith("stored "))

    def clear(self):
        open(self.log, "w").close()

    def stop(self):
        self.proc.kill()
        self.proc.wait()


def publish(work, project, *options, env=None):
    r = subprocess.run([HARNESS, "publish", project, *options], capture_output=True, text=True,
                       env=env, timeout=300)
    check(r.returncode == 0, "%s %s: exit %d: %s %s" % (os.path.basename(project), options,
                                                          r.returncode, r.stdout[-800:], r.stderr[-800:]))
    return r


def files_below(folder):
    return sorted(os.path.relpath(os.path.join(d, f), folder)
                  for d, _, names in os.walk(folder) for f in names)


work = tempfile.mkdtemp(prefix="albarix_kinds_")
env = dict(os.environ, HOME=work, XDG_CONFIG_HOME=os.path.join(work, "config"),
           XDG_DATA_HOME=os.path.join(work, "data"), XDG_CACHE_HOME=os.path.join(work, "cache"),
           ALBARIX_REGISTRY_USER=os.path.join(work, "registry-user.reg"),
           ALBARIX_HOSTING_FALLBACK_FTP_HOST="127.0.0.1")
ftp = Ftp(os.path.join(work, "ftp"), os.path.join(work, "ftp.log"))
pics = os.path.join(work, "pictures")
os.makedirs(pics)
for name, size in (("wide.jpg", "600x300"), ("tall.jpg", "300x600"), ("Crème.jpg", "400x400")):
    subprocess.run(["gm", "convert", "-size", size, "gradient:red-blue", os.path.join(pics, name)],
                   check=True)
WIDE, TALL, CREME = (os.path.join(pics, n) for n in ("wide.jpg", "tall.jpg", "Crème.jpg"))
FTP = {"Host": "127.0.0.1", "Port": ftp.port, "User": "Ann", "Passwd": "pw", "Folder": "site",
       "ServerType": 0, "PassiveMode": True}
COMMENT = "Crème brûlée ]]> 東京\r\nsecond line"

try:
    # ---- photo story -------------------------------------------------------------------------
    story = album_xml("Slide", "story", [picture_xml(CREME, COMMENT), picture_xml(WIDE)])
    project = write_project(os.path.join(work, "story.zarn"), FTP, [story])
    ftp.clear()
    publish(work, project, "--runs", "2", env=env)
    # The site's main menu goes with a target's first publication only; the story's own files
    # go on every run.
    sent = [f for f in ftp.stored() if f.startswith("site/story/")]
    once = sorted(set(sent))
    check(sent == sorted(once + once), "story: not everything sent twice: %s" % sent)
    check("site/story/index.php" in once, "story: FTP page is not index.php: %s" % once)
    data = open(os.path.join(ftp.root, "site/story/data.xml"), "rb").read()
    root = ET.fromstring(data)
    check(list(root.attrib.items())[2:] == [("cellDimension", "256"), ("scale", "65"),
                                            ("frameWidth", "20"), ("animDuration", "300")],
          "story: root attributes %s" % root.attrib)
    check(COMMENT.replace("]]>", "]]]]><![CDATA[>").encode("utf-8") in data,
          "story: comment not once in UTF-8 with its ]]> split")
    check(root.find("Image/Comment").text == COMMENT.replace("\r\n", "\n"),
          "story: comment reads back as %r" % root.find("Image/Comment").text)
    local = os.path.join(work, "story-local")
    publish(work, write_project(os.path.join(work, "story-local.zarn"),
                                {"ServerType": -1, "Folder": local}, [story]), env=env)
    check(os.path.isfile(os.path.join(local, "story", "index.html")), "story: local page not .html")

    # ---- image wall --------------------------------------------------------------------------
    for width, written in ((20, "5"), (7, "1"), (3, "1"), (0, "0")):
        out = os.path.join(work, "wall-%d" % width)
        wall = album_xml("ImageWall", "wall", [picture_xml(WIDE), picture_xml(TALL)],
                         FrameWidth=width)
        publish(work, write_project(out + ".zarn", {"ServerType": -1, "Folder": out}, [wall]), env=env)
        root = ET.parse(os.path.join(out, "wall", "data.xml")).getroot()
        check(root.get("frameWidth") == written, "wall %d: frameWidth %s" % (width, root.get("frameWidth")))
        check(all(len(i) == 1 and i[0].tag == "Url" for i in root.findall("Image")),
              "wall %d: an Image without exactly one Url" % width)
    out = os.path.join(work, "wall-new")
    new_wall = "<ImageWall>%s%s<Children>%s</Children></ImageWall>" % (
        field("Name", "ImageWall"), field("FolderName", "fresh"), picture_xml(WIDE))
    publish(work, write_project(out + ".zarn", {"ServerType": -1, "Folder": out}, [new_wall]), env=env)
    root = ET.parse(os.path.join(out, "fresh", "data.xml")).getroot()
    check((root.get("columns"), root.get("lines"), root.get("frameWidth")) == ("4", "4", "1"),
          "new wall: %s" % root.attrib)

    # ---- Media RSS album ---------------------------------------------------------------------
    def feed(protected=False):
        return album_xml("Piclens", "feed", [picture_xml(WIDE), picture_xml(TALL)],
                         PasswordEnabled=protected, Logins="'ann'" if protected else "")
    ftp.clear()
    project = write_project(os.path.join(work, "feed.zarn"), FTP, [feed()])
    publish(work, project, "--runs", "2", env=env)
    sent = ftp.stored()
    check(len(sent) == len(set(sent)), "feed: something sent on the unchanged second run: %s" % sent)
    rss = ET.parse(os.path.join(ftp.root, "site/feed/photos.rss")).getroot()
    check(rss.find(".//{http://www.w3.org/2005/Atom}icon") is None, "feed: atom:icon written")
    items = rss.findall("channel/item")
    check([[c.tag for c in i] for i in items] == [["title", "link", MEDIA + "content", MEDIA + "thumbnail"]] * 2,
          "feed: item children %s" % [[c.tag for c in i] for i in items])
    for name in ("wide.jpg", "tall.jpg"):
        size = jpeg_size(os.path.join(ftp.root, "site/feed/thumbs", name))
        check(size == (320, 240), "feed: thumbs/%s is %s" % (name, size))
    # The hosting service: a target whose host is the hosting FTP host.
    ftp.clear()
    hosting = dict(FTP, ServerType=1, Folder="")
    project = write_project(os.path.join(work, "feed-hosting.zarn"), hosting, [feed()])
    publish(work, project, env=env)
    write_project(project, hosting, [feed(protected=True)])
    ftp.clear()
    publish(work, project, env=env)
    check({"feed/.htaccess", "feed/.htpasswd"} <= set(ftp.stored()),
          "feed: protection on sent %s" % ftp.stored())

    # ---- a template with a sub-folder --------------------------------------------------------
    data_dir = os.path.join(os.path.dirname(HARNESS), "data")
    template = os.path.join(data_dir, "Template", "KindsCheck")
    shutil.rmtree(template, ignore_errors=True)
    shutil.copytree(os.path.join(data_dir, "Template", "Default"), template)
    os.makedirs(os.path.join(template, "fonts", "latin"))
    with open(os.path.join(template, "fonts", "latin", "a.woff2"), "wb") as f:
        f.write(b"font")
    try:
        for preview in (False, True):
            out = os.path.join(work, "sub-%s" % preview)
            story = album_xml("Slide", "story", [picture_xml(WIDE)], TemplatePath="KindsCheck")
            project = write_project(out + ".zarn", {"ServerType": -1, "Folder": out}, [story])
            r = publish(work, project, *(["--preview"] if preview else []), env=env)
            written = r.stdout.split("address: ")[-1].split("\n")[0] if preview else out
            folder = os.path.join(written, "test") if preview else os.path.join(out, "story")
            if preview and not os.path.isdir(folder):
                folder = os.path.join(os.path.dirname(written), "test")
            check(os.path.isfile(os.path.join(folder, "fonts", "latin", "a.woff2")),
                  "sub-folder template (preview %s): %s" % (preview, files_below(os.path.dirname(folder))))
    finally:
        shutil.rmtree(template, ignore_errors=True)
finally:
    ftp.stop()
    shutil.rmtree(work, ignore_errors=True)

print("%d failure(s)" % len(failures))
sys.exit(1 if failures else 0)
