#!/usr/bin/env bash
# Makes the camera-like pictures beside this script with exiftool, a writer of EXIF, XMP, IPTC
# and ICC that is not ours, so that the metadata readers are checked against files they did
# not make. The values written here are the ones the tests expect; change both together.
# Needs the Debian packages libimage-exiftool-perl and libjpeg-turbo-progs (only to remake them).
set -euo pipefail
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# An 8 x 8 grey picture.
{ printf 'P5\n8 8\n255\n'; head -c 64 /dev/zero | tr '\0' '\200'; } > "$work/grey.pgm"
cjpeg -quality 90 -baseline "$work/grey.pgm" > "$work/base.jpg"

# A profile-shaped block of 3144 bytes: a 128-byte ICC header, no tags, padding.
python3 - "$work/test.icc" <<'PY'
import struct, sys
size = 3144
header = struct.pack(">I4sI4s4s4s", size, b"none", 0x02100000, b"mntr", b"RGB ", b"XYZ ")
header += bytes(12) + b"acsp" + bytes(128 - 40)
body = header + struct.pack(">I", 0)
body += bytes((i * 7) & 0xFF for i in range(size - len(body)))
open(sys.argv[1], "wb").write(body)
PY

write() {
  local out=$1; shift
  cp "$work/base.jpg" "$out"
  exiftool -q -overwrite_original -n "$@" \
    -Make=Camerist -Model="Model 7" -Orientation=6 -Software=exiftool \
    -DateTimeOriginal="2021:05:06 07:08:09" -ModifyDate="2021:05:07 10:11:12" \
    -ExposureTime=0.004 -FNumber=2.8 -ISO=800 -FocalLength=50 -EXIF:Flash=1 -WhiteBalance=1 \
    -GPSLatitude=48.858222 -GPSLatitudeRef=N -GPSLongitude=2.351944 -GPSLongitudeRef=E \
    -EXIF:Rating=3 -EXIF:RatingPercent=50 -InteropIndex=R98 \
    -XMP-xmp:Rating=4 -XMP-microsoft:RatingPercent=75 \
    -IPTC:ObjectName=Title -IPTC:Keywords=one -IPTC:Keywords=two -IPTC:Keywords=three -IPTC:City=Paris \
    "-ICC_Profile<=$work/test.icc" \
    "$out"
}
write camera-intel.jpg -ExifByteOrder=II
write camera-motorola.jpg -ExifByteOrder=MM
