/*
 * Checks a picture's metadata record: how EXIF dates and ratings are converted, how single EXIF
 * tags land in the record's fields, and how interest and comment travel through the XML of an NTFS
 * stream. The small builders at the top make tags in memory, so no picture file is needed; the
 * tests pass them to a TTeskMetaData through FillExifData or put them in a TExifList. Several
 * tests walk a table of cases and print the row's input or label on failure. Where a test must
 * tell "unchanged" from "reset", it first sets values that differ from the defaults.
 */
#include "U_TeskMetaData.h"

#include <gtest/gtest.h>

#include <cstring>

#include "StrUtils.h"

using platform::TDateTime;

namespace {

// Length is the byte size the tag claims for its value. It is passed apart from the value, so a
// test can make the two disagree.
TExifTag Tag(std::int32_t id, TExifTagType type, TExifValue value, std::int32_t length = 0,
    TExifIfd ifd = TExifIfd::Primary)
{
    TExifTag tag;
    tag.TagId = id;
    tag.TagType = type;
    tag.Value = std::move(value);
    tag.Length = length;
    tag.Ifd = ifd;
    return tag;
}

// The length counts the closing NUL as EXIF text does: "desc" gets length 5.
TExifTag Text(std::int32_t id, const std::string& text)
{
    return Tag(id, ettASCII, text, static_cast<std::int32_t>(text.size() + 1));
}
// The type is SHORT with length 2 whatever the number, while the value itself is held in 64 bits,
// so 51200 keeps its sign.
TExifTag Int(std::int32_t id, std::int64_t v)
{
    return Tag(id, ettShort, v, 2);
}
// The numbers run numerator, denominator, numerator and so on, 4 bytes each: { 300, 1 } is one
// value of length 8.
TExifTag Rational(std::int32_t id, std::vector<std::int32_t> pairs, TExifTagType type = ettRational)
{
    // The length must be taken before the next line moves the vector away; afterwards its size
    // could no longer be relied on.
    const auto length = static_cast<std::int32_t>(4 * pairs.size());
    return Tag(id, type, std::move(pairs), length);
}
// Ids 2 and 4 mean latitude and longitude only in the GPS directory, so the tag is moved there
// after it is built.
TExifTag GpsRational(std::int32_t id, std::vector<std::int32_t> pairs)
{
    TExifTag tag = Rational(id, std::move(pairs));
    tag.Ifd = TExifIfd::Gps;
    return tag;
}

// A date that cannot be encoded fails the calling test here. EXPECT is used because ASSERT leaves
// with a plain return, which a function with a result cannot do.
TDateTime Date(int y, int mo, int d, int h, int mi, int s)
{
    TDateTime value = 0;
    EXPECT_TRUE(platform::TryEncodeDateTime({ y, mo, d, h, mi, s, 0 }, value));
    return value;
}

// Reads count bytes as a little-endian number, from the highest byte down: 34 12 gives 0x12, then
// 0x1234. The cast keeps bytes from 0x80 up from being sign-extended over the others. The caller
// must make sure that pos + count lies within the string, and count may be 8 at most.
std::uint64_t LE(const std::string& bytes, size_t pos, int count)
{
    std::uint64_t v = 0;
    for (int i = count - 1; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(bytes[pos + i]);
    return v;
}

} // namespace

TEST(TeskMetaData, ExifDatesBecomeDateTimes)
{
    // An expected value of 0 stands for "no date". A text with the wrong shape or an impossible
    // day or hour gives 0 as a whole, while bad seconds such as "5x" only make the seconds 0.
    struct Case {
        const char* text;
        TDateTime expected;
    } cases[] = {
        { "2011:07:09 12:34:56", Date(2011, 7, 9, 12, 34, 56) },
        { "1999:12:31 23:59:59", Date(1999, 12, 31, 23, 59, 59) },
        { "2011:02:30 00:00:00", 0 }, // no such day
        { "2011:07:09 24:00:00", 0 }, // no such hour
        { "", 0 }, { "    :  :     :  :  ", 0 }, // the standard's "unknown"
        { "2011:07:09", 0 }, // no time
        { "2011-07-09 12:34:56", 0 },
        { "2011:07:09 12:34:5x",
            Date(2011, 7, 9, 12, 34, 0) }, // a piece that is no number counts as 0
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(ExifDateToDateTime(c.text), c.expected) << c.text;
}

TEST(TeskMetaData, RatingMapsBothWays)
{
    // Percent -> stars by the documented ranges, checked over the whole range at once.
    for (int percent = -3; percent <= 102; ++percent) {
        // Stays 0 for everything the branches below leave out: 0 itself, below -1, 90 to 98, and
        // 100 up. So 89 is four stars, 90 is none and 99 is five.
        int expected = 0;
        if (percent == -1)
            expected = -1;
        else if (percent >= 1 && percent <= 24)
            expected = 1;
        else if (percent >= 25 && percent <= 49)
            expected = 2;
        else if (percent >= 50 && percent <= 74)
            expected = 3;
        else if (percent >= 75 && percent <= 89)
            expected = 4;
        else if (percent == 99)
            expected = 5;
        EXPECT_EQ(RatingPercentToStars(percent), expected) << percent;
    }
    // Indexed by stars + 1, because the first entry belongs to -1, the unset rating.
    const int percents[] = { -1, 0, 1, 25, 50, 75, 99 };
    for (int stars = -1; stars <= 5; ++stars) {
        EXPECT_EQ(RatingStarsToPercent(stars), percents[stars + 1]);
        // Each percentage lies inside the range of its own star count, so the way there and back
        // loses nothing: 3 stars become 50, and 50 is 3 stars again.
        EXPECT_EQ(RatingPercentToStars(RatingStarsToPercent(stars)), stars);
    }
    // Star counts outside -1 to 5 give 0 percent rather than the nearest end.
    EXPECT_EQ(RatingStarsToPercent(6), 0);
    EXPECT_EQ(RatingStarsToPercent(-2), 0);
}

TEST(TeskMetaData, RatingIsTheBestOfEverySource)
{
    // The msPhoto and msExif columns are percentages and are turned into stars before the
    // comparison. In the second row 50 percent is 3 stars, which beats the interest of 2.
    struct Case {
        int interest, xmp, msPhoto, exif, msExif;
        bool hasXmp, hasExif;
        int expected;
    } cases[] = {
        { 2, 4, -1, -1, 50, true, true, 4 },
        { 2, -1, -1, -1, 50, true, true, 3 },
        { 0, -1, -1, -1, -1, true, true, 0 }, // a rejected XMP rating counts as 0
        { 1, 5, 99, 5, 99, false, false, 1 }, // absent sources do not count
        { 1, 5, -1, -1, -1, false, true, 1 },
        { 1, -1, -1, 3, -1, false, true, 3 },
        { 0, -1, 75, -1, -1, true, false, 4 },
        { 5, 1, 1, 1, 1, true, true, 5 },
    };
    for (const Case& c : cases) {
        TTeskMetaData meta;
        meta.Interest = c.interest;
        // The EXIF ratings are filled in even when this flag is off. The row with 5 and 99 but no
        // EXIF then proves that the flag, and not the values, decides whether they count.
        meta.HasEXIF = c.hasExif;
        meta.ExifData.Rating = c.exif;
        meta.ExifData.MsRating = c.msExif;
        // Without XMP the columns are not written at all, so the document stays empty. A row with
        // XMP must have content even when its rating is -1, or the assertion below would stop the
        // test.
        if (c.hasXmp) {
            meta.XmpData.SetXmpRating(c.xmp < 0 ? 0 : c.xmp); // gives the document content
            meta.XmpData.SetXmpRating(c.xmp);
            meta.XmpData.SetMSPhotoRating(c.msPhoto);
            ASSERT_TRUE(meta.XmpData.HasXmp());
        }
        EXPECT_EQ(meta.Rating(), c.expected) << c.interest << " " << c.xmp << " " << c.exif;
    }
}

// One call writes every place a rating can be read from, in the unit of that place: 4 stars as
// such, and 75 percent for the two Microsoft values.
TEST(TeskMetaData, SettingTheRatingSetsEverySource)
{
    TTeskMetaData meta;
    meta.SetRating(4);
    EXPECT_EQ(meta.Interest, 4);
    EXPECT_EQ(meta.ExifData.Rating, 4);
    EXPECT_EQ(meta.ExifData.MsRating, 75);
    EXPECT_EQ(meta.XmpData.XmpRating(), 4);
    EXPECT_EQ(meta.XmpData.MSPhotoRating(), 75);
    // The properties are read back as text too, so the typed getters and the XMP document must
    // agree.
    EXPECT_EQ(meta.XmpData.GetXmpProperty(kXmpNamespace, "Rating"), "4");
    EXPECT_EQ(meta.XmpData.GetXmpProperty(kMicrosoftPhotoNamespace, "Rating"), "75");
}

// Sends one tag for each field and reads the fields afterwards. The rationals become quotients: {
// 28, 10 } gives an f-number of 2.8, and { 1, 250 } an exposure time of 0.004.
TEST(TeskMetaData, ExifTagsFillTheirValues)
{
    TTeskMetaData meta;
    const TExifTag tags[] = {
        Int(0x0100, 4000),
        Int(0x0101, 3000),
        Text(0x010E, "desc"),
        Text(0x0110, "Model X"),
        Int(0x0112, 6),
        Rational(0x011A, { 300, 1 }),
        Rational(0x011B, { 72, 1 }),
        Text(0x0131, "sw"),
        Text(0x0132, "2020:01:02 03:04:05"),
        Text(0x013B, "me"),
        Int(0x4746, 3),
        Int(0x4749, 50),
        Text(0x8298, "(c)"),
        Rational(0x829A, { 1, 250 }),
        Rational(0x829D, { 28, 10 }),
        Int(0x8822, 2),
        Int(0x8827, 51200), // above 32767: SHORT is unsigned
        Text(0x9003, "2011:07:09 12:34:56"),
        Text(0x9004, "2011:07:10 00:00:00"),
        Rational(0x9201, { -8, 1 }, ettSRational),
        Rational(0x9202, { 5, 2 }),
        Rational(0x9206, { 3, 2 }),
        Int(0x9209, 0x19),
        Rational(0x920A, { 50, 1 }),
        Int(0xA001, 1),
        Int(0xA403, 1),
        Int(0xA406, 3),
        Int(0xA409, 2),
        Int(0xA40A, 1),
        Int(0xA40C, 2),
    };
    // The tags go in one by one, as each call handles a single tag and adds to what the earlier
    // ones left.
    for (const TExifTag& tag : tags)
        meta.FillExifData(&tag);
    const TExifData& e = meta.ExifData;
    EXPECT_EQ(e.ImageWidth, 4000);
    EXPECT_EQ(e.ImageHeight, 3000);
    EXPECT_EQ(e.Description, "desc");
    EXPECT_EQ(e.CameraModel, "Model X");
    EXPECT_EQ(e.Orientation, 6);
    // The one tag 0x0112 fills both orientation fields.
    EXPECT_EQ(e.OrgOrientation, 6);
    EXPECT_FLOAT_EQ(e.DpiX, 300);
    EXPECT_FLOAT_EQ(e.DpiY, 72);
    EXPECT_EQ(e.Software, "sw");
    EXPECT_DOUBLE_EQ(e.Date, Date(2020, 1, 2, 3, 4, 5));
    EXPECT_EQ(e.Artist, "me");
    EXPECT_EQ(e.Rating, 3);
    EXPECT_EQ(e.MsRating, 50);
    EXPECT_EQ(e.Copyright, "(c)");
    EXPECT_DOUBLE_EQ(e.ExposureTime, 1.0 / 250);
    EXPECT_DOUBLE_EQ(e.FNumber, 2.8);
    EXPECT_EQ(e.ExposureProgram, 2);
    EXPECT_EQ(e.IsoSpeed, 51200);
    EXPECT_DOUBLE_EQ(e.DateOriginal, Date(2011, 7, 9, 12, 34, 56));
    EXPECT_DOUBLE_EQ(e.DateDigitized, Date(2011, 7, 10, 0, 0, 0));
    // The numerator is negative, so the signed type must be honoured; read as unsigned, -8 would
    // become a number above four billion.
    EXPECT_DOUBLE_EQ(e.ShutterSpeed, -8);
    EXPECT_DOUBLE_EQ(e.Aperture, 2.5);
    EXPECT_DOUBLE_EQ(e.SubjectDistance, 1.5);
    // Flash is a set of bits, not a yes or no: in 0x19 the lowest bit, which says that the flash
    // fired, is set together with others.
    EXPECT_TRUE(e.Flash);
    EXPECT_DOUBLE_EQ(e.FocalLength, 50);
    EXPECT_EQ(e.ColorSpace, 1);
    EXPECT_EQ(e.WhiteBalance, "Manual");
    EXPECT_EQ(e.SceneCapture, "Night Scene");
    EXPECT_EQ(e.Saturation, "High");
    EXPECT_EQ(e.Sharpness, "Soft");
    EXPECT_EQ(e.SubjectDistanceRange, "Close");
}

TEST(TeskMetaData, EnumeratedTagsFallBackToTheirDefaultText)
{
    struct Case {
        std::int32_t id;
        std::int64_t value;
        // A pointer to a member lets each row name the field it checks, so one loop serves five
        // different texts.
        std::string TExifData::*field;
        const char* expected;
    } cases[] = {
        { 0xA403, 0, &TExifData::WhiteBalance, "Auto" },
        { 0xA403, 7, &TExifData::WhiteBalance, "Auto" },
        { 0xA406, 0, &TExifData::SceneCapture, "Standard" },
        { 0xA406, 1, &TExifData::SceneCapture, "Landscape" },
        { 0xA406, 2, &TExifData::SceneCapture, "Portrait" },
        { 0xA406, 9, &TExifData::SceneCapture, "Standard" },
        { 0xA409, 0, &TExifData::Saturation, "Normal" },
        { 0xA409, 1, &TExifData::Saturation, "Low" },
        { 0xA40A, 2, &TExifData::Sharpness, "Hard" },
        { 0xA40A, 5, &TExifData::Sharpness, "Normal" },
        { 0xA40C, 1, &TExifData::SubjectDistanceRange, "Macro" },
        { 0xA40C, 3, &TExifData::SubjectDistanceRange, "Distant" },
        { 0xA40C, 0, &TExifData::SubjectDistanceRange, "Unknown" },
    };
    for (const Case& c : cases) {
        // A new record for every row, so that a default text must come from this row's tag and
        // cannot be left over from an earlier one.
        TTeskMetaData meta;
        const TExifTag tag = Int(c.id, c.value);
        meta.FillExifData(&tag);
        // Values outside the known set give the same text as the default: 7 for white balance is
        // "Auto" just like 0, and 5 for sharpness is "Normal".
        EXPECT_EQ(meta.ExifData.*c.field, c.expected) << c.id << " " << c.value;
    }
}

TEST(TeskMetaData, TagsOfTheWrongKindOrZeroDenominatorChangeNothing)
{
    // Each row breaks one condition: the kind of value, the denominator, the length or the
    // directory. In the row cut short, Length 8 promises a whole pair but the vector holds just
    // the numerator 50. In the latitude row only the minutes have a zero denominator, yet the
    // degrees must not be taken over either.
    struct Case {
        const char* what;
        TExifTag tag;
    } cases[] = {
        { "text where an integer belongs", Text(0x0112, "6") },
        { "rationals where an integer belongs", Rational(0x8827, { 100, 1 }) },
        { "integer where text belongs", Int(0x0110, 5) },
        { "integer where a rational belongs", Int(0x829D, 4) },
        { "zero denominator", Rational(0x829A, { 1, 0 }) },
        { "zero denominator in resolution", Rational(0x011A, { 72, 0 }) },
        { "no value at all", Tag(0x0112, ettShort, std::monostate {}) },
        { "rational value cut short",
            Tag(0x920A, ettRational, std::vector<std::int32_t> { 50 }, 8) },
        { "GPS latitude with a zero denominator", GpsRational(2, { 48, 1, 51, 0, 296, 10 }) },
        // GPS ids in another directory are other tags: they never move the position.
        { "GPS latitude in the main directory", Rational(2, { 48, 1, 51, 1, 296, 10 }) },
        { "GPS latitude in the EXIF directory",
            Tag(2, ettRational, std::vector<std::int32_t> { 48, 1, 51, 1, 296, 10 }, 24,
                TExifIfd::Exif) },
        { "latitude reference in the main directory", Text(1, "N") },
        { "GPS latitude as text", Tag(2, ettASCII, std::string("48 51 29.6"), 11, TExifIfd::Gps) },
        { "interoperability index (id 1)",
            Tag(1, ettASCII, std::string("R98"), 4, TExifIfd::Interop) },
        { "thumbnail width", Tag(0x0100, ettLong, std::int64_t { 160 }, 4, TExifIfd::Thumbnail) },
    };
    for (const Case& c : cases) {
        TTeskMetaData meta;
        // Gives the default orientation without writing its number into the test.
        TTeskMetaData fresh;
        meta.FillExifData(&c.tag);
        // A null tag is accepted and ignored.
        meta.FillExifData(nullptr);
        // Every row is checked against all these fields, not just the one it aims at, so a tag
        // that ends up in the wrong field is noticed as well.
        EXPECT_EQ(meta.ExifData.Orientation, fresh.ExifData.Orientation) << c.what;
        EXPECT_EQ(meta.ExifData.IsoSpeed, 0) << c.what;
        EXPECT_EQ(meta.ExifData.CameraModel, "") << c.what;
        EXPECT_EQ(meta.ExifData.FNumber, 0) << c.what;
        EXPECT_EQ(meta.ExifData.ExposureTime, 0) << c.what;
        EXPECT_EQ(meta.ExifData.DpiX, 0) << c.what;
        EXPECT_EQ(meta.ExifData.FocalLength, 0) << c.what;
        EXPECT_EQ(meta.ExifData.ImageWidth, 0) << c.what;
        EXPECT_EQ(meta.ExifData.GpsLatitudeRef(), "") << c.what;
        // This is the text of a position that was not set, not an empty string.
        EXPECT_EQ(meta.ExifData.GpsLatitudeStr(), "0|0|0") << c.what;
    }
}

// Phones that store GPS positions as signed rationals mean the same values: other readers
// show them, so must we (they used to read as 0|0|0).
TEST(TeskMetaData, GpsPositionStoredAsSignedRationalReadsAsItsValue)
{
    TTeskMetaData meta;
    // Built with Tag directly because GpsRational makes unsigned rationals.
    const TExifTag lat = Tag(
        2, ettSRational, std::vector<std::int32_t> { 48, 1, 51, 1, 296, 10 }, 24, TExifIfd::Gps);
    const TExifTag lon
        = Tag(4, ettSRational, std::vector<std::int32_t> { 2, 1, 21, 1, 7, 1 }, 24, TExifIfd::Gps);
    meta.FillExifData(&lat);
    meta.FillExifData(&lon);
    // Each pair is divided and the three results are joined by bars. 296 / 10 gives 29.6, while
    // whole results such as 48 / 1 have no decimals.
    EXPECT_EQ(meta.ExifData.GpsLatitudeStr(), "48|51|29.6");
    EXPECT_EQ(meta.ExifData.GpsLongitudeStr(), "2|21|7");
}

TEST(TeskMetaData, TagsAreFoundByDirectoryAndId)
{
    // Id 1 is the interoperability index in one directory and the latitude reference in the
    // other; the later tag must not hide the earlier one.
    TExifList list;
    list.Add(Tag(1, ettASCII, std::string("N"), 2, TExifIfd::Gps));
    list.Add(Tag(1, ettASCII, std::string("R98"), 4, TExifIfd::Interop));
    ASSERT_NE(list.GetTagById(TExifIfd::Gps, 1), nullptr);
    EXPECT_EQ(std::get<std::string>(list.GetTagById(TExifIfd::Gps, 1)->Value), "N");
    EXPECT_EQ(std::get<std::string>(list.GetTagById(TExifIfd::Interop, 1)->Value), "R98");
    // The id exists in two directories but not in this one, so the lookup gives null instead of
    // falling back to another directory.
    EXPECT_EQ(list.GetTagById(TExifIfd::Primary, 1), nullptr);
    // Removes by directory and id together; the GPS tag with the same id has to stay.
    list.RemoveTag(TExifIfd::Interop, 1);
    EXPECT_EQ(list.Count(), 1u);
    EXPECT_NE(list.GetTagById(TExifIfd::Gps, 1), nullptr);
}

TEST(TeskMetaData, GpsTagsAndTexts)
{
    TTeskMetaData meta;
    const TExifTag ref = Tag(1, ettASCII, std::string("N"), 2, TExifIfd::Gps);
    const TExifTag lat = GpsRational(2, { 48, 1, 51, 1, 296, 10 });
    const TExifTag lonRef = Tag(3, ettASCII, std::string("E"), 2, TExifIfd::Gps);
    const TExifTag lon = GpsRational(4, { 2, 1, 21, 1, 7, 1 }); // Length 16: only two values
    TExifTag shortLon = lon;
    // The value still holds three pairs, so it is Length that limits the reading: at 8 bytes a
    // pair, 16 bytes cover degrees and minutes, and the seconds stay 0.
    shortLon.Length = 16;
    meta.FillExifData(&ref);
    meta.FillExifData(&lat);
    meta.FillExifData(&lonRef);
    meta.FillExifData(&shortLon);
    // Filling from a tag is loading, not editing, so it must leave no mark that the position was
    // changed.
    EXPECT_FALSE(meta.GpsModified()); // cleared after each tag
    const TExifData& e = meta.ExifData;
    EXPECT_EQ(e.GpsLatitudeRef(), "N");
    EXPECT_EQ(e.GpsLongitudeRef(), "E");
    EXPECT_DOUBLE_EQ(e.GpsLatitude[2], 29.6);
    EXPECT_EQ(e.GpsLatitudeStr(), "48|51|29.6");
    EXPECT_EQ(e.GpsLongitudeStr(), "2|21|0");

    struct Case {
        const char* text;
        const char* after;
    } cases[] = {
        { "1|2", "48|51|29.6" }, // two parts: unchanged
        { "1|2|3|4", "48|51|29.6" }, // four parts: unchanged
        { "1.5|2|x", "1.5|2|0" }, // not a number: 0
        { "48.1234567890123456|59|59.99", "48.1234567890123|59|59.99" }, // 15 significant digits
        { "|| ", "0|0|0" },
    };
    for (const Case& c : cases) {
        TTeskMetaData m;
        m.ExifData.SetGpsLatitudeStr("48|51|29.6");
        // Setting the starting text raises the modified flag. Loading any tag lowers it again, so
        // the check after the next call sees only that call's effect.
        m.FillExifData(&ref);
        ASSERT_FALSE(m.GpsModified());
        m.ExifData.SetGpsLatitudeStr(c.text);
        // The flag rises even for texts with the wrong number of parts, which leave the position
        // itself as it was.
        EXPECT_TRUE(m.GpsModified()) << c.text;
        EXPECT_EQ(m.ExifData.GpsLatitudeStr(), c.after) << c.text;
    }
}

TEST(TeskMetaData, TagListGivesTheLastTagOfAnId)
{
    TExifList list;
    list.Add(Int(0x0112, 1));
    list.Add(Int(0x0110, 7));
    list.Add(Int(0x0112, 8));
    ASSERT_NE(list.GetTagById(TExifIfd::Primary, 0x0112), nullptr);
    EXPECT_EQ(std::get<std::int64_t>(list.GetTagById(TExifIfd::Primary, 0x0112)->Value), 8);
    EXPECT_EQ(list.GetTagById(TExifIfd::Primary, 0x9999), nullptr);
    // Takes an index, not an id. With the last 0x0112 gone, the lookup must find the first one,
    // whose value is 1.
    list.Remove(2);
    // An index past the end is ignored; the list has two tags left.
    list.Remove(17);
    EXPECT_EQ(std::get<std::int64_t>(list.GetTagById(TExifIfd::Primary, 0x0112)->Value), 1);
    TExifTag copy;
    list[1].AssignTo(copy);
    EXPECT_EQ(copy.TagId, 0x0110);
}

TEST(TeskMetaData, StreamRecordHasTheBackupHeaderThenTheXml)
{
    TTeskMetaData meta;
    meta.Interest = 3;
    // é, a character outside Windows-1252, and line breaks and a tab, which attribute values
    // only keep when written as references.
    meta.Comment = "caf\xC3\xA9 \xE4\xB8\xAD\r\nsecond\tline";
    const std::string record = meta.WriteToStream();

    // The name is 30 UTF-16 units long, so it takes 60 bytes after the 20 fixed ones and the XML
    // starts at byte 80.
    const std::u16string name = u":\u0005TeskSummaryInformation:$DATA";
    ASSERT_GE(record.size(), 20 + 2 * name.size());
    EXPECT_EQ(LE(record, 0, 4), 4u); // an alternate data stream
    EXPECT_EQ(LE(record, 4, 4), 0u);
    // The name's size is given in bytes, not in characters.
    EXPECT_EQ(LE(record, 16, 4), 2 * name.size());
    for (size_t i = 0; i < name.size(); ++i)
        EXPECT_EQ(LE(record, 20 + 2 * i, 2), name[i]) << i;
    const std::string xml = record.substr(20 + 2 * name.size());
    // The 64-bit size at byte 8 counts the XML alone, without header and name.
    EXPECT_EQ(LE(record, 8, 8), xml.size());
    // Both searches must stop at the same place, which fixes the order of the attributes and
    // ignores whatever stands before the root element.
    EXPECT_EQ(xml.find("<TeskMetaData Interest=\"3\" Comment="), xml.find("<TeskMetaData"));

    TTeskMetaData back;
    // Reading expects the bare XML, so the header and name have to be cut off first.
    back.ReadFromStream(xml);
    EXPECT_EQ(back.Interest, 3);
    EXPECT_EQ(back.Comment, meta.Comment);
    EXPECT_EQ(meta.NTFSStreamName(), platform::Utf16ToUtf8(name));
}

TEST(TeskMetaData, StreamXmlIsReadForgivingly)
{
    struct Case {
        const char* what;
        // A std::string, because the UTF-16 row contains NUL bytes and needs its length stated: 2
        // bytes of byte order mark and 28 characters of 2 bytes make 58. In that row \0004 is a
        // NUL followed by the digit 4, since an octal escape ends after three digits.
        std::string xml;
        int interest;
        std::string comment;
    } cases[] = {
        { "special characters",
            "<TeskMetaData Interest=\"2\" Comment=\"a &lt; b &amp; &quot;c&quot;\"/>", 2,
            "a < b & \"c\"" },
        { "Windows-1252 bytes",
            "<?xml version=\"1.0\" encoding=\"windows-1252\"?><TeskMetaData Interest=\"1\" "
            "Comment=\"caf\xE9 \x80\"/>",
            1, "caf\xC3\xA9 \xE2\x82\xAC" },
        { "no attributes", "<TeskMetaData/>", 0, "" },
        { "other root", "<Other Interest=\"5\" Comment=\"x\"/>", 9, "keep" },
        { "other case", "<teskmetadata Interest=\"5\" Comment=\"x\"/>", 9, "keep" },
        { "interest not a number", "<TeskMetaData Interest=\"lots\" Comment=\"x\"/>", 9, "keep" },
        { "not xml", "TeskMetaData", 9, "keep" },
        { "empty", "", 9, "keep" },
        { "UTF-16",
            std::string("\xFF\xFE<\0T\0e\0s\0k\0M\0e\0t\0a\0D\0a\0t\0a\0 "
                        "\0I\0n\0t\0e\0r\0e\0s\0t\0=\0\"\0004\0\"\0/\0>\0",
                58),
            4, "" },
    };
    for (const Case& c : cases) {
        TTeskMetaData meta;
        // 9 and "keep" show whether the text was refused. A refused text changes neither field,
        // even if only the interest is bad; an accepted root without attributes sets them to 0 and
        // empty.
        meta.Interest = 9;
        meta.Comment = "keep";
        meta.ReadFromStream(c.xml);
        EXPECT_EQ(meta.Interest, c.interest) << c.what;
        EXPECT_EQ(meta.Comment, c.comment) << c.what;
    }
}

TEST(TeskMetaData, AssignCopiesAndResetClears)
{
    TTeskMetaData a;
    a.Interest = 2;
    a.Comment = "c";
    a.SystemData.Size = 1234;
    a.ImageData.Width = 10;
    a.HasEXIF = true;
    a.Orientation = 6;
    a.ExifData.CameraModel = "M";
    a.ExifData.SetGpsLatitudeRef("S");
    a.ExifList.Add(Int(0x0112, 3));
    a.XmpData.SetXmpRating(5);
    a.IptcData.SetKeywords("k");
    a.IccProfile.SetIccData("icc");
    a.MetaDataType = { mtExif, mtXMP };

    TTeskMetaData b;
    b.Assign(a);
    EXPECT_EQ(b.Interest, 2);
    EXPECT_EQ(b.Comment, "c");
    EXPECT_EQ(b.SystemData.Size, 1234);
    EXPECT_EQ(b.ImageData.Width, 10);
    EXPECT_TRUE(b.HasEXIF);
    EXPECT_EQ(b.Orientation, 0u); // not copied
    // In the copy the position counts as modified.
    EXPECT_TRUE(b.GpsModified());
    EXPECT_EQ(b.ExifData.CameraModel, "M");
    EXPECT_EQ(b.ExifData.GpsLatitudeRef(), "S");
    EXPECT_EQ(b.ExifList.Count(), 1u);
    EXPECT_EQ(b.XmpData.XmpRating(), 5);
    EXPECT_EQ(b.XmpData.GetXmpProperty(kXmpNamespace, "Rating"), "5");
    EXPECT_EQ(b.IptcData.Keywords(), "k");
    EXPECT_EQ(b.IccProfile.IccData(), "icc");
    EXPECT_EQ(b.MetaDataType, (TMetaDataType { mtExif, mtXMP }));

    // The copy's parts still belong to the copy: editing it leaves the source alone.
    b.ExifData.SetGpsLatitudeRef("N");
    EXPECT_EQ(a.ExifData.GpsLatitudeRef(), "S");

    b.ResetValues();
    EXPECT_EQ(b.Interest, 0);
    EXPECT_EQ(b.Comment, "");
    // An unset EXIF rating is -1, not 0, so that it differs from a rating of no stars. Interest
    // above does go back to 0.
    EXPECT_EQ(b.ExifData.Rating, -1);
    EXPECT_EQ(b.ExifData.MsRating, -1);
    EXPECT_EQ(b.ExifData.CameraModel, "");
    EXPECT_EQ(b.ExifData.GpsLatitudeRef(), "");
    EXPECT_EQ(b.ExifList.Count(), 0u);
    EXPECT_FALSE(b.XmpData.HasXmp());
    EXPECT_EQ(b.XmpData.XmpRating(), -1);
    EXPECT_FALSE(b.IptcData.HasIptc());
    EXPECT_FALSE(b.IccProfile.HasIcc());
    EXPECT_TRUE(b.MetaDataType.Empty());
    EXPECT_EQ(b.ImageData.Width, 10); // kept
}

TEST(TeskMetaData, MetaDataTypeIsABitSetInDeclarationOrder)
{
    TMetaDataType set { mtSystem, mtICC };
    // 0x81 is bit 0 for mtSystem and bit 7 for mtICC. Changing the order of the enumerators would
    // change these numbers.
    EXPECT_EQ(set.Bits(), 0x81);
    set.Include(mtTesk);
    set.Exclude(mtSystem);
    EXPECT_TRUE(set.Contains(mtTesk));
    EXPECT_FALSE(set.Contains(mtSystem));
    // The set now holds mtTesk and mtICC, 0x84; taking away mtICC leaves bit 2, which is 0x04.
    EXPECT_EQ((set - TMetaDataType { mtICC }).Bits(), 0x04);
    EXPECT_TRUE((set - set).Empty());
}
