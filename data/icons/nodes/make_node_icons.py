#!/usr/bin/env python3
"""Draws the 32 x 32 icons of the engine's node types (one PNG per type) into this folder.

Each icon is a small pictogram on a transparent background: a tinted tile per kind of node
and a white symbol. Run it again after changing a drawing; the PNGs are kept in the tree.
"""
import os
import struct
import zlib

SIZE = 32


def png(pixels):
    raw = b"".join(b"\x00" + bytes(v for px in row for v in px) for row in pixels)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


class Icon:
    def __init__(self, tint):
        self.px = [[(0, 0, 0, 0)] * SIZE for _ in range(SIZE)]
        # The tile: a square with its corners cut.
        for y in range(2, 30):
            for x in range(2, 30):
                if min(x - 2, 29 - x) + min(y - 2, 29 - y) >= 2:
                    self.px[y][x] = tint + (255,)

    def rect(self, x0, y0, x1, y1, color=(255, 255, 255)):
        for y in range(y0, y1):
            for x in range(x0, x1):
                self.px[y][x] = color + (255,)

    def frame(self, x0, y0, x1, y1, t=2, color=(255, 255, 255)):
        self.rect(x0, y0, x1, y0 + t, color)
        self.rect(x0, y1 - t, x1, y1, color)
        self.rect(x0, y0, x0 + t, y1, color)
        self.rect(x1 - t, y0, x1, y1, color)

    def line(self, x0, y0, x1, y1, color=(255, 255, 255)):
        steps = max(abs(x1 - x0), abs(y1 - y0), 1)
        for i in range(steps + 1):
            x = round(x0 + (x1 - x0) * i / steps)
            y = round(y0 + (y1 - y0) * i / steps)
            self.rect(x, y, x + 2, y + 2, color)


def video(i):
    i.frame(7, 9, 25, 23)
    for y in (10, 14, 18):
        i.rect(8, y, 10, y + 2, (40, 40, 40))
        i.rect(22, y, 24, y + 2, (40, 40, 40))


def menu(i):
    for y in (9, 15, 21):
        i.rect(8, y, 24, y + 3)


def group(i):
    i.frame(7, 7, 19, 19)
    i.frame(13, 13, 25, 25)


def transform(i):
    i.line(8, 24, 22, 10)
    i.rect(18, 8, 25, 10)
    i.rect(23, 8, 25, 15)


def texture_transform(i):
    i.frame(7, 7, 25, 25)
    i.line(10, 22, 22, 10)


def shape(i):
    i.rect(8, 8, 18, 18)
    i.rect(14, 14, 24, 24, (230, 230, 120))


def texture(i):
    for y in range(8, 24, 4):
        for x in range(8, 24, 4):
            if (x + y) // 4 % 2 == 0:
                i.rect(x, y, x + 4, y + 4)


def box(i):
    i.frame(7, 7, 25, 25, 5)


def plane(i):
    i.rect(7, 11, 25, 21)


def switch(i):
    i.line(8, 16, 16, 16)
    i.line(16, 16, 23, 9)
    i.rect(22, 20, 25, 23)


def audio(i):
    i.rect(8, 13, 12, 19)
    i.line(12, 13, 17, 8)
    i.line(12, 19, 17, 24)
    i.rect(17, 8, 19, 25)


def timer(i):
    i.frame(8, 8, 24, 24)
    i.rect(15, 11, 17, 17)
    i.rect(15, 15, 21, 17)


def font_style(i):
    i.rect(9, 8, 23, 11)
    i.rect(15, 8, 18, 24)


def text(i):
    for y, w in ((9, 16), (14, 12), (19, 16)):
        i.rect(8, y, 8 + w, y + 2)


def box_list_photo(i):
    i.frame(7, 8, 25, 24)
    i.rect(10, 18, 22, 21, (230, 230, 120))
    i.line(10, 18, 14, 13, (230, 230, 120))
    i.line(14, 13, 18, 17, (230, 230, 120))
    i.rect(19, 11, 22, 14, (230, 230, 120))


def box_list(i):
    for y in (8, 18):
        for x in (7, 14, 21):
            i.rect(x, y, x + 5, y + 6)


def options(i):
    for y, x in ((9, 18), (15, 11), (21, 20)):
        i.rect(8, y, 24, y + 2)
        i.rect(x - 2, y - 2, x + 2, y + 4, (230, 230, 120))


def servers(i):
    for y in (8, 15, 22):
        i.frame(8, y, 24, y + 5, 1)
        i.rect(20, y + 2, 22, y + 3, (120, 230, 120))


def lang_option(i):
    i.frame(8, 8, 24, 24)
    i.rect(15, 8, 17, 24)
    i.rect(8, 15, 24, 17)


def import_option(i):
    i.rect(15, 7, 17, 19)
    i.line(10, 13, 15, 18)
    i.line(21, 13, 16, 18)
    i.rect(8, 22, 24, 25)


def album(i):
    i.frame(7, 7, 25, 25)
    for x in (10, 17):
        for y in (10, 17):
            i.rect(x, y, x + 5, y + 5, (230, 230, 120))


def album_photo(i):
    i.frame(8, 9, 24, 23)
    i.line(10, 20, 14, 15, (230, 230, 120))
    i.line(14, 15, 18, 19, (230, 230, 120))


def slide(i):
    i.frame(6, 10, 20, 22)
    i.frame(12, 7, 26, 19)


def image_wall(i):
    for x in (7, 13, 19):
        for y in (7, 13, 19):
            i.rect(x, y, x + 5, y + 5)


def slide_show(i):
    i.frame(7, 8, 25, 24)
    i.line(13, 12, 13, 20)
    i.line(13, 12, 19, 16)
    i.line(13, 20, 19, 16)


def piclens(i):
    for y in (8, 14, 20):
        i.rect(8, y, 10, y + 2, (230, 150, 60))
        i.rect(12, y, 24, y + 2)


def album_menu(i):
    i.frame(7, 7, 25, 25)
    for y in (11, 15, 19):
        i.rect(10, y, 22, y + 2)


def server(i):
    i.frame(8, 7, 24, 25)
    for y in (11, 16):
        i.rect(10, y, 22, y + 1)
    i.rect(19, 20, 22, 22, (120, 230, 120))


def album_video(i):
    i.frame(7, 9, 25, 23)
    i.line(14, 12, 14, 19)
    i.line(14, 12, 19, 16)
    i.line(14, 19, 19, 16)


def media_channel(i):
    for y in (7, 15):
        i.frame(7, y, 25, y + 7, 1)
        i.line(14, y + 2, 17, y + 3)
    i.rect(7, 23, 25, 25)


ICONS = [
    ("BM_VIDEO", (150, 60, 60), video),
    ("BM_Menu", (150, 60, 60), menu),
    ("BM_GROUP", (60, 100, 160), group),
    ("BM_TRANSFORM", (60, 100, 160), transform),
    ("BM_TEXTURETRANSFORM", (60, 130, 130), texture_transform),
    ("BM_SHAPE", (60, 130, 130), shape),
    ("BM_TEXTURE", (60, 130, 130), texture),
    ("BM_BOX", (60, 130, 130), box),
    ("BM_PLANE", (60, 130, 130), plane),
    ("BM_SWITCH", (60, 100, 160), switch),
    ("BM_AUDIO", (130, 90, 150), audio),
    ("BM_TIMER", (170, 120, 40), timer),
    ("BM_FONTSTYLE", (80, 130, 70), font_style),
    ("BM_TEXT", (80, 130, 70), text),
    ("BM_BOXLISTPHOTO", (60, 100, 160), box_list_photo),
    ("BM_BOXLIST", (60, 100, 160), box_list),
    ("BM_OPTIONS", (90, 90, 110), options),
    ("BM_SERVERS", (60, 100, 160), servers),
    ("BM_LANGOPTION", (90, 90, 110), lang_option),
    ("BM_IMPORTOPTION", (90, 90, 110), import_option),
    ("BM_ALBUM", (170, 110, 50), album),
    ("BM_ALBUMPHOTO", (170, 110, 50), album_photo),
    ("BM_SLIDE", (170, 110, 50), slide),
    ("BM_IMAGEWALL", (170, 110, 50), image_wall),
    ("BM_SLIDESHOW", (170, 110, 50), slide_show),
    ("BM_PICLENS", (170, 110, 50), piclens),
    ("BM_ALBUMMENU", (170, 110, 50), album_menu),
    ("BM_SERVER", (60, 100, 160), server),
    ("BM_ALBUMVIDEO", (150, 60, 60), album_video),
    ("BM_MEDIACHANNEL", (150, 60, 60), media_channel),
]

if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    for name, tint, draw in ICONS:
        icon = Icon(tint)
        draw(icon)
        with open(os.path.join(here, name + ".png"), "wb") as f:
            f.write(png(icon.px))
