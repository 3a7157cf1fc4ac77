/*
 * Checks a JPEG loader by building small pictures in memory, writing them to a temporary directory
 * and reading them back. Most pictures start as a red and blue bitmap that is encoded and, for the
 * thumbnail cases, given other APP0 segments; the result is judged by its size and by the colour
 * at a few points. Loading through the loader list shows which failures pass a picture on to the
 * next loader. The preview reference size and the codec's loaded state are global, so the fixture
 * puts them back after each test. The last test feeds the tag reader cut and altered EXIF blocks.
 */
#include "U_IJL2Loader.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "MetaDataFixtures.h"
#include "PictureCodecs.h"
#include "U_Bitmap32.h"
#include "U_GDIPLoader.h"

namespace {

// Left half red, right half blue.
struct Halves : TBitmap32 {
    // The border is at w / 2 rounded down, so at width 25 blue starts at column 12 and is one
    // column wider than red.
    Halves(int w, int h)
        : TBitmap32(w, h)
    {
        FillRect(0, 0, w / 2, h, 0xFFFF0000u);
        FillRect(w / 2, 0, w, h, 0xFF0000FFu);
    }
};

// JPEG is lossy, so colours are compared byte by byte with some slack; the loop covers alpha as
// well, and one byte too far off is enough to fail.
bool Near(TColor32 a, TColor32 b, int tolerance = 40)
{
    for (int s = 0; s < 32; s += 8)
        if (std::abs(int((a >> s) & 0xFF) - int((b >> s) & 0xFF)) > tolerance)
            return false;
    return true;
}

// A gtest ASSERT cannot be used in a function that returns a value, so a failed save is recorded
// and the caller still gets whatever the stream holds.
std::string Jpeg(const TBitmap32& bitmap)
{
    TPictureStream jpeg;
    EXPECT_EQ(TTeskGDIPLoader().SaveToJpgStream(bitmap, nullptr, jpeg, 95, -1), LOAD_SUCCESS);
    return jpeg;
}

// Replaces the JFIF segment our writer puts first with `app0` segments.
std::string WithApp0(const std::string& jpeg, const std::string& app0)
{
    // The big-endian length at bytes 4 and 5 counts itself but not the marker before it, so the
    // segment ends at 4 + length: a length of 16 leaves the rest starting at byte 20. The casts to
    // unsigned keep a byte over 0x7F from being sign-extended.
    const std::size_t length = std::size_t(std::uint8_t(jpeg[4])) << 8 | std::uint8_t(jpeg[5]);
    return jpeg.substr(0, 2) + app0 + jpeg.substr(4 + length);
}

class IJL2LoaderTest : public testing::Test {
protected:
    void SetUp() override
    {
        savedWidth = PreviewRefWidth;
        savedHeight = PreviewRefHeight;
    }
    // Runs even when an ASSERT ended the test early, so a small reference size or an unloaded
    // codec does not leak into later tests.
    void TearDown() override
    {
        PreviewRefWidth = savedWidth;
        PreviewRefHeight = savedHeight;
        LoadJpegCodecLibrary();
    }
    std::string Write(const std::string& name, std::string_view bytes)
    {
        const std::string file = tmp.File(name);
        EXPECT_TRUE(fixtures::WriteFile(file, bytes));
        return file;
    }
    TTeskIJL2Loader loader;
    fixtures::TempDir tmp;
    int savedWidth = 0, savedHeight = 0;
};

} // namespace

// The limits go by area, not by side. The reference is 1920 x 1200 = 2,304,000 pixels, and four
// times that is 9,216,000, just what 3840 x 2400 has; one more row or column tips the scale to 2.
// Beyond 64 times it stays at 8.
TEST(JpegPreviewScale, ReducesWhileMoreThanFourTimesTheReference)
{
    struct Case {
        // 65500 x 65500 is 4,290,250,000 pixels, more than a signed 32-bit integer holds.
        std::int64_t w, h;
        int scale;
    } cases[] = {
        { 100, 100, 1 },
        { 3840, 2400, 1 }, // exactly four times the reference
        { 3841, 2400, 2 },
        { 3840, 2401, 2 },
        { 4000, 3000, 2 },
        { 7680, 4800, 2 }, // exactly 16 times
        { 7681, 4800, 4 },
        { 12000, 9000, 4 },
        { 15360, 9600, 4 }, // exactly 64 times
        { 15361, 9600, 8 },
        { 65500, 65500, 8 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(codec::JpegPreviewScale(c.w, c.h, 1920, 1200), c.scale) << c.w << " x " << c.h;
}

// Reduced decodes take the picture's size divided and rounded down, though libjpeg's scaled
// output rounds up; the colours stay where they were.
TEST_F(IJL2LoaderTest, PreviewsDecodeAtTheReducedScale)
{
    PreviewRefWidth = 16;
    PreviewRefHeight = 10; // a reference area of 160 pixels keeps the pictures small
    // With limits of 640, 2560 and 10240 pixels, 25 x 25 = 625 stays whole, 41 x 17 = 697 is
    // halved, 67 x 41 = 2747 is quartered and 131 x 83 = 10873 goes to an eighth. Odd sizes show
    // the rounding: 41 / 2 must give 20, where rounding up would give 21.
    struct Case {
        int w, h, scale;
    } cases[] = { { 25, 25, 1 }, { 41, 17, 2 }, { 67, 41, 4 }, { 131, 83, 8 }, { 640, 320, 8 } };
    for (const Case& c : cases) {
        const std::string file = Write("p" + std::to_string(c.w) + ".jpg", Jpeg(Halves(c.w, c.h)));
        TBitmap32 back;
        ASSERT_EQ(loader.LoadFromValidFile(back, file, LM_PREVIEW), LOAD_SUCCESS) << c.w;
        EXPECT_EQ(back.Width(), c.w / c.scale) << c.w;
        EXPECT_EQ(back.Height(), c.h / c.scale) << c.w;
        // The probes sit in the middle of each half, away from the border, where scaling and
        // compression blend the two colours.
        EXPECT_TRUE(Near(back.Pixel(back.Width() / 4, back.Height() / 2), 0xFFFF0000u)) << c.w;
        EXPECT_TRUE(Near(back.Pixel(back.Width() * 3 / 4, back.Height() / 2), 0xFF0000FFu)) << c.w;
        ASSERT_EQ(loader.LoadFromValidFile(back, file, LM_EXCLUSIVE_PREVIEW), LOAD_SUCCESS);
        EXPECT_EQ(back.Width(), c.w / c.scale);
        // The bitmap still has its reduced size here, so the full view must also resize it.
        ASSERT_EQ(loader.LoadFromValidFile(back, file, LM_FULLVIEW), LOAD_SUCCESS);
        EXPECT_EQ(back.Width(), c.w);
        EXPECT_EQ(back.Height(), c.h);
    }
}

TEST_F(IJL2LoaderTest, ThumbnailsComeFromTheJfifSegments)
{
    const std::string picture = Jpeg(Halves(32, 16));
    auto u16 = [](unsigned v) { return std::string { char(v >> 8), char(v & 0xFF) }; };
    // The segment length includes its own two bytes, hence the + 2.
    auto app0 = [&](const std::string& data) { return "\xFF\xE0" + u16(data.size() + 2) + data; };
    // The explicit lengths here and below keep the zero bytes, at which a plain literal would end.
    // The two bytes that each case appends to this header are the thumbnail's width and height.
    const std::string jfif = std::string("JFIF\0\1\2\0\0\1\0\1", 12);
    const std::string rgb2x1 = std::string("\xFF\0\0\0\0\xFF", 6); // red, blue
    std::string palette(768, '\0');
    // Three bytes an entry, in the order R, G, B: entry 7 has its red at byte 21 and entry 9 its
    // blue at byte 29. The thumbnail's two pixels are the indices 7 and 9.
    palette[3 * 7] = '\xFF'; // entry 7: red
    palette[3 * 9 + 2] = '\xFF'; // entry 9: blue
    const std::string jpegThumb = Jpeg(Halves(6, 2));
    // In the JFXX cases the JFIF segment gives a thumbnail of 0 x 0, so the loader has to go on to
    // the segment after it. The byte after the JFXX identifier tells the kind: 0x10 JPEG, 0x11
    // palette, 0x13 RGB.
    struct Case {
        const char* what;
        std::string app0s;
    } cases[] = {
        { "JFIF", app0(jfif + "\2\1" + rgb2x1) },
        { "JFXX RGB",
            app0(jfif + std::string(2, '\0')) + app0(std::string("JFXX\0\x13\2\1", 8) + rgb2x1) },
        { "JFXX palette",
            app0(jfif + std::string(2, '\0'))
                + app0(std::string("JFXX\0\x11\2\1", 8) + palette + "\x07\x09") },
        { "JFXX JPEG",
            app0(jfif + std::string(2, '\0')) + app0(std::string("JFXX\0\x10", 6) + jpegThumb) },
    };
    for (const Case& c : cases) {
        const std::string file = Write("t.jpg", WithApp0(picture, c.app0s));
        TBitmap32 back;
        ASSERT_EQ(loader.LoadFromValidFile(back, file, LM_THUMBNAIL), LOAD_SUCCESS) << c.what;
        // The JPEG thumbnail is 6 x 2, giving 2 * 2 = 4; the others are 2 x 1, giving 1 * 2 = 2.
        EXPECT_EQ(back.Height() * 2, back.Width() == 6 ? 4 : 2) << c.what;
        EXPECT_TRUE(Near(back.Pixel(0, 0), 0xFFFF0000u)) << c.what;
        EXPECT_TRUE(Near(back.Pixel(back.Width() - 1, 0), 0xFF0000FFu)) << c.what;
    }
    // Without a thumbnail, or with a damaged one, this loader fails and the next one decodes
    // the whole picture.
    for (const std::string& bytes :
        { picture, WithApp0(picture, app0(jfif + "\x40\x40" + rgb2x1)) }) {
        // The damaged one announces 64 x 64 RGB pixels, 12,288 bytes, but only six follow.
        const std::string file = Write("none.jpg", bytes);
        TBitmap32 back;
        EXPECT_EQ(loader.LoadFromValidFile(back, file, LM_THUMBNAIL), LOAD_ERROR);
        ASSERT_EQ(LoadPictureFile(&back, nullptr, file, {}, LM_THUMBNAIL), LOAD_SUCCESS);
        EXPECT_EQ(back.Width(), 32);
    }
}

TEST_F(IJL2LoaderTest, FormatsModesAndTheAbsentLibrary)
{
    // The whole extension must match, in any case, and it needs its dot: a file called just "jpg"
    // has none.
    for (const auto& [name, taken] :
        { std::pair { "a.jpg", true }, { "a.JPEG", true }, { "a.Jpeg", true }, { "a.jfif", true },
            { "a.jpe", false }, { "a.png", false }, { "jpg", false } })
        EXPECT_EQ(loader.IsValidFormat(name), taken) << name;

    PreviewRefWidth = 16;
    PreviewRefHeight = 10;
    const std::string file = Write("m.jpg", Jpeg(Halves(100, 60)));
    TBitmap32 back;
    EXPECT_EQ(loader.LoadFromValidFile(back, file, static_cast<E_LOAD_MODE>(9)), LOAD_ERROR);
    // This loader reads from files only: a stream is refused even when it holds a good JPEG, and
    // so is saving.
    EXPECT_EQ(loader.LoadFromValidStream(back, Jpeg(Halves(4, 4)), LM_FULLVIEW), LOAD_ERROR);
    TPictureStream out;
    EXPECT_EQ(loader.SaveToStream(Halves(4, 4), nullptr, out), LOAD_ERROR);
    EXPECT_EQ(loader.SaveThumbFile(Halves(4, 4), tmp.File("x.jpg"), 90), LOAD_ERROR);

    // The loader list: this loader's reduced preview first.
    ASSERT_EQ(LoadPictureFile(&back, nullptr, file, {}, LM_PREVIEW), LOAD_SUCCESS);
    // 100 x 60 = 6000 pixels lies between 16 and 64 times the reference area of 160, hence a
    // quarter. The width tells which loader answered, since the next one gives 100.
    EXPECT_EQ(back.Width(), 100 / 4);
    // Switched off, it fails every load and the next loader decodes the picture whole.
    UnloadJpegCodecLibrary();
    EXPECT_EQ(loader.LoadFromValidFile(back, file, LM_FULLVIEW), LOAD_ERROR);
    ASSERT_EQ(LoadPictureFile(&back, nullptr, file, {}, LM_PREVIEW), LOAD_SUCCESS);
    EXPECT_EQ(back.Width(), 100);
    TTeskMetaData meta;
    TMetaDataType wanted { mtImage, mtOrientation };
    // A failed call must leave its requests in the set, which is how a caller sees what is still
    // to be read.
    EXPECT_EQ(loader.LoadMetaDataFromFile(&meta, file, wanted), LOAD_ERROR);
    EXPECT_TRUE(wanted.Contains(mtImage));
}

TEST_F(IJL2LoaderTest, SizeAndOrientationMetadata)
{
    const fixtures::Tiff le, be { true };
    const std::string plain = fixtures::TinyJpeg(24, 16);
    auto exifFirst = [&](const std::string& exif) {
        return fixtures::AfterSoi(plain, fixtures::Segment(0xE1, exif));
    };
    // After the writer's 16-byte JFIF segment.
    auto exifSecond = [&](const std::string& exif) {
        std::string j = plain;
        // Byte 20 is 2 for the start marker, 2 for the APP0 marker and 16 for the segment.
        j.insert(20, fixtures::Segment(0xE1, exif));
        return j;
    };
    struct Case {
        const char* what;
        std::string jpeg;
        bool delivered;
        int orientation; // 0: left as it was
    } cases[] = {
        { "6, EXIF first", exifFirst(le.Build({ le.Short(0x0112, 6) }, { le.Long(0x9000, 1) })),
            true, 6 },
        { "8, big-endian, after JFIF", exifSecond(be.Build({ be.Short(0x0112, 8) })), true, 8 },
        // Only the first directory: no EXIF directory, no second one.
        { "3, first directory only", exifFirst(le.Build({ le.Short(0x0112, 3) })), true, 3 },
        { "2 is not stored", exifFirst(le.Build({ le.Short(0x0112, 2) })), true, 0 },
        { "no orientation tag", exifFirst(le.Build({ le.Ascii(0x010F, "Camerist") })), true, 0 },
        { "no EXIF", plain, false, 0 },
    };
    for (const Case& c : cases) {
        const std::string file = Write("o.jpg", c.jpeg);
        TTeskMetaData meta;
        meta.ExifData.Orientation = 0;
        // The set goes in as what is asked for and comes back without what was delivered. An EXIF
        // block settles the orientation even if it has no such tag or a value that is not stored;
        // without EXIF the request stays open. The result is LOAD_INCOMPLETE even when nothing is
        // left in the set.
        TMetaDataType wanted { mtImage, mtOrientation, mtSystem };
        EXPECT_EQ(loader.LoadMetaDataFromFile(&meta, file, wanted), LOAD_INCOMPLETE) << c.what;
        EXPECT_FALSE(wanted.Contains(mtImage)) << c.what;
        EXPECT_FALSE(wanted.Contains(mtSystem)) << c.what;
        EXPECT_EQ(meta.ImageData.Width, 24) << c.what;
        EXPECT_EQ(meta.ImageData.Height, 16) << c.what;
        EXPECT_EQ(!wanted.Contains(mtOrientation), c.delivered) << c.what;
        EXPECT_EQ(meta.ExifData.Orientation, c.orientation) << c.what;
    }
    // A file under 65 bytes gives no size here.
    TTeskMetaData meta;
    TMetaDataType wanted { mtImage };
    EXPECT_EQ(loader.LoadMetaDataFromFile(&meta, Write("s.jpg", plain.substr(0, 64)), wanted),
        LOAD_ERROR);
    EXPECT_TRUE(wanted.Contains(mtImage));
}

TEST(ReadExifTags, LinesOfEachTypeAndDamagedBlocks)
{
    const fixtures::Tiff le;
    // A TIFF entry holds up to four bytes itself and otherwise an offset to them, so the three
    // shorts and two longs test values stored elsewhere, and the single numbers those stored in
    // place. A line is the tag in lower-case hex and its values with commas between; a rational
    // gives an empty text.
    const std::string exif = le.Build(
        { le.Short(0x0112, 6), le.Ascii(0x010F, "Camerist"), le.Ascii(0x0131, "ab"),
            { 0x0102, 3, 3, le.U16(8) + le.U16(8) + le.U16(9) }, le.Long(0x0201, 1234),
            { 0x0111, 4, 2, le.U32(7) + le.U32(70000) }, le.Rationals(0x011A, { 72, 1 }) },
        { le.Short(0xA002, 24) });
    const std::string jpeg
        = fixtures::AfterSoi(fixtures::TinyJpeg(), fixtures::Segment(0xE1, exif));
    std::vector<std::string> lines;
    ASSERT_TRUE(ReadExifTags(jpeg, lines));
    for (const char* line : { "$112=6", "$10f=Camerist", "$131=ab", "$102=8,8,9", "$201=1234",
             "$111=7,70000", "$11a=", "$a002=24" })
        EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
    // 0x8769 is the pointer to the EXIF directory: it is followed, as $a002 shows, but gets no
    // line of its own.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                  [](const std::string& l) { return l.rfind("$8769", 0) == 0; }),
        0);
    // Every cut of the segment, and offsets pointing far away: a result, never a read past
    // the end.
    const std::size_t tiffEnd = 2 + 4 + exif.size();
    for (std::size_t cut = 0; cut < tiffEnd; ++cut) {
        std::vector<std::string> some;
        ReadExifTags(std::string_view(jpeg).substr(0, cut), some);
    }
    std::string far = jpeg;
    // Starts at the first directory entry: 2 bytes of start marker, 4 of segment header, 6 of EXIF
    // identifier, 8 of TIFF header and 2 of entry count. Each entry has 12 bytes with its value or
    // offset in the last four, which become 0x7FFFFFF0.
    for (std::size_t i = 2 + 4 + 6 + 8 + 2; i + 12 <= tiffEnd; i += 12)
        far.replace(i + 8, 4, "\xF0\xFF\xFF\x7F");
    // Values that cannot be reached do not make the whole block fail.
    EXPECT_TRUE(ReadExifTags(far, lines));
}
