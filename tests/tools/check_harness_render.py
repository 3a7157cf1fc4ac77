#!/usr/bin/env python3
"""render-scene from outside: renders the scene files of DATA and probes pixels of the PNGs.

Usage: check_harness_render.py HARNESS DATA
frame.xml: a red frame with a hole, a green square moved right by a transform, and a white
cover behind a switch that shows nothing, on a 200 x 100 panel (one unit is 200 pixels).
"""
import os
import struct
import subprocess
import sys
import tempfile
import zlib


def read_png(path):
    """Pixels of an 8-bit RGBA or RGB PNG as rows of (r, g, b, a)."""
    with open(path, "rb") as f:
        data = f.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    pos, idat = 8, b""
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, ctype, _, _, interlace = struct.unpack(">IIBBBBB", body)
            assert depth == 8 and ctype in (2, 6) and interlace == 0, (depth, ctype, interlace)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    bpp = 4 if ctype == 6 else 3
    raw = zlib.decompress(idat)
    stride = width * bpp
    rows, prev = [], bytearray(stride)
    for y in range(height):
        filt = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if filt == 1:
                line[i] = (line[i] + a) & 255
            elif filt == 2:
                line[i] = (line[i] + b) & 255
            elif filt == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif filt == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pred = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[i] = (line[i] + pred) & 255
        rows.append([tuple(line[x * bpp:x * bpp + bpp]) + ((255,) if bpp == 3 else ())
                     for x in range(width)])
        prev = line
    return rows


def main():
    harness, data = sys.argv[1], sys.argv[2]
    failures = []
    with tempfile.TemporaryDirectory() as out:
        png = os.path.join(out, "frame.png")
        run = subprocess.run([harness, "render-scene", os.path.join(data, "frame.xml"), png,
                              "200", "100"], capture_output=True, text=True)
        if run.returncode != 0:
            print("render-scene failed:", run.stderr)
            return 1
        if not run.stdout.startswith("200 x 100"):
            failures.append("unexpected output: " + run.stdout)
        pixels = read_png(png)
        if len(pixels) != 100 or len(pixels[0]) != 200:
            failures.append("size %d x %d" % (len(pixels[0]), len(pixels)))
        red, green, black = (255, 0, 0, 255), (0, 255, 0, 255), (0, 0, 0, 255)
        probes = [
            ((65, 50), red),      # left band of the frame
            ((100, 15), red),     # top band
            ((134, 85), red),     # bottom-right cell
            ((100, 50), black),   # the hole
            ((81, 31), black),    # inside the hole's corner
            ((170, 50), green),   # the moved square
            ((150, 50), black),   # between frame and square
            ((30, 50), black),    # outside, where only the switched-off cover would be
        ]
        for (x, y), want in probes:
            if pixels[y][x] != want:
                failures.append("pixel (%d, %d) is %s, want %s" % (x, y, pixels[y][x], want))

        # A file that is no scene, and one that does not exist, fail with one line and write no picture.
        for name in ("not-a-scene.xml", "no-such-file.xml"):
            bad = os.path.join(out, name + ".png")
            run = subprocess.run([harness, "render-scene", os.path.join(data, name), bad,
                                  "16", "16"], capture_output=True, text=True)
            said = [l for l in run.stderr.splitlines() if l.startswith("albarix-harness")]
            if run.returncode == 0 or os.path.exists(bad) or len(said) != 1:
                failures.append("%s: exit %d, stderr %r" % (name, run.returncode, run.stderr))
        run = subprocess.run([harness, "render-scene", os.path.join(data, "frame.xml"),
                              os.path.join(out, "x.png"), "0", "16"], capture_output=True)
        if run.returncode != 2:
            failures.append("a zero width was taken")
    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
