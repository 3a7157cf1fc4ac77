"""Writes a published photo album folder the way the album's publication lays it out, from the
program's own data files (template, viewer) and pictures made here with GraphicsMagick.

The browser, start-page and Lighthouse checks run on such folders; they take a folder that the
program published just as well.
"""

import json
import os
import re
import shutil
import subprocess
import xml.etree.ElementTree as ET

GM = "gm"
VIEWER_SOURCE = os.path.join("viewers", "photo viewer.js")
TWIN_GLOBAL = "albarixGalleryXml"
# Names of the template folder that the album fills or draws itself instead of copying them.
NOT_COPIED = {"index.html", "template.xml", "preview.jpg"}
MEDIA_RSS = "http://search.yahoo.com/mrss"
ATOM = "http://www.w3.org/2005/Atom"


class Elem:
    """One element of an album data file: attributes in the order added, children or a text."""

    def __init__(self, name, attrs=(), text="", markup=False):
        self.name = name
        self.attrs = list(attrs)
        self.items = []
        self.text = text
        self.markup = markup

    def add(self, child):
        self.items.append(child)
        return child


def is_well_formed_fragment(text):
    try:
        ET.fromstring("<x>" + text + "</x>")
        return True
    except ET.ParseError:
        return False


def escape_text(text):
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


def xml_escape(text):
    """The album's escape of titles: "&", "<", ">", the double quote and "'", in that order."""
    for old, new in (("&", "&amp;"), ("<", "&lt;"), (">", "&gt;"), ('"', "&quot;"), ("'", "&#39;")):
        text = text.replace(old, new)
    return text


def album_xml_text(root):
    """The album data-file form: BOM, declaration, one element per line, CR LF, no indentation,
    values as given; a caption or comment stays markup only when it is well-formed."""
    out = ['\ufeff<?xml version="1.0" encoding="UTF-8" standalone="no"?>\r\n']

    def put(e):
        tag = "<" + e.name + "".join(' %s="%s"' % (k, v) for k, v in e.attrs)
        if not e.items and not e.text:
            out.append(tag + "/>\r\n")
            return
        out.append(tag + ">")
        if e.text:
            keep = not e.markup or is_well_formed_fragment(e.text)
            out.append(e.text if keep else escape_text(e.text))
        if not e.items:
            out.append("</%s>\r\n" % e.name)
            return
        out.append("\r\n")
        for c in e.items:
            put(c)
        out.append("</%s>\r\n" % e.name)

    put(root)
    return "".join(out)


def twin_text(xml_text):
    """The "gallery.xml.js" twin: the same text as one JSON string, plain ASCII."""
    return "var %s = %s;\r\n" % (TWIN_GLOBAL, json.dumps(xml_text, ensure_ascii=True))


def web_name(file_name):
    """The picture's base name through Windows-1252, every other character than letters,
    digits, "_" and "-" made "_"."""
    base = os.path.splitext(os.path.basename(file_name))[0]
    base = base.encode("cp1252", errors="replace").decode("cp1252")
    return re.sub(r"[^A-Za-z0-9_-]", "_", base)


def fill_page_template(page, values, version):
    """The index page with its placeholders replaced in their order, without regard to letter
    case, written as UTF-8 with a BOM and CR LF lines. The user's texts are escaped as element
    text, the only place our templates hold them."""
    if page.startswith(b"\xef\xbb\xbf"):
        text = page[3:].decode("utf-8")
    elif page.startswith((b"\xff\xfe", b"\xfe\xff")):
        text = page.decode("utf-16")
    else:
        text = page.decode("cp1252", errors="replace")
    lines = re.split(r"\r\n|\r|\n", text)
    if lines and lines[-1] == "":
        lines.pop()
    text = "".join(line + "\r\n" for line in lines)
    steps = [
        ("charset=iso-8859-1", "charset=utf-8"),
        ("%TITLE%", escape_text(values["Title"])),
        ("%COMMENTS%", escape_text(values["Comments"])),
        ("%PDP%", escape_text(values["PDP"])),
        ("%TEXTCOLOR%", hex_colour(values["TextColor"])),
        ("%WIDTH%", str(values["MaxImageWidth"])),
        ("%HEIGHT%", str(values["MaxImageHeight"])),
        ("%BACKCOLOR%", hex_colour(values["BGColor"])),
        ("%Zarn_VERSION%", version),
    ]
    for find, replace in steps:
        text = re.sub(re.escape(find), lambda m, r=replace: r, text, flags=re.IGNORECASE)
    return b"\xef\xbb\xbf" + text.encode("utf-8")


def hex_colour(rgba):
    return "%02X%02X%02X" % tuple(rgba[:3])


def read_template(folder):
    """The album values that choosing the template sets (missing elements keep the defaults)."""
    values = {
        "TextColor": (255, 255, 255, 255),
        "BGColor": (0, 0, 0, 255),
        "CaptionTextColor": (255, 255, 255, 255),
        "FrameColor": (255, 255, 255, 255),
        "FrameWidth": 20,
        "StagePadding": 40,
        "ThumbnailColumns": 3,
        "ThumbnailRows": 3,
        "NavPosition": "left",
        "EnableRigthClickOpen": True,
        "MaxImageWidth": 768,
        "MaxImageHeight": 768,
    }
    root = ET.parse(os.path.join(folder, "template.xml")).getroot()
    for e in root:
        if e.tag not in values:
            continue
        old = values[e.tag]
        if isinstance(old, tuple):
            values[e.tag] = tuple(int(e.get(k)) for k in ("R", "G", "B", "A"))
        elif isinstance(old, bool):
            values[e.tag] = e.get("Value", "").upper() == "TRUE"
        elif isinstance(old, int):
            values[e.tag] = int(e.get("Value"))
        else:
            values[e.tag] = e.get("Value", "")
    word = values["NavPosition"].upper()
    values["NavPosition"] = {"BOTTOM": 0, "RIGHT": 2, "TOP": 3}.get(word, 1)
    return values


def copy_template_folder(src, dst):
    for name in sorted(os.listdir(src)):
        path = os.path.join(src, name)
        if os.path.isdir(path):
            copy_template_folder(path, os.path.join(dst, name))
        elif name not in NOT_COPIED:
            os.makedirs(dst, exist_ok=True)
            shutil.copyfile(path, os.path.join(dst, name))


def gm(*args):
    subprocess.run([GM, "convert", *args], check=True)


def make_picture(path, size, colour):
    """A picture with a gradient, so that a crop or a squeeze shows."""
    w, h = size
    gm("-size", "%dx%d" % (h, w), "gradient:%s-white" % colour, "-rotate", "90",
       "-fill", "black", "-draw", "circle %d,%d %d,%d" % (w // 2, h // 2, w // 2, h // 2 + min(w, h) // 6),
       "-strip", "-quality", "85", path)


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def make_album(data_dir, folder, work_dir, title, pictures, comments="", pdp="",
               photo_duration=5.0, preview_run=False, version="1.0.0.1"):
    """Writes the album into `folder`. `pictures`: dicts with "file" (the picture's file name),
    "caption", "comments", "size" (w, h) and "colour". Answers the album's web names in order."""
    template = os.path.join(data_dir, "Template", "Default")
    values = read_template(template)
    values.update(Title=title, Comments=comments, PDP=pdp)
    os.makedirs(folder, exist_ok=True)

    copy_template_folder(template, folder)
    shutil.copyfile(os.path.join(data_dir, VIEWER_SOURCE), os.path.join(folder, "viewer.js"))
    with open(os.path.join(template, "index.html"), "rb") as f:
        write(os.path.join(folder, "index.html"), fill_page_template(f.read(), values, version))

    nav = {0: "bottom", 1: "left", 2: "right", 3: "top"}.get(values["NavPosition"], "left")
    gallery = Elem("simpleviewerGallery", [
        ("maxImageWidth", str(values["MaxImageWidth"])),
        ("maxImageHeight", str(values["MaxImageHeight"])),
        ("textColor", "0x" + hex_colour(values["TextColor"])),
        ("frameColor", "0x" + hex_colour(values["FrameColor"])),
        ("bgColor", "0x" + hex_colour(values["BGColor"])),
        ("captionTextColor", "0x" + hex_colour(values["CaptionTextColor"])),
        ("frameWidth", str(values["FrameWidth"])),
        ("stagePadding", str(values["StagePadding"])),
        ("thumbnailColumns", str(values["ThumbnailColumns"])),
        ("thumbnailRows", str(values["ThumbnailRows"])),
        ("navPosition", nav),
        ("title", xml_escape(title)),
        ("enableRightClickOpen", "true" if values["EnableRigthClickOpen"] else "false"),
        ("backgroundImagePath", ""),
        ("imagePath", ""),
        ("thumbPath", ""),
        ("photoDuration", str(round(photo_duration * 1000))),
    ])
    rss = Elem("rss", [("xmlns:media", MEDIA_RSS), ("xmlns:atom", ATOM)])
    channel = rss.add(Elem("channel"))
    names = []
    for p in pictures:
        name = web_name(p["file"])
        names.append(name)
        image = gallery.add(Elem("image"))
        image.add(Elem("filename", text=name + ".jpg"))
        image.add(Elem("Caption", text=p.get("caption", ""), markup=True))
        image.add(Elem("Comments", text=p.get("comments", "").replace("\r\n", "\n"), markup=True))
        item = channel.add(Elem("item"))
        item.add(Elem("title", text=name + ".jpg"))
        item.add(Elem("link", text=name + ".jpg"))
        item.add(Elem("media:content", [("url", "images/%s.jpg" % name)]))
        item.add(Elem("media:thumbnail", [("url", "piclens_thumbs/%s.jpg" % name)]))
    gallery_text = album_xml_text(gallery)
    write(os.path.join(folder, "gallery.xml"), gallery_text.encode("utf-8"))
    write(os.path.join(folder, "gallery.xml.js"), twin_text(gallery_text).encode("ascii"))
    menu = Elem("MENUENTRY", [("TITLE", xml_escape(title)), ("NUMBEROFPHOTO", str(len(pictures)))])
    write(os.path.join(folder, "menu_entry.xml"), album_xml_text(menu).encode("utf-8"))
    write(os.path.join(folder, "photos.rss"), album_xml_text(rss).encode("utf-8"))

    os.makedirs(work_dir, exist_ok=True)
    for sub in ("images", "thumbs", "piclens_thumbs"):
        os.makedirs(os.path.join(folder, sub), exist_ok=True)
    # The later of two pictures with the same web name wins, as in a publication.
    for p, name in zip(pictures, names):
        src = os.path.join(work_dir, name + "-source.jpg")
        make_picture(src, p.get("size", (800, 600)), p.get("colour", "#3060a0"))
        box = "%dx%d>" % (values["MaxImageWidth"], values["MaxImageHeight"])
        gm(src, "-resize", box, "-strip", os.path.join(folder, "images", name + ".jpg"))
        gm(src, "-resize", "64x64^", "-gravity", "center", "-extent", "64x64", "-strip",
           os.path.join(folder, "thumbs", name + ".jpg"))
        gm(src, "-resize", "320x320>", "-strip", os.path.join(folder, "piclens_thumbs", name + ".jpg"))
    if not preview_run:
        gm("-size", "80x80", "xc:white", "-fill", "#cfc8b8", "-draw", "rectangle 18,14 62,70",
           "-strip", "-quality", "93", os.path.join(folder, "preview.jpg"))
    return names
