/*
 * Moves picture metadata between its raw carriers and one record. FillExifData copies decoded EXIF
 * tags one by one into ExifData, using the Tag helpers, which leave a field alone when the tag
 * holds another kind of value. WriteToStream and ReadFromStream carry the user's Interest and
 * Comment as a small XML document in an alternate data stream. Ratings exist as stars and as
 * percentages in several places: SetRating spreads one value to them and Rating takes the highest.
 * ExifData points back to its owning record, so its GPS setters can mark that record as modified;
 * copying and resetting must preserve this link.
 */
#include "U_TeskMetaData.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "Format.h"
#include "StrUtils.h"
#include "XmlDoc.h"

namespace {

// The stream name between ":" and ":$DATA"; the name a file system sees.
const std::string kStreamName = std::string(":\x05") + "TeskSummaryInformation:$DATA";

// Stream id of an alternate data stream in the stream record header.
constexpr std::uint32_t kBackupAlternateData = 4;

// Skips leading blanks and control characters, then requires the whole rest to be a number: " 42"
// gives 42, "42 " fails. On "12x" it returns false although value already holds 12, so callers
// must go by the result.
bool ParseInt(std::string_view text, std::int64_t& value)
{
    size_t start = 0;
    while (start < text.size() && static_cast<unsigned char>(text[start]) <= ' ')
        ++start;
    text.remove_prefix(start);
    // std::from_chars accepts a minus sign but no plus sign, so a leading plus is dropped here.
    if (!text.empty() && text[0] == '+')
        text.remove_prefix(1);
    if (text.empty())
        return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

// Parses into a 64-bit local first, so a number outside the 32-bit range is rejected rather than
// cut, and value is written only on success.
bool ParseInt32(std::string_view text, std::int32_t& value)
{
    std::int64_t wide = 0;
    if (!ParseInt(text, wide) || wide < INT32_MIN || wide > INT32_MAX)
        return false;
    value = static_cast<std::int32_t>(wide);
    return true;
}

// The decimal separator is "." whatever the locale, because std::from_chars ignores it. The whole
// trimmed text must convert: "29.5" gives 29.5, while "29.5x" and empty text give 0, which the
// caller cannot tell from a real zero.
double ParseFloatOrZero(std::string_view text)
{
    const std::string trimmed = platform::Trim(text);
    std::string_view digits = trimmed;
    if (!digits.empty() && digits[0] == '+')
        digits.remove_prefix(1);
    double value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size())
        return 0;
    return value;
}

// The tag's value as text: bytes up to the first NUL, UTF-8 kept, anything else read as
// Windows-1252.
bool TagText(const TExifTag& tag, std::string& text)
{
    const std::string* bytes = std::get_if<std::string>(&tag.Value);
    if (bytes == nullptr)
        return false;
    // strnlen stops at the stored size, since the bytes need not contain a NUL.
    const std::string_view raw(bytes->data(), strnlen(bytes->data(), bytes->size()));
    text = platform::Utf8OrAnsiToUtf8(raw);
    return true;
}

bool TagInteger(const TExifTag& tag, std::int64_t& value)
{
    const std::int64_t* integer = std::get_if<std::int64_t>(&tag.Value);
    if (integer == nullptr)
        return false;
    value = *integer;
    return true;
}

// Rational `index` of the value; RATIONAL is unsigned, SRATIONAL signed. False when the value
// holds no such rational or its denominator is 0.
bool TagRational(const TExifTag& tag, size_t index, double& value)
{
    // Numerators and denominators alternate in one flat vector, so rational 1 sits at positions 2
    // and 3 and needs at least four entries.
    const auto* pairs = std::get_if<std::vector<std::int32_t>>(&tag.Value);
    if (pairs == nullptr || pairs->size() < 2 * (index + 1))
        return false;
    const std::int32_t num = (*pairs)[2 * index];
    const std::int32_t den = (*pairs)[2 * index + 1];
    if (den == 0)
        return false;
    // Both kinds are stored as signed 32-bit integers. For the unsigned kind the bits must be
    // reinterpreted before dividing, or a stored -1 would count as -1 instead of 4294967295.
    if (tag.TagType == ettSRational)
        value = static_cast<double>(num) / static_cast<double>(den);
    else
        value = static_cast<double>(static_cast<std::uint32_t>(num))
            / static_cast<std::uint32_t>(den);
    return true;
}

// GPS degrees, minutes and seconds: Length div 8 rationals, at most three; all or nothing.
// Some phones store them as signed rationals; they mean the same values, as other readers
// take them.
void TakeGpsTriple(const TExifTag& tag, double (&target)[3])
{
    if (tag.TagType != ettRational && tag.TagType != ettSRational)
        return;
    // A rational takes 8 bytes, so a Length of 24 gives three values. A negative Length counts as
    // 0 and writes nothing; a Length of 16 sets the first two entries and leaves the third as it
    // was.
    const size_t count = std::min<size_t>(std::max(tag.Length, 0) / 8, 3);
    // Values are collected here first, so that a bad third rational cannot leave target half
    // overwritten.
    double values[3] = { 0, 0, 0 };
    for (size_t i = 0; i < count; ++i)
        if (!TagRational(tag, i, values[i]))
            return;
    std::copy(values, values + count, target);
}

// Joins the three numbers with "|" and a "." decimal separator, for example 48|51|29.5, the form
// that SetGpsTriple splits again.
std::string GpsText(const double (&values)[3])
{
    std::string text;
    for (int i = 0; i < 3; ++i) {
        if (i > 0)
            text += '|';
        text += platform::FloatToStrGeneral(values[i], 15, 0, '.');
    }
    return text;
}

// Needs exactly three parts separated by "|" and leaves target untouched otherwise. A part that is
// not a number counts as 0, so "48||30" sets 48, 0 and 30.
bool SetGpsTriple(std::string_view text, double (&target)[3])
{
    std::string_view parts[3];
    size_t count = 0;
    for (;;) {
        const size_t bar = text.find('|');
        // Checked before the store, because a fourth part would be written past the end of parts:
        // "1|2|3|4" is refused here.
        if (count == 3)
            return false;
        parts[count++] = text.substr(0, bar);
        if (bar == std::string_view::npos)
            break;
        text.remove_prefix(bar + 1);
    }
    if (count != 3)
        return false;
    for (int i = 0; i < 3; ++i)
        target[i] = ParseFloatOrZero(parts[i]);
    return true;
}

// In this and the next four functions, a code without a text of its own falls to the last choice,
// so 0 or an unknown code still gives a usable text.
const char* WhiteBalanceText(std::int64_t v)
{
    return v == 1 ? "Manual" : "Auto";
}
const char* SceneCaptureText(std::int64_t v)
{
    return v == 1 ? "Landscape" : v == 2 ? "Portrait" : v == 3 ? "Night Scene" : "Standard";
}
const char* LowHighText(std::int64_t v)
{
    return v == 1 ? "Low" : v == 2 ? "High" : "Normal";
}
const char* SoftHardText(std::int64_t v)
{
    return v == 1 ? "Soft" : v == 2 ? "Hard" : "Normal";
}
const char* DistanceRangeText(std::int64_t v)
{
    return v == 1 ? "Macro" : v == 2 ? "Close" : v == 3 ? "Distant" : "Unknown";
}

// Appends the low byte first whatever the machine's own byte order: the value 4 in 4 bytes becomes
// 04 00 00 00. The count must not exceed 8, the width of the shifted value.
void PutLE(std::string& out, std::uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

} // namespace

// ---- TExifList ----

TExifTag& TExifList::Add()
{
    return tags_.emplace_back();
}

TExifTag& TExifList::Add(const TExifTag& tag)
{
    return tags_.emplace_back(tag);
}

// Searches from the back, so among duplicates the tag added last wins. The directory must match
// too, because the same id can occur in several directories. Returns null when there is no match.
TExifTag* TExifList::GetTagById(TExifIfd ifd, std::int32_t id)
{
    for (auto it = tags_.rbegin(); it != tags_.rend(); ++it)
        if (it->TagId == id && it->Ifd == ifd)
            return &*it;
    return nullptr;
}

const TExifTag* TExifList::GetTagById(TExifIfd ifd, std::int32_t id) const
{
    // Sharing the non-const search is sound because it changes nothing, and the result becomes
    // const again on return.
    return const_cast<TExifList*>(this)->GetTagById(ifd, id);
}

// Removes every duplicate, not just the one GetTagById would find, so an earlier tag cannot
// surface after a removal.
void TExifList::RemoveTag(TExifIfd ifd, std::int32_t id)
{
    std::erase_if(tags_, [&](const TExifTag& t) { return t.TagId == id && t.Ifd == ifd; });
}

// An index past the end is ignored.
void TExifList::Remove(std::size_t index)
{
    if (index < tags_.size())
        tags_.erase(tags_.begin() + static_cast<std::ptrdiff_t>(index));
}

// ---- TExifData ----

void TExifData::SetGpsModified()
{
    // Data without an owner has no record to mark.
    if (FOwner != nullptr)
        FOwner->FGpsModified = true;
}

void TExifData::SetGpsLatitudeRef(std::string_view value)
{
    FGpsLatitudeRef = value;
    SetGpsModified();
}

void TExifData::SetGpsLongitudeRef(std::string_view value)
{
    FGpsLongitudeRef = value;
    SetGpsModified();
}

std::string TExifData::GpsLatitudeStr() const
{
    return GpsText(GpsLatitude);
}
std::string TExifData::GpsLongitudeStr() const
{
    return GpsText(GpsLongitude);
}

// The text must have the three-part form that GpsLatitudeStr returns; with another number of parts
// the stored degrees, minutes and seconds remain.
void TExifData::SetGpsLatitudeStr(std::string_view text)
{
    SetGpsTriple(text, GpsLatitude);
    SetGpsModified();
}

void TExifData::SetGpsLongitudeStr(std::string_view text)
{
    SetGpsTriple(text, GpsLongitude);
    SetGpsModified();
}

void TExifData::Reset()
{
    // The fresh value is built with the same owner, so later GPS changes still reach the record
    // this data belongs to.
    TTeskMetaData* owner = FOwner;
    *this = TExifData(owner);
}

void TExifData::Assign(const TExifData& source)
{
    TTeskMetaData* owner = FOwner;
    *this = source;
    // The assignment above also copied the source's owner. Without this line, GPS changes made
    // here would mark the source's record.
    FOwner = owner;
    // The texts are already copied; going through the setters marks this object's own record as
    // having a modified GPS position.
    SetGpsLatitudeRef(source.FGpsLatitudeRef);
    SetGpsLongitudeRef(source.FGpsLongitudeRef);
}

// ---- TTeskMetaData ----

TTeskMetaData::TTeskMetaData()
    : FStreamName(kStreamName)
{
    ResetValues();
}

void TTeskMetaData::ResetValues()
{
    Interest = 0;
    // A record reused for the next picture must not show the last picture's comment.
    Comment.clear();
    FStreamName = kStreamName;
    HasEXIF = false;
    ExifData.Reset();
    ExifList.Clear();
    XmpData.Clear();
    IptcData.Clear();
    IccProfile.Clear();
    SystemData = TSystemData();
    MetaDataType = TMetaDataType();
}

void TTeskMetaData::Assign(const TTeskMetaData& source)
{
    // A self-copy ends here, before any member is assigned from itself and before the GPS position
    // is marked as modified.
    if (&source == this)
        return;
    SystemData = source.SystemData;
    ImageData = source.ImageData;
    Interest = source.Interest;
    FStreamName = source.FStreamName;
    Comment = source.Comment;
    HasEXIF = source.HasEXIF;
    // Assign instead of plain assignment keeps ExifData tied to this record rather than to the
    // source's.
    ExifData.Assign(source.ExifData);
    ExifList = source.ExifList;
    XmpData.Assign(source.XmpData);
    IptcData.Assign(source.IptcData);
    IccProfile.Assign(source.IccProfile);
    MetaDataType = source.MetaDataType;
}

// Returns the highest rating found, with percentages converted to stars first: Interest 2 and an
// EXIF MsRating of 75, which is 4 stars, give 4. XMP counts only when present and EXIF only when
// HasEXIF is set.
std::int32_t TTeskMetaData::Rating() const
{
    std::int32_t best = Interest;
    if (XmpData.HasXmp()) {
        // The floor of 0 on XmpRating means that a record with XMP never rates below 0, even when
        // Interest is -1.
        best = std::max({ best, std::max(XmpData.XmpRating(), 0),
            RatingPercentToStars(XmpData.MSPhotoRating()) });
    }
    if (HasEXIF)
        best = std::max({ best, ExifData.Rating, RatingPercentToStars(ExifData.MsRating) });
    return best;
}

// Writes one rating in both scales: 4 goes to the star fields as 4 and to the percentage fields as
// 75. A value equal to Interest changes nothing, whatever the EXIF and XMP fields hold.
void TTeskMetaData::SetRating(std::int32_t value)
{
    if (value == Interest)
        return;
    Interest = value;
    ExifData.Rating = value;
    ExifData.MsRating = RatingStarsToPercent(value);
    XmpData.SetXmpRating(value);
    XmpData.SetMSPhotoRating(RatingStarsToPercent(value));
}

// Takes one tag at a time. A value of the wrong kind, or a rational with denominator 0, leaves its
// field as it was, and a repeated tag overwrites the earlier one.
void TTeskMetaData::FillExifData(const TExifTag* tag)
{
    if (tag == nullptr)
        return;
    // The GPS position's ids (1 to 4) mean other things in other directories (1 is the
    // interoperability index), so they count only from the GPS directory, which holds nothing
    // else this record takes; the thumbnail directory repeats the main picture's ids for the
    // thumbnail.
    const bool gpsPosition = tag->TagId >= 0x0001 && tag->TagId <= 0x0004;
    // The comparison rejects both mismatches: id 0x0001 outside the GPS directory, and any other
    // id, such as 0x0100, inside it.
    if (tag->Ifd == TExifIfd::Interop || tag->Ifd == TExifIfd::Thumbnail
        || gpsPosition != (tag->Ifd == TExifIfd::Gps)) {
        FGpsModified = false;
        return;
    }
    TExifData& e = ExifData;
    std::string text;
    std::int64_t n = 0;
    double r = 0;
    switch (tag->TagId) {
    case 0x0001:
        if (TagText(*tag, text))
            e.SetGpsLatitudeRef(text);
        break;
    case 0x0002:
        // Writes the array directly, so unlike the reference setters this sets no modified mark.
        TakeGpsTriple(*tag, e.GpsLatitude);
        break;
    case 0x0003:
        if (TagText(*tag, text))
            e.SetGpsLongitudeRef(text);
        break;
    case 0x0004:
        TakeGpsTriple(*tag, e.GpsLongitude);
        break;
    case 0x0100:
        if (TagInteger(*tag, n))
            e.ImageWidth = static_cast<std::int32_t>(n);
        break;
    case 0x0101:
        if (TagInteger(*tag, n))
            e.ImageHeight = static_cast<std::int32_t>(n);
        break;
    case 0x010E:
        if (TagText(*tag, text))
            e.Description = text;
        break;
    case 0x0110:
        if (TagText(*tag, text))
            e.CameraModel = text;
        break;
    case 0x0112:
        // Both fields start equal to the value read from the tag.
        if (TagInteger(*tag, n))
            e.Orientation = e.OrgOrientation = static_cast<std::int32_t>(n);
        break;
    case 0x011A:
        if (TagRational(*tag, 0, r))
            e.DpiX = static_cast<float>(r);
        break;
    case 0x011B:
        if (TagRational(*tag, 0, r))
            e.DpiY = static_cast<float>(r);
        break;
    case 0x0131:
        if (TagText(*tag, text))
            e.Software = text;
        break;
    case 0x0132:
        // Text that is not a full date stores 0 here and does not keep the previous date.
        if (TagText(*tag, text))
            e.Date = ExifDateToDateTime(text);
        break;
    case 0x013B:
        if (TagText(*tag, text))
            e.Artist = text;
        break;
    case 0x4746:
        if (TagInteger(*tag, n))
            e.Rating = static_cast<std::int32_t>(n);
        break;
    case 0x4749:
        // This one is a percentage; Rating converts it, so 99 counts as 5 stars.
        if (TagInteger(*tag, n))
            e.MsRating = static_cast<std::int32_t>(n);
        break;
    case 0x8298:
        if (TagText(*tag, text))
            e.Copyright = text;
        break;
    case 0x829A:
        if (TagRational(*tag, 0, r))
            e.ExposureTime = r;
        break;
    case 0x829D:
        if (TagRational(*tag, 0, r))
            e.FNumber = r;
        break;
    case 0x8822:
        if (TagInteger(*tag, n))
            e.ExposureProgram = static_cast<std::int32_t>(n);
        break;
    case 0x8827:
        if (TagInteger(*tag, n))
            e.IsoSpeed = static_cast<std::int32_t>(n);
        break;
    case 0x9003:
        if (TagText(*tag, text))
            e.DateOriginal = ExifDateToDateTime(text);
        break;
    case 0x9004:
        if (TagText(*tag, text))
            e.DateDigitized = ExifDateToDateTime(text);
        break;
    case 0x9201:
        if (TagRational(*tag, 0, r))
            e.ShutterSpeed = r;
        break;
    case 0x9202:
        if (TagRational(*tag, 0, r))
            e.Aperture = r;
        break;
    case 0x9206:
        if (TagRational(*tag, 0, r))
            e.SubjectDistance = r;
        break;
    case 0x9209:
        // Bit 0 of the EXIF flash value says whether the flash fired; the higher bits describe
        // mode and return light. So 25 gives true and 24 gives false.
        if (TagInteger(*tag, n))
            e.Flash = (n & 1) != 0;
        break;
    case 0x920A:
        if (TagRational(*tag, 0, r))
            e.FocalLength = r;
        break;
    case 0xA001:
        if (TagInteger(*tag, n))
            e.ColorSpace = static_cast<std::int32_t>(n);
        break;
    case 0xA403:
        if (TagInteger(*tag, n))
            e.WhiteBalance = WhiteBalanceText(n);
        break;
    case 0xA406:
        if (TagInteger(*tag, n))
            e.SceneCapture = SceneCaptureText(n);
        break;
    case 0xA409:
        if (TagInteger(*tag, n))
            e.Saturation = LowHighText(n);
        break;
    case 0xA40A:
        if (TagInteger(*tag, n))
            e.Sharpness = SoftHardText(n);
        break;
    case 0xA40C:
        if (TagInteger(*tag, n))
            e.SubjectDistanceRange = DistanceRangeText(n);
        break;
    default:
        break;
    }
    // The reference setters used above mark the record as modified. Loading a tag is not an edit,
    // so the mark is cleared again.
    FGpsModified = false;
}

// Builds a Windows backup stream record: stream id, attributes, 8-byte data size and name size, 20
// bytes in all, followed by the UTF-16 name and the XML. The XML and the name are prepared first
// because the header states their sizes.
std::string TTeskMetaData::WriteToStream() const
{
    platform::XmlDoc doc;
    platform::XmlNode root = doc.SetRoot("TeskMetaData");
    root.SetAttribute("Interest", std::to_string(Interest));
    root.SetAttribute("Comment", Comment);
    const std::string xml = doc.Save({ "", true });
    const std::u16string name = platform::Utf8ToUtf16(FStreamName);

    std::string record;
    PutLE(record, kBackupAlternateData, 4);
    PutLE(record, 0, 4);
    PutLE(record, xml.size(), 8);
    // The name size is in bytes, not characters, and covers no terminator: the default name has 30
    // units, so 60 is written.
    PutLE(record, 2 * name.size(), 4);
    for (char16_t unit : name)
        PutLE(record, unit, 2);
    record += xml;
    return record;
}

// Expects the XML alone, without the header that WriteToStream puts before it. Unreadable XML,
// another root name or a bad Interest leaves the record unchanged.
void TTeskMetaData::ReadFromStream(std::string_view xml)
{
    // Looks for a UTF-16 byte order mark of either byte order. Such text must go to the parser as
    // it is, since the conversion below is meant for single-byte and UTF-8 text.
    const bool utf16 = xml.size() >= 2
        && ((xml[0] == '\xFF' && xml[1] == '\xFE') || (xml[0] == '\xFE' && xml[1] == '\xFF'));
    platform::XmlDoc doc;
    const bool loaded = utf16
        ? doc.Load(xml, platform::XmlEncoding::Auto)
        : doc.Load(platform::Utf8OrAnsiToUtf8(xml), platform::XmlEncoding::Utf8);
    if (!loaded || doc.Root().Name() != "TeskMetaData")
        return;
    std::int32_t interest = 0;
    // A missing attribute counts as 0, but one that is not a 32-bit integer stops here, before
    // Interest or Comment changes.
    if (!ParseInt32(doc.Root().Attribute("Interest", "0"), interest))
        return;
    // Set directly instead of through SetRating, so the EXIF and XMP ratings keep their own
    // values.
    Interest = interest;
    Comment = doc.Root().Attribute("Comment");
}

// Reads the EXIF form "2021:05:03 14:30:00" by cutting at five separators in fixed order; the
// sixth piece is the rest. Returns 0 when a separator is missing or the parts form no valid date.
platform::TDateTime ExifDateToDateTime(std::string_view text)
{
    static constexpr char kSeparators[5] = { ':', ':', ' ', ':', ':' };
    int numbers[6] = { 0, 0, 0, 0, 0, 0 };
    size_t pos = 0;
    for (int i = 0; i < 6; ++i) {
        std::string_view piece;
        if (i < 5) {
            const size_t sep
                = pos < text.size() ? text.find(kSeparators[i], pos) : std::string_view::npos;
            // A date without a time, such as "2021:05:03", ends here on the third pass, where the
            // blank is sought.
            if (sep == std::string_view::npos)
                return 0;
            piece = text.substr(pos, sep - pos);
            pos = sep + 1;
        } else {
            piece = pos < text.size() ? text.substr(pos) : std::string_view {};
        }
        std::int32_t value = 0;
        // A piece that is not entirely a number counts as 0, so seconds written as "30.5" become 0
        // while the rest of the date is kept.
        numbers[i] = ParseInt32(piece, value) ? value : 0;
    }
    platform::DateTimeParts parts;
    parts.year = numbers[0];
    parts.month = numbers[1];
    parts.day = numbers[2];
    parts.hour = numbers[3];
    parts.minute = numbers[4];
    parts.second = numbers[5];
    platform::TDateTime result = 0;
    return platform::TryEncodeDateTime(parts, result) ? result : 0;
}

// Maps a percentage band to stars, so 60 gives 3. It turns each value that RatingStarsToPercent
// can return back into its star count; 0 and -1 pass through unchanged.
std::int32_t RatingPercentToStars(std::int32_t percent)
{
    if (percent == 0 || percent == -1)
        return percent;
    if (percent >= 1 && percent <= 24)
        return 1;
    if (percent >= 25 && percent <= 49)
        return 2;
    if (percent >= 50 && percent <= 74)
        return 3;
    if (percent >= 75 && percent <= 89)
        return 4;
    return percent == 99 ? 5 : 0;
}

// For 1 to 5 stars, gives the lowest percentage that RatingPercentToStars maps to that count, so
// the two tables must be changed together. A count outside -1 to 5 gives 0.
std::int32_t RatingStarsToPercent(std::int32_t stars)
{
    switch (stars) {
    case -1:
        return -1;
    case 0:
        return 0;
    case 1:
        return 1;
    case 2:
        return 25;
    case 3:
        return 50;
    case 4:
        return 75;
    case 5:
        return 99;
    default:
        return 0;
    }
}
