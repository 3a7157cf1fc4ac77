"""Runs `albarix-harness meta` on camera-like JPEG files made here and on damaged ones.

The pictures are made byte by byte (segments, a small TIFF block, an XMP packet, Photoshop
IPTC, ICC chunks); the pixel data does not matter to the metadata reader. Every run must end
within seconds with exit 0 and "name: value" lines, or exit 1 with exactly one line on stderr.
"""
import os
import random
import struct
import subprocess
import sys
import tempfile

HARNESS = sys.argv[1]
failures = []


def check(cond, what):
    if not cond:
        failures.append(what)


def segment(marker, data):
    return bytes([0xFF, marker]) + struct.pack(">H", len(data) + 2) + data


def tiff(directories):
    """Little-endian TIFF with IFD0, an EXIF directory and a GPS directory.

    directories: dict name -> list of (tag, type, count, value bytes)."""
    sizes = {1: 1, 2: 1, 3: 2, 4: 4, 5: 8, 7: 1, 9: 4, 10: 8}
    order = ["ifd0", "exif", "gps"]
    present = [n for n in order if directories.get(n)]
    extra = {"ifd0": len([n for n in present if n != "ifd0"])}

    def dir_size(name):
        entries = directories[name]
        data = sum((len(v) + 1) & ~1 for (_, _, _, v) in entries if len(v) > 4)
        return 2 + 12 * (len(entries) + extra.get(name, 0)) + 4 + data

    offsets, at = {}, 8
    for name in present:
        offsets[name] = at
        at += dir_size(name)
    entries0 = list(directories["ifd0"])
    if "exif" in offsets:
        entries0.append((0x8769, 4, 1, struct.pack("<I", offsets["exif"])))
    if "gps" in offsets:
        entries0.append((0x8825, 4, 1, struct.pack("<I", offsets["gps"])))
    built = {"ifd0": entries0, "exif": directories.get("exif"), "gps": directories.get("gps")}
    out = b"II*\x00" + struct.pack("<I", 8)
    for name in present:
        entries = sorted(built[name])
        start = offsets[name]
        data_at = start + 2 + 12 * len(entries) + 4
        head, data = struct.pack("<H", len(entries)), b""
        for tag, typ, count, value in entries:
            assert len(value) == sizes[typ] * count
            head += struct.pack("<HHI", tag, typ, count)
            if len(value) <= 4:
                head += value.ljust(4, b"\x00")
            else:
                head += struct.pack("<I", data_at + len(data))
                data += value + (b"\x00" if len(value) & 1 else b"")
        out += head + struct.pack("<I", 0) + data
    return b"Exif\x00\x00" + out


def ascii_tag(tag, text):
    v = text.encode() + b"\x00"
    return (tag, 2, len(v), v)


def short(tag, v):
    return (tag, 3, 1, struct.pack("<H", v))


def rationals(tag, *pairs):
    return (tag, 5, len(pairs), b"".join(struct.pack("<II", n, d) for n, d in pairs))


EXIF = tiff({
    "ifd0": [ascii_tag(0x010F, "Camerist"), ascii_tag(0x0110, "Model 7"), short(0x0112, 6),
             ascii_tag(0x0132, "2021:05:06 07:08:09"), short(0x4746, 2)],
    "exif": [rationals(0x829A, (1, 125)), rationals(0x829D, (56, 10)), short(0x8827, 400),
             ascii_tag(0x9003, "2021:05:06 07:08:09"), rationals(0x920A, (35, 1)),
             rationals(0x9202, (1, 0))],  # a zero denominator gives no aperture, nothing more
    "gps": [ascii_tag(0x0001, "N"), rationals(0x0002, (48, 1), (51, 1), (296, 10)),
            ascii_tag(0x0003, "E"), rationals(0x0004, (2, 1), (21, 1), (7, 1))],
})
XMP = (b'<?xpacket begin="\xef\xbb\xbf" id="W5M0MpCehiHzreSzNTczkc9d"?>'
       b'<x:xmpmeta xmlns:x="adobe:ns:meta/"><rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">'
       b'<rdf:Description xmlns:xmp="http://ns.adobe.com/xap/1.0/"><xmp:Rating>3</xmp:Rating></rdf:Description>'
       b'<rdf:Description xmlns:MicrosoftPhoto="http://ns.microsoft.com/photo/1.0">'
       b'<MicrosoftPhoto:Rating>99</MicrosoftPhoto:Rating></rdf:Description>'
       b'</rdf:RDF></x:xmpmeta><?xpacket end="w"?>')
XMP_ID = b"http://ns.adobe.com/xap/1.0/\x00"
DATASETS = b"".join(b"\x1c\x02" + bytes([n]) + struct.pack(">H", len(v)) + v
                    for n, v in [(5, b"Title"), (25, b"one"), (25, b"two")])
IPTC = b"Photoshop 3.0\x00" + b"8BIM\x04\x04\x00\x00" + struct.pack(">I", len(DATASETS)) + DATASETS
ICC = bytes(range(256)) * 300  # 76800 bytes: two chunks
ICC_SEGMENTS = b"".join(segment(0xE2, b"ICC_PROFILE\x00" + bytes([i + 1, 2]) + ICC[i * 65519:(i + 1) * 65519])
                        for i in range(2))
SCAN = segment(0xDA, b"\x01\x01\x00\x00\x3f\x00") + bytes(random.Random(1).randrange(256) & 0xFE for _ in range(4000)) + b"\xff\xd9"
CAMERA = (b"\xff\xd8" + segment(0xE0, b"JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00") + segment(0xE1, EXIF)
          + segment(0xE1, XMP_ID + XMP) + segment(0xED, IPTC) + ICC_SEGMENTS
          + segment(0xDB, b"\x00" + bytes(64)) + SCAN)


def run(path):
    try:
        p = subprocess.run([HARNESS, "meta", path], capture_output=True, timeout=20)
    except subprocess.TimeoutExpired:
        failures.append(f"{path}: no answer within 20 s")
        return None, {}
    fields = {}
    for line in p.stdout.decode("utf-8", "replace").splitlines():
        name, _, value = line.partition(": ")
        fields[name] = value
    if p.returncode == 0:
        check(p.stderr == b"", f"{path}: output on stderr with exit 0")
    elif p.returncode == 1:
        check(len(p.stderr.splitlines()) == 1 and p.stdout == b"", f"{path}: error is not one line: {p.stderr!r}")
    else:
        failures.append(f"{path}: exit {p.returncode}")
    return p.returncode, fields


with tempfile.TemporaryDirectory() as tmp:
    def write(name, data):
        path = os.path.join(tmp, name)
        with open(path, "wb") as f:
            f.write(data)
        return path

    camera = write("camera.jpg", CAMERA)
    commented = False
    try:
        os.setxattr(camera, "user.\x05TeskSummaryInformation",
                    '<TeskMetaData Interest="1" Comment="Gr\xfc\xdfe&#10;x"/>'.encode("cp1252"))
        commented = True
    except OSError:
        print("user attributes refused here: the comment is not checked")
    code, f = run(camera)
    expected = {
        "size": str(len(CAMERA)), "exif": "yes", "make": "Camerist", "model": "Model 7",
        "date taken": "2021-05-06 07:08:09", "orientation": "6", "exposure time": "0.008",
        "f-number": "5.6", "iso": "400", "focal length": "35", "aperture": "0",
        "gps latitude": "N 48|51|29.6", "gps longitude": "E 2|21|7",
        "rating xmp": "3", "rating xmp percent": "99", "rating exif": "2", "rating exif percent": "-1",
        "rating": "5", "xmp": "yes", "xmp bytes": str(len(XMP_ID + XMP)), "iptc": "yes",
        "iptc datasets": "3", "iptc bytes": str(len(IPTC)), "icc": "yes", "icc bytes": str(len(ICC)),
    }
    if commented:
        expected.update({"comment": "Gr\u00fc\u00dfe\\x0Ax", "rating interest": "1"})
    check(code == 0, f"camera.jpg: exit {code}")
    for name, value in expected.items():
        check(f.get(name) == value, f"camera.jpg: {name} is {f.get(name)!r}, not {value!r}")
    for name in ("created", "accessed", "modified"):
        check(len(f.get(name, "")) == 19, f"camera.jpg: {name} missing")

    plain = write("plain.jpg", b"\xff\xd8" + segment(0xDB, b"\x00" + bytes(64)) + SCAN)
    code, f = run(plain)
    check(code == 0 and f.get("exif") == "no" and f.get("xmp") == "no" and f.get("rating") == "0"
          and f.get("icc bytes") == "0", f"plain.jpg: {f}")

    # Pictures written by another program (tests/Imagery/data/make_camera_pictures.sh).
    data = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "Imagery", "data")
    for name in ("camera-intel.jpg", "camera-motorola.jpg"):
        code, f = run(os.path.join(data, name))
        want = {"make": "Camerist", "model": "Model 7", "date taken": "2021-05-06 07:08:09",
                "orientation": "6", "exposure time": "0.004", "f-number": "2.8", "iso": "800",
                "flash": "yes", "gps latitude": "N 48|51|29.5992", "rating exif": "3",
                "rating exif percent": "50", "rating xmp": "4", "rating xmp percent": "75",
                "rating": "4", "iptc datasets": "5", "icc bytes": "3144"}
        for key, value in want.items():
            check(code == 0 and f.get(key) == value, f"{name}: {key} is {f.get(key)!r}, not {value!r}")

    # Files that cannot be read at all: one line, exit 1.
    for path in [write("empty.jpg", b""), write("text.jpg", b"hello"), os.path.join(tmp, "missing.jpg"), tmp]:
        code, _ = run(path)
        check(code == 1, f"{path}: exit {code}, not 1")

    # Damaged pictures: bad lengths, cuts, a segment shorter than its identifier.
    damaged = {
        "cut-in-exif.jpg": CAMERA[:300],
        "cut-in-icc.jpg": CAMERA[:len(CAMERA) - len(SCAN) - 30000],
        "short-segment.jpg": b"\xff\xd8" + segment(0xE1, b"Ex") + segment(0xE1, b"Exif") + SCAN,
        "zero-length.jpg": b"\xff\xd8\xff\xe1\x00\x00" + CAMERA[2:],
        "huge-length.jpg": b"\xff\xd8\xff\xe1\xff\xff" + EXIF[:100],
        "fill-bytes.jpg": b"\xff\xd8" + b"\xff" * 5000,
        "bad-tiff.jpg": b"\xff\xd8" + segment(0xE1, b"Exif\x00\x00II*\x00\xff\xff\xff\x7f") + SCAN,
        "bad-iptc.jpg": b"\xff\xd8" + segment(0xED, b"Photoshop 3.0\x008BIM\x04\x04\x00\x00\xff\xff\xff\xff\x1c\x02") + SCAN,
        "bad-icc.jpg": b"\xff\xd8" + segment(0xE2, b"ICC_PROFILE\x00\x03\x02abc") + SCAN,
        "bad-xmp.jpg": b"\xff\xd8" + segment(0xE1, XMP_ID + b"<x:xmpmeta><rdf:RDF") + SCAN,
    }
    for name, data in damaged.items():
        code, f = run(write(name, data))
        check(code == 0, f"{name}: exit {code}")
    # The XMP that does not parse is reported absent, the ICC with a missing chunk too.
    check(run(os.path.join(tmp, "bad-icc.jpg"))[1].get("icc") == "no", "bad-icc.jpg: icc read")
    check(run(os.path.join(tmp, "bad-xmp.jpg"))[1].get("rating xmp") == "-1", "bad-xmp.jpg: rating read")

    # Random damage of the camera picture's head: never a crash, never a hang.
    rng = random.Random(4)
    head_end = len(CAMERA) - len(SCAN)
    for i in range(150):
        data = bytearray(CAMERA[:head_end + 64])
        for _ in range(rng.randrange(1, 12)):
            data[rng.randrange(len(data))] = rng.randrange(256)
        if rng.random() < 0.3:
            data = data[:rng.randrange(len(data))]
        code, _ = run(write("random.jpg", bytes(data)))
        check(code in (0, 1), f"random damage {i}: exit {code}")

if failures:
    print("\n".join(failures))
    sys.exit(1)
print("meta: all checks passed")
