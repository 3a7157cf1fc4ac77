"""Resizes a made-up picture with `albarix-harness scale` through scalers of every provider and
reads the written BMP back here: its size must be the one asked for and its colours those of
the smooth gradient it was made from. Refused arguments and unreadable input must fail without
writing (or replacing) the output file.
"""
import os
import struct
import subprocess
import sys
import tempfile

HARNESS = sys.argv[1]
failures = []


def check(cond, what):
    if not cond:
        failures.append(what)


def run(*args):
    return subprocess.run([HARNESS, *args], capture_output=True, text=True, timeout=120)


def source_colour(x, y):
    return (6 * x, 8 * y, 100)  # red, green, blue


def write_bmp(path, width, height, colour):
    """A 24-bit bottom-up BMP."""
    row = (width * 3 + 3) & ~3
    pixels = bytearray()
    for y in reversed(range(height)):
        line = bytearray()
        for x in range(width):
            r, g, b = colour(x, y)
            line += bytes((b, g, r))
        pixels += line + bytes(row - len(line))
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + pixels)


def read_bmp(path):
    """width, height, pixel(x, y) -> (r, g, b) of an uncompressed 24- or 32-bit BMP."""
    data = open(path, "rb").read()
    offset = struct.unpack_from("<I", data, 10)[0]
    width, height, _, bits, compression = struct.unpack_from("<iiHHI", data, 18)
    assert bits in (24, 32) and compression in (0, 3), (bits, compression)
    step = bits // 8
    row = (width * step + 3) & ~3
    top_down = height < 0
    height = abs(height)

    def pixel(x, y):
        line = y if top_down else height - 1 - y
        i = offset + line * row + x * step
        return data[i + 2], data[i + 1], data[i]

    return width, height, pixel


def expected(x, y, sw, sh, dw, dh):
    """The gradient at the source position an output pixel's centre maps to."""
    sx = min(max((x + 0.5) * sw / dw - 0.5, 0), sw - 1)
    sy = min(max((y + 0.5) * sh / dh - 0.5, 0), sh - 1)
    return (6 * sx, 8 * sy, 100)


with tempfile.TemporaryDirectory() as tmp:
    src = os.path.join(tmp, "gradient.bmp")
    write_bmp(src, 40, 30, source_colour)
    cases = [
        ("SCALER_TESK_LANCZOS", "80x60", "SCALER_TESK_LANCZOS"),
        ("tesk_box", "20x15", "SCALER_TESK_BOX"),
        ("SCALER_IPP_LANCZOS", "80x60", "SCALER_IPP_LANCZOS"),
        ("SCALER_IPP_SUPER", "20x15", "SCALER_IPP_SUPER"),
        ("15", "53x41", "SCALER_IPP_NN"),
        ("SCALER_SWS_BICUBIC", "80x60", "SCALER_SWS_BICUBIC"),
        ("SCALER_SWS_AREA", "20x15", "SCALER_SWS_AREA"),
    ]
    for name, size, used in cases:
        out = os.path.join(tmp, name + ".bmp")
        result = run("scale", src, out, name, size)
        check(result.returncode == 0, f"{name} {size}: exit {result.returncode} {result.stderr}")
        if result.returncode != 0:
            continue
        check(f"scaler: {used}" in result.stdout, f"{name}: {result.stdout}")
        dw, dh = (int(v) for v in size.split("x"))
        width, height, pixel = read_bmp(out)
        check((width, height) == (dw, dh), f"{name}: size {width} x {height}, not {size}")
        worst = 0
        for y in range(2, dh - 2):
            for x in range(2, dw - 2):
                got = pixel(x, y)
                want = expected(x, y, 40, 30, dw, dh)
                worst = max(worst, *(abs(g - w) for g, w in zip(got, want)))
        check(worst <= 10, f"{name} {size}: colours off the gradient by {worst}")

    # A JPEG out is written too.
    jpg = os.path.join(tmp, "out.jpg")
    result = run("scale", src, jpg, "SCALER_TESK_MITCHELL", "31x17")
    check(result.returncode == 0 and os.path.getsize(jpg) > 0, f"jpeg out: {result.stderr}")
    loaded = subprocess.run([HARNESS, "load", jpg], capture_output=True, text=True, timeout=60)
    check("size: 31 x 17" in loaded.stdout, f"jpeg out reads back as: {loaded.stdout}")

    # Refusals: nothing written, an existing file left as it was.
    keep = os.path.join(tmp, "keep.bmp")
    with open(keep, "wb") as f:
        f.write(b"not replaced")
    broken = os.path.join(tmp, "broken.bmp")
    with open(broken, "wb") as f:
        f.write(b"BM" + bytes(40))
    refusals = [
        (src, "SCALER_NOPE", "10x10"),
        (src, "34", "10x10"),
        (src, "SCALER_TESK_BOX", "10"),
        (src, "SCALER_TESK_BOX", "0x10"),
        (src, "SCALER_TESK_BOX", "-5x10"),
        (src, "SCALER_TESK_BOX", "99999x10"),
        (os.path.join(tmp, "missing.bmp"), "SCALER_TESK_BOX", "10x10"),
        (broken, "SCALER_TESK_BOX", "10x10"),
    ]
    for source, name, size in refusals:
        result = run("scale", source, keep, name, size)
        check(result.returncode != 0, f"{source} {name} {size}: accepted")
        check(result.stderr.strip() != "", f"{source} {name} {size}: no message")
        check(open(keep, "rb").read() == b"not replaced", f"{name} {size}: output replaced")
    result = run("scale", src, os.path.join(tmp, "out.xyz"), "SCALER_TESK_BOX", "10x10")
    check(result.returncode != 0 and not os.path.exists(os.path.join(tmp, "out.xyz")),
          "an unknown extension was written")

for f in failures:
    print("FAIL:", f)
sys.exit(1 if failures else 0)
