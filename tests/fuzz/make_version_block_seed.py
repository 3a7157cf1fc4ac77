#!/usr/bin/python3
# Writes seeds/version_block_fuzz/small.elf: a minimal 64-bit little-endian ELF file whose only
# section besides the name table is version data in the layout the build embeds, so that the
# fuzzer starts from a file the version reader accepts.
import os
import struct

def version_data():
    out = b"ALBXVER1"
    out += struct.pack("<13I", 0xFEEF04BD, 0x10000, 0x10000, 1, 0x10000, 1, 0x3F, 0, 0, 1, 0, 0, 0)
    out += struct.pack("<II", 1, 0x04E40409)
    for k, v in (("FileVersion", "1.0.0.1 (beta)"), ("ProductName", "Albarix")):
        out += k.encode() + b"\0" + v.encode() + b"\0"
    return out + b"\0"

def elf(sections):
    names = b"\0"
    name_at = []
    for n, _ in sections:
        name_at.append(len(names))
        names += n + b"\0"
    shstr = len(names)
    names += b".shstrtab\0"
    body = bytearray(64)
    data_at = []
    for _, d in sections:
        data_at.append(len(body))
        body += d
    names_at = len(body)
    body += names
    shoff = len(body)
    count = len(sections) + 2
    body += bytes(count * 64)
    def header(i, name, typ, off, size):
        struct.pack_into("<IIQQQQ", body, shoff + i * 64, name, typ, 0, 0, off, size)
    for i, (n, d) in enumerate(sections):
        header(i + 1, name_at[i], 1, data_at[i], len(d))
    header(count - 1, shstr, 3, names_at, len(names))
    body[0:7] = b"\x7fELF\x02\x01\x01"
    struct.pack_into("<Q", body, 0x28, shoff)
    struct.pack_into("<HHH", body, 0x3A, 64, count, count - 1)
    return bytes(body)

here = os.path.dirname(os.path.abspath(__file__))
with open(os.path.join(here, "seeds", "version_block_fuzz", "small.elf"), "wb") as f:
    f.write(elf([(b".albarix_version", version_data())]))
