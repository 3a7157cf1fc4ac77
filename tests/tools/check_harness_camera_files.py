"""Pictures as cameras and tools write them, loaded, thumbnailed and published through the
harness: Targas, TIFFs of every orientation whose directories lie after the picture data (as
GraphicsMagick and libtiff's tiffset write them, one of them big-endian), PSD and Netpbm
files, a JPEG stored sideways whose XMP exiftool wrote in attribute form, and small DNG files
written here with orientations 6 and 8. Each must load, give an upright thumbnail (cached, and
in the thumbnail grid rendered headless), and publish at its upright size with the pixels GraphicsMagick's -auto-orient shows (for the DNG,
with its bright corner where the turn puts it); each published copy says orientation 1 or
nothing in EXIF and in XMP (element or attribute) and keeps its camera and date.
"""
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_harness_render import read_png  # noqa: E402

HARNESS = sys.argv[1]
failures = []


def check(cond, what):
    if not cond:
        failures.append(what)


work = tempfile.mkdtemp()
env = dict(os.environ, XDG_CACHE_HOME=os.path.join(work, "cache"),
           XDG_CONFIG_HOME=os.path.join(work, "config"), XDG_DATA_HOME=os.path.join(work, "data"),
           ALBARIX_REGISTRY_USER=os.path.join(work, "registry-user.reg"))


def run(*args, **kw):
    return subprocess.run(list(args), capture_output=True, timeout=120, env=env, **kw)


def fields(result):
    text = result.stdout.decode(errors="replace")
    return dict(line.split(": ", 1) for line in text.splitlines() if ": " in line)


def rgb(path, *options):
    """GraphicsMagick's decode: width, height and R, G, B bytes."""
    ppm = run("gm", "convert", path, *options, "-depth", "8", "ppm:-").stdout
    fields_ = ppm.split(maxsplit=4)
    if len(fields_) < 5 or fields_[0] != b"P6":
        return 0, 0, b""
    return int(fields_[1]), int(fields_[2]), fields_[4]


def mean_difference(a, b):
    return sum(abs(x - y) for x, y in zip(a, b)) / max(1, len(a))


# ---- fixtures ----

W, H = 200, 150  # 90,000 bytes of RGB: a TIFF's directory lands after 64 KiB of data


def pattern_ppm(path):
    """Four quarters of clearly different colours over soft gradients: any turn or mirror shows."""
    data = bytearray()
    for y in range(H):
        for x in range(W):
            q = (x >= W // 2) + 2 * (y >= H // 2)
            base = [(220, 40, 40), (40, 200, 40), (40, 40, 220), (230, 230, 60)][q]
            data += bytes(min(255, c + (x + y) // 8) for c in base)
    with open(path, "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (W, H) + data)


def dng(path, orientation, width=64, height=48):
    """A minimal uncompressed DNG: 16-bit RGGB photosites, the top left quarter bright."""
    def entry(tag, kind, count, value):
        return (tag, kind, count, value)
    make, model, date = b"Camerist\0", b"Model 7\0", b"2011:07:09 10:20:30\0"
    rows = bytearray()
    for y in range(height):
        for x in range(width):
            rows += struct.pack("<H", 50000 if x < width // 2 and y < height // 2 else 3000)
    # Layout: header, photosites, the long values, then the directory (as libtiff writes it).
    blob = bytearray(b"II*\0\0\0\0\0")
    strip = len(blob)
    blob += rows
    extra = {}
    for name, value in (("make", make), ("model", model), ("date", date),
                        ("unique", model)):
        extra[name] = len(blob)
        blob += value + (b"\0" if len(value) % 2 else b"")
    entries = [
        entry(254, 4, 1, 0), entry(256, 4, 1, width), entry(257, 4, 1, height),
        entry(258, 3, 1, 16), entry(259, 3, 1, 1), entry(262, 3, 1, 32803),
        entry(271, 2, len(make), extra["make"]), entry(272, 2, len(model), extra["model"]),
        entry(273, 4, 1, strip), entry(274, 3, 1, orientation), entry(277, 3, 1, 1),
        entry(278, 4, 1, height), entry(279, 4, 1, len(rows)), entry(284, 3, 1, 1),
        entry(306, 2, len(date), extra["date"]),
        entry(33421, 3, 2, (2, 2)), entry(33422, 1, 4, (0, 1, 1, 2)),
        entry(50706, 1, 4, (1, 4, 0, 0)), entry(50708, 2, len(model), extra["unique"]),
    ]
    ifd = len(blob)
    blob[4:8] = struct.pack("<I", ifd)
    blob += struct.pack("<H", len(entries))
    for tag, kind, count, value in entries:
        if kind == 3 and isinstance(value, tuple):
            field = struct.pack("<HH", *value)
        elif kind == 1 and isinstance(value, tuple):
            field = bytes(value)
        elif kind == 3:
            field = struct.pack("<HH", value, 0)
        else:
            field = struct.pack("<I", value)
        blob += struct.pack("<HHI", tag, kind, count) + field
    blob += struct.pack("<I", 0)
    with open(path, "wb") as f:
        f.write(blob)


def turned_quarter(orientation):
    """Where the stored top left quarter shows once the picture stands upright."""
    return {1: "top left", 3: "bottom right", 6: "top right", 8: "bottom left"}[orientation]


def quarter_means(data, w, h):
    means = {}
    for name, (x0, y0) in {"top left": (0, 0), "top right": (w // 2, 0),
                           "bottom left": (0, h // 2), "bottom right": (w // 2, h // 2)}.items():
        total = n = 0
        for y in range(y0 + h // 8, y0 + h // 2 - h // 8):
            for x in range(x0 + w // 8, x0 + w // 2 - w // 8):
                i = 3 * (y * w + x)
                total += sum(data[i:i + 3])
                n += 3
        means[name] = total / n
    return means


try:
    ppm = os.path.join(work, "source.ppm")
    pattern_ppm(ppm)
    camera = ["-s", "271", "Camerist"], ["-s", "272", "Model 7"], ["-s", "306", "2011:07:09 10:20:30"]
    cases = []  # (file, camera and date expected, DNG orientation or None)

    for name, coder in (("plain.tga", ""), ("rle.tga", "-compress RLE"), ("layers.psd", ""),
                        ("colour.ppm", ""), ("grey.ppm", "pgm:")):
        path = os.path.join(work, name)
        options = coder.split() if coder.startswith("-") else []
        target = coder + path if coder.endswith(":") else path
        check(run("gm", "convert", ppm, *options, target).returncode == 0, f"gm wrote {name}")
        cases.append((path, False, None))

    for number, name in enumerate(("TopLeft", "TopRight", "BottomRight", "BottomLeft", "LeftTop",
                                   "RightTop", "RightBottom", "LeftBottom"), start=1):
        path = os.path.join(work, f"orientation{number}.tif")
        endian = ["-endian", "MSB"] if number == 6 else []
        run("gm", "convert", ppm, "-compress", "None", *endian, "-orient", name, path)
        for args in camera:
            run("tiffset", *args, path)
        with open(path, "rb") as f:
            head = f.read(8)
        first = struct.unpack(">I" if head[:2] == b"MM" else "<I", head[4:8])[0]
        check(first > 65536, f"{path}: the directory lies at {first}, not after the data")
        cases.append((path, True, None))

    # Stored sideways: wider than high, turned by EXIF orientation 6, whose XMP (written in
    # attribute form, as editing tools do) says 6 as well.
    sideways = os.path.join(work, "sideways.jpg")
    run("gm", "convert", ppm, "-quality", "95", sideways)
    r = run("exiftool", "-q", "-overwrite_original", "-api", "Compact=Shorthand", "-n",
            "-Orientation=6", "-XMP-tiff:Orientation=6", "-XMP-exif:ExifImageWidth=200",
            "-XMP-exif:ExifImageHeight=150", "-Make=Camerist", "-Model=Model 7",
            "-DateTimeOriginal=2011:07:09 10:20:30", sideways)
    check(r.returncode == 0, f"exiftool: {r.stderr}")
    xmp = run("exiftool", "-b", "-XMP", sideways).stdout.decode()
    check("tiff:Orientation='6'" in xmp, f"the fixture's XMP is not in attribute form: {xmp[:300]}")
    cases.append((sideways, True, None))

    for orientation in (6, 8):
        path = os.path.join(work, f"portrait{orientation}.dng")
        dng(path, orientation)
        cases.append((path, True, orientation))

    # ---- load, thumbnail, publish ----
    published = []
    for path, dated, raw_orientation in cases:
        name = os.path.basename(path)
        r = run(HARNESS, "load", path)
        check(r.returncode == 0 and fields(r).get("result") == "LOAD_SUCCESS",
              f"{name}: load {r.stdout} {r.stderr}")
        if raw_orientation is None:
            w, h, expected = rgb(path, "-auto-orient")
        else:
            w, h, expected = 48, 64, None
        r = run(HARNESS, "thumb", path)
        thumb = fields(r).get("size", "0 x 0").split(" x ")
        check(r.returncode == 0 and (int(thumb[0]) > int(thumb[1])) == (w > h),
              f"{name}: thumbnail {fields(r).get('size')} for an upright {w} x {h}")
        out = os.path.join(work, "out-" + name)
        r = run(HARNESS, "picture", path, out, "--box", f"{w}x{h}", "--thumb", "0x0")
        check(r.returncode == 0, f"{name}: publish {r.stdout} {r.stderr}")
        large = os.path.join(out, "images", os.path.splitext(name)[0] + ".jpg")
        if not os.path.isfile(large):
            failures.append(f"{name}: nothing published")
            continue
        got_w, got_h, got = rgb(large)
        check((got_w, got_h) == (w, h), f"{name}: published {got_w} x {got_h}, upright {w} x {h}")
        if expected is not None and (got_w, got_h) == (w, h):
            difference = mean_difference(got, expected)
            check(difference < 4, f"{name}: pixels differ from -auto-orient by {difference:.1f}")
        elif expected is None:
            means = quarter_means(got, got_w, got_h)
            brightest = max(means, key=means.get)
            check(brightest == turned_quarter(raw_orientation),
                  f"{name}: the bright corner is {brightest}, {means}")
        published.append((name, large, dated))

    # The thumbnail grid draws the portrait pictures standing: an album of them rendered
    # headless, each cell's picture found as the pixels that are not the black background
    # (a cell may stand lifted by 10 pixels), with a DNG's bright quarter where its turn puts it.
    grid = [os.path.join(work, n) for n in ("portrait6.dng", "portrait8.dng", "orientation6.tif",
                                           "sideways.jpg")]
    project = os.path.join(work, "grid.zarn")
    with open(project, "w") as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n<TKivo_Project><Name Value="Grid"/>'
                '<Root><Name Value="Root"/><Children><TKivo_Clip><Name Value="Target"/><Children>'
                '<BoxList><Name Value="Portraits"/><Children>'
                + "".join(f'<PhotoBoxList><Name Value="p{i}"/><FileName Value="{path}"/>'
                          '</PhotoBoxList>' for i, path in enumerate(grid))
                + '</Children></BoxList></Children></TKivo_Clip></Children></Root></TKivo_Project>')
    png = os.path.join(work, "grid.png")
    r = run(HARNESS, "render-album", project, png, "400", "300")
    check(r.returncode == 0, f"render-album: {r.stdout} {r.stderr}")
    cells = [line.split() for line in r.stdout.decode().splitlines() if len(line.split()) == 6]
    check(len(cells) == len(grid), f"render-album drew {len(cells)} cells: {r.stdout}")
    rows = read_png(png) if r.returncode == 0 else []
    for index, path, x0, y0, x1, y1 in cells:
        x0, y0, x1, y1 = int(x0) + 2, int(y0) - 10, int(x1) - 2, int(y1) - 2
        lit = [(x, y) for y in range(max(0, y0), y1) for x in range(x0, x1)
               if max(rows[y][x][:3]) > 40 and rows[y][x][:3] != (240, 240, 240)]
        if not lit:
            failures.append(f"grid: nothing drawn for {path}")
            continue
        left, right = min(x for x, _ in lit), max(x for x, _ in lit)
        top, bottom = min(y for _, y in lit), max(y for _, y in lit)
        check(bottom - top > right - left, f"grid: {path} drawn {right - left + 1} wide and "
                                           f"{bottom - top + 1} high")
        if path.endswith(".dng"):
            bright = [(x, y) for x, y in lit if min(rows[y][x][:3]) > 200]
            cx = sum(x for x, _ in bright) / max(1, len(bright))
            cy = sum(y for _, y in bright) / max(1, len(bright))
            where = ("top" if cy < (top + bottom) / 2 else "bottom") + " " \
                + ("left" if cx < (left + right) / 2 else "right")
            expected = turned_quarter(6 if "portrait6" in path else 8)
            check(where == expected, f"grid: {path}'s bright quarter is at the {where}")

    tags = {t["SourceFile"]: t for t in json.loads(
        run("exiftool", "-j", "-n", "-G", *[large for _, large, _ in published]).stdout or b"[]")}
    for name, large, dated in published:
        t = tags.get(large, {})
        check(t.get("EXIF:Orientation", 1) == 1, f"{name}: EXIF orientation {t.get('EXIF:Orientation')}")
        check(t.get("XMP:Orientation", 1) == 1, f"{name}: XMP orientation {t.get('XMP:Orientation')}")
        with open(large, "rb") as f:
            data = f.read()
        packet = data[data.find(b"<x:xmpmeta"):data.find(b"</x:xmpmeta>")].decode(errors="replace")
        for value in re.findall(r"Orientation(?:=['\"]|>)\s*(\d+)", packet):
            check(value == "1", f"{name}: the XMP packet still says orientation {value}")
        if dated:
            check(t.get("EXIF:Make") == "Camerist" and t.get("EXIF:Model") == "Model 7",
                  f"{name}: camera {t.get('EXIF:Make')} {t.get('EXIF:Model')}")
            date = t.get("EXIF:DateTimeOriginal") or t.get("EXIF:ModifyDate")
            check(date == "2011:07:09 10:20:30", f"{name}: date {date}")
finally:
    shutil.rmtree(work)

for f in failures:
    print("FAIL:", f)
sys.exit(1 if failures else 0)
