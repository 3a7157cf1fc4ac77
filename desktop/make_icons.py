#!/usr/bin/env python3
"""Draws the program's icon (a picture frame with a hill and a sun on a blue tile) into the
hicolor PNG sizes of the desktop install and the window icon beside the program.

Usage: make_icons.py OUT_FOLDER  (writes OUT_FOLDER/<size>x<size>/apps/albarix.png)
Run again after changing the drawing; the PNGs are kept in the repository.
"""
import os
import struct
import sys
import zlib

SIZES = (16, 24, 32, 48, 64, 128, 256)
TILE = (38, 104, 186)
FRAME = (250, 250, 250)
SKY = (150, 206, 245)
HILL = (64, 150, 72)
SUN = (255, 204, 51)


def inside_rounded(x, y, r):
    """Whether (x, y) in [0, 1] lies inside the unit square with corners of radius r."""
    cx = min(max(x, r), 1 - r)
    cy = min(max(y, r), 1 - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def colour_at(x, y):
    if not inside_rounded(x, y, 0.18):
        return None
    if 0.16 <= x <= 0.84 and 0.22 <= y <= 0.78:
        if 0.22 <= x <= 0.78 and 0.28 <= y <= 0.72:
            if (x - 0.64) ** 2 + (y - 0.40) ** 2 <= 0.07 ** 2:
                return SUN
            if y >= 0.72 - 0.30 * (1 - ((x - 0.42) / 0.36) ** 2):
                return HILL
            return SKY
        return FRAME
    return TILE


def render(size, samples=4):
    rows = []
    for py in range(size):
        row = bytearray()
        for px in range(size):
            acc = [0, 0, 0, 0]
            for sy in range(samples):
                for sx in range(samples):
                    c = colour_at((px + (sx + 0.5) / samples) / size,
                                  (py + (sy + 0.5) / samples) / size)
                    if c is not None:
                        acc[0] += c[0]
                        acc[1] += c[1]
                        acc[2] += c[2]
                        acc[3] += 255
            n = samples * samples
            alpha = acc[3] // n
            if alpha == 0:
                row += bytes(4)
            else:
                covered = acc[3] // 255
                row += bytes((acc[0] // covered, acc[1] // covered, acc[2] // covered, alpha))
        rows.append(bytes(row))
    return rows


def png(size, rows):
    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body
                + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))
    raw = b"".join(b"\x00" + r for r in rows)
    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    out = sys.argv[1]
    for size in SIZES:
        folder = os.path.join(out, "%dx%d" % (size, size), "apps")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "albarix.png"), "wb") as f:
            f.write(png(size, render(size)))


if __name__ == "__main__":
    main()
