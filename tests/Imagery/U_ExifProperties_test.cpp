/*
 * Builds EXIF blocks entry by entry, or takes pictures from the data directory, and checks what
 * the readers make of them, both as a tag list and as the record filled from it. Other tests go
 * the opposite way: a tag list is written into a segment and read again, alone or beside XMP, IPTC
 * and ICC data in another JPEG. The JPEG round trips read the source first, add its data to a
 * fresh picture, check that this still decodes and then read everything back. Tags are matched by
 * id and directory together, since an id alone is ambiguous.
 */
#include "U_ExifProperties.h"

#include <gtest/gtest.h>

#include "MetaDataFixtures.h"
#include "U_JpegSegments.h"
#include "U_TeskMetaStream.h"

#include <algorithm>
#include <cstdlib>
#include <tuple>
#include <vector>

using namespace fixtures;

namespace {

// A camera-like EXIF block: IFD0, the EXIF directory with its interoperability directory, and
// GPS, whose small ids collide with the interoperability ones.
std::string CameraExif(bool bigEndian, std::size_t dataBytes = 0)
{
    Tiff t { bigEndian };
    // Build takes IFD0, EXIF, GPS and interoperability entries in that order, then the amount of
    // picture data. An entry in plain braces is id, type, count and bytes; a last argument of 10
    // makes the rationals signed. Strings with zeros inside need an explicit length, or they would
    // end at the first zero.
    return t.Build(
        { t.Ascii(0x010F, "Maker"), t.Ascii(0x0110, "Model 7"), t.Short(0x0112, 6),
            t.Rationals(0x011A, { 300, 1 }), t.Rationals(0x011B, { 300, 1 }), t.Short(0x0128, 2),
            t.Ascii(0x0132, "2021:05:06 07:08:09"), t.Short(0x4746, 4) },
        { t.Rationals(0x829A, { 1, 125 }), t.Rationals(0x829D, { 56, 10 }), t.Short(0x8827, 400),
            t.Ascii(0x9003, "2021:05:06 07:08:09"), t.Rationals(0x9201, { 7, 1 }, 10),
            t.Short(0x9209, 1), t.Rationals(0x920A, { 35, 1 }),
            { 0x9286, 7, 12, std::string("ASCII\0\0\0hi!!", 13).substr(0, 12) },
            t.Short(0xA403, 1) },
        { { 0x0000, 1, 4, std::string("\x02\x03\x00\x00", 4) }, t.Ascii(0x0001, "N"),
            t.Rationals(0x0002, { 48, 1, 51, 1, 296, 10 }), t.Ascii(0x0003, "E"),
            t.Rationals(0x0004, { 2, 1, 21, 1, 7, 1 }) },
        { t.Ascii(0x0001, "R98"), { 0x0002, 7, 4, "0100" } }, dataBytes);
}

// Returns the first match as a pointer into the list, or null when there is none. The directory
// has to be part of the key: id 1 is "N" in GPS and "R98" in interoperability.
const TExifTag* Find(const TExifList& list, std::int32_t id, TExifIfd ifd)
{
    for (const TExifTag& tag : list)
        if (tag.TagId == id && tag.Ifd == ifd)
            return &tag;
    return nullptr;
}

} // namespace

TEST(ExifProperties, TagsKeepTheirDirectoryTypeAndValue)
{
    // The same expectations serve both byte orders, so values must come out in the machine's own
    // order.
    for (bool big : { false, true }) {
        TExifList list;
        ASSERT_TRUE(ReadExifProperties(CameraExif(big), list)) << big;
        struct Expect {
            std::int32_t id;
            TExifIfd ifd;
            TExifTagType type;
            // Length counts bytes, not values: three rationals of 8 bytes give 24, and "Maker"
            // gives 6 because its terminating zero is counted, although Value leaves it out.
            std::int32_t length;
            // Integers are held as 64-bit numbers, rationals as a flat run of numerators and
            // denominators, and text, bytes and undefined data as strings.
            TExifValue value;
        } expects[] = {
            { 0x010F, TExifIfd::Primary, ettASCII, 6, std::string("Maker") },
            { 0x0112, TExifIfd::Primary, ettShort, 2, std::int64_t { 6 } },
            { 0x011A, TExifIfd::Primary, ettRational, 8, std::vector<std::int32_t> { 300, 1 } },
            { 0x8827, TExifIfd::Exif, ettShort, 2, std::int64_t { 400 } },
            { 0x9201, TExifIfd::Exif, ettSRational, 8, std::vector<std::int32_t> { 7, 1 } },
            { 0x9286, TExifIfd::Exif, ettUndefined, 12, std::string("ASCII\0\0\0hi!!", 12) },
            { 0x0000, TExifIfd::Gps, ettByte, 4, std::string("\x02\x03\x00\x00", 4) },
            { 0x0001, TExifIfd::Gps, ettASCII, 2, std::string("N") },
            { 0x0002, TExifIfd::Gps, ettRational, 24,
                std::vector<std::int32_t> { 48, 1, 51, 1, 296, 10 } },
            { 0x0001, TExifIfd::Interop, ettASCII, 4, std::string("R98") },
        };
        for (const Expect& e : expects) {
            const TExifTag* tag = Find(list, e.id, e.ifd);
            ASSERT_NE(tag, nullptr) << e.id << " " << big;
            EXPECT_EQ(tag->TagType, e.type) << e.id;
            EXPECT_EQ(tag->Length, e.length) << e.id;
            EXPECT_EQ(tag->Value, e.value) << e.id;
        }
        // The directory pointers are structure, not tags.
        EXPECT_EQ(list.GetTagById(TExifIfd::Primary, 0x8769), nullptr);
        // Both pointers were followed all the same, since tags of the EXIF and interoperability
        // directories were found above.
        EXPECT_EQ(list.GetTagById(TExifIfd::Exif, 0xA005), nullptr);
    }
}

// A TIFF file's directories are read where they lie, as libexif reads the same structure in a
// JPEG's segment: also behind more than 64 KiB of picture data, where libtiff and editors
// write them.
TEST(ExifProperties, TiffDirectoriesReadWhereverTheyLie)
{
    // Sorting makes the comparison independent of the order in which the directories are met.
    // Directory and type become plain ints, and the value comes last in the tuple, so it only
    // decides between otherwise equal tags.
    const auto sorted = [](const TExifList& list) {
        std::vector<std::tuple<int, std::int32_t, int, std::int32_t, TExifValue>> tags;
        for (const TExifTag& t : list)
            tags.emplace_back(int(t.Ifd), t.TagId, int(t.TagType), t.Length, t.Value);
        std::sort(tags.begin(), tags.end());
        return tags;
    };
    for (bool big : { false, true }) {
        TExifList expected;
        ASSERT_TRUE(ReadExifProperties(CameraExif(big), expected));
        // The camera block has 24 tags in its four directories. Without this check two nearly
        // empty lists could compare equal and prove nothing.
        ASSERT_GT(expected.Count(), 20u);
        // 70000 and 300000 both lie beyond the 65535 bytes a JPEG segment can describe, so
        // directories behind that much data are out of reach for a reader bound to that limit.
        for (std::size_t data : { 0, 70000, 300000 }) {
            // Dropping the 6 bytes of "Exif\0\0" leaves a plain TIFF file that starts with its
            // byte order mark, the point from which its offsets count.
            const std::string file = CameraExif(big, data).substr(6);
            TExifList read;
            ASSERT_TRUE(ReadTiffExifProperties(file, read)) << big << " " << data;
            EXPECT_EQ(sorted(read), sorted(expected)) << big << " " << data;
        }
    }
}

TEST(ExifProperties, JpegExifFillsTheRecord)
{
    TTeskMetaData meta;
    ASSERT_TRUE(ReadExifFromJpeg(AfterSoi(TinyJpeg(), Segment(0xE1, CameraExif(false))), meta));
    EXPECT_TRUE(meta.HasEXIF);
    const TExifData& e = meta.ExifData;
    EXPECT_EQ(e.CameraModel, "Model 7");
    EXPECT_EQ(e.Orientation, 6);
    EXPECT_EQ(e.IsoSpeed, 400);
    // Rationals are divided out for the record: { 1, 125 } becomes 0.008 and { 56, 10 } becomes
    // 5.6.
    EXPECT_DOUBLE_EQ(e.ExposureTime, 1.0 / 125);
    EXPECT_DOUBLE_EQ(e.FNumber, 5.6);
    // This comes from tag 0x4746 in IFD0, while the white balance text comes from the value 1 of
    // tag 0xA403 in the EXIF directory.
    EXPECT_EQ(e.Rating, 4);
    EXPECT_EQ(e.WhiteBalance, "Manual");
    // The interoperability index "R98" (id 1) does not become the latitude reference.
    EXPECT_EQ(e.GpsLatitudeRef(), "N");
    // Each of the three parts is divided separately, and whole results carry no decimals: 48/1,
    // 51/1 and 296/10 give 48, 51 and 29.6.
    EXPECT_EQ(e.GpsLatitudeStr(), "48|51|29.6");
    EXPECT_EQ(e.GpsLongitudeStr(), "2|21|7");
    // Filling the coordinates from a picture must not count as an edit of them.
    EXPECT_FALSE(meta.GpsModified());

    TTeskMetaData none;
    // A JPEG without an EXIF segment is reported as false and leaves HasEXIF unset.
    EXPECT_FALSE(ReadExifFromJpeg(TinyJpeg(), none));
    EXPECT_FALSE(none.HasEXIF);
}

TEST(ExifProperties, DamagedExifGivesWhatCanBeRead)
{
    const std::string good = CameraExif(false);
    // The header cut keeps 14 bytes, 6 of prefix and 8 of TIFF header, so the IFD0 offset 8 points
    // just at the end. In the loop, the single entry 0x8769 holds offset 8, which makes IFD0 its
    // own EXIF directory; a reader that follows it blindly never finishes. The huge count claims
    // 65535 entries with no byte behind it.
    struct Case {
        const char* what;
        std::string data;
    } cases[] = {
        { "cut in the middle", good.substr(0, good.size() / 2) },
        { "cut after the header", good.substr(0, 14) },
        { "IFD0 offset past the end", std::string("Exif\0\0II\x2A\0\xFF\xFF\xFF\x7F", 14) },
        { "directory loop",
            std::string(
                "Exif\0\0II\x2A\0\x08\0\0\0\x01\0\x69\x87\x04\0\x01\0\0\0\x08\0\0\0\0\0\0\0", 32) },
        { "huge entry count", std::string("Exif\0\0MM\0\x2A\0\0\0\x08\xFF\xFF", 16) },
    };
    for (const Case& c : cases) {
        TExifList list;
        ReadExifProperties(c.data, list); // must not crash; any tags read are bounded by the data
        for (const TExifTag& tag : list)
            EXPECT_LE(static_cast<size_t>(tag.Length), c.data.size()) << c.what;
    }
    TExifList list;
    EXPECT_FALSE(ReadExifProperties("Exif", list));
    // The TIFF header behind the prefix is well formed here, so it is the wrong prefix alone that
    // must cause the refusal.
    EXPECT_FALSE(ReadExifProperties(std::string("JFIF\0\0II\x2A\0\x08\0\0\0", 14), list));
}

TEST(ExifProperties, WrittenTagsReadBackAlike)
{
    TExifList list;
    ASSERT_TRUE(ReadExifProperties(CameraExif(true), list));
    // Three changes follow that the writer has to treat specially; the remaining tags of the
    // camera block must pass through untouched.
    TExifTag& slong = list.Add();
    slong.TagId = 0x9999;
    slong.TagType = ettSLong;
    slong.Value = std::int64_t { 0 }; // an SLONG of 0 is not written
    // Tag 0x0201 holds an offset into the block it was read from. In a newly laid out segment that
    // offset would point at unrelated bytes, so the writer is expected to leave the tag out.
    TExifTag& pointer = list.Add();
    pointer.TagId = 0x0201;
    pointer.TagType = ettLong;
    pointer.Value = std::int64_t { 1234 };
    // This is a copy, so the list ends up with two tags of id 0x0112, first 6 and then 3, and only
    // the 3 may come back.
    TExifTag replaced = *list.GetTagById(TExifIfd::Primary, 0x0112);
    replaced.Value = std::int64_t { 3 }; // a later tag of the same id wins
    list.Add(replaced);

    const std::string data = BuildExifSegmentData(list);
    ASSERT_FALSE(data.empty());
    TExifList back;
    ASSERT_TRUE(ReadExifProperties(data, back));
    EXPECT_EQ(back.GetTagById(TExifIfd::Primary, 0x9999), nullptr);
    EXPECT_EQ(back.GetTagById(TExifIfd::Primary, 0x0201), nullptr);
    EXPECT_EQ(std::get<std::int64_t>(back.GetTagById(TExifIfd::Primary, 0x0112)->Value), 3);
    for (const TExifTag& tag : list) {
        // These ids were changed on purpose and checked above; the original 0x0112 would fail the
        // comparison, as its 6 was replaced.
        if (tag.TagId == 0x9999 || tag.TagId == 0x0201 || tag.TagId == 0x0112)
            continue;
        const TExifTag* other = Find(back, tag.TagId, tag.Ifd);
        ASSERT_NE(other, nullptr) << tag.TagId;
        EXPECT_EQ(other->TagType, tag.TagType) << tag.TagId;
        EXPECT_EQ(other->Value, tag.Value) << tag.TagId;
    }
    // With no tags there is no segment at all, not a header with an empty directory.
    EXPECT_EQ(BuildExifSegmentData(TExifList()), "");
}

// Everything a picture carries, read from one JPEG, put into another freshly encoded one and
// read back from there, is the same.
TEST(ExifProperties, MetadataRoundTripsThroughAnotherJpeg)
{
    TTeskMetaData source;
    // The ratings differ on purpose, XMP 3, Microsoft 50 and EXIF 4 from the camera block, so that
    // a mix-up between them shows.
    source.XmpData.SetXmpRating(3);
    source.XmpData.SetMSPhotoRating(50);
    source.IptcData.SetTitle("Title");
    // Both records have number 25. A writer or reader that kept one record per number would lose
    // the first, and the count of 3 below, title included, would fail.
    source.IptcData.IptcSegments().Add() = { 25, "one" };
    source.IptcData.IptcSegments().Add() = { 25, "two" };
    // 70000 bytes do not fit into one JPEG segment, whose length field ends at 65535, so the
    // profile has to be split over several segments and joined again in order.
    source.IccProfile.SetIccData(std::string(70000, '\x42'));
    std::string original = AfterSoi(TinyJpeg(16, 8), Segment(0xE1, CameraExif(false)));
    ASSERT_TRUE(source.XmpData.AddJpgXmp(original));
    ASSERT_TRUE(source.IptcData.AddJpegITPC(original));
    ASSERT_TRUE(source.IccProfile.AddJpegICC(original));

    // Each reader looks for its own segments in the same bytes and fills its own part of meta.
    auto readAll = [](const std::string& jpeg, TTeskMetaData& meta) {
        EXPECT_TRUE(ReadExifFromJpeg(jpeg, meta));
        EXPECT_TRUE(meta.XmpData.LoadXmpFromJpgStream(jpeg));
        EXPECT_TRUE(meta.IptcData.ReadIptcFromJpeg(jpeg));
        EXPECT_TRUE(meta.IccProfile.ReadIccFromJpeg(jpeg));
    };
    TTeskMetaData first;
    readAll(original, first);

    // The size differs from the 16 by 8 original, so DecodesAs also shows that the copy kept its
    // own picture.
    std::string copy = TinyJpeg(4, 4);
    // The copy is filled from what was read, not from source, so a loss in any reader shows up as
    // well as one in a writer.
    ASSERT_TRUE(InsertExifSegment(copy, first.ExifList));
    ASSERT_TRUE(first.XmpData.AddJpgXmp(copy));
    ASSERT_TRUE(first.IptcData.AddJpegITPC(copy));
    ASSERT_TRUE(first.IccProfile.AddJpegICC(copy));
    EXPECT_TRUE(DecodesAs(copy, 4, 4));

    TTeskMetaData second;
    readAll(copy, second);
    ASSERT_EQ(second.ExifList.Count(), first.ExifList.Count());
    for (const TExifTag& tag : first.ExifList) {
        const TExifTag* other = Find(second.ExifList, tag.TagId, tag.Ifd);
        ASSERT_NE(other, nullptr) << tag.TagId;
        EXPECT_EQ(other->TagType, tag.TagType);
        EXPECT_EQ(other->Length, tag.Length);
        EXPECT_EQ(other->Value, tag.Value);
    }
    EXPECT_EQ(second.ExifData.CameraModel, "Model 7");
    EXPECT_EQ(second.ExifData.GpsLatitudeStr(), first.ExifData.GpsLatitudeStr());
    // Comparing the saved XML covers the whole document and not just the ratings that have
    // accessors.
    EXPECT_EQ(second.XmpData.XmlDoc().Save(), first.XmpData.XmlDoc().Save());
    EXPECT_EQ(second.XmpData.XmpRating(), 3);
    EXPECT_EQ(second.IptcData.Title(), "Title");
    EXPECT_EQ(second.IptcData.IptcSegments().Count(), 3u);
    // This compares with the profile first set, so it spans two rounds of splitting and joining.
    EXPECT_EQ(second.IccProfile.IccData(), source.IccProfile.IccData());
    EXPECT_EQ(second.Rating(), 4); // the EXIF rating of the camera block
}

namespace {

// Looks below the source directory when the environment names one, and otherwise in data/ relative
// to the current directory, so without the variable the tests depend on where they are started.
std::string DataFile(const std::string& name)
{
    const char* top = std::getenv("ALBARIX_SOURCE_DIR");
    return (top != nullptr ? std::string(top) + "/tests/Imagery/data/" : std::string("data/"))
        + name;
}

} // namespace

// Pictures written by exiftool (data/make_camera_pictures.sh holds the values it wrote), in
// both byte orders: what another writer made is read as that writer meant it.
TEST(ExifProperties, PicturesOfAnotherWriterReadAsWritten)
{
    for (const char* name : { "camera-intel.jpg", "camera-motorola.jpg" }) {
        std::string head;
        // The head is enough for the readers below, which need the metadata segments and no
        // picture data.
        ASSERT_TRUE(ReadJpegHead(DataFile(name), head)) << name;
        TTeskMetaData meta;
        ASSERT_TRUE(ReadExifFromJpeg(head, meta)) << name;
        ASSERT_TRUE(meta.XmpData.LoadXmpFromJpgStream(head)) << name;
        ASSERT_TRUE(meta.IptcData.ReadIptcFromJpeg(head)) << name;
        ASSERT_TRUE(meta.IccProfile.ReadIccFromJpeg(head)) << name;

        const TExifData& e = meta.ExifData;
        const TExifTag* make = meta.ExifList.GetTagById(TExifIfd::Primary, 0x010F);
        ASSERT_NE(make, nullptr);
        EXPECT_EQ(std::get<std::string>(make->Value), "Camerist");
        EXPECT_EQ(e.CameraModel, "Model 7");
        EXPECT_EQ(e.Software, "exiftool");
        EXPECT_EQ(e.Orientation, 6);
        // The two dates differ, so exchanging the original date with the other one would be
        // noticed.
        EXPECT_EQ(platform::FormatDateTimeISO(e.DateOriginal), "2021-05-06 07:08:09");
        EXPECT_EQ(platform::FormatDateTimeISO(e.Date), "2021-05-07 10:11:12");
        EXPECT_DOUBLE_EQ(e.ExposureTime, 0.004);
        EXPECT_DOUBLE_EQ(e.FNumber, 2.8);
        EXPECT_EQ(e.IsoSpeed, 800);
        EXPECT_DOUBLE_EQ(e.FocalLength, 50);
        EXPECT_TRUE(e.Flash);
        EXPECT_EQ(e.WhiteBalance, "Manual");
        // 48.858222 N, 2.351944 E as degrees, minutes and seconds.
        EXPECT_EQ(e.GpsLatitudeRef(), "N");
        EXPECT_EQ(e.GpsLongitudeRef(), "E");
        // The seconds are what remains after whole degrees and minutes: 0.858222 degrees are
        // 51.49332 minutes, and 0.49332 minutes are about 29.599 seconds. The tolerance of 0.01
        // below allows for rounding when the writer stored them as fractions.
        const double expected[2][3] = { { 48, 51, (48.858222 - 48 - 51 / 60.0) * 3600 },
            { 2, 21, (2.351944 - 2 - 21 / 60.0) * 3600 } };
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(e.GpsLatitude[i], expected[0][i], 0.01) << i;
            EXPECT_NEAR(e.GpsLongitude[i], expected[1][i], 0.01) << i;
        }
        EXPECT_EQ(e.Rating, 3);
        EXPECT_EQ(e.MsRating, 50);
        EXPECT_EQ(meta.XmpData.XmpRating(), 4);
        EXPECT_EQ(meta.XmpData.MSPhotoRating(), 75);
        // The XMP rating 4 prevails over the EXIF rating 3 here, whereas in the round trip above
        // the EXIF 4 prevails over an XMP 3.
        EXPECT_EQ(meta.Rating(), 4);
        EXPECT_EQ(meta.IptcData.Title(), "Title");
        EXPECT_EQ(meta.IptcData.Keywords(), "three");
        EXPECT_EQ(meta.IptcData.City(), "Paris");
        EXPECT_EQ(meta.IptcData.IptcSegments().Count(), 5u);
        const std::string& icc = meta.IccProfile.IccData();
        ASSERT_EQ(icc.size(), 3144u);
        // An ICC profile begins with its own size as a big-endian number: 0x0C48 is 12 * 256 + 72
        // = 3144, the length checked above. The signature "acsp" at offset 36 is fixed by the
        // format, so the joined data starts at the right byte.
        EXPECT_EQ(icc.substr(0, 4), std::string("\0\0\x0C\x48", 4));
        EXPECT_EQ(icc.substr(36, 4), "acsp");

        // Carried into a picture of our own and read back: the same.
        std::string copy = TinyJpeg();
        ASSERT_TRUE(InsertExifSegment(copy, meta.ExifList));
        ASSERT_TRUE(meta.XmpData.AddJpgXmp(copy));
        ASSERT_TRUE(meta.IptcData.AddJpegITPC(copy));
        ASSERT_TRUE(meta.IccProfile.AddJpegICC(copy));
        EXPECT_TRUE(DecodesAs(copy, 8, 8));
        TTeskMetaData back;
        ASSERT_TRUE(ReadExifFromJpeg(copy, back));
        ASSERT_TRUE(back.XmpData.LoadXmpFromJpgStream(copy));
        ASSERT_TRUE(back.IptcData.ReadIptcFromJpeg(copy));
        ASSERT_TRUE(back.IccProfile.ReadIccFromJpeg(copy));
        ASSERT_EQ(back.ExifList.Count(), meta.ExifList.Count()) << name;
        for (const TExifTag& tag : meta.ExifList) {
            const TExifTag* other = Find(back.ExifList, tag.TagId, tag.Ifd);
            ASSERT_NE(other, nullptr) << tag.TagId;
            EXPECT_EQ(other->Value, tag.Value) << tag.TagId;
        }
        EXPECT_EQ(back.XmpData.XmlDoc().Save(), meta.XmpData.XmlDoc().Save());
        // The count covers records that no accessor above reads, so those have to be carried over
        // too.
        EXPECT_EQ(back.IptcData.IptcSegments().Count(), 5u);
        EXPECT_EQ(back.IccProfile.IccData(), icc);
        EXPECT_EQ(back.Rating(), 4);
    }
}
