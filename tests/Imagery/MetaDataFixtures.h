// Small JPEG pictures for the metadata tests, made in memory: a real baseline JPEG from
// libjpeg, segments spliced into it, and a plain TIFF writer for EXIF blocks, written here
// independently of the code under test.
#pragma once

#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace fixtures {

// A w x h grey baseline JPEG (SOI, APP0, DQT, SOF0, DHT, SOS, data, EOI).
inline std::string TinyJpeg(int w = 8, int h = 8)
{
    jpeg_compress_struct c {};
    jpeg_error_mgr err {};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = static_cast<JDIMENSION>(w);
    c.image_height = static_cast<JDIMENSION>(h);
    c.input_components = 1;
    c.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&c);
    jpeg_start_compress(&c, TRUE);
    std::vector<unsigned char> row(static_cast<size_t>(w));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x)
            row[static_cast<size_t>(x)] = static_cast<unsigned char>((x * 31 + y * 17) & 0xFF);
        JSAMPROW rows[1] = { row.data() };
        jpeg_write_scanlines(&c, rows, 1);
    }
    jpeg_finish_compress(&c);
    std::string jpeg(reinterpret_cast<char*>(out), size);
    std::free(out);
    jpeg_destroy_compress(&c);
    return jpeg;
}

struct JumpError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

inline void JumpOnError(j_common_ptr c)
{
    std::longjmp(reinterpret_cast<JumpError*>(c->err)->jump, 1);
}

// True when libjpeg decodes the whole picture to the given size without an error.
inline bool DecodesAs(const std::string& jpeg, int w, int h)
{
    jpeg_decompress_struct d {};
    JumpError err {};
    d.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = JumpOnError;
    err.mgr.emit_message = [](j_common_ptr, int) {};
    std::vector<unsigned char> row;
    if (setjmp(err.jump) != 0) {
        jpeg_destroy_decompress(&d);
        return false;
    }
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, reinterpret_cast<const unsigned char*>(jpeg.data()), jpeg.size());
    jpeg_read_header(&d, TRUE);
    jpeg_start_decompress(&d);
    row.resize(static_cast<size_t>(d.output_width) * static_cast<size_t>(d.output_components));
    while (d.output_scanline < d.output_height) {
        JSAMPROW rows[1] = { row.data() };
        jpeg_read_scanlines(&d, rows, 1);
    }
    const bool sized
        = static_cast<int>(d.output_width) == w && static_cast<int>(d.output_height) == h;
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    return sized;
}

inline std::string Segment(std::uint8_t marker, std::string_view data)
{
    std::string s = { '\xFF', static_cast<char>(marker), static_cast<char>((data.size() + 2) >> 8),
        static_cast<char>((data.size() + 2) & 0xFF) };
    return s + std::string(data);
}

// Inserts bytes right after SOI.
inline std::string AfterSoi(std::string jpeg, std::string_view bytes)
{
    jpeg.insert(2, bytes);
    return jpeg;
}

// Position of the first marker `code` (0xFF code) in the picture, npos when none.
inline size_t MarkerAt(const std::string& jpeg, std::uint8_t code, size_t from = 2)
{
    const char pattern[2] = { '\xFF', static_cast<char>(code) };
    return jpeg.find(std::string_view(pattern, 2), from);
}

// ---- a plain TIFF writer for EXIF blocks ----

struct Entry {
    std::uint16_t tag;
    std::uint16_t
        type; // 1 BYTE, 2 ASCII, 3 SHORT, 4 LONG, 5 RATIONAL, 7 UNDEFINED, 9 SLONG, 10 SRATIONAL
    std::uint32_t count;
    std::string bytes; // the value, already in the block's byte order
};

struct Tiff {
    bool bigEndian = false;

    std::string U16(std::uint32_t v) const
    {
        return bigEndian ? std::string { static_cast<char>(v >> 8), static_cast<char>(v & 0xFF) }
                         : std::string { static_cast<char>(v & 0xFF), static_cast<char>(v >> 8) };
    }
    std::string U32(std::uint32_t v) const
    {
        return bigEndian ? U16(v >> 16) + U16(v & 0xFFFF) : U16(v & 0xFFFF) + U16(v >> 16);
    }
    Entry Short(std::uint16_t tag, std::uint16_t v) const { return { tag, 3, 1, U16(v) }; }
    Entry Long(std::uint16_t tag, std::uint32_t v) const { return { tag, 4, 1, U32(v) }; }
    Entry Ascii(std::uint16_t tag, std::string text) const
    {
        text += '\0';
        return { tag, 2, static_cast<std::uint32_t>(text.size()), text };
    }
    Entry Rationals(std::uint16_t tag, std::vector<std::uint32_t> v, std::uint16_t type = 5) const
    {
        std::string b;
        for (std::uint32_t x : v)
            b += U32(x);
        return { tag, type, static_cast<std::uint32_t>(v.size() / 2), b };
    }

    // Lays out IFD0 and, when given, the EXIF, GPS and interoperability directories (the last
    // hung under EXIF); returns "Exif\0\0" + the TIFF structure. With `dataBytes`, that many
    // bytes of picture data come first and the directories after them, as libtiff lays out
    // a TIFF file.
    std::string Build(std::vector<Entry> ifd0, std::vector<Entry> exif = {},
        std::vector<Entry> gps = {}, std::vector<Entry> interop = {},
        std::size_t dataBytes = 0) const
    {
        // Directory sizes are known up front, so pointers can be computed before writing.
        auto dirSize = [](const std::vector<Entry>& e, int extra) {
            return 2 + 12 * (e.size() + extra) + 4;
        };
        auto dataSize = [](const std::vector<Entry>& e) {
            size_t n = 0;
            for (const Entry& x : e)
                if (x.bytes.size() > 4)
                    n += (x.bytes.size() + 1) & ~size_t { 1 };
            return n;
        };
        const int ifd0Extra = (exif.empty() && interop.empty() ? 0 : 1) + (gps.empty() ? 0 : 1);
        const int exifExtra = interop.empty() ? 0 : 1;
        if (!interop.empty() && exif.empty())
            exif.push_back(Short(0x9999, 0));
        const size_t ifd0At = 8 + dataBytes;
        const size_t exifAt = ifd0At + dirSize(ifd0, ifd0Extra) + dataSize(ifd0);
        const size_t gpsAt
            = exifAt + (exif.empty() ? 0 : dirSize(exif, exifExtra) + dataSize(exif));
        const size_t interopAt = gpsAt + (gps.empty() ? 0 : dirSize(gps, 0) + dataSize(gps));
        if (!exif.empty())
            ifd0.push_back(Long(0x8769, static_cast<std::uint32_t>(exifAt)));
        if (!gps.empty())
            ifd0.push_back(Long(0x8825, static_cast<std::uint32_t>(gpsAt)));
        if (!interop.empty())
            exif.push_back(Long(0xA005, static_cast<std::uint32_t>(interopAt)));
        std::string tiff = bigEndian ? std::string("MM\0\x2A", 4) : std::string("II\x2A\0", 4);
        tiff += U32(static_cast<std::uint32_t>(ifd0At));
        tiff += std::string(dataBytes, '\x5A');
        tiff += Directory(ifd0, ifd0At);
        if (!exif.empty())
            tiff += Directory(exif, exifAt);
        if (!gps.empty())
            tiff += Directory(gps, gpsAt);
        if (!interop.empty())
            tiff += Directory(interop, interopAt);
        return std::string("Exif\0\0", 6) + tiff;
    }

    std::string Directory(std::vector<Entry> entries, size_t at) const
    {
        std::sort(entries.begin(), entries.end(),
            [](const Entry& a, const Entry& b) { return a.tag < b.tag; });
        std::string dir = U16(static_cast<std::uint32_t>(entries.size()));
        std::string data;
        size_t dataAt = at + 2 + 12 * entries.size() + 4;
        for (const Entry& e : entries) {
            dir += U16(e.tag) + U16(e.type) + U32(e.count);
            if (e.bytes.size() <= 4) {
                dir += e.bytes + std::string(4 - e.bytes.size(), '\0');
            } else {
                dir += U32(static_cast<std::uint32_t>(dataAt + data.size()));
                data += e.bytes;
                if (data.size() & 1)
                    data += '\0';
            }
        }
        dir += U32(0);
        return dir + data;
    }
};

// A temporary folder removed with everything in it.
struct TempDir {
    std::string path;
    TempDir()
    {
        char pattern[] = "/tmp/albarix-meta-XXXXXX";
        const char* made = mkdtemp(pattern);
        path = made != nullptr ? made : "";
    }
    ~TempDir()
    {
        std::error_code ignored;
        if (!path.empty())
            std::filesystem::remove_all(path, ignored);
    }
    std::string File(const std::string& name) const { return path + "/" + name; }
};

inline bool WriteFile(const std::string& name, std::string_view bytes)
{
    FILE* f = std::fopen(name.c_str(), "wb");
    if (f == nullptr)
        return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

} // namespace fixtures
