"""Writes published album folders of the photo story, the image wall, the Media RSS album and
the slide show the way their publication lays them out, from the program's own data files and
pictures made here with GraphicsMagick. The browser check runs on such folders, and on folders
the program published just as well.
"""

import os
import shutil

import album_fixture as af

STORY_VIEWER = os.path.join("viewers", "photostory viewer.js")
WALL_VIEWER = os.path.join("viewers", "imagewall viewer.js")
SLIDE_VIEWER = os.path.join("viewers", "slideshow viewer.js")
RSS_FOLDER = "PicLens"


def twin_text(variable, text):
    return "var %s = %s;\r\n" % (variable, af.json.dumps(text, ensure_ascii=True))


def cdata(text):
    return "<![CDATA[" + text.replace("]]>", "]]]]><![CDATA[>") + "]]>"


def write_data(folder, name, root, variable=None):
    text = af.album_xml_text(root)
    af.write(os.path.join(folder, name), text.encode("utf-8"))
    if variable:
        af.write(os.path.join(folder, name + ".js"), twin_text(variable, text).encode("ascii"))
    return text


def page(data_dir, folder, page_path, values, version):
    with open(page_path, "rb") as f:
        af.write(os.path.join(folder, "index.html"), af.fill_page_template(f.read(), values, version))


def pictures_into(folder, work_dir, pictures, names, values, thumbs=None):
    """images/ fitted into the album's box; with thumbs=(w, h), thumbs/ cut from the centre."""
    os.makedirs(work_dir, exist_ok=True)
    os.makedirs(os.path.join(folder, "images"), exist_ok=True)
    if thumbs:
        os.makedirs(os.path.join(folder, "thumbs"), exist_ok=True)
    for p, name in zip(pictures, names):
        src = os.path.join(work_dir, name + "-source.jpg")
        af.make_picture(src, p.get("size", (800, 600)), p.get("colour", "#3060a0"))
        box = "%dx%d>" % (values["MaxImageWidth"], values["MaxImageHeight"])
        af.gm(src, "-resize", box, "-strip", os.path.join(folder, "images", name + ".jpg"))
        if thumbs:
            size = "%dx%d" % thumbs
            af.gm(src, "-resize", size + "^", "-gravity", "center", "-extent", size, "-strip",
                  os.path.join(folder, "thumbs", name + ".jpg"))


def menu_entry(folder, title, count):
    menu = af.Elem("MENUENTRY", [("TITLE", af.xml_escape(title)), ("NUMBEROFPHOTO", str(count))])
    write_data(folder, "menu_entry.xml", menu)


def preview(folder):
    af.gm("-size", "80x80", "xc:white", "-fill", "#cfc8b8", "-draw", "rectangle 18,14 62,70",
          "-strip", "-quality", "93", os.path.join(folder, "preview.jpg"))


def start(data_dir, folder, title, comments, pdp):
    template = os.path.join(data_dir, "Template", "Default")
    values = af.read_template(template)
    values.update(Title=title, Comments=comments, PDP=pdp)
    os.makedirs(folder, exist_ok=True)
    return template, values


def colour(values, name):
    return "0x" + af.hex_colour(values[name])


def make_story(data_dir, folder, work_dir, title, pictures, comments="", pdp="", version="1.0.0.1"):
    """A photo story: `pictures` as for album_fixture.make_album, "comments" per picture."""
    template, values = start(data_dir, folder, title, comments, pdp)
    af.copy_template_folder(template, folder)
    shutil.copyfile(os.path.join(data_dir, STORY_VIEWER), os.path.join(folder, "viewer.js"))
    page(data_dir, folder, os.path.join(template, "index.html"), values, version)
    root = af.Elem("PhotoStory", [
        ("frameColor", colour(values, "FrameColor")), ("textColor", colour(values, "TextColor")),
        ("cellDimension", "256"), ("scale", "65"), ("frameWidth", "20"), ("animDuration", "300")])
    names = [af.web_name(p["file"]) for p in pictures]
    for p, name in zip(pictures, names):
        image = root.add(af.Elem("Image"))
        image.add(af.Elem("Url", text=name + ".jpg"))
        image.add(af.Elem("Comment", text=cdata(p.get("comments", ""))))
        image.add(af.Elem("maxImageWidth", text=str(values["MaxImageWidth"])))
        image.add(af.Elem("maxImageHeight", text=str(values["MaxImageHeight"])))
    write_data(folder, "data.xml", root, "albarixDataXml")
    menu_entry(folder, title, len(pictures))
    pictures_into(folder, work_dir, pictures, names, values)
    preview(folder)
    return names


def wall_frame(width):
    return str(width // 4) if width >= 4 else ("1" if width >= 1 else "0")


def make_wall(data_dir, folder, work_dir, title, pictures, columns=4, lines=4, frame_width=6,
              comments="", pdp="", version="1.0.0.1"):
    template, values = start(data_dir, folder, title, comments, pdp)
    af.copy_template_folder(template, folder)
    shutil.copyfile(os.path.join(data_dir, WALL_VIEWER), os.path.join(folder, "viewer.js"))
    page(data_dir, folder, os.path.join(template, "index.html"), values, version)
    root = af.Elem("ImageWall", [
        ("cellDimension", str(values["MaxImageWidth"])), ("columns", str(columns)),
        ("lines", str(lines)), ("frameWidth", wall_frame(frame_width)),
        ("frameColor", colour(values, "FrameColor"))])
    names = [af.web_name(p["file"]) for p in pictures]
    for name in names:
        root.add(af.Elem("Image")).add(af.Elem("Url", text=name + ".jpg"))
    write_data(folder, "data.xml", root, "albarixDataXml")
    menu_entry(folder, title, len(pictures))
    pictures_into(folder, work_dir, pictures, names, values)
    preview(folder)
    return names


def make_rss(data_dir, folder, work_dir, title, pictures, comments="", pdp="", version="1.0.0.1"):
    """A Media RSS album: the program's "PicLens" folder, its page filled, the feed."""
    _, values = start(data_dir, folder, title, comments, pdp)
    viewer = os.path.join(data_dir, RSS_FOLDER)
    af.copy_template_folder(viewer, folder)
    page(data_dir, folder, os.path.join(viewer, "index.html"), values, version)
    rss = af.Elem("rss", [("xmlns:media", af.MEDIA_RSS), ("xmlns:atom", af.ATOM)])
    channel = rss.add(af.Elem("channel"))
    names = [af.web_name(p["file"]) for p in pictures]
    for name in names:
        item = channel.add(af.Elem("item"))
        item.add(af.Elem("title", text=name + ".jpg"))
        item.add(af.Elem("link", text=name + ".jpg"))
        item.add(af.Elem("media:content", [("url", "images/%s.jpg" % name)]))
        item.add(af.Elem("media:thumbnail", [("url", "thumbs/%s.jpg" % name)]))
    write_data(folder, "photos.rss", rss, "albarixPhotosRss")
    pictures_into(folder, work_dir, pictures, names, values, thumbs=(320, 240))
    preview(folder)
    return names


def make_slideshow(data_dir, folder, work_dir, title, pictures, comments="", pdp="",
                   version="1.0.0.1"):
    """A slide show: "images.ptm" lists the names the pictures are published under."""
    template, values = start(data_dir, folder, title, comments, pdp)
    af.copy_template_folder(template, folder)
    shutil.copyfile(os.path.join(data_dir, SLIDE_VIEWER), os.path.join(folder, "viewer.js"))
    page(data_dir, folder, os.path.join(template, "index.html"), values, version)
    names = [af.web_name(p["file"]) for p in pictures]
    listing = "".join("images/%s.jpg\r\n" % name for name in names)
    af.write(os.path.join(folder, "images.ptm"), listing.encode("cp1252"))
    af.write(os.path.join(folder, "images.ptm.js"), twin_text("albarixImagesPtm", listing).encode("ascii"))
    menu_entry(folder, title, len(pictures))
    pictures_into(folder, work_dir, pictures, names, values)
    preview(folder)
    return names
