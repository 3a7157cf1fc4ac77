"""Loads pictures through `albarix-harness load` and re-encodes them with `albarix-harness jpeg`,
then reads the written files with exiv2, a reader that is not ours: the make, model, dates,
GPS position, XMP, IPTC and ICC profile of the output must be those of the input, as the
loaders deliver them (under any name a JPEG goes by, and a side-car's XMP), and a picture the
writer turned upright must say orientation 1 in EXIF and XMP. Damaged files must give an error
result within a second.
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

HARNESS, DATA = sys.argv[1], sys.argv[2]
failures = []


def check(cond, what):
    if not cond:
        failures.append(what)


def run(*args, timeout=120):
    return subprocess.run(list(args), capture_output=True, text=True, timeout=timeout)


def exiv2(path):
    """key -> list of interpreted values, as exiv2 prints them."""
    out = run("exiv2", "-q", "-pa", path).stdout
    values = {}
    for line in out.splitlines():
        parts = line.split(None, 3)
        if len(parts) >= 3:
            values.setdefault(parts[0], []).append(parts[3] if len(parts) == 4 else "")
    return values


def fields(result):
    return dict(line.split(": ", 1) for line in result.stdout.splitlines() if ": " in line)


def png_depth0():
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 4, 4, 0, 0, 0, 0, 0))
            + chunk(b"tRNS", b"\x00\x01") + chunk(b"IDAT", zlib.compress(b"\0" * 8))
            + chunk(b"IEND", b""))


KEPT = [
    "Exif.Image.Make", "Exif.Image.Model", "Exif.Image.DateTime", "Exif.Photo.DateTimeOriginal",
    "Exif.GPSInfo.GPSLatitudeRef", "Exif.GPSInfo.GPSLatitude", "Exif.GPSInfo.GPSLongitudeRef",
    "Exif.GPSInfo.GPSLongitude", "Exif.Iop.InteroperabilityIndex", "Exif.Image.Rating",
    "Xmp.xmp.Rating", "Xmp.MicrosoftPhoto.Rating", "Iptc.Application2.ObjectName",
    "Iptc.Application2.Keywords", "Iptc.Application2.City",
]

work = tempfile.mkdtemp()
try:
    for name in ("camera-intel.jpg", "camera-motorola.jpg"):
        src = os.path.join(DATA, name)
        r = run(HARNESS, "load", src)
        f = fields(r)
        check(r.returncode == 0 and f.get("result") == "LOAD_SUCCESS", f"load {name}: {r.stdout}")
        check(f.get("size") == "8 x 8", f"load {name} size: {f.get('size')}")
        for part in ("mtSystem", "mtImage", "mtExif", "mtOrientation"):
            check(part in f.get("parts", "").split(), f"load {name} lacks {part}")

        out = os.path.join(work, "out-" + name)
        r = run(HARNESS, "jpeg", src, out, "90")
        check(r.returncode == 0, f"jpeg {name}: {r.stdout} {r.stderr}")
        before, after = exiv2(src), exiv2(out)
        for key in KEPT:
            check(key in before, f"{name}: the fixture has no {key}")
            check(before.get(key) == after.get(key),
                  f"{name}: {key} was {before.get(key)} and is {after.get(key)}")
        check(after.get("Exif.Image.Orientation") == before.get("Exif.Image.Orientation"),
              f"{name}: a square picture is not turned, its orientation stays")
        check(after.get("Exif.Photo.PixelXDimension", ["8"]) == ["8"], f"{name}: pixel size")

    # What only the loaders deliver reaches the written copy, with nothing read besides them:
    # a camera picture under each name a JPEG goes by (and under another format's), and a
    # TIFF whose XMP lies in a side-car file.
    def segment_bytes(path):
        """XMP, IPTC and ICC as exiv2 extracts them."""
        r = subprocess.run(["exiv2", "-q", "-pX", path], capture_output=True)
        xmp = r.stdout
        r = subprocess.run(["exiv2", "-q", "-pC", path], capture_output=True)
        return xmp, r.stdout

    camera = os.path.join(DATA, "camera-intel.jpg")
    source = exiv2(camera)
    source_xmp, source_icc = segment_bytes(camera)
    check(source_icc != b"" and source_xmp != b"", "the camera fixture has XMP and ICC")
    for name in ("camera.jpe", "camera.JPEG", "camera.bmp"):
        path = os.path.join(work, name)
        shutil.copy(camera, path)
        out = os.path.join(work, "kept-" + name + ".jpg")
        r = run(HARNESS, "jpeg", path, out, "90")
        check(r.returncode == 0, f"jpeg {name}: {r.stdout} {r.stderr}")
        after = exiv2(out)
        for key in ("Xmp.xmp.Rating", "Xmp.MicrosoftPhoto.Rating", "Iptc.Application2.ObjectName",
                    "Iptc.Application2.Keywords", "Iptc.Application2.City"):
            check(after.get(key) == source.get(key), f"{name}: {key} is {after.get(key)}")
        check(segment_bytes(out)[1] == source_icc, f"{name}: the ICC profile was not kept")
    tif = os.path.join(work, "scan.tif")
    run("gm", "convert", camera, tif)
    with open(os.path.join(work, "scan.xmp"), "w") as fh:
        fh.write('<x:xmpmeta xmlns:x="adobe:ns:meta/"><rdf:RDF '
                 'xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#"><rdf:Description '
                 'rdf:about="" xmlns:xmp="http://ns.adobe.com/xap/1.0/" xmp:Rating="5"/>'
                 '</rdf:RDF></x:xmpmeta>')
    out = os.path.join(work, "scan.jpg")
    r = run(HARNESS, "jpeg", tif, out, "90")
    check(r.returncode == 0, f"jpeg scan.tif: {r.stdout} {r.stderr}")
    check(exiv2(out).get("Xmp.xmp.Rating") == ["5"], f"side-car XMP: {exiv2(out).get('Xmp.xmp.Rating')}")

    # A picture stored sideways: wider than high with orientation 6, in EXIF and XMP.
    ppm = os.path.join(work, "wide.ppm")
    with open(ppm, "wb") as fh:
        fh.write(b"P6\n32 16\n255\n" + bytes((x * 8) % 256 for x in range(32 * 16 * 3)))
    wide = os.path.join(work, "Wide.JPEG")
    with open(wide, "wb") as fh:
        fh.write(subprocess.run(["cjpeg", "-quality", "90", ppm], capture_output=True,
                                check=True).stdout)
    run("exiftool", "-q", "-overwrite_original", "-n", "-Orientation=6", "-XMP-tiff:Orientation=6",
        "-ExifImageWidth=32", "-ExifImageHeight=16", "-Make=Camerist", wide)
    out = os.path.join(work, "upright.jpg")
    r = run(HARNESS, "jpeg", wide, out, "85")
    check(r.returncode == 0 and fields(r).get("size") == "16 x 32", f"turned: {r.stdout}")
    after = exiv2(out)
    check(after.get("Exif.Image.Orientation") == ["top, left"], f"turned EXIF: {after.get('Exif.Image.Orientation')}")
    check(after.get("Xmp.tiff.Orientation") in (["1"], ["top, left"]), f"turned XMP: {after.get('Xmp.tiff.Orientation')}")
    check(after.get("Exif.Photo.PixelXDimension") == ["16"], f"turned width: {after.get('Exif.Photo.PixelXDimension')}")
    check(after.get("Exif.Photo.PixelYDimension") == ["32"], f"turned height: {after.get('Exif.Photo.PixelYDimension')}")
    check(after.get("Exif.Image.Make") == ["Camerist"], "turned: make")

    # Damaged files: an error result at once, never a crash.
    camera = open(os.path.join(DATA, "camera-intel.jpg"), "rb").read()
    huge = bytearray(camera)
    sof = huge.find(b"\xff\xc0")
    huge[sof + 5:sof + 9] = b"\xea\x60\xea\x60"
    damaged = {
        "zero.jpg": b"",
        "truncated.jpg": camera[: len(camera) * 2 // 3],
        "huge.jpg": bytes(huge),
        "text.png": b"not a picture",
        "half.gif": b"GIF89a\x10\x00",
        # A header whose bit depth is 0, with a transparent colour: once a division by zero.
        "depth0.png": png_depth0(),
    }
    for name, data in damaged.items():
        path = os.path.join(work, name)
        with open(path, "wb") as fh:
            fh.write(data)
        r = run(HARNESS, "load", path)
        check(r.returncode == 1 and fields(r).get("result") in ("LOAD_ERROR", "LOAD_INVALID_FILE_FORMAT"),
              f"damaged {name}: exit {r.returncode} {r.stdout} {r.stderr}")
        # The load itself, not the process around it (which a busy test machine slows).
        took = int(fields(r).get("milliseconds", "99999"))
        check(took < 1000, f"damaged {name} took {took} ms")
        thumb = run(HARNESS, "thumb", path)
        check(thumb.returncode == 1 and fields(thumb).get("size") == "0 x 0",
              f"damaged {name} as a thumbnail: exit {thumb.returncode} {thumb.stdout} {thumb.stderr}")
    # A picture under another format's name, and a name in mixed case.
    path = os.path.join(work, "Renamed.Png")
    shutil.copy(os.path.join(DATA, "camera-intel.jpg"), path)
    check(fields(run(HARNESS, "load", path)).get("result") == "LOAD_SUCCESS", "renamed picture")
    check(run(HARNESS, "load", os.path.join(work, "missing.jpg")).returncode == 1, "missing file")
finally:
    shutil.rmtree(work)

for f in failures:
    print("FAIL:", f)
sys.exit(1 if failures else 0)
