// The metadata of one picture: file dates and size, pixel size, EXIF values and the tags they
// came from, XMP, IPTC and ICC blocks, and the program's own rating ("Interest") and comment.
// The loaders fill it for the parts a caller asks for; the JPEG writer carries it into every
// picture it writes. One thread uses an instance at a time.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "DateTime.h"
#include "U_IccProfile.h"
#include "U_IptcData.h"
#include "U_XmpData.h"

enum TMetaDataTypeItem : std::uint8_t {
    mtSystem, // file dates and size
    mtImage, // pixel size
    mtTesk, // the program's own stream beside the file
    mtExif,
    mtIPTC,
    mtXMP,
    mtOrientation,
    mtICC,
};

// A set of metadata parts, one bit per member in declaration order.
class TMetaDataType {
public:
    constexpr TMetaDataType() = default;
    constexpr TMetaDataType(std::initializer_list<TMetaDataTypeItem> items)
    {
        for (TMetaDataTypeItem item : items)
            bits_ |= Bit(item);
    }
    constexpr bool Contains(TMetaDataTypeItem item) const { return (bits_ & Bit(item)) != 0; }
    constexpr void Include(TMetaDataTypeItem item) { bits_ |= Bit(item); }
    constexpr void Exclude(TMetaDataTypeItem item)
    {
        bits_ &= static_cast<std::uint8_t>(~Bit(item));
    }
    constexpr bool Empty() const { return bits_ == 0; }
    constexpr std::uint8_t Bits() const { return bits_; }
    constexpr TMetaDataType operator-(TMetaDataType other) const
    {
        return FromBits(bits_ & ~other.bits_);
    }
    constexpr TMetaDataType operator+(TMetaDataType other) const
    {
        return FromBits(bits_ | other.bits_);
    }
    constexpr bool operator==(const TMetaDataType&) const = default;

private:
    static constexpr std::uint8_t Bit(TMetaDataTypeItem item)
    {
        return static_cast<std::uint8_t>(1u << item);
    }
    static constexpr TMetaDataType FromBits(unsigned bits)
    {
        TMetaDataType set;
        set.bits_ = static_cast<std::uint8_t>(bits);
        return set;
    }
    std::uint8_t bits_ = 0;
};

enum TExifTagType : std::uint8_t {
    ettByte,
    ettASCII,
    ettShort,
    ettLong,
    ettRational,
    ettUndefined,
    ettSLong,
    ettSRational,
};

// The directory a tag lives in. GPS tags and interoperability tags share small ids (1 is the
// latitude reference in one and the interoperability index in the other), so a tag keeps its
// directory with it.
enum class TExifIfd : std::uint8_t {
    Primary, // IFD0, the main picture
    Exif, // the EXIF sub-directory
    Gps,
    Interop,
    Thumbnail, // IFD1
};

// One EXIF tag as read: bytes and texts as 8-bit strings, SHORT/LONG/SLONG as one integer,
// RATIONAL/SRATIONAL as numerator, denominator pairs.
using TExifValue
    = std::variant<std::monostate, std::int64_t, std::string, std::vector<std::int32_t>>;

struct TExifTag {
    std::int32_t TagId = 0;
    TExifTagType TagType = ettByte;
    std::int32_t Length = 0; // bytes of the value in the file
    TExifValue Value;
    TExifIfd Ifd = TExifIfd::Primary;

    void AssignTo(TExifTag& target) const { target = *this; }
};

class TExifList {
public:
    TExifTag& Add();
    TExifTag& Add(const TExifTag& tag);
    // The last tag with this id in this directory, or null. GPS and interoperability ids
    // collide, so a tag is never looked up by its id alone.
    TExifTag* GetTagById(TExifIfd ifd, std::int32_t id);
    const TExifTag* GetTagById(TExifIfd ifd, std::int32_t id) const;
    // Removes every tag with this id in this directory.
    void RemoveTag(TExifIfd ifd, std::int32_t id);
    void Remove(std::size_t index);
    void Clear() { tags_.clear(); }
    std::size_t Count() const { return tags_.size(); }
    TExifTag& operator[](std::size_t index) { return tags_[index]; }
    const TExifTag& operator[](std::size_t index) const { return tags_[index]; }
    auto begin() const { return tags_.begin(); }
    auto end() const { return tags_.end(); }

private:
    std::vector<TExifTag> tags_;
};

struct TSystemData {
    platform::TDateTime DateCreated = 0;
    platform::TDateTime DateAccessed = 0;
    platform::TDateTime DateModified = 0;
    std::int64_t Size = 0;
};

struct TImageData {
    std::int32_t Width = 0;
    std::int32_t Height = 0;
};

class TTeskMetaData;

// The EXIF values the program uses. Plain values are public; the GPS references and texts
// have setters because changing them marks the owner's GPS data as modified.
class TExifData {
public:
    explicit TExifData(TTeskMetaData* owner)
        : FOwner(owner)
    {
    }

    std::int32_t ImageWidth = 0, ImageHeight = 0;
    std::string Description;
    platform::TDateTime Date = 0, DateOriginal = 0, DateDigitized = 0;
    std::string CameraModel, Software, Artist, Copyright;
    double Aperture = 0, FNumber = 0, ExposureTime = 0;
    std::int32_t ExposureProgram = 0;
    bool Flash = false;
    std::int32_t IsoSpeed = 0;
    double ShutterSpeed = 0, FocalLength = 0;
    std::string SubjectDistanceRange;
    double SubjectDistance = 0;
    std::string SceneCapture, Sharpness, Saturation, WhiteBalance;
    std::int32_t Orientation = 0, OrgOrientation = 0, ColorSpace = 0;
    std::int32_t Rating = -1; // stars, -1 = absent
    std::int32_t MsRating = -1; // percent, -1 = absent
    float DpiX = 0, DpiY = 0;
    std::string LensName;
    double GpsLatitude[3] = { 0, 0, 0 }; // degrees, minutes, seconds
    double GpsLongitude[3] = { 0, 0, 0 };

    const std::string& GpsLatitudeRef() const { return FGpsLatitudeRef; }
    const std::string& GpsLongitudeRef() const { return FGpsLongitudeRef; }
    void SetGpsLatitudeRef(std::string_view value);
    void SetGpsLongitudeRef(std::string_view value);
    // "48|51|29.6": the three values in general format with "." as decimal separator.
    std::string GpsLatitudeStr() const;
    std::string GpsLongitudeStr() const;
    // Takes three "|"-separated numbers; any other text leaves the values as they are.
    void SetGpsLatitudeStr(std::string_view text);
    void SetGpsLongitudeStr(std::string_view text);

    // Every value back to its empty state (ratings -1).
    void Reset();
    // Copies every value; the GPS references through their setters.
    void Assign(const TExifData& source);

private:
    void SetGpsModified();
    TTeskMetaData* FOwner;
    std::string FGpsLatitudeRef, FGpsLongitudeRef;
};

class TTeskMetaData {
public:
    TTeskMetaData();
    TTeskMetaData(const TTeskMetaData&) = delete;
    TTeskMetaData& operator=(const TTeskMetaData&) = delete;

    TSystemData SystemData;
    TImageData ImageData;
    TExifData ExifData { this };
    TMetaDataType MetaDataType;
    std::int32_t Interest = 0; // the program's own rating in stars, 0 = none
    bool HasEXIF = false;
    std::uint32_t Orientation = 0;
    std::string Comment; // UTF-8
    TExifList ExifList;
    TXmpData XmpData { this };
    TIptcData IptcData { this };
    TIccProfile IccProfile { this };

    // The name of the program's own stream beside the picture: U+0005 "TeskSummaryInformation"
    // between ":" and ":$DATA".
    const std::string& NTFSStreamName() const { return FStreamName; }
    bool GpsModified() const { return FGpsModified; }

    // The best rating any source gives: Interest, the XMP ratings (when there is XMP) and the
    // EXIF ratings (when there is EXIF); percent ratings count as their stars.
    std::int32_t Rating() const;
    // Sets Interest and every rating source to `value` (percent ones to its percent).
    void SetRating(std::int32_t value);

    // Back to the state of a new record; Orientation, GpsModified and ImageData stay.
    void ResetValues();
    // Copies everything but Orientation and GpsModified.
    void Assign(const TTeskMetaData& source);
    // Takes one EXIF tag into ExifData. A tag whose value is not of the expected kind, or a
    // rational with a zero denominator, changes nothing.
    void FillExifData(const TExifTag* tag);

    // The own record: a 20-byte stream header, the stream name in UTF-16 and the XML text
    // <TeskMetaData Interest=".." Comment=".."/> in UTF-8.
    std::string WriteToStream() const;
    // Takes Interest and Comment from the XML text alone (what the stream holds). Text that is
    // not valid UTF-8 is read as Windows-1252. Never fails: bad text changes nothing.
    void ReadFromStream(std::string_view xml);

private:
    friend class TExifData;
    bool FGpsModified = false;
    std::string FStreamName;
};

// "2011:07:09 12:34:56" to a date-time; 0 for anything that is not a valid date and time.
platform::TDateTime ExifDateToDateTime(std::string_view text);
// 0 -> 0, -1 -> -1, 1..24 -> 1, 25..49 -> 2, 50..74 -> 3, 75..89 -> 4, 99 -> 5, else 0.
std::int32_t RatingPercentToStars(std::int32_t percent);
// 0 -> 0, -1 -> -1, 1 -> 1, 2 -> 25, 3 -> 50, 4 -> 75, 5 -> 99, else 0.
std::int32_t RatingStarsToPercent(std::int32_t stars);
