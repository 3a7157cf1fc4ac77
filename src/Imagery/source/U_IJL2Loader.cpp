/*
 * Decodes JPEG files whole, reduced or as their JFIF thumbnail, and reads their pixel size and
 * EXIF orientation. A load checks the library flag, reads the whole file into memory, takes the
 * size from the header and then picks the decoder call by load mode. Orientation takes another
 * path: ReadExifTags turns the TIFF directories in the file's head into text lines, and
 * DoLoadMetaData looks for one tag among them. The flag is the state that loading threads share,
 * and it has to be set before a picture can load.
 */
#include "U_IJL2Loader.h"

#include <atomic>
#include <charconv>
#include <cstdio>
#include <exception>

#include "File.h"
#include "PictureCodecs.h"
#include "StrUtils.h"
#include "U_Bitmap32.h"
#include "U_JpegSegments.h"
#include "U_Log.h"
#include "U_UniFile.h"

namespace {

// Set by start-up (and by tests before they start threads); read by every loading thread.
std::atomic<bool> gLibraryLoaded { false };

// Files outside these sizes never deliver their pixel size here.
constexpr std::int64_t kMinMetaFileBytes = 65;
// One byte short of 64 MiB. The size is tested before the file is read, so a larger file costs no
// memory.
constexpr std::int64_t kMaxMetaFileBytes = 0x3FFFFFF;
// A directory with more entries than this is not a real one: it is passed over whole.
constexpr unsigned kMaxDirectoryEntries = 128;
// This entry's value is the offset of the EXIF directory, so it is followed instead of listed.
constexpr std::uint16_t kTagExifDirectory = 0x8769;

// Reads the TIFF structure of an EXIF segment; every read is checked against the data's end.
class TExifReader {
public:
    // Keeps a view, not a copy: the bytes must outlive the reader. `tiff` is where the TIFF header
    // starts, and the offsets in the directories count from there.
    TExifReader(std::string_view data, std::size_t tiff, bool bigEndian)
        : FData(data)
        , FTiff(tiff)
        , FBig(bigEndian)
    {
    }
    bool U16(std::size_t pos, std::uint32_t& v) const
    {
        // Testing pos first keeps the unsigned subtraction from wrapping, which would make a
        // position past the end seem to have room.
        if (pos > FData.size() || FData.size() - pos < 2)
            return false;
        const auto a = Byte(pos), b = Byte(pos + 1);
        v = FBig ? (a << 8 | b) : (b << 8 | a);
        return true;
    }
    bool U32(std::size_t pos, std::uint32_t& v) const
    {
        std::uint32_t hi = 0, lo = 0;
        // The first two bytes are the high half in big-endian data and the low half otherwise. v
        // is written after both reads succeed, so a failed read leaves it as it was.
        if (!U16(pos, FBig ? hi : lo) || !U16(pos + 2, FBig ? lo : hi))
            return false;
        v = hi << 16 | lo;
        return true;
    }
    // Reads the directory at this TIFF offset; false when it lies outside the data or is too
    // large. `next` is the offset that follows its entries (0 when it cannot be read).
    bool Directory(std::uint32_t offset, std::vector<std::string>& lines, std::uint32_t& exif,
        std::uint32_t& next) const
    {
        next = 0;
        const std::size_t start = FTiff + offset;
        std::uint32_t count = 0;
        if (offset == 0 || !U16(start, count) || count > kMaxDirectoryEntries)
            return false;
        for (std::uint32_t i = 0; i < count; ++i) {
            // Entries are 12 bytes long and follow the 2-byte count: tag at 0, type at 2, count at
            // 4, value at 8. With start at 20, entry 1 begins at 34.
            const std::size_t entry = start + 2 + 12 * std::size_t { i };
            std::uint32_t tag = 0, type = 0, n = 0, value = 0;
            if (!U16(entry, tag) || !U16(entry + 2, type) || !U32(entry + 4, n)
                || !U32(entry + 8, value))
                break;
            if (tag == kTagExifDirectory) {
                exif = value;
                continue;
            }
            char name[16];
            // Lower-case hex without padding: the orientation tag 274 is 0x112 and becomes
            // "$112=", the prefix DoLoadMetaData searches for.
            std::snprintf(name, sizeof name, "$%x=", tag);
            // A type ValueText does not handle, or values that reach past the data, still give a
            // line, with nothing after the equals sign.
            lines.push_back(name + ValueText(entry + 8, type, n, value));
        }
        // When the entries were cut short, this position lies past the data as well, so the read
        // fails and next stays 0.
        U32(start + 2 + 12 * std::size_t { count }, next);
        return true;
    }

private:
    std::uint32_t Byte(std::size_t pos) const { return static_cast<unsigned char>(FData[pos]); }
    // Where `n` values of `size` bytes lie: in the entry's value field when they fit four
    // bytes, else at the offset; npos when they reach past the data.
    std::size_t Values(std::size_t field, std::uint32_t n, std::size_t size, std::uint32_t offset,
        std::size_t inPlaceLimit) const
    {
        const std::size_t pos = n <= inPlaceLimit ? field : FTiff + offset;
        // Dividing the remaining room by the element size avoids the overflow that n * size could
        // give where size_t has 32 bits.
        if (pos > FData.size() || (FData.size() - pos) / size < n)
            return std::string_view::npos;
        return pos;
    }
    std::string ValueText(
        std::size_t field, std::uint32_t type, std::uint32_t n, std::uint32_t value) const
    {
        std::string text;
        std::size_t pos = 0;
        switch (type) {
        case 2: // ASCII; control characters are dropped
            if ((pos = Values(field, n, 1, value, 4)) != std::string_view::npos)
                for (std::uint32_t i = 0; i < n; ++i)
                    if (Byte(pos + i) >= 32)
                        text += FData[pos + i];
            break;
        case 3: // SHORT
            // Up to two values are read from the field itself, not from `value`: a big-endian
            // SHORT 6 is stored as 00 06 00 00, which taken as a LONG would be 393216.
            if ((pos = Values(field, n, 2, value, 2)) != std::string_view::npos)
                for (std::uint32_t i = 0; i < n; ++i) {
                    std::uint32_t v = 0;
                    U16(pos + 2 * std::size_t { i }, v);
                    text += (i ? "," : "") + std::to_string(v);
                }
            break;
        case 4: // LONG
            if (n <= 1)
                text = std::to_string(value);
            else if ((pos = Values(field, n, 4, value, 1)) != std::string_view::npos)
                for (std::uint32_t i = 0; i < n; ++i) {
                    std::uint32_t v = 0;
                    U32(pos + 4 * std::size_t { i }, v);
                    text += (i ? "," : "") + std::to_string(v);
                }
            break;
        default:
            break;
        }
        return text;
    }

    std::string_view FData;
    std::size_t FTiff;
    bool FBig;
};

bool ReadFile(const std::string& filename, std::string& data)
{
    return static_cast<bool>(
        platform::ReadRegularFile(filename, data, codec::kMaxPictureFileBytes));
}

} // namespace

void LoadJpegCodecLibrary()
{
    gLibraryLoaded = true;
}

// A load that has already passed its check of the flag runs on to its end; later ones fail.
void UnloadJpegCodecLibrary()
{
    gLibraryLoaded = false;
}

bool JpegCodecLibraryLoaded()
{
    return gLibraryLoaded;
}

namespace codec {

int JpegPreviewScale(std::int64_t width, std::int64_t height, int refWidth, int refHeight)
{
    // Pixel counts are compared, so the picture's shape plays no part. For 1920 x 1200 the area is
    // 2,304,000; a 6000 x 4000 picture has 24,000,000 pixels, over 4 but not over 16 times that,
    // so the scale is 2 and 3000 x 2000 remains.
    const std::int64_t n = width * height;
    const std::int64_t area = std::int64_t { refWidth } * refHeight;
    if (n > 64 * area)
        return 8;
    if (n > 16 * area)
        return 4;
    if (n > 4 * area)
        return 2;
    return 1;
}

} // namespace codec

bool ReadExifTags(std::string_view jpeg, std::vector<std::string>& lines)
{
    lines.clear();
    // The bytes at pos, fewer (or none) where the data ends.
    auto part = [&](std::size_t pos, std::size_t n) {
        // substr throws for a position past the end; the empty view makes the comparisons below
        // fail instead.
        return pos <= jpeg.size() ? jpeg.substr(pos, n) : std::string_view();
    };
    auto at = [&](std::size_t pos, std::string_view bytes) { return part(pos, 2) == bytes; };
    if (!at(0, "\xFF\xD8"))
        return false;
    std::size_t pos = 2;
    // A JFIF segment of its usual 16 bytes may come first.
    if (at(pos, "\xFF\xE0"))
        pos += 18;
    if (!at(pos, "\xFF\xE1"))
        return false;
    // "Exif" now starts at 6 and the TIFF header at 12, or at 24 and 30 after a JFIF segment.
    pos += 4; // marker and segment length
    std::string name;
    for (char c : part(pos, 4))
        if (static_cast<unsigned char>(c) >= 32)
            name += c;
    if (name != "Exif" || part(pos + 4, 2) != std::string_view("\0\0", 2))
        return false;
    const std::size_t tiff = pos + 6;
    // Anything but "MM" counts as little-endian. The magic number then tests the choice: 42 read
    // in the wrong order gives 10752 and is turned down.
    const bool big = part(tiff, 2) == "MM";
    const TExifReader reader(jpeg, tiff, big);
    std::uint32_t magic = 0, first = 0;
    if (!reader.U16(tiff + 2, magic) || magic != 42 || !reader.U32(tiff + 4, first))
        return false;
    std::uint32_t exif = 0, next = 0, unused = 0;
    if (!reader.Directory(first, lines, exif, next))
        return false;
    // The first directory is enough for the orientation; the others add what they hold.
    if (exif != 0)
        reader.Directory(exif, lines, unused, unused);
    // This directory's lines come last, so a search that stops at the first match prefers the
    // first directory's tag.
    if (next != 0)
        reader.Directory(next, lines, unused, unused);
    return true;
}

// ---- TTeskIJL2Loader ----

bool TTeskIJL2Loader::IsValidFormat(const std::string& filename) const
{
    const std::string ext = platform::UpperCase(UniExtractFileExt(filename));
    return ext == ".JPG" || ext == ".JPEG" || ext == ".JFIF";
}

E_LOAD_RESULT TTeskIJL2Loader::SaveToStream(const TBitmap32&, TTeskMetaData*, TPictureStream&) const
{
    return LOAD_ERROR;
}

E_LOAD_RESULT TTeskIJL2Loader::SaveThumbFile(const TBitmap32&, const std::string&, int) const
{
    return LOAD_ERROR;
}

// Pictures are decoded from files alone; the bitmap stays untouched here.
E_LOAD_RESULT TTeskIJL2Loader::LoadFromValidStream(TBitmap32&, std::string_view, E_LOAD_MODE) const
{
    return LOAD_ERROR;
}

E_LOAD_RESULT TTeskIJL2Loader::LoadFromValidFile(
    TBitmap32& bitmap, const std::string& filename, E_LOAD_MODE LoadMode) const
{
    if (!gLibraryLoaded)
        return LOAD_ERROR;
    LoaderLog("TeskIJL2Loader: Loading \"" + filename + "\" (" + LoadModeToString(LoadMode) + ")");
    std::string data;
    int width = 0, height = 0;
    // The mode is tested first, so an unknown one costs no file read.
    if (LoadMode > LM_EXCLUSIVE_THUMBNAIL || !ReadFile(filename, data)
        || !codec::ReadJpegSize(data, width, height))
        return LOAD_ERROR;
    std::string error;
    bool decoded = false;
    // Taken after the file has been read, so the bitmap is locked just for the decoding.
    std::lock_guard lock(bitmap);
    switch (LoadMode) {
    case LM_FULLVIEW:
        decoded = codec::DecodeJpegScaled(data, 1, bitmap, error);
        break;
    case LM_THUMBNAIL:
    case LM_EXCLUSIVE_THUMBNAIL:
        decoded = codec::DecodeJfifThumbnail(data, bitmap, error);
        break;
    case LM_PREVIEW:
    case LM_EXCLUSIVE_PREVIEW:
        decoded = codec::DecodeJpegScaled(data,
            codec::JpegPreviewScale(width, height, PreviewRefWidth, PreviewRefHeight), bitmap,
            error);
        break;
    }
    if (decoded)
        return LOAD_SUCCESS;
    LoaderLog("TeskIJL2Loader: Loading failed");
    return LOAD_ERROR;
}

E_LOAD_RESULT TTeskIJL2Loader::DoLoadMetaData(
    TTeskMetaData& MetaData, const std::string& FileName, TMetaDataType& MetaDataType) const
{
    // The base delivers mtSystem. What was delivered shows in MetaDataType, from which each
    // delivered kind is removed, not in the result code.
    E_LOAD_RESULT result = TTeskImageLoader::DoLoadMetaData(MetaData, FileName, MetaDataType);
    if (MetaDataType.Contains(mtImage)) {
        const std::int64_t size = UniFileSize(FileName);
        std::string data;
        // Leaving here also skips the orientation, even when it was asked for.
        if (!gLibraryLoaded || size < kMinMetaFileBytes || size > kMaxMetaFileBytes
            || !ReadFile(FileName, data))
            return LOAD_ERROR;
        int width = 0, height = 0;
        if (codec::ReadJpegSize(data, width, height)) {
            MetaData.ImageData.Width = width;
            MetaData.ImageData.Height = height;
            MetaDataType.Exclude(mtImage);
        }
        // This holds too when the header gave no size; mtImage then stays in the set.
        result = LOAD_INCOMPLETE;
    }
    if (MetaDataType.Contains(mtOrientation)) {
        std::string head;
        std::vector<std::string> lines;
        if (ReadJpegHead(FileName, head) && ReadExifTags(head, lines)) {
            for (const std::string& line : lines) {
                if (line.rfind("$112=", 0) != 0)
                    continue;
                int value = 0;
                // Parsing starts after the five characters of "$112=" and stops at a comma.
                // Without digits value stays 0, which the next test refuses.
                std::from_chars(line.data() + 5, line.data() + line.size(), value);
                // The mirrored orientations 2, 4, 5 and 7 leave the field as it was.
                if (value == 1 || value == 3 || value == 6 || value == 8)
                    MetaData.ExifData.Orientation = value;
                break;
            }
            // The tags could be read, so the question counts as answered even when none of them
            // was the orientation.
            MetaDataType.Exclude(mtOrientation);
        }
    }
    return result;
}
