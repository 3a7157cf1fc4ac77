/*
 * Maps between the entries of an EXIF or TIFF structure and the flat TExifList, in both
 * directions. Reading has two paths that give the same value forms: libexif parses a JPEG's APP1
 * data and EntryToTag maps its entries, while a TIFF-structured file is walked directory by
 * directory and mapped by TiffEntryToTag. Writing runs from the list through TagBytes and AddEntry
 * into a fresh ExifData, which libexif serialises and SpliceJpeg puts into the picture. All of it
 * rests on one pairing of type and value: integers as int64, texts and raw bytes as string,
 * rationals as a flat vector of numerator, denominator, numerator and so on.
 */
#include "U_ExifProperties.h"

#include <libexif/exif-data.h>
#include <libexif/exif-utils.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "PictureCodecs_TiffDir.h"
#include "U_JpegSegments.h"
#include "U_Log.h"

namespace {

// The owner of one ExifData; releasing twice is harmless.
struct ExifDataGuard {
    // Null when the allocation failed, so users of the guard test it before touching the data.
    ExifData* data;
    explicit ExifDataGuard(ExifData* d)
        : data(d)
    {
    }
    ~ExifDataGuard() { Release(); }
    void Release()
    {
        if (data != nullptr)
            exif_data_unref(data);
        // Cleared so that the destructor does not drop the same reference again after an explicit
        // Release.
        data = nullptr;
    }
    // A copy would hold the same pointer without a reference of its own and unref it a second
    // time.
    ExifDataGuard(const ExifDataGuard&) = delete;
    ExifDataGuard& operator=(const ExifDataGuard&) = delete;
};

// A new ExifData that keeps what the file holds: no tag is dropped as unknown and nothing is
// added or "corrected" to follow the standard.
ExifData* NewExifData()
{
    ExifData* data = exif_data_new();
    if (data != nullptr) {
        // libexif switches this option and the next on for new data. Both act while data is
        // loaded, so they have to be off before exif_data_load_data runs.
        exif_data_unset_option(data, EXIF_DATA_OPTION_IGNORE_UNKNOWN_TAGS);
        exif_data_unset_option(data, EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
        exif_data_set_option(data, EXIF_DATA_OPTION_DONT_CHANGE_MAKER_NOTE);
    }
    return data;
}

// Indexed by libexif's ExifIfd, whose order is IFD0, IFD1, EXIF, GPS, interoperability. Another
// order here would file tags under the wrong directory.
constexpr TExifIfd kIfdOf[EXIF_IFD_COUNT]
    = { TExifIfd::Primary, TExifIfd::Thumbnail, TExifIfd::Exif, TExifIfd::Gps, TExifIfd::Interop };

// The inverse of kIfdOf; Primary and any value without a case go to IFD0.
ExifIfd LibIfd(TExifIfd ifd)
{
    switch (ifd) {
    case TExifIfd::Exif:
        return EXIF_IFD_EXIF;
    case TExifIfd::Gps:
        return EXIF_IFD_GPS;
    case TExifIfd::Interop:
        return EXIF_IFD_INTEROPERABILITY;
    case TExifIfd::Thumbnail:
        return EXIF_IFD_1;
    default:
        return EXIF_IFD_0;
    }
}

// False leaves `type` as it was. Signed byte, signed short, float and double end there, which
// makes EntryToTag pass the entry over.
bool TagTypeOf(ExifFormat format, TExifTagType& type)
{
    switch (format) {
    case EXIF_FORMAT_BYTE:
        type = ettByte;
        return true;
    case EXIF_FORMAT_ASCII:
        type = ettASCII;
        return true;
    case EXIF_FORMAT_SHORT:
        type = ettShort;
        return true;
    case EXIF_FORMAT_LONG:
        type = ettLong;
        return true;
    case EXIF_FORMAT_RATIONAL:
        type = ettRational;
        return true;
    case EXIF_FORMAT_UNDEFINED:
        type = ettUndefined;
        return true;
    case EXIF_FORMAT_SLONG:
        type = ettSLong;
        return true;
    case EXIF_FORMAT_SRATIONAL:
        type = ettSRational;
        return true;
    default:
        return false;
    }
}

// One entry as a tag; false for an entry the list cannot hold.
bool EntryToTag(const ExifEntry& e, ExifByteOrder order, TExifTag& tag)
{
    // The format is tested first, so the unit size taken below belongs to a known format and the
    // division by it cannot be by zero.
    if (!TagTypeOf(e.format, tag.TagType) || e.data == nullptr || e.size == 0)
        return false;
    const std::size_t unit = exif_format_get_size(e.format);
    // The declared component count is capped by the bytes really held, which keeps the reads below
    // inside e.data. A SHORT entry that declares 4 components in 6 bytes gives min(4, 6 / 2) = 3.
    const std::size_t count = std::min<std::size_t>(e.components, e.size / unit);
    if (count == 0)
        return false;
    const unsigned char* d = e.data;
    tag.TagId = e.tag;
    // Counted in bytes, not components, and over the whole field: three SHORTs give 6 although
    // only the first becomes the value.
    tag.Length = static_cast<std::int32_t>(count * unit);
    switch (tag.TagType) {
    case ettByte:
    case ettUndefined:
        tag.Value = std::string(reinterpret_cast<const char*>(d), count);
        break;
    case ettASCII:
        // Ends at the first NUL, or at `count` when there is none. "Lens" with its NUL gives a
        // value of 4 characters while Length stays 5.
        tag.Value = std::string(
            reinterpret_cast<const char*>(d), strnlen(reinterpret_cast<const char*>(d), count));
        break;
    case ettShort:
        tag.Value = std::int64_t { exif_get_short(d, order) };
        break;
    case ettLong:
        // Read as unsigned, so the bytes FF FF FF FF become 4294967295 here and -1 in the SLONG
        // case; int64 holds both.
        tag.Value = std::int64_t { exif_get_long(d, order) };
        break;
    case ettSLong:
        tag.Value = std::int64_t { exif_get_slong(d, order) };
        break;
    case ettRational:
    case ettSRational: {
        // Unsigned rationals go through signed 32-bit numbers too: a part of 2^31 or more looks
        // negative in the list, but TagBytes writes the same bits back. One entry of 1/250 gives
        // {1, 250}.
        std::vector<std::int32_t> pairs;
        for (std::size_t i = 0; i < 2 * count; ++i)
            pairs.push_back(exif_get_slong(d + 4 * i, order));
        tag.Value = std::move(pairs);
        break;
    }
    }
    return true;
}

// Ids that locate other parts of the TIFF structure; a new structure has its own.
bool IsPointerTag(std::int32_t id)
{
    // libexif writes the EXIF, GPS and interoperability pointers itself on saving, from where it
    // puts those directories; an offset copied from the old file would be meaningless in the new
    // one.
    switch (id) {
    case 0x8769: // EXIF sub-directory
    case 0x8825: // GPS sub-directory
    case 0xA005: // interoperability sub-directory
    case 0x014A: // sub-directories
    case 0x0111: // strip offsets
    case 0x0117: // strip byte counts
    case 0x0144: // tile offsets
    case 0x0145: // tile byte counts
    case 0x0201: // thumbnail offset
    case 0x0202: // thumbnail length
    case 0x501B: // thumbnail data
        return true;
    default:
        return false;
    }
}

// The entry's format and bytes for a tag, as the writer puts each type.
bool TagBytes(const TExifTag& tag, ExifByteOrder order, ExifFormat& format, std::string& bytes)
{
    // At most one of the three is non-null. A value whose kind does not match its TagType is
    // refused below instead of being reinterpreted.
    const auto* integer = std::get_if<std::int64_t>(&tag.Value);
    const auto* text = std::get_if<std::string>(&tag.Value);
    const auto* pairs = std::get_if<std::vector<std::int32_t>>(&tag.Value);
    unsigned char buffer[4];
    switch (tag.TagType) {
    case ettByte:
    case ettUndefined:
        if (text == nullptr)
            return false;
        format = tag.TagType == ettByte ? EXIF_FORMAT_BYTE : EXIF_FORMAT_UNDEFINED;
        // Length limits the bytes taken: a longer text is cut to it, a shorter one is taken whole.
        // A zero or negative Length leaves nothing, and the tag is refused.
        bytes = text->substr(0, static_cast<std::size_t>(std::max(tag.Length, 0)));
        return !bytes.empty();
    case ettASCII:
        if (text == nullptr)
            return false;
        format = EXIF_FORMAT_ASCII;
        // c_str() stops at an embedded NUL, so exactly one NUL ends the entry. An empty text still
        // gives a valid entry of one byte.
        bytes = std::string(text->c_str()) + '\0';
        return true;
    case ettShort:
        if (integer == nullptr)
            return false;
        format = EXIF_FORMAT_SHORT;
        // Only the low 16 bits are stored, so a value above 65535 has to come as ettLong;
        // ApplySize in the loader changes the type for that reason.
        exif_set_short(buffer, order, static_cast<ExifShort>(*integer));
        bytes.assign(reinterpret_cast<char*>(buffer), 2);
        return true;
    case ettLong:
    case ettSLong:
        if (integer == nullptr || (tag.TagType == ettSLong && *integer == 0))
            return false;
        format = tag.TagType == ettLong ? EXIF_FORMAT_LONG : EXIF_FORMAT_SLONG;
        // Serves LONG as well, since the bit pattern is the same: 4294967295 is cast to -1 and
        // written as FF FF FF FF.
        exif_set_slong(buffer, order, static_cast<ExifSLong>(*integer));
        bytes.assign(reinterpret_cast<char*>(buffer), 4);
        return true;
    case ettRational:
    case ettSRational:
        if (pairs == nullptr || pairs->size() < 2)
            return false;
        format = tag.TagType == ettRational ? EXIF_FORMAT_RATIONAL : EXIF_FORMAT_SRATIONAL;
        bytes.clear();
        // The bound i + 1 drops an odd last number, so the result is whole pairs of 8 bytes: {1,
        // 250, 7} is written as 1/250 alone.
        for (std::size_t i = 0; i + 1 < pairs->size(); i += 2)
            for (std::size_t k = 0; k < 2; ++k) {
                exif_set_slong(buffer, order, (*pairs)[i + k]);
                bytes.append(reinterpret_cast<char*>(buffer), 4);
            }
        return true;
    }
    return false;
}

// Encodes the tag before touching the directory, so a tag that TagBytes refuses leaves an earlier
// entry of the same id in place. False means that nothing was added.
bool AddEntry(ExifData* data, const TExifTag& tag)
{
    ExifFormat format;
    std::string bytes;
    if (!TagBytes(tag, exif_data_get_byte_order(data), format, bytes))
        return false;
    ExifContent* content = data->ifd[LibIfd(tag.Ifd)];
    const auto id = static_cast<ExifTag>(tag.TagId);
    // A directory takes one entry per id, so the old one has to go before the new one is added.
    if (ExifEntry* old = exif_content_get_entry(content, id))
        exif_content_remove_entry(content, old);
    ExifEntry* entry = exif_entry_new();
    if (entry == nullptr)
        return false;
    // Allocated with malloc because the entry owns this block and libexif releases it with free.
    // TagBytes does not succeed with empty bytes, so the size is at least 1.
    entry->data = static_cast<unsigned char*>(std::malloc(bytes.size()));
    if (entry->data == nullptr) {
        exif_entry_unref(entry);
        return false;
    }
    std::memcpy(entry->data, bytes.data(), bytes.size());
    entry->size = static_cast<unsigned>(bytes.size());
    entry->tag = id;
    entry->format = format;
    // Three rationals are 24 bytes of unit 8, hence 3 components.
    entry->components = bytes.size() / exif_format_get_size(format);
    exif_content_add_entry(content, entry);
    // The directory holds its own reference now; this drops the one from exif_entry_new.
    exif_entry_unref(entry);
    return true;
}

// One directory entry as a tag, as ReadExifProperties makes them from libexif's entries;
// false for an entry the list cannot hold.
bool TiffEntryToTag(const codec::TTiffStructure& tiff, const codec::TTiffEntry& e, TExifTag& tag)
{
    TExifTagType type;
    // The codes are TIFF field types. SBYTE (6), SSHORT (8), FLOAT (11), DOUBLE (12) and unknown
    // codes are refused, as TagTypeOf does for libexif's formats.
    switch (e.Type) {
    case 1:
        type = ettByte;
        break;
    case 2:
        type = ettASCII;
        break;
    case 3:
        type = ettShort;
        break;
    case 4:
        type = ettLong;
        break;
    case 5:
        type = ettRational;
        break;
    case 7:
        type = ettUndefined;
        break;
    case 9:
        type = ettSLong;
        break;
    case 10:
        type = ettSRational;
        break;
    default:
        return false;
    }
    const std::size_t unit = codec::TTiffStructure::TypeSize(e.Type);
    // The same cap as in EntryToTag: a RATIONAL with Count 3 but 16 bytes of data gives min(3, 16
    // / 8) = 2 pairs.
    const std::size_t count = std::min<std::size_t>(e.Count, e.Value.size() / unit);
    if (count == 0)
        return false;
    const std::string_view v = e.Value;
    tag.TagId = e.Tag;
    tag.TagType = type;
    tag.Length = static_cast<std::int32_t>(count * unit);
    switch (type) {
    case ettByte:
    case ettUndefined:
        tag.Value = std::string(v.substr(0, count));
        break;
    case ettASCII:
        tag.Value = std::string(v.substr(0, strnlen(v.data(), count)));
        break;
    case ettShort:
        tag.Value = std::int64_t { tiff.U16(v, 0) };
        break;
    case ettLong:
        tag.Value = std::int64_t { tiff.U32(v, 0) };
        break;
    case ettSLong:
        // The cast brings the sign back: 0xFFFFFFFE becomes -2 here, but 4294967294 in the LONG
        // case above.
        tag.Value = std::int64_t { static_cast<std::int32_t>(tiff.U32(v, 0)) };
        break;
    case ettRational:
    case ettSRational: {
        std::vector<std::int32_t> pairs;
        for (std::size_t i = 0; i < 2 * count; ++i)
            pairs.push_back(static_cast<std::int32_t>(tiff.U32(v, 4 * i)));
        tag.Value = std::move(pairs);
        break;
    }
    }
    return true;
}

} // namespace

bool ReadExifProperties(std::string_view app1Data, TExifList& list)
{
    // 14 bytes are the least that can hold the six-byte mark and the eight-byte TIFF header. The
    // length 6 is given explicitly because the mark contains zero bytes.
    if (app1Data.size() < 6 + 8 || app1Data.compare(0, 6, std::string_view("Exif\0\0", 6)) != 0)
        return false;
    ExifDataGuard data(NewExifData());
    if (data.data == nullptr)
        return false;
    // Passed with its "Exif" mark, which libexif expects at the start of the data.
    exif_data_load_data(data.data, reinterpret_cast<const unsigned char*>(app1Data.data()),
        static_cast<unsigned>(app1Data.size()));
    // Known only after loading. libexif keeps the entry bytes in the file's own order, so
    // EntryToTag needs it for each number.
    const ExifByteOrder order = exif_data_get_byte_order(data.data);
    for (int ifd = 0; ifd < EXIF_IFD_COUNT; ++ifd) {
        const ExifContent* content = data.data->ifd[ifd];
        if (content == nullptr)
            continue;
        for (unsigned i = 0; i < content->count; ++i) {
            TExifTag tag;
            tag.Ifd = kIfdOf[ifd];
            if (content->entries[i] != nullptr && EntryToTag(*content->entries[i], order, tag))
                list.Add(tag);
        }
    }
    // True says that the mark was there and the data was handed to libexif, not that a tag was
    // found; ReadExifFromJpeg therefore tests the count as well.
    return true;
}

bool ReadTiffExifProperties(const codec::TByteSource& file, TExifList& list)
{
    const codec::TTiffStructure tiff(file);
    if (!tiff.Valid())
        return false;
    // The main directory, the one after it (the thumbnail's, or a second page's) and the
    // sub-directories the tags point to; each read once, whatever the pointers say.
    struct Pending {
        std::uint32_t offset;
        TExifIfd ifd;
    };
    std::vector<Pending> pending { { tiff.FirstDirectory(), TExifIfd::Primary } };
    std::vector<std::uint32_t> seen;
    std::vector<codec::TTiffEntry> entries;
    bool read = false;
    // An index and a copy of the element, because the body appends to `pending` and may move its
    // storage.
    for (std::size_t i = 0; i < pending.size(); ++i) {
        const Pending p = pending[i];
        std::uint32_t next = 0;
        // Offset 0 means that there is no directory. The `seen` test ends loops, such as a
        // sub-directory pointer that leads back to the main directory.
        if (p.offset == 0 || std::find(seen.begin(), seen.end(), p.offset) != seen.end()
            || !tiff.ReadDirectory(p.offset, entries, next))
            continue;
        seen.push_back(p.offset);
        read = true;
        for (const codec::TTiffEntry& e : entries) {
            // The sub-directory pointers are structure, not tags.
            const TExifIfd sub = e.Tag == 0x8769 ? TExifIfd::Exif
                : e.Tag == 0x8825                ? TExifIfd::Gps
                : e.Tag == 0xA005                ? TExifIfd::Interop
                                                 : TExifIfd::Primary;
            // Primary stands for "not a pointer" here, since none of the three pointer tags leads
            // to the main directory.
            if (sub != TExifIfd::Primary) {
                const TExifIfd parent
                    = sub == TExifIfd::Interop ? TExifIfd::Exif : TExifIfd::Primary;
                std::uint32_t to = 0;
                // A pointer is followed only from the directory it belongs in: EXIF and GPS from
                // the main one, interoperability from the EXIF one. Elsewhere it is dropped, and
                // in neither case does it reach the list.
                if (p.ifd == parent && tiff.Number(e, to))
                    pending.push_back({ to, sub });
                continue;
            }
            TExifTag tag;
            tag.Ifd = p.ifd;
            if (TiffEntryToTag(tiff, e, tag))
                list.Add(tag);
        }
        // Only the main directory passes on its successor, so a third page is not read. It is
        // queued behind the sub-directories found in the loop above, which puts its tags after
        // theirs.
        if (p.ifd == TExifIfd::Primary)
            pending.push_back({ next, TExifIfd::Thumbnail });
    }
    return read;
}

bool ReadTiffExifProperties(std::string_view file, TExifList& list)
{
    return ReadTiffExifProperties(codec::TByteSource(file), list);
}

bool ReadExifFromJpeg(std::string_view jpeg, TTeskMetaData& meta)
{
    TJpegSegment segment;
    if (!FindJpegSegment(jpeg, kJpegAPP1, "Exif", segment))
        return false;
    // Collected apart first, so a segment without usable tags leaves the record, HasEXIF included,
    // untouched.
    TExifList tags;
    if (!ReadExifProperties(JpegSegmentData(jpeg, segment), tags) || tags.Count() == 0)
        return false;
    meta.HasEXIF = true;
    // FillExifData gets the entry that Add put into the record, not the one in the local list,
    // which ends with this function.
    for (const TExifTag& tag : tags)
        meta.FillExifData(&meta.ExifList.Add(tag));
    return true;
}

std::string BuildExifSegmentData(const TExifList& list)
{
    ExifDataGuard data(NewExifData());
    if (data.data == nullptr)
        return {};
    // Has to come before the first AddEntry, which encodes its bytes in the order set here
    // (little-endian).
    exif_data_set_byte_order(data.data, EXIF_BYTE_ORDER_INTEL);
    bool any = false;
    // The id has to fit the 16 bits of a directory entry. AddEntry stands left of the ||, so it
    // runs for each accepted tag; the other way round, adding would stop after the first success.
    for (const TExifTag& tag : list)
        if (tag.Ifd != TExifIfd::Thumbnail && !IsPointerTag(tag.TagId) && tag.TagId >= 0
            && tag.TagId <= 0xFFFF)
            any = AddEntry(data.data, tag) || any;
    if (!any)
        return {};
    unsigned char* bytes = nullptr;
    unsigned int size = 0;
    // The output begins with the "Exif" mark, so it serves as segment data as it is. `bytes` stays
    // null when saving fails, and the result is then empty.
    exif_data_save_data(data.data, &bytes, &size);
    std::string result;
    if (bytes != nullptr && size <= kJpegMaxSegmentData)
        result.assign(reinterpret_cast<char*>(bytes), size);
    else if (bytes != nullptr)
        GlobalAddLogFmt(
            LK_WARNING, "EXIF data of %d bytes left out: too large for a JPEG segment", { size });
    // The buffer comes from libexif's C allocator; freeing null does nothing.
    std::free(bytes);
    return result;
}

bool InsertExifSegment(std::string& jpeg, const TExifList& list)
{
    const std::vector<TJpegSegment> segments = ScanJpegSegments(jpeg);
    if (!StartsWithSOI(jpeg))
        return false;
    const std::string data = BuildExifSegmentData(list);
    if (data.empty())
        return false;
    // The bytes from `cut` to `resume` are replaced. 2 is the place right after SOI and also means
    // that no APP0 has been met.
    std::size_t cut = 2, resume = 2;
    for (const TJpegSegment& s : segments) {
        // Only the first APP0 moves the place: one of 18 bytes right after SOI sets both to 20,
        // and the test on 2 then fails for a later one.
        if (s.Marker == kJpegAPP0 && cut == 2)
            cut = resume = s.End();
        // The mark is tested because APP1 carries other data too, XMP for example. A match
        // overrides the place after APP0 and ends the search.
        if (s.Marker == kJpegAPP1 && JpegSegmentData(jpeg, s).substr(0, 4) == "Exif") {
            cut = s.MarkerPos;
            resume = s.End();
            break;
        }
    }
    // With `cut` equal to `resume` this only inserts. The scanned positions no longer fit the
    // picture afterwards.
    SpliceJpeg(jpeg, cut, resume, MakeJpegSegment(kJpegAPP1, data));
    return true;
}
