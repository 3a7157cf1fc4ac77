"""Publishes camera-like pictures through `albarix-harness picture` into a folder and reads the
outputs with exiftool, a reader that is not ours: the fitted picture keeps the make, model,
XMP, IPTC and ICC profile of its source and says orientation 1 (its pixels were turned
upright); the thumbnail carries no metadata at all. A damaged picture publishes nothing.
"""
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile

HARNESS, DATA = sys.argv[1], sys.argv[2]
failures = []


def check(cond, what):
    if not cond:
        failures.append(what)


def run(*args):
    return subprocess.run(list(args), capture_output=True, text=True, timeout=120)


def tags(path):
    r = run("exiftool", "-j", "-n", "-G0", path)
    return json.loads(r.stdout)[0] if r.returncode == 0 else {}


def groups(t):
    return {key.split(":", 1)[0] for key in t}


def write_icc(path):
    """A small display profile with one tag (its white point), written here."""
    white = struct.pack(">iii", 63190, 65536, 54061)
    tag = b"XYZ " + bytes(4) + white
    size = 128 + 4 + 12 + len(tag)
    header = struct.pack(">I4sI4s4s4s", size, b"none", 0x02100000, b"mntr", b"RGB ", b"XYZ ")
    header += bytes(12) + b"acsp" + bytes(28) + white + bytes(48)
    body = header + struct.pack(">I", 1) + b"wtpt" + struct.pack(">II", 144, len(tag)) + tag
    with open(path, "wb") as f:
        f.write(body)


work = tempfile.mkdtemp()
try:
    # A 96 x 64 picture (wider than high, so orientation 6 turns it) with the camera
    # picture's EXIF (orientation 6), XMP, IPTC and ICC profile.
    src = os.path.join(work, "camera.jpg")
    r = run(HARNESS, "scale", os.path.join(DATA, "camera-intel.jpg"), src, "SCALER_TESK_LINEAR", "96x64")
    check(r.returncode == 0, f"scale: {r.stderr}")
    icc = os.path.join(work, "display.icc")
    write_icc(icc)
    r = run("exiftool", "-q", "-overwrite_original", "-TagsFromFile",
            os.path.join(DATA, "camera-intel.jpg"), "-all:all", f"-ICC_Profile<={icc}", src)
    check(r.returncode == 0, f"exiftool copy: {r.stderr}")
    t = tags(src)
    check(t.get("EXIF:Orientation") == 6 and "IPTC" in groups(t) and "ICC_Profile" in groups(t),
          f"fixture lacks its metadata: {sorted(groups(t))}")

    cases = [
        # options, large size, thumbnail size
        ([], (512, 768), (64, 64)),  # enlarged to touch the box
        (["--box", "48x48", "--thumb", "32x24"], (32, 48), (32, 24)),
        (["--box", "48x48", "--rotation", "90", "--bw"], (48, 32), (64, 64)),
    ]
    for i, (options, large_size, thumb_size) in enumerate(cases):
        out = os.path.join(work, f"out{i}")
        r = run(HARNESS, "picture", src, out, *options)
        check(r.returncode == 0, f"{options}: exit {r.returncode}: {r.stderr}")
        large = tags(os.path.join(out, "images", "camera.jpg"))
        thumb = tags(os.path.join(out, "thumbs", "camera.jpg"))
        what = " ".join(options) or "defaults"
        check(large.get("EXIF:Orientation") == 1, f"{what}: orientation {large.get('EXIF:Orientation')}")
        check(large.get("XMP:Orientation") in (None, 1), f"{what}: XMP orientation {large.get('XMP:Orientation')}")
        check(large.get("EXIF:Make") == "Camerist", f"{what}: make {large.get('EXIF:Make')}")
        check(large.get("EXIF:Model") == "Model 7", f"{what}: model {large.get('EXIF:Model')}")
        for group in ("XMP", "IPTC", "ICC_Profile"):
            check(group in groups(large), f"{what}: large output lacks {group}")
        check(large.get("IPTC:City") == "Paris", f"{what}: IPTC city {large.get('IPTC:City')}")
        check((large.get("File:ImageWidth"), large.get("File:ImageHeight")) == large_size,
              f"{what}: large {large.get('File:ImageWidth')} x {large.get('File:ImageHeight')}")
        check((thumb.get("File:ImageWidth"), thumb.get("File:ImageHeight")) == thumb_size,
              f"{what}: thumb {thumb.get('File:ImageWidth')} x {thumb.get('File:ImageHeight')}")
        for group in ("EXIF", "XMP", "IPTC", "ICC_Profile", "Photoshop"):
            check(group not in groups(thumb), f"{what}: thumbnail carries {group}")

    # A damaged picture: nothing is written, the harness says so.
    bad = os.path.join(work, "broken.jpg")
    with open(bad, "wb") as f:
        f.write(b"\xff\xd8\xff\xe0 this is no picture")
    out = os.path.join(work, "bad")
    r = run(HARNESS, "picture", bad, out)
    check(r.returncode == 1, f"damaged picture: exit {r.returncode}")
    check("pending:" in r.stdout, f"damaged picture: {r.stdout}")
    written = [f for _, _, files in os.walk(out) for f in files] if os.path.isdir(out) else []
    check(not written, f"damaged picture wrote {written}")
finally:
    shutil.rmtree(work, ignore_errors=True)

for f in failures:
    print("FAIL:", f)
sys.exit(1 if failures else 0)
