/*
 * Writes the two rating tags of a JPEG by editing bytes, without a general EXIF writer. When the
 * picture has an EXIF segment, UpdateExisting finds the entries through TiffReader and overwrites
 * their value fields, so nothing in the file moves. Otherwise NewRatingSegment builds a complete
 * big-endian segment with fixed offsets, and it is spliced in.
 */
#include "U_ExifRatings.h"

#include <cstdint>

#include "U_JpegSegments.h"
#include "U_TeskMetaData.h"

namespace {

constexpr std::uint16_t kTagRating = 0x4746;
constexpr std::uint16_t kTagRatingPercent = 0x4749;
constexpr std::uint16_t kTypeShort = 3;

// Bytes of the two padding blocks of a new segment (the space later edits may use).
constexpr std::size_t kPaddingBytes = 2060;

// Positions count from the TIFF header. U16 and U32 check no bounds, so callers make sure of the
// range first, with In or a size test.
struct TiffReader {
    std::string_view data;
    bool bigEndian;
    bool In(std::size_t pos, std::size_t count) const
    {
        // Written as a subtraction after the first test because pos + count could wrap around.
        return pos <= data.size() && count <= data.size() - pos;
    }
    std::uint16_t U16(std::size_t pos) const
    {
        const auto a = static_cast<std::uint8_t>(data[pos]),
                   b = static_cast<std::uint8_t>(data[pos + 1]);
        return static_cast<std::uint16_t>(bigEndian ? (a << 8) | b : (b << 8) | a);
    }
    std::uint32_t U32(std::size_t pos) const
    {
        const std::uint32_t hi = U16(pos), lo = U16(pos + 2);
        return bigEndian ? (hi << 16) | lo : (lo << 16) | hi;
    }
};

void PutBE(std::string& out, std::uint32_t value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

bool UpdateExisting(std::string& jpeg, const TJpegSegment& segment, const TTeskMetaData& meta)
{
    // The TIFF structure starts after "Exif" and two zero bytes.
    const std::size_t tiffPos = segment.DataPos() + 6;
    const std::string_view data = JpegSegmentData(jpeg, segment);
    // 6 + 8 bytes cover the mark and the TIFF header, so the fixed reads below stay in range.
    if (data.size() < 14 || data.compare(0, 6, std::string_view("Exif\0\0", 6)) != 0)
        return false;
    TiffReader tiff { data.substr(6), data[6] == 'M' };
    if (tiff.data.compare(0, 2, "MM") != 0 && tiff.data.compare(0, 2, "II") != 0)
        return false;
    // Only a directory that starts right behind the header, at offset 8, is accepted.
    if (tiff.U16(2) != 42 || tiff.U32(4) != 8 || !tiff.In(8, 2))
        return false;
    const std::size_t count = tiff.U16(8);
    for (std::size_t i = 0; i < count; ++i) {
        // 10 is the offset 8 plus the two-byte count: entry 1 starts at 22 and its value field at
        // 30.
        const std::size_t entry = 10 + 12 * i;
        if (!tiff.In(entry, 12))
            break;
        const std::uint16_t tag = tiff.U16(entry);
        if (tag != kTagRating && tag != kTagRatingPercent)
            continue;
        if (tiff.U16(entry + 2) != kTypeShort || tiff.U32(entry + 4) != 1)
            return false;
        const auto value = static_cast<std::uint16_t>(
            tag == kTagRating ? meta.ExifData.Rating : meta.ExifData.MsRating);
        char* field = jpeg.data() + tiffPos + entry + 8;
        // A SHORT sits at the start of the four-byte field in either order: 5 is 00 05 00 00
        // big-endian and 05 00 00 00 little-endian.
        field[0] = static_cast<char>(tiff.bigEndian ? value >> 8 : value & 0xFF);
        field[1] = static_cast<char>(tiff.bigEndian ? value & 0xFF : value >> 8);
        field[2] = field[3] = 0;
    }
    // Also reached when neither tag exists; the picture is then unchanged.
    return true;
}

std::uint8_t RatingByte(std::int32_t value)
{
    // 254 passes; 255 and above become 0.
    return static_cast<std::uint8_t>(value < 255 ? value : 0);
}

void PutEntry(std::string& out, std::uint16_t tag, std::uint16_t type, std::uint32_t count,
    std::uint32_t value)
{
    PutBE(out, tag, 2);
    PutBE(out, type, 2);
    PutBE(out, count, 4);
    PutBE(out, value, 4);
}

// A padding block: the padding tag's own marker and size, then zeros.
void PutPadding(std::string& out)
{
    out += std::string("\x1C\xEA\x00\x00\x00\x08", 6);
    out.append(kPaddingBytes - 6, '\0');
}

std::string NewRatingSegment(const TTeskMetaData& meta)
{
    // Offsets from the TIFF header. IFD0 takes 8 + 2 + 4 * 12 + 4 = 62 bytes, where its padding
    // starts; the EXIF directory follows at 62 + 2060 = 2122.
    const std::uint32_t ifd0Padding = 62, exifIfd = 8 + 2 + 4 * 12 + 4 + kPaddingBytes;
    std::string data("Exif\0\0MM\0\x2A\0\0\0\x08", 14);
    // The count has to match the four entries below, which stand in ascending order of id as TIFF
    // requires.
    PutBE(data, 4, 2);
    // The shift puts the SHORT into the first two bytes of the big-endian field: 5 becomes
    // 0x00050000.
    PutEntry(data, kTagRating, kTypeShort, 1,
        std::uint32_t { RatingByte(meta.XmpData.XmpRating()) } << 16);
    PutEntry(data, kTagRatingPercent, kTypeShort, 1,
        std::uint32_t { RatingByte(meta.XmpData.MSPhotoRating()) } << 16);
    PutEntry(data, 0x8769, 4, 1, exifIfd);
    PutEntry(data, 0xEA1C, 7, kPaddingBytes, ifd0Padding);
    PutBE(data, 0, 4);
    PutPadding(data);
    PutBE(data, 1, 2);
    // The second padding starts behind this one-entry directory, at 2122 + 18 = 2140.
    PutEntry(data, 0xEA1C, 7, kPaddingBytes, exifIfd + 2 + 12 + 4);
    PutBE(data, 0, 4);
    PutPadding(data);
    return MakeJpegSegment(kJpegAPP1, data);
}

} // namespace

bool UpdateExifRatings(std::string& jpeg, const TTeskMetaData& meta)
{
    TJpegSegment exif;
    if (FindJpegSegment(jpeg, kJpegAPP1, "Exif", exif))
        return UpdateExisting(jpeg, exif, meta);
    const std::vector<TJpegSegment> segments = ScanJpegSegments(jpeg);
    if (!StartsWithSOI(jpeg))
        return false;
    std::size_t at = JpegInsertPosition(segments, kJpegDQT);
    for (const TJpegSegment& s : segments)
        if (s.Marker == kJpegAPP0) {
            at = s.End();
            break;
        }
    SpliceJpeg(jpeg, at, at, NewRatingSegment(meta));
    return true;
}
