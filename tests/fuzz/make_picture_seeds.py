"""Writes the seed inputs of loadpicture_fuzz into tests/fuzz/seeds/loadpicture_fuzz/, and the
PNG seeds of simple_formats_fuzz into tests/fuzz/seeds/simple_formats_fuzz/.

Each seed is one byte that picks the file's extension (low three bits: .jpg .JPEG .png .gif .bmp
.ico .wmf .emf) and the load mode (the next bits), followed by a small picture of that kind."""
import os
import struct
import subprocess
import zlib

here = os.path.dirname(os.path.abspath(__file__))
folder = os.path.join(here, "seeds", "loadpicture_fuzz")
os.makedirs(folder, exist_ok=True)


def seed(name, ext, mode, data):
    with open(os.path.join(folder, name), "wb") as f:
        f.write(bytes([ext | mode << 3]) + data)


def png(w, h):
    raw = b"".join(b"\0" + b"".join(bytes([x * 40 % 256, y * 60 % 256, 90, 200]) for x in range(w))
                   for y in range(h))
    def chunk(t, d):
        return struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def png_depth0():
    """A header with bit depth 0 and a transparency chunk: once a division by zero."""
    def chunk(t, d):
        return struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 4, 4, 0, 0, 0, 0, 0))
            + chunk(b"tRNS", b"\x00\x01") + chunk(b"IDAT", zlib.compress(b"\0" * 8))
            + chunk(b"IEND", b""))


def bmp(w, h):
    rows = b"".join(bytes([x * 30 % 256, y * 50 % 256, 7, 255]) for y in range(h) for x in range(w))
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 32, 0, len(rows), 2835, 2835, 0, 0)
    return b"BM" + struct.pack("<IHHI", 14 + len(info) + len(rows), 0, 0, 54) + info + rows


def gif():
    # 2 x 2, two colours, LZW minimum code size 2.
    return (b"GIF89a" + struct.pack("<HHBBB", 2, 2, 0x80, 0, 0) + b"\xff\0\0\0\0\xff"
            + b"\x2c" + struct.pack("<HHHHB", 0, 0, 2, 2, 0) + b"\x02\x02\x44\x01\x00\x3b")


def ico():
    dib = struct.pack("<IiiHHIIiiII", 40, 2, 4, 1, 32, 0, 0, 0, 0, 0, 0) + b"\x10\x20\x30\x80" * 4 + b"\0" * 8
    return struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", 2, 2, 0, 0, 1, 32, len(dib), 22) + dib


def wmf():
    def rec(f, p):
        return struct.pack("<IH", 3 + len(p), f) + b"".join(struct.pack("<H", x) for x in p)
    body = (rec(0x20B, [0, 0]) + rec(0x20C, [50, 100]) + rec(0x2FA, [5, 0, 0, 0, 0]) + rec(0x12D, [0])
            + rec(0x2FC, [0, 0xFF, 0, 0]) + rec(0x12D, [1]) + rec(0x41B, [50, 50, 0, 0]) + rec(0, []))
    header = struct.pack("<HHHIHIH", 1, 9, 0x300, (18 + len(body)) // 2, 2, 8, 0)
    placeable = struct.pack("<IHhhhhHI", 0x9AC6CDD7, 0, 0, 0, 100, 50, 180, 0)
    checksum = 0
    for i in range(0, 20, 2):
        checksum ^= struct.unpack("<H", placeable[i:i + 2])[0]
    return placeable + struct.pack("<H", checksum) + header + body


data = os.path.join(here, "..", "Imagery", "data")
camera = open(os.path.join(data, "camera-intel.jpg"), "rb").read()
ppm = b"P6\n40 24\n255\n" + bytes((x * 6) % 256 for x in range(40 * 24 * 3))
made = subprocess.run(["cjpeg", "-quality", "80"], input=ppm, capture_output=True, check=True).stdout
for mode in range(5):
    seed(f"camera-{mode}.jpg", 0, mode, camera)
seed("made-preview.jpg", 1, 1, made)
seed("made-thumb.jpg", 0, 2, made)
seed("alpha.png", 2, 0, png(3, 2))
seed("two.gif", 3, 0, gif())
seed("rows.bmp", 4, 0, bmp(3, 2))
seed("icon.ico", 5, 0, ico())
seed("drawing.wmf", 6, 0, wmf())
seed("png-depth-0", 2, 0, png_depth0())

# simple_formats_fuzz: the first byte 6 picks the PNG transparency reader.
simple = os.path.join(here, "seeds", "simple_formats_fuzz")
os.makedirs(simple, exist_ok=True)
with open(os.path.join(simple, "png-depth-0"), "wb") as f:
    f.write(b"\x06" + png_depth0())
with open(os.path.join(simple, "png-alpha"), "wb") as f:
    f.write(b"\x06" + png(3, 2))
