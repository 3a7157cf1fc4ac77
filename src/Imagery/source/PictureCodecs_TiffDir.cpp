/*
 * Reads the directories of a classic TIFF by offset, from memory or from an open descriptor. The
 * constructor takes the byte order and first directory offset from the 8-byte header, and the
 * number readers depend on that order. ReadDirectory turns one directory into entries and yields
 * the offset of the next, while ReadTiffSize uses the first directory alone to find the picture's
 * size. File access goes through TByteSource::Read, which refuses ranges outside the file.
 */
#include "PictureCodecs_TiffDir.h"

#include <cstring>

#include "File.h"

namespace codec {

bool TByteSource::Read(std::uint64_t offset, std::size_t count, std::string& out) const
{
    out.clear();
    // Compared by subtraction so that a huge offset cannot wrap around: in a file of 100 bytes,
    // offset 96 with count 4 passes and count 5 fails.
    if (offset > size_ || count > size_ - offset)
        return false;
    if (fd_ < 0) {
        out.assign(data_.substr(static_cast<std::size_t>(offset), count));
        return true;
    }
    out.resize(count);
    // A short read counts as failure, so callers never see partial data.
    if (platform::ReadAt(fd_, offset, out.data(), count) != static_cast<std::int64_t>(count)) {
        out.clear();
        return false;
    }
    return true;
}

TTiffStructure::TTiffStructure(const TByteSource& source)
    : source_(source)
{
    std::string header;
    if (!source.Read(0, 8, header))
        return;
    // The length is given because the signature contains a NUL, which would end a plain C string
    // early.
    if (header.compare(0, 4, std::string_view("II*\0", 4)) == 0)
        bigEndian_ = false;
    else if (header.compare(0, 4, std::string_view("MM\0*", 4)) == 0)
        bigEndian_ = true;
    else
        return;
    // Needs bigEndian_ to be settled first, since U32 reads in that order.
    first_ = U32(header, 4);
    valid_ = true;
}

// Bytes 01 02 give 0x0201 in an "II" file and 0x0102 in an "MM" file.
std::uint16_t TTiffStructure::U16(std::string_view b, std::size_t at) const
{
    const auto lo = static_cast<std::uint8_t>(b[at + (bigEndian_ ? 1 : 0)]);
    const auto hi = static_cast<std::uint8_t>(b[at + (bigEndian_ ? 0 : 1)]);
    return static_cast<std::uint16_t>(lo | (hi << 8));
}

std::uint32_t TTiffStructure::U32(std::string_view b, std::size_t at) const
{
    const std::uint32_t first = U16(b, at), second = U16(b, at + 2);
    return bigEndian_ ? (first << 16) | second : (second << 16) | first;
}

std::size_t TTiffStructure::TypeSize(std::uint16_t type)
{
    switch (type) {
    case 1: // BYTE
    case 2: // ASCII
    case 6: // SBYTE
    case 7: // UNDEFINED
        return 1;
    case 3: // SHORT
    case 8: // SSHORT
        return 2;
    case 4: // LONG
    case 9: // SLONG
    case 11: // FLOAT
    case 13: // IFD
        return 4;
    case 5: // RATIONAL
    case 10: // SRATIONAL
    case 12: // DOUBLE
        return 8;
    default:
        return 0;
    }
}

bool TTiffStructure::ReadDirectory(
    std::uint32_t offset, std::vector<TTiffEntry>& entries, std::uint32_t& next) const
{
    entries.clear();
    next = 0;
    std::string bytes;
    // Offsets below 8 would point into the header; this also rejects 0, which marks the end of the
    // chain.
    if (!valid_ || offset < 8 || !source_.Read(offset, 2, bytes))
        return false;
    const std::size_t count = U16(bytes, 0);
    // The sum is 64-bit, so an offset near 4 GiB does not wrap. The 16-bit count limits this read
    // to 65535 * 12 = 786420 bytes.
    if (!source_.Read(offset + std::uint64_t { 2 }, count * 12, bytes))
        return false;
    std::string value;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = i * 12;
        TTiffEntry e;
        e.Tag = U16(bytes, at);
        e.Type = U16(bytes, at + 2);
        e.Count = U32(bytes, at + 4);
        const std::size_t unit = TypeSize(e.Type);
        // The length of an unknown type cannot be told, so its entry is dropped; the fixed 12-byte
        // step still finds the next one.
        if (unit == 0)
            continue;
        const std::uint64_t length = std::uint64_t { unit } * e.Count;
        // Up to 4 bytes sit in the entry itself, otherwise it holds their offset: two SHORTs are
        // inline, three (6 bytes) are elsewhere. An oversized or unreadable value stays empty, but
        // its entry is kept.
        if (length <= 4)
            e.Value = bytes.substr(at + 8, static_cast<std::size_t>(length));
        else if (length <= kMaxTiffValueBytes && source_.Read(U32(bytes, at + 8), length, value))
            e.Value = std::move(value);
        entries.push_back(std::move(e));
    }
    // Some writers end the file right after the last directory's entries.
    if (source_.Read(offset + std::uint64_t { 2 } + count * 12, 4, value))
        next = U32(value, 0);
    return true;
}

bool TTiffStructure::Number(const TTiffEntry& e, std::uint32_t& value) const
{
    if (e.Type == 1 && !e.Value.empty())
        value = static_cast<std::uint8_t>(e.Value[0]);
    else if (e.Type == 3 && e.Value.size() >= 2)
        value = U16(e.Value, 0);
    else if ((e.Type == 4 || e.Type == 13) && e.Value.size() >= 4)
        value = U32(e.Value, 0);
    else
        return false;
    return true;
}

bool ReadTiffSize(const TByteSource& source, int& width, int& height)
{
    const TTiffStructure tiff(source);
    std::vector<TTiffEntry> entries;
    std::uint32_t next = 0;
    if (!tiff.Valid() || !tiff.ReadDirectory(tiff.FirstDirectory(), entries, next))
        return false;
    // Number leaves its target alone on failure, so an unreadable size stays 0 and is refused
    // below, and an unreadable orientation counts as upright.
    std::uint32_t w = 0, h = 0, orientation = 1;
    for (const TTiffEntry& e : entries) {
        if (e.Tag == 0x0100)
            tiff.Number(e, w);
        else if (e.Tag == 0x0101)
            tiff.Number(e, h);
        else if (e.Tag == 0x0112)
            tiff.Number(e, orientation);
    }
    if (w == 0 || h == 0 || w > INT32_MAX || h > INT32_MAX)
        return false;
    // A stored 4000 x 3000 picture with orientation 6 is reported as 3000 x 4000.
    const bool turned = orientation >= 5 && orientation <= 8;
    width = static_cast<int>(turned ? h : w);
    height = static_cast<int>(turned ? w : h);
    return true;
}

} // namespace codec
