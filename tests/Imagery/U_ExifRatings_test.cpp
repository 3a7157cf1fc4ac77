/*
 * Checks how ratings get into pictures, first on JPEG bytes in memory and then through files.
 * Rating entries that exist are overwritten where they stand, while a picture without EXIF gets a
 * whole new segment, compared with one spelled out here byte by byte. The file tests follow
 * UpdateRatings into a JPEG or an XMP side-car and make sure that names of another kind and
 * read-only files stay untouched. Many comparisons take in the complete bytes, so a change outside
 * the ratings fails too.
 */
#include "U_ExifRatings.h"

#include <gtest/gtest.h>

#include "File.h"
#include "MetaDataFixtures.h"
#include "U_JpegSegments.h"
#include "U_TeskMetaData.h"
#include "U_TeskMetaStream.h"

#include <sys/stat.h>

#include <filesystem>
#include <vector>

using namespace fixtures;

namespace {

// The segment a picture without EXIF gets, written out from its documented layout.
std::string DocumentedRatingSegment(std::uint8_t r, std::uint8_t p)
{
    // Turns a list of numbers into bytes, so that zeros and values above 0x7F can be written
    // without string escapes or lengths.
    auto hex = [](std::initializer_list<int> bytes) {
        std::string s;
        for (int b : bytes)
            s += static_cast<char>(b);
        return s;
    };
    std::string d = std::string("Exif\0\0", 6);
    // Big-endian TIFF header, with the first directory at offset 8. All offsets below count from
    // here, 6 bytes into d.
    d += hex({ 0x4D, 0x4D, 0x00, 0x2A, 0x00, 0x00, 0x00, 0x08 });
    d += hex({ 0x00, 0x04 });
    // An entry is id, type, count and a four-byte value field. A SHORT stands at the left of that
    // field, so in big-endian order the rating is its second byte.
    d += hex({ 0x47, 0x46, 0x00, 0x03, 0x00, 0x00, 0x00, 0x01, 0x00, r, 0x00, 0x00 });
    d += hex({ 0x47, 0x49, 0x00, 0x03, 0x00, 0x00, 0x00, 0x01, 0x00, p, 0x00, 0x00 });
    // The EXIF directory lies at 0x084A = 2122; with the 6 bytes of prefix that is 2128, the size
    // checked before it is appended.
    d += hex({ 0x87, 0x69, 0x00, 0x04, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x08, 0x4A });
    // The 0x080C = 2060 bytes of this entry begin at 0x3E = 62, right behind the directory: 8 + 2
    // + 4 * 12 + 4. They are the 6 bytes and 2054 zeros appended below.
    d += hex({ 0xEA, 0x1C, 0x00, 0x07, 0x00, 0x00, 0x08, 0x0C, 0x00, 0x00, 0x00, 0x3E });
    d += hex({ 0x00, 0x00, 0x00, 0x00 });
    d += hex({ 0x1C, 0xEA, 0x00, 0x00, 0x00, 0x08 }) + std::string(2054, '\0');
    EXPECT_EQ(d.size(), 2128u);
    d += hex({ 0x00, 0x01 });
    // The second block of the same size starts at 0x085C = 2140, which is 2122 plus 2 + 12 + 4 for
    // this one-entry directory.
    d += hex({ 0xEA, 0x1C, 0x00, 0x07, 0x00, 0x00, 0x08, 0x0C, 0x00, 0x00, 0x08, 0x5C });
    d += hex({ 0x00, 0x00, 0x00, 0x00 });
    d += hex({ 0x1C, 0xEA, 0x00, 0x00, 0x00, 0x08 }) + std::string(2054, '\0');
    EXPECT_EQ(d.size(), 4206u);
    return Segment(0xE1, d);
}

} // namespace

TEST(ExifRatings, EntriesAreWrittenInTheFilesByteOrder)
{
    for (bool big : { false, true }) {
        Tiff t { big };
        // The entries around the two ratings are there to show that neighbours keep their values.
        const std::string exif = t.Build(
            { t.Short(0x0112, 1), t.Short(0x4746, 0), t.Short(0x4749, 0), t.Short(0x4750, 9) });
        std::string jpeg = AfterSoi(TinyJpeg(), Segment(0xE1, exif));
        TTeskMetaData meta;
        meta.ExifData.Rating = 3;
        meta.ExifData.MsRating = 50;
        ASSERT_TRUE(UpdateExifRatings(jpeg, meta)) << big;
        const std::string expected = t.Build(
            { t.Short(0x0112, 1), t.Short(0x4746, 3), t.Short(0x4749, 50), t.Short(0x4750, 9) });
        EXPECT_EQ(jpeg, AfterSoi(TinyJpeg(), Segment(0xE1, expected))) << big;
    }
    // Little-endian: R 00 00 00 in the value field.
    Tiff le { false };
    std::string jpeg = AfterSoi(TinyJpeg(), Segment(0xE1, le.Build({ le.Short(0x4746, 0) })));
    TTeskMetaData meta;
    meta.ExifData.Rating = 4;
    ASSERT_TRUE(UpdateExifRatings(jpeg, meta));
    // Start marker 2, segment marker and length 4, "Exif\0\0" 6, TIFF header 8, entry count 2,
    // then id, type and count of the entry 8: the value field is at 30. The block has no 0x4749
    // entry, and the update succeeds without it.
    const size_t field = 2 + 4 + 6 + 8 + 2 + 8;
    EXPECT_EQ(jpeg.substr(field, 4), std::string("\x04\0\0\0", 4));
}

TEST(ExifRatings, MalformedSegmentsOrEntriesAreRefused)
{
    Tiff t;
    struct Case {
        const char* what;
        std::string exif;
        // True also covers having nothing to overwrite: a block without rating entries is well
        // formed and simply stays as it is.
        bool ok;
    } cases[] = {
        { "no rating entries", t.Build({ t.Short(0x0112, 1) }), true },
        { "rating as a LONG", t.Build({ t.Long(0x4746, 1) }), false },
        { "rating with two values", t.Build({ { 0x4746, 3, 2, t.U16(1) + t.U16(2) } }), false },
        { "unknown byte order", std::string("Exif\0\0XX\x2A\0\x08\0\0\0\0\0", 16), false },
        { "IFD0 not at 8", std::string("Exif\0\0II\x2A\0\x0A\0\0\0\0\0\0\0", 18), false },
        { "not 42", std::string("Exif\0\0II\x2B\0\x08\0\0\0\0\0", 16), false },
        // Entries that run past the segment are not followed.
        { "entry count past the end", std::string("Exif\0\0II\x2A\0\x08\0\0\0\xFF\xFF", 16), true },
        { "too short", std::string("Exif\0\0II", 8), false },
    };
    for (const Case& c : cases) {
        std::string jpeg = AfterSoi(TinyJpeg(), Segment(0xE1, c.exif));
        const std::string before = jpeg;
        TTeskMetaData meta;
        meta.ExifData.Rating = 2;
        EXPECT_EQ(UpdateExifRatings(jpeg, meta), c.ok) << c.what;
        // Success or refusal, entries are never inserted into an existing block, so the length
        // must not change.
        EXPECT_EQ(jpeg.size(), before.size()) << c.what;
    }
}

TEST(ExifRatings, PictureWithoutExifGetsTheRatingSegment)
{
    const std::string base = TinyJpeg(); // starts with APP0
    // The quantization tables follow APP0 in this picture, so their marker is where the new
    // segment must go; a JFIF picture needs its APP0 directly after the start marker.
    const size_t afterApp0 = MarkerAt(base, 0xDB);
    ASSERT_EQ(static_cast<std::uint8_t>(base[3]), 0xE0);
    // A rating of -1 is written as 255, while 300, which no byte can hold, becomes 0 and is not
    // cut to its low byte 44.
    struct Case {
        int xmp, msPhoto;
        std::uint8_t r, p;
    } cases[] = { { 3, 50, 3, 50 }, { -1, -1, 255, 255 }, { 300, 99, 0, 99 } };
    for (const Case& c : cases) {
        TTeskMetaData meta;
        // With no EXIF in the picture the values come from the XMP ratings, whereas existing
        // entries above were overwritten from ExifData.
        meta.XmpData.SetXmpRating(c.xmp);
        meta.XmpData.SetMSPhotoRating(c.msPhoto);
        std::string jpeg = base;
        ASSERT_TRUE(UpdateExifRatings(jpeg, meta));
        const std::string segment = DocumentedRatingSegment(c.r, c.p);
        EXPECT_EQ(jpeg, base.substr(0, afterApp0) + segment + base.substr(afterApp0)) << c.xmp;
        // 4206 bytes of data plus 2 for the marker and 2 for the length.
        EXPECT_EQ(segment.size(), 4210u);
        EXPECT_TRUE(DecodesAs(jpeg, 8, 8));
    }
}

TEST(ExifRatings, UpdateRatingsRewritesTheFile)
{
    TempDir dir;
    const std::string name = dir.File("p.jpg");
    ASSERT_TRUE(WriteFile(name, TinyJpeg()));
    TTeskMetaData meta;
    meta.XmpData.SetXmpRating(4);
    ASSERT_TRUE(meta.XmpData.UpdateRatings(name));
    std::string bytes;
    ASSERT_TRUE(platform::ReadRegularFile(name, bytes, 1 << 20));
    EXPECT_TRUE(DecodesAs(bytes, 8, 8));
    TTeskMetaData back;
    ASSERT_TRUE(back.XmpData.LoadXmpFromJpgFile(name));
    EXPECT_EQ(back.XmpData.XmpRating(), 4);
    // XMP also travels in 0xE1 segments, so the identifier is needed to count the EXIF one alone.
    EXPECT_EQ(FindJpegSegments(bytes, 0xE1, "Exif").size(), 1u);

    // Not a JPEG name: the file stays as it is.
    ASSERT_TRUE(WriteFile(dir.File("p.png"), TinyJpeg()));
    // The content is a proper JPEG, so it is the name that decides.
    EXPECT_FALSE(meta.XmpData.UpdateRatings(dir.File("p.png")));
    ASSERT_TRUE(platform::ReadRegularFile(dir.File("p.png"), bytes, 1 << 20));
    EXPECT_EQ(bytes, TinyJpeg());

    // XMP from a side-car goes back to the side-car.
    ASSERT_TRUE(WriteFile(dir.File("s.xmp"),
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"r\"/></x:xmpmeta>"));
    TTeskMetaData side;
    // No s.tif exists; the side-car is found from its name. UpdateRatings later goes back to s.xmp
    // because this object was loaded from there.
    ASSERT_TRUE(side.XmpData.LoadXmpForFile(dir.File("s.tif")));
    side.XmpData.SetXmpRating(2);
    ASSERT_TRUE(side.XmpData.UpdateRatings(dir.File("s.tif")));
    TTeskMetaData sideBack;
    ASSERT_TRUE(sideBack.XmpData.LoadXmpFile(dir.File("s.xmp")));
    EXPECT_EQ(sideBack.XmpData.XmpRating(), 2);
}

TEST(ExifRatings, ReadOnlyPicturesAreNotRewritten)
{
    // A picture (or side-car) its owner made read-only keeps its bytes, its file and the
    // program's own stream, whoever runs the program.
    TempDir dir;
    const std::string picture = dir.File("p.jpg");
    ASSERT_TRUE(WriteFile(picture, TinyJpeg()));
    ASSERT_TRUE(WriteFile(dir.File("s.xmp"),
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"r\"/></x:xmpmeta>"));
    TTeskMetaData side;
    // The side-car is loaded while everything is still writable, so that the later refusal can
    // only concern writing.
    ASSERT_TRUE(side.XmpData.LoadXmpForFile(dir.File("s.tif")));
    TTeskMetaData stream;
    stream.Interest = 3;
    // Not every file system can store the stream. The result is kept so that the last check
    // expects 3 where it was stored and 0 where it was not.
    const bool attributes = TTeskMetaStream(picture).update(stream);
    struct File {
        std::string name;
        std::string bytes;
        // Writing a new file and renaming it over the old one could leave equal bytes under
        // another inode, so the inode is compared as well.
        ino_t inode;
    };
    std::vector<File> files;
    for (const std::string& name : { picture, dir.File("s.xmp") }) {
        // Permission bits do not stop root from writing, so the refusals below must come from
        // looking at the mode and not from a failed open.
        ASSERT_EQ(chmod(name.c_str(), 0444), 0);
        std::string bytes;
        ASSERT_TRUE(platform::ReadRegularFile(name, bytes));
        struct stat st { };
        ASSERT_EQ(stat(name.c_str(), &st), 0);
        files.push_back({ name, bytes, st.st_ino });
    }

    TTeskMetaData meta;
    meta.XmpData.SetXmpRating(4);
    EXPECT_FALSE(meta.XmpData.UpdateRatings(picture));
    side.XmpData.SetXmpRating(2);
    EXPECT_FALSE(side.XmpData.UpdateRatings(dir.File("s.tif")));
    meta.Interest = 5;
    EXPECT_FALSE(TTeskMetaStream(picture).update(meta));

    for (const File& f : files) {
        std::string bytes;
        ASSERT_TRUE(platform::ReadRegularFile(f.name, bytes));
        EXPECT_EQ(bytes, f.bytes) << f.name;
        struct stat st { };
        ASSERT_EQ(stat(f.name.c_str(), &st), 0);
        EXPECT_EQ(st.st_ino, f.inode) << f.name;
    }
    TTeskMetaData back;
    TTeskMetaStream(picture).load(back);
    EXPECT_EQ(back.Interest, attributes ? 3 : 0);
    // Only p.jpg and s.xmp may be there: a refused update must not leave a temporary file behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path),
                  std::filesystem::directory_iterator()),
        2);
}
