"""Projects published through `albarix-harness publish`: project files written the way the
program saves them (one element per node named by its kind, one element per field with its
value in attributes, colours as R, G, B, A, the children inside "Children"), pictures and
clips to fill them, and the harness run in a home of its own.

    albums = [node("Album", {"Name": "summer", "Title": "Summer"}, [picture("/p/a.jpg")])]
    publish(harness, work, write_project(path, {"ServerType": -1, "Folder": "/site"}, albums))
"""

import os
import subprocess


def esc(text):
    return (text.replace("&", "&amp;").replace('"', "&quot;").replace("<", "&lt;")
            .replace(">", "&gt;").replace("\r", "&#13;").replace("\n", "&#10;"))


def field(name, value):
    if isinstance(value, tuple):
        return '<%s R="%d" G="%d" B="%d" A="%d"/>' % ((name,) + value)
    if isinstance(value, bool):
        value = "TRUE" if value else "FALSE"
    return '<%s Value="%s"/>' % (name, esc(str(value)))


def node(kind, fields, children=()):
    """The element of one node: its fields in the order given, then its children."""
    parts = [field(k, v) for k, v in fields.items()]
    if children:
        parts.append("<Children>%s</Children>" % "".join(children))
    return "<%s>%s</%s>" % (kind, "".join(parts), kind)


def picture(path, **fields):
    return node("PhotoAlbum", dict({"Name": "PhotoAlbum", "FileName": path}, **fields))


def write_project(path, target, albums):
    """A project of one publish target (its fields) holding `albums` (node elements)."""
    server = node("Server", dict({"Name": "Server"}, **target), albums)
    text = ('\ufeff<?xml version="1.0" encoding="UTF-8" standalone="no"?>\n<TKivo_Project>'
            + field("Name", "Check") + "<Root>" + field("Name", "Root") + "<Children>" + server
            + "</Children></Root></TKivo_Project>\n")
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)
    return path


def make_picture(path, size, colour):
    """A JPEG of `size` (w, h) with a gradient from `colour` to white."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    subprocess.run(["gm", "convert", "-size", "%dx%d" % size, "gradient:%s-white" % colour,
                    "-quality", "90", path], check=True)
    return path


def make_clip(path, seconds=1, size="160x120"):
    """A clip with a test picture and a tone."""
    subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                    "testsrc=duration=%g:size=%s" % (seconds, size), "-f", "lavfi", "-i",
                    "sine=duration=%g" % seconds, "-shortest", path], check=True)
    return path


def publish(harness, work, project):
    """Publishes `project` with settings, work files and registry of its own below `work`;
    raises when the harness fails."""
    env = dict(os.environ, HOME=work, XDG_CONFIG_HOME=os.path.join(work, "config"),
               XDG_DATA_HOME=os.path.join(work, "data"), XDG_CACHE_HOME=os.path.join(work, "cache"),
               ALBARIX_REGISTRY_USER=os.path.join(work, "registry-user.reg"))
    run = subprocess.run([harness, "publish", project], capture_output=True, text=True, env=env,
                         timeout=600)
    if run.returncode != 0:
        raise RuntimeError("publishing %s failed (%d): %s %s" % (
            project, run.returncode, run.stdout[-1500:], run.stderr[-1500:]))
    return run.stdout
