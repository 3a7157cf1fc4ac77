/*
 * Checks the JPEG segment walk, the building and splicing of segments, and the reading of a file's
 * head up to its first scan. Inputs are byte strings joined from a start marker, fixture segments
 * and a scan header, so expected positions follow from the sizes of the parts. Damaged chains must
 * end the walk without yielding a segment that reaches past the data. The last test goes through
 * real files in a temporary directory, including paths that must be refused.
 */
#include "U_JpegSegments.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "File.h"
#include "MetaDataFixtures.h"

using namespace fixtures;

namespace {

const std::string kSoi("\xFF\xD8", 2);
// The explicit size keeps the zero bytes; a string built from the bare literal would end at the
// first one.
const std::string kSos = Segment(0xDA, std::string("\x01\x01\x00\x00\x3F\x00", 6));

} // namespace

TEST(JpegSegments, FindsTheFirstMatchingSegmentAndItsPosition)
{
    const std::string app0 = Segment(0xE0, std::string("JFIF\0\x01\x01", 7));
    const std::string exif = Segment(0xE1, std::string("Exif\0\0abc", 9));
    const std::string xmpLike = Segment(0xE1, "XMP!");
    const std::string jpeg = kSoi + app0 + exif + xmpLike + kSos + "\x12\x34\xFF\xD9";

    // lengthPos is the index of the length field, two bytes past the segment's start; length
    // counts that field but not the marker. In the Exif row app0 is 7 + 4 = 11 bytes, so the
    // offset is 2 + 11 + 2 = 15 and the length 9 + 2 = 11.
    struct Case {
        std::uint8_t marker;
        std::string identifier;
        bool found;
        size_t lengthPos;
        int length;
    } cases[] = {
        { 0xE0, "", true, 2 + 2, static_cast<int>(app0.size() - 2) },
        { 0xE1, "Exif", true, 2 + app0.size() + 2, static_cast<int>(exif.size() - 2) },
        { 0xE1, "XMP", true, 2 + app0.size() + exif.size() + 2, 6 },
        { 0xE1, "Nothing", false, 0, 0 },
        { 0xDB, "", false, 0, 0 },
    };
    for (const Case& c : cases) {
        int length = -1;
        std::int64_t offset = -1;
        EXPECT_EQ(FindJpegSegment(jpeg, c.marker, c.identifier, length, offset), c.found)
            << c.identifier;
        if (c.found) {
            EXPECT_EQ(offset, static_cast<std::int64_t>(c.lengthPos)) << c.identifier;
            EXPECT_EQ(length, c.length) << c.identifier;
            EXPECT_EQ(static_cast<std::uint8_t>(jpeg[c.lengthPos - 1]), c.marker);
        }
    }
}

TEST(JpegSegments, DamagedChainsAreBoundedByTheData)
{
    const std::string exif = Segment(0xE1, std::string("Exif\0\0", 6));
    struct Case {
        const char* what;
        std::string jpeg;
        // A length field counts its own two bytes, so 0 and 1 are impossible and end the walk
        // before the intact Exif segment behind them.
        bool found;
    } cases[] = {
        { "fill bytes before a marker", kSoi + "\xFF\xFF" + exif, true },
        { "restart markers carry no length", kSoi + "\xFF\xD0\xFF\x01" + exif, true },
        // Shorter than the identifier: never taken, the walk goes on after it.
        { "segment shorter than identifier", kSoi + Segment(0xE1, "Ex") + exif, true },
        { "length field 0", kSoi + std::string("\xFF\xE1\x00\x00", 4) + exif, false },
        { "length field 1", kSoi + std::string("\xFF\xE1\x00\x01", 4) + exif, false },
        { "length past the end", kSoi + std::string("\xFF\xE1\xFF\xF0", 4) + "Exif", false },
        { "cut inside the length", kSoi + "\xFF\xE1\x00", false },
        { "cut after fill bytes", kSoi + "\xFF\xFF\xFF", false },
        { "garbage instead of a marker", kSoi + std::string(1, '\0') + exif, false },
        { "after the first scan", kSoi + kSos + exif, false },
        { "after EOI", kSoi + "\xFF\xD9" + exif, false },
        { "no SOI", exif, false },
        { "empty", "", false },
        { "SOI only", kSoi, false },
    };
    for (const Case& c : cases) {
        TJpegSegment s;
        EXPECT_EQ(FindJpegSegment(c.jpeg, 0xE1, "Exif", s), c.found) << c.what;
        // Whatever the walk does return must lie inside the data, also in the rows where no Exif
        // segment is found.
        for (const TJpegSegment& each : ScanJpegSegments(c.jpeg)) {
            EXPECT_LE(each.End(), c.jpeg.size()) << c.what;
            EXPECT_GE(each.Length, 2u) << c.what;
        }
    }
}

TEST(JpegSegments, SegmentsAreBuiltAndSplicedInPlace)
{
    EXPECT_EQ(MakeJpegSegment(0xE2, "ab"),
        std::string("\xFF\xE2\x00\x04"
                    "ab",
            6));
    // The 4 extra bytes are the marker and the length field. One data byte more gives an empty
    // string instead of a truncated length.
    EXPECT_EQ(MakeJpegSegment(0xE2, std::string(kJpegMaxSegmentData, 'x')).size(),
        kJpegMaxSegmentData + 4);
    EXPECT_EQ(MakeJpegSegment(0xE2, std::string(kJpegMaxSegmentData + 1, 'x')), "");

    std::string bytes = "0123456789";
    // The end position is exclusive: bytes 2 to 4, "234", give way to "ab".
    SpliceJpeg(bytes, 2, 5, "ab");
    EXPECT_EQ(bytes, "01ab56789");
    // Both positions lie past the 9 bytes, so they act as the end and the text is appended.
    SpliceJpeg(bytes, 100, 200, "z");
    EXPECT_EQ(bytes, "01ab56789z");
}

TEST(JpegSegments, FileHeadStopsAtTheFirstScan)
{
    TempDir dir;
    const std::string big = Segment(0xE1, std::string(60000, 'x'));
    // Enough segments to need several reads, then a long scan that must not be read.
    std::string head = kSoi;
    for (int i = 0; i < 5; ++i)
        head += big;
    head += kSos;
    const std::string file = head + std::string(300000, '\x55') + "\xFF\xD9";
    ASSERT_TRUE(WriteFile(dir.File("a.jpg"), file));
    std::string read;
    ASSERT_TRUE(ReadJpegHead(dir.File("a.jpg"), read));
    // The SOS segment itself belongs to the head: 2 + 5 * 60004 + 10 = 300032 bytes, and none of
    // the 0x55 scan data.
    EXPECT_EQ(read, head);

    // A file cut inside a segment keeps the complete segments before it.
    ASSERT_TRUE(WriteFile(dir.File("cut.jpg"), head.substr(0, 2 + big.size() + 100)));
    ASSERT_TRUE(ReadJpegHead(dir.File("cut.jpg"), read));
    EXPECT_EQ(read, head.substr(0, 2 + big.size()));

    ASSERT_TRUE(WriteFile(dir.File("not.jpg"), "GIF89a"));
    EXPECT_FALSE(ReadJpegHead(dir.File("not.jpg"), read));
    ASSERT_TRUE(WriteFile(dir.File("one.jpg"), "\xFF"));
    EXPECT_FALSE(ReadJpegHead(dir.File("one.jpg"), read));
    EXPECT_FALSE(ReadJpegHead(dir.File("missing.jpg"), read));
    EXPECT_FALSE(ReadJpegHead(dir.path, read));
    // A FIFO named like a picture is refused at once, not waited on.
    ASSERT_EQ(mkfifo(dir.File("fifo.jpg").c_str(), 0600), 0);
    EXPECT_FALSE(ReadJpegHead(dir.File("fifo.jpg"), read));
    EXPECT_FALSE(platform::ReadRegularFile(dir.File("fifo.jpg"), read, 100));
}
