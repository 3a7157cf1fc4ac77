"""Writes the seed inputs of the picture metadata fuzz targets into tests/fuzz/seeds/.

The pictures are those the harness check makes (tests/tools/check_harness_meta.py): a camera-like
JPEG with EXIF, XMP, IPTC and a two-chunk ICC profile."""
import os
import struct
import sys

here = os.path.dirname(os.path.abspath(__file__))
source = open(os.path.join(here, "..", "tools", "check_harness_meta.py")).read()
sys.argv = ["", ""]
exec(source.split("\nwith tempfile.TemporaryDirectory")[0])  # the picture builders only


def seed(target, name, data):
    folder = os.path.join(here, "seeds", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


# The camera head with a small two-chunk profile: large seeds slow the fuzzer down.
small_icc = segment(0xE2, b"ICC_PROFILE\x00\x01\x02abcd") + segment(0xE2, b"ICC_PROFILE\x00\x02\x02efgh")
head = CAMERA[:len(CAMERA) - len(SCAN)].replace(ICC_SEGMENTS, small_icc) + SCAN[:20]
seed("jpeg_segments_fuzz", "camera-head.jpg", head)
seed("xmp_packet_fuzz", "packet.xml", XMP)
seed("xmp_packet_fuzz", "stream.xml", b'<?xml version="1.0"?><TeskMetaData Interest="3" Comment="a &amp; b"/>')
seed("iptc_reader_fuzz", "datasets.bin", IPTC[len(b"Photoshop 3.0\x00"):])
seed("iptc_reader_fuzz", "two-resources.bin",
     b"8BIM\x04\x25\x00\x00" + struct.pack(">I", 3) + b"abc\x00" + IPTC[len(b"Photoshop 3.0\x00"):])
seed("exif_properties_fuzz", "camera.tif", EXIF[6:])
