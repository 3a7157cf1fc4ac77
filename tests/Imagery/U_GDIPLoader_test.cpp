/*
 * Tests a picture loader by writing pictures in several formats, reading them back and comparing
 * pixels, sizes and metadata. Most tests build a patterned bitmap, encode it through the loader
 * into a byte string, then decode that string directly or save it in a scratch folder and load it
 * by path. Layouts that the loader's own writers are not used for here, such as RLE bitmaps, icons
 * and metafiles, are assembled byte by byte from little-endian helpers. The fixture gives each
 * test its own loader and a folder that is removed afterwards. Two tests also read sample
 * photographs through relative paths, so the working directory must contain the data folder.
 */
#include "U_GDIPLoader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "MetaDataFixtures.h"
#include "PictureCodecs.h"
#include "U_Bitmap32.h"
#include "U_ExifProperties.h"
#include "U_JpegSegments.h"

namespace fs = std::filesystem;

namespace {

// A picture whose every pixel differs: x and y in red and green, a blue stripe, alpha given.
struct Pattern : TBitmap32 {
    // The colour ramps are scaled so the last column and row reach 255: with w = 37, x = 36 gives
    // 36 * 255 / 36 = 255. The max with 1 keeps a picture one pixel wide or high from dividing by
    // zero.
    Pattern(int w, int h, std::uint8_t alpha = 255)
        : TBitmap32(w, h)
    {
        // Blue changes every four columns, 20 for x = 0 to 3 and 200 for x = 4 to 7, which gives
        // lossy encoders hard edges to cope with.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                SetPixel(x, y,
                    TColor32(alpha) << 24 | TColor32(x * 255 / std::max(w - 1, 1)) << 16
                        | TColor32(y * 255 / std::max(h - 1, 1)) << 8 | (x / 4 % 2 ? 200u : 20u));
    }
};

// Returns the largest difference in a single channel, alpha included, so 0 means identical pixels.
// The loops run over the size of a and sizes are not compared, so b must be at least as large; an
// empty a gives 0.
int MaxDifference(const TBitmap32& a, const TBitmap32& b)
{
    int worst = 0;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
            for (int s = 0; s < 32; s += 8)
                worst = std::max(worst,
                    std::abs(int((a.Pixel(x, y) >> s) & 0xFF) - int((b.Pixel(x, y) >> s) & 0xFF)));
    return worst;
}

// GoogleTest builds a new fixture object for each test, so neither the loader's state nor the
// files carry over from one test to the next.
class GDIPLoaderTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test processes that run at the same time out of each other's
        // folder. Tests within one process reuse the same path, which works because TearDown
        // removes it.
        dir = fs::temp_directory_path() / ("albarix-gdip-" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override
    {
        // Deleting entries needs write permission on the folder that holds them, so the owner's
        // rights are restored before the tree is removed.
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(dir);
    }
    // Puts the bytes into the scratch folder and returns the full path, ready to pass to a loader.
    std::string Write(const std::string& name, std::string_view bytes)
    {
        const fs::path p = dir / name;
        // The stream is a temporary that is destroyed at the end of this statement, so the file is
        // flushed and closed before a caller opens it. Binary mode and the explicit size keep NUL
        // bytes intact.
        std::ofstream(p, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
        return p.string();
    }
    // Reads raw bytes without skipping white space. A file that cannot be opened gives an empty
    // string, so callers compare content rather than rely on an error.
    static std::string Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return { std::istreambuf_iterator<char>(in), {} };
    }
    TTeskGDIPLoader loader;
    fs::path dir;
};

// Little-endian helpers for hand-made BMP and ICO files.
std::string U16(unsigned v)
{
    return { char(v & 0xFF), char((v >> 8) & 0xFF) };
}
// Low word first: 0x9AC6CDD7 becomes the bytes D7 CD C6 9A, the same four that the magic.wmf case
// below spells out.
std::string U32(std::uint32_t v)
{
    return U16(v & 0xFFFF) + U16(v >> 16);
}
// Builds the 40-byte BITMAPINFOHEADER. A negative height marks a top-down picture and passes
// through the unsigned cast as two's complement, so -2 is stored as 0xFFFFFFFE. The resolution of
// 2835 pixels per metre is about 72 dpi.
std::string InfoHeader(int w, int h, unsigned bpp, unsigned compression = 0, unsigned colours = 0)
{
    return U32(40) + U32(std::uint32_t(w)) + U32(std::uint32_t(h)) + U16(1) + U16(bpp)
        + U32(compression) + U32(0) + U32(2835) + U32(2835) + U32(colours) + U32(0);
}
// Puts the 14-byte file header in front of a DIB. The pixel offset counts from the start of the
// file, so a three-colour palette gives 14 + 40 + 12 = 66.
std::string BmpFile(const std::string& dib, std::uint32_t pixelOffset)
{
    return "BM" + U32(std::uint32_t(14 + dib.size())) + U32(0) + U32(pixelOffset) + dib;
}

} // namespace

TEST_F(GDIPLoaderTest, TakesItsExtensionsInAnyCase)
{
    // None of these names exists on disk, so the answer has to come from the name alone. The last
    // two cases have no dot: a bare "jpg" is a file name, not an extension.
    struct Case {
        const char* name;
        bool taken;
    } cases[] = { { "a.jpg", true }, { "a.Jpeg", true }, { "a.JPE", true }, { "a.jfif", true },
        { "a.png", true }, { "a.Gif", true }, { "a.bmp", true }, { "a.ico", true },
        { "a.wmf", true }, { "a.EMF", true }, { "a.tif", false }, { "a.TIFF", false },
        { "a", false }, { "jpg", false } };
    for (const Case& c : cases)
        EXPECT_EQ(loader.IsValidFormat(c.name), c.taken) << c.name;
}

TEST_F(GDIPLoaderTest, JpegRoundTripKeepsColoursAndSize)
{
    const Pattern source(37, 19);
    // The stream starts out filled to show that saving replaces its content. Appending would leave
    // the old text in front and fail the start-of-image check below.
    TPictureStream jpeg = "old content";
    ASSERT_EQ(loader.SaveToJpgStream(source, nullptr, jpeg, 98, -1), LOAD_SUCCESS);
    ASSERT_TRUE(StartsWithSOI(jpeg));
    TBitmap32 back;
    ASSERT_EQ(loader.LoadFromStream(back, jpeg), LOAD_SUCCESS);
    ASSERT_EQ(back.Width(), 37);
    ASSERT_EQ(back.Height(), 19);
    EXPECT_LE(MaxDifference(source, back), 64); // chroma is subsampled
    // Red stays red: the byte order is B, G, R, A both ways.
    TBitmap32 red(16, 16);
    red.Clear(0xFFFF0000u);
    ASSERT_EQ(loader.SaveToJpgStream(red, nullptr, jpeg, 95, -1), LOAD_SUCCESS);
    ASSERT_EQ(loader.LoadFromStream(back, jpeg), LOAD_SUCCESS);
    // Swapped channels would turn pure red into pure blue, which the red and blue limits catch
    // together. The sample lies at the centre of a flat area, and the limits leave room for JPEG
    // rounding.
    EXPECT_GT((back.Pixel(8, 8) >> 16) & 0xFF, 240u);
    EXPECT_LT(back.Pixel(8, 8) & 0xFF, 16u);
    EXPECT_EQ(back.Pixel(8, 8) >> 24, 0xFFu);
    // libjpeg itself reads what we wrote.
    EXPECT_TRUE(fixtures::DecodesAs(jpeg, 16, 16));
}

TEST_F(GDIPLoaderTest, JpegResolutionFollowsDpi)
{
    const Pattern source(8, 8);
    TTeskMetaData meta;
    meta.HasEXIF = true;
    // 0x011A and 0x011B are the horizontal and vertical resolution tags. A rational is a numerator
    // and denominator of four bytes each, so 300/1 has length 8.
    for (std::int32_t id : { 0x011A, 0x011B }) {
        TExifTag& t = meta.ExifList.Add();
        t.TagId = id;
        t.TagType = ettRational;
        t.Value = std::vector<std::int32_t> { 300, 1 };
        t.Length = 8;
    }
    TPictureStream jpeg;
    // The record says 300 dpi and the argument says 72; the argument has to win in both the JFIF
    // header and the EXIF block.
    ASSERT_EQ(loader.SaveToJpgStream(source, &meta, jpeg, 90, 72), LOAD_SUCCESS);
    TJpegSegment jfif;
    ASSERT_TRUE(FindJpegSegment(jpeg, kJpegAPP0, "JFIF", jfif));
    const std::string_view data = JpegSegmentData(jpeg, jfif);
    // The segment data begins with "JFIF" and its NUL (5 bytes) and the version (2 bytes), which
    // puts the unit at index 7 and the horizontal density, high byte first, at 8 and 9.
    EXPECT_EQ(data[7], 1); // dots per inch
    EXPECT_EQ((unsigned char)data[8] << 8 | (unsigned char)data[9], 72);
    TTeskMetaData back;
    ASSERT_TRUE(ReadExifFromJpeg(jpeg, back));
    EXPECT_EQ(back.ExifData.DpiX, 72);
    EXPECT_EQ(back.ExifData.DpiY, 72);
    // -1 leaves both alone.
    ASSERT_EQ(loader.SaveToJpgStream(source, &meta, jpeg, 90, -1), LOAD_SUCCESS);
    ASSERT_TRUE(FindJpegSegment(jpeg, kJpegAPP0, "JFIF", jfif));
    // Unit 0 means that the density fields give an aspect ratio and no real resolution.
    EXPECT_EQ(JpegSegmentData(jpeg, jfif)[7], 0);
}

TEST_F(GDIPLoaderTest, PngKeepsAlphaExactly)
{
    // Alpha grows by 11 per column, from 0 to 22 * 11 = 242, so each column has its own value.
    // Column 0 is fully transparent yet keeps its colours, so an exact match also shows that
    // colour under zero alpha is preserved.
    Pattern source(23, 11);
    for (int y = 0; y < 11; ++y)
        for (int x = 0; x < 23; ++x)
            source.SetPixel(
                x, y, (source.Pixel(x, y) & 0xFFFFFF) | TColor32((x * 11) & 0xFF) << 24);
    TPictureStream png;
    ASSERT_EQ(loader.SaveToPngStream(source, nullptr, png), LOAD_SUCCESS);
    const std::string file = Write("alpha.PNG", png);
    TBitmap32 back;
    TTeskMetaData meta;
    ASSERT_EQ(
        LoadPictureFile(&back, &meta, file, { mtImage, mtSystem }, LM_FULLVIEW), LOAD_SUCCESS);
    EXPECT_EQ(MaxDifference(source, back), 0);
    EXPECT_EQ(meta.ImageData.Width, 23);
    EXPECT_EQ(meta.ImageData.Height, 11);
    // The size in the system data is the file's length in bytes, not the size of the decoded
    // pixels.
    EXPECT_EQ(meta.SystemData.Size, std::int64_t(png.size()));
    EXPECT_TRUE(meta.MetaDataType.Contains(mtSystem));
    // Opaque pictures go out without alpha and come back opaque.
    const Pattern opaque(9, 5);
    png.clear();
    ASSERT_EQ(loader.SaveToPngStream(opaque, nullptr, png), LOAD_SUCCESS);
    ASSERT_EQ(loader.LoadFromStream(back, png), LOAD_SUCCESS);
    EXPECT_EQ(MaxDifference(opaque, back), 0);
    // The index follows from the PNG layout: 8 bytes of signature, 8 of chunk length and type, 4
    // of width, 4 of height and 1 of bit depth come before the colour type.
    EXPECT_EQ(png[25], 2); // colour type RGB
}

TEST_F(GDIPLoaderTest, GifHasAPaletteAndTransparency)
{
    TBitmap32 source(20, 10);
    source.Clear(0xFF2040C0u);
    source.FillRect(0, 0, 10, 10, 0xFFE0A010u);
    // The right edge is exclusive, so columns 15 to 19 become transparent, while 10 to 14 keep the
    // background colour.
    source.FillRect(15, 0, 20, 10, 0x00000000u);
    TPictureStream gif;
    ASSERT_EQ(loader.SaveToGifStream(source, nullptr, gif), LOAD_SUCCESS);
    // GIF89a is the version that defines the transparent colour index, which this picture needs.
    ASSERT_EQ(gif.substr(0, 6), "GIF89a");
    const std::string file = Write("p.gif", gif);
    TBitmap32 back;
    ASSERT_EQ(LoadPictureFile(&back, nullptr, file, {}, LM_FULLVIEW), LOAD_SUCCESS);
    ASSERT_EQ(back.Width(), 20);
    // The comparison covers the transparent area too, so its colour has to come back close to
    // black as well as with zero alpha.
    EXPECT_LE(MaxDifference(source, back), 8);
    EXPECT_EQ(back.Pixel(17, 5) >> 24, 0u);
    EXPECT_EQ(back.Pixel(2, 2) >> 24, 0xFFu);
}

TEST_F(GDIPLoaderTest, BmpRoundTripsAndReadsOtherWritersLayouts)
{
    const Pattern opaque(13, 7);
    // An alpha of 128 throughout checks that a translucent bitmap keeps its fourth channel, while
    // the opaque one has to come back with 255.
    Pattern translucent(6, 3, 128);
    for (const TBitmap32* b :
        { static_cast<const TBitmap32*>(&opaque), static_cast<const TBitmap32*>(&translucent) }) {
        TPictureStream bmp;
        ASSERT_EQ(loader.SaveToBmpStream(*b, nullptr, bmp, 96), LOAD_SUCCESS);
        TBitmap32 back;
        ASSERT_EQ(loader.LoadFromStream(back, bmp), LOAD_SUCCESS);
        EXPECT_EQ(MaxDifference(*b, back), 0);
    }
    // 8 bits with a palette, top-down; 1 bit bottom-up; RLE8.
    const std::string palette = U32(0x00FF0000) + U32(0x0000FF00) + U32(0x000000FF);
    {
        // Palette entries are stored as B, G, R, 0, which makes 0 red, 1 green and 2 blue. Three
        // one-byte pixels are padded to a four-byte row. The height of -2 makes the first stored
        // row y = 0, so indices 0 1 2 read red, green, blue from the top.
        const std::string dib = InfoHeader(3, -2, 8, 0, 3) + palette + std::string("\0\1\2\0", 4)
            + std::string("\2\1\0\0", 4);
        TBitmap32 back;
        ASSERT_EQ(loader.LoadFromStream(back, BmpFile(dib, 14 + 40 + 12)), LOAD_SUCCESS);
        EXPECT_EQ(back.Pixel(0, 0), 0xFFFF0000u);
        EXPECT_EQ(back.Pixel(2, 0), 0xFF0000FFu);
        EXPECT_EQ(back.Pixel(0, 1), 0xFF0000FFu);
    }
    {
        // Nine one-bit pixels need two bytes, padded to four. The highest bit is the leftmost
        // pixel: 80 80 sets pixels 0 and 8, while 7F 00 sets pixels 1 to 7.
        const std::string dib = InfoHeader(9, 2, 1, 0, 2) + U32(0) + U32(0x00FFFFFF)
            + std::string("\x80\x80\0\0", 4) + std::string("\x7F\x00\0\0", 4);
        TBitmap32 back;
        ASSERT_EQ(loader.LoadFromStream(back, BmpFile(dib, 14 + 40 + 8)), LOAD_SUCCESS);
        EXPECT_EQ(back.Pixel(0, 1), 0xFFFFFFFFu); // first file row is the bottom one
        EXPECT_EQ(back.Pixel(1, 1), 0xFF000000u);
        EXPECT_EQ(back.Pixel(0, 0), 0xFF000000u);
        EXPECT_EQ(back.Pixel(1, 0), 0xFFFFFFFFu);
    }
    {
        // Four pixels of colour 1, end of line, two of colour 2 then end of picture.
        const std::string rle = std::string("\4\1\0\0\2\2\0\1", 8);
        // Compression 1 selects RLE8. Rows are stored from the bottom up, so the first run of four
        // lands on y = 1 and the run of two on y = 0.
        const std::string dib = InfoHeader(4, 2, 8, 1, 3) + palette + rle;
        TBitmap32 back;
        ASSERT_EQ(loader.LoadFromStream(back, BmpFile(dib, 14 + 40 + 12)), LOAD_SUCCESS);
        EXPECT_EQ(back.Pixel(3, 1), 0xFF00FF00u);
        EXPECT_EQ(back.Pixel(1, 0), 0xFF0000FFu);
        EXPECT_EQ(back.Pixel(3, 0), 0u); // skipped by the stream
    }
}

TEST_F(GDIPLoaderTest, IconsOfEachKind)
{
    // Entry 1: 2 x 2 at 32 bits with alpha; entry 2: 4 x 4 at 8 bits with a mask (the larger
    // one is read); entry 3 of another file: a PNG.
    const std::string dib32 = InfoHeader(2, 4, 32) + U32(0x80102030) + U32(0xFF405060)
        + U32(0x00000000) + U32(0xFF0000FF) + std::string(8, '\0');
    // An icon's DIB declares twice the picture height, because the colour rows are followed by a
    // one-bit mask of the same height: 8 stands for a 4 x 4 picture. Here all 16 pixels use index
    // 1, green.
    std::string dib8 = InfoHeader(4, 8, 8, 0, 2) + U32(0x00FF0000) + U32(0x0000FF00);
    dib8 += std::string(16, '\1');
    dib8 += std::string("\x80\0\0\0", 4) + std::string(12, '\0'); // mask: bottom-left pixel
    // Builds a 16-byte directory entry: width, height, colour count and a reserved byte, then
    // planes, depth, data size and the offset from the start of the file.
    auto entry = [](int w, int bpp, std::size_t size, std::size_t offset) {
        return std::string { char(w), char(w), 0, 0 } + U16(1) + U16(bpp) + U32(std::uint32_t(size))
            + U32(std::uint32_t(offset));
    };
    // Six bytes of icon header plus two entries of 16 put the first image at 38. It takes 40 + 16
    // + 8 = 64 bytes, so the second one starts at 102.
    const std::size_t head = 6 + 2 * 16;
    const std::string ico = U16(0) + U16(1) + U16(2) + entry(2, 32, dib32.size(), head)
        + entry(4, 8, dib8.size(), head + dib32.size()) + dib32 + dib8;
    TBitmap32 back;
    ASSERT_EQ(LoadPictureFile(&back, nullptr, Write("i.Ico", ico), {}, LM_FULLVIEW), LOAD_SUCCESS);
    ASSERT_EQ(back.Width(), 4);
    ASSERT_EQ(back.Height(), 4);
    // The set mask bit belongs to the first stored row, which is the bottom one, so pixel (0, 3)
    // is transparent and its neighbour stays opaque green.
    EXPECT_EQ(back.Pixel(0, 3), 0u);
    EXPECT_EQ(back.Pixel(1, 3), 0xFF00FF00u);
    // Only the 32-bit entry: its alpha is kept.
    const std::string one = U16(0) + U16(1) + U16(1) + entry(2, 32, dib32.size(), 22) + dib32;
    ASSERT_EQ(loader.LoadFromStream(back, one), LOAD_SUCCESS);
    // Bottom-up order applies here too: the first stored pixel, with alpha 0x80, appears at (0,
    // 1).
    EXPECT_EQ(back.Pixel(0, 1), 0x80102030u);
    EXPECT_EQ(back.Pixel(0, 0), 0u);
    // A PNG entry.
    TPictureStream png;
    ASSERT_EQ(loader.SaveToPngStream(Pattern(3, 3, 77), nullptr, png), LOAD_SUCCESS);
    // A PNG entry holds the complete PNG file in place of a DIB. With a single entry the data
    // begins at 6 + 16 = 22.
    const std::string pngIco = U16(0) + U16(1) + U16(1) + entry(3, 32, png.size(), 22) + png;
    ASSERT_EQ(loader.LoadFromStream(back, pngIco), LOAD_SUCCESS);
    EXPECT_EQ(back.Pixel(1, 1) >> 24, 77u);
}

namespace {

// A metafile with a placeable header, 100 x 50 units at 180 units per inch (40 x 20 pixels at
// 72 dpi): a white rectangle over the whole frame, its left half covered by a red one, both
// drawn without a pen.
std::string RedHalfMetafile()
{
    auto words = [](std::initializer_list<unsigned> ws) {
        std::string s;
        for (unsigned w : ws)
            s += U16(w);
        return s;
    };
    // A record starts with its own size in 16-bit words, counting two words for the size and one
    // for the function. A rectangle with four parameters therefore has size 7.
    auto record = [&](unsigned function, std::initializer_list<unsigned> params) {
        return U32(std::uint32_t(3 + params.size())) + U16(function) + words(params);
    };
    // Objects take numbers in the order they are created, and the select records refer to those
    // numbers, so inserting or moving a create record changes what later selections mean. The red
    // rectangle comes last because it has to cover the white one.
    std::string body = record(0x020B, { 0, 0 }) // window origin
        + record(0x020C, { 50, 100 }) // window extent: height, width
        + record(0x02FA, { 5, 0, 0, 0, 0 }) // null pen (object 0)
        + record(0x012D, { 0 }) // select it
        + record(0x02FC, { 0, 0xFFFF, 0x00FF, 0 }) // solid brush, white (object 1)
        + record(0x012D, { 1 }) // select it
        + record(0x041B, { 50, 100, 0, 0 }) // rectangle: bottom, right, top, left
        + record(0x02FC, { 0, 0x00FF, 0x0000, 0 }) // solid brush, red (object 2)
        + record(0x012D, { 2 }) // select it
        + record(0x041B, { 50, 50, 0, 0 }) + record(0x0000, {});
    // The length is in words and includes the 18-byte header: 11 records of 61 words in total plus
    // 9 header words make 70.
    const std::uint32_t totalWords = std::uint32_t((18 + body.size()) / 2);
    // The 3 is the number of objects, one pen and two brushes. The 8 is the largest record in
    // words, the pen's 3 + 5, and must be raised if a longer record is added.
    const std::string header = words({ 1, 9, 0x0300 }) + U32(totalWords) + U16(3) + U32(8) + U16(0);
    // The six words are a handle, then left, top, right and bottom of the frame, then the units
    // per inch.
    std::string placeable = U32(0x9AC6CDD7) + words({ 0, 0, 0, 100, 50, 180 }) + U32(0);
    // The checksum is the XOR of the ten words before it, so it has to be computed after the frame
    // and the units are in place.
    unsigned checksum = 0;
    for (std::size_t i = 0; i < placeable.size(); i += 2)
        checksum ^= std::uint8_t(placeable[i]) | std::uint8_t(placeable[i + 1]) << 8;
    return placeable + U16(checksum) + header + body;
}

} // namespace

TEST_F(GDIPLoaderTest, MetafileIsDrawnAtItsDeclaredSize)
{
    const std::string wmf = RedHalfMetafile();
    TBitmap32 back;
    ASSERT_EQ(
        LoadPictureFile(&back, nullptr, Write("drawing.Wmf", wmf), {}, LM_FULLVIEW), LOAD_SUCCESS);
    ASSERT_EQ(back.Width(), 40);
    ASSERT_EQ(back.Height(), 20);
    // The picture is 40 pixels wide and the red rectangle ends at 20, so x = 5 and x = 35 lie well
    // inside the two halves, clear of any edge rounding.
    EXPECT_EQ(back.Pixel(5, 10), 0xFFFF0000u);
    EXPECT_EQ(back.Pixel(35, 10), 0xFFFFFFFFu);
    // Cut short after its header it is a damaged file, not a picture.
    EXPECT_NE(loader.LoadFromStream(back, wmf.substr(0, 40)), LOAD_SUCCESS);
}

TEST_F(GDIPLoaderTest, ContentDecidesTheDecoderNotTheName)
{
    TPictureStream png;
    ASSERT_EQ(loader.SaveToPngStream(Pattern(5, 4), nullptr, png), LOAD_SUCCESS);
    TBitmap32 back;
    // The .JPG name gets the file accepted, after which its bytes select the PNG decoder.
    EXPECT_EQ(
        LoadPictureFile(&back, nullptr, Write("renamed.JPG", png), {}, LM_PREVIEW), LOAD_SUCCESS);
    EXPECT_EQ(back.Width(), 5);
    // A TIFF is not this loader's file, whatever it holds.
    EXPECT_EQ(loader.LoadBitmapFromFile(&back, Write("x.tif", png), LM_FULLVIEW),
        LOAD_INVALID_FILE_FORMAT);
}

// Damaged files of every kind give an error result at once, never a crash or a long wait.
TEST_F(GDIPLoaderTest, DamagedFilesGiveAnErrorQuickly)
{
    const Pattern big(300, 200);
    TPictureStream jpeg, png, gif, bmp;
    ASSERT_EQ(loader.SaveToJpgStream(big, nullptr, jpeg, 80, -1), LOAD_SUCCESS);
    ASSERT_EQ(loader.SaveToPngStream(big, nullptr, png), LOAD_SUCCESS);
    ASSERT_EQ(loader.SaveToGifStream(big, nullptr, gif), LOAD_SUCCESS);
    ASSERT_EQ(loader.SaveToBmpStream(big, nullptr, bmp, -1), LOAD_SUCCESS);

    // A JPEG claiming 60000 x 60000 pixels: its SOF0 size fields patched.
    std::string hugeJpeg = jpeg;
    const std::size_t sof = fixtures::MarkerAt(hugeJpeg, 0xC0);
    ASSERT_NE(sof, std::string::npos);
    // From the start of the marker come two marker bytes, two of length and one of precision, then
    // height and width with the high byte first. EA 60 is 60000.
    hugeJpeg.replace(sof + 5, 4, std::string("\xEA\x60\xEA\x60", 4));
    std::string hugeBmp = bmp;
    // Width and height follow the 14-byte file header and the four-byte header size, hence offset
    // 18.
    hugeBmp.replace(18, 8, U32(60000) + U32(60000));
    std::string hugeGif = gif;
    // Bytes 6 to 9, right after the signature, hold the logical screen's width and height, here
    // 65535 each.
    hugeGif.replace(6, 4, std::string("\xFF\xFF\xFF\xFF", 4));
    std::string hugePng = png; // IHDR size changed, CRC left wrong: refused either way
    hugePng.replace(16, 8, std::string("\0\0\xEA\x60\0\0\xEA\x60", 8));
    // A metafile whose header declares a largest record of 3.5 GB.
    std::string hugeRecordWmf = RedHalfMetafile();
    // The largest-record field lies 12 bytes into the metafile header, which itself starts at 22.
    // It counts words, so the 1,768,710,518 stored here means twice that many bytes.
    hugeRecordWmf.replace(22 + 12, 4, U32(0x696C6176));
    // In compressed scan data a 0xFF byte introduces a marker, so a run of forty in the middle
    // upsets the decoder while the headers stay intact.
    std::string brokenJpeg = jpeg;
    for (std::size_t i = jpeg.size() / 2; i < jpeg.size() / 2 + 40; ++i)
        brokenJpeg[i] = '\xFF';

    // The bytes are kept as std::string, with the length given explicitly where a case consists of
    // NULs, because a plain C string would end at the first one.
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        { "empty.jpg", "" },
        { "truncated.jpg", jpeg.substr(0, jpeg.size() / 2) },
        { "header-only.jpg", jpeg.substr(0, 300) },
        { "huge.jpg", hugeJpeg },
        { "markers.jpg", brokenJpeg },
        { "truncated.png", png.substr(0, png.size() / 2) },
        { "huge.png", hugePng },
        { "truncated.gif", gif.substr(0, gif.size() / 2) },
        { "huge.gif", hugeGif },
        { "truncated.bmp", bmp.substr(0, bmp.size() / 2) },
        { "huge.bmp", hugeBmp },
        { "text.png", "This is not a picture at all." },
        { "zero.ico", std::string(6, '\0') },
        { "magic.gif", "GIF89a" },
        { "magic.bmp", "BM" },
        { "emf.emf", std::string(100, '\0') },
        { "truncated.wmf", RedHalfMetafile().substr(0, 60) },
        { "magic.wmf", "\xD7\xCD\xC6\x9A" },
        { "huge-record.wmf", hugeRecordWmf },
    };
    for (const Case& c : cases) {
        const std::string file = Write(c.name, c.bytes);
        // The bitmap starts out as 3 x 3, so finding it empty afterwards shows that a failed load
        // clears the target and leaves no old or half-decoded pixels.
        TBitmap32 back(3, 3);
        TTeskMetaData meta;
        // The steady clock is unaffected by changes to the system time. The one-second limit
        // catches a decoder that believes the declared size and starts allocating or looping over
        // it.
        const auto start = std::chrono::steady_clock::now();
        EXPECT_NE(
            LoadPictureFile(&back, &meta, file, { mtImage, mtExif }, LM_PREVIEW), LOAD_SUCCESS)
            << c.name;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << c.name;
        EXPECT_TRUE(back.Empty()) << c.name;
    }
}

TEST_F(GDIPLoaderTest, MetadataOfACameraPicture)
{
    TTeskMetaData meta;
    const std::string file = "data/camera-intel.jpg";
    // With a null bitmap just the metadata is requested, and the image size still has to be
    // reported.
    ASSERT_EQ(LoadPictureFile(
                  nullptr, &meta, file, { mtImage, mtExif, mtOrientation, mtSystem }, LM_FULLVIEW),
        LOAD_SUCCESS);
    EXPECT_EQ(meta.ImageData.Width, 8);
    EXPECT_EQ(meta.ExifData.Orientation, 6);
    EXPECT_EQ(meta.ExifData.CameraModel, "Model 7");
    EXPECT_TRUE(meta.HasEXIF);
    // XMP is another loader's part: this loader leaves it wanted, and the list's catch-all
    // metadata reader delivers it.
    TMetaDataType wanted { mtExif, mtXMP };
    // The set is both input and output: the loader removes the kinds it has delivered and leaves
    // the rest, so EXIF disappears and XMP remains, together with the incomplete result.
    EXPECT_EQ(loader.LoadMetaDataFromFile(&meta, file, wanted), LOAD_INCOMPLETE);
    EXPECT_TRUE(wanted == TMetaDataType { mtXMP });
    EXPECT_EQ(LoadPictureFile(nullptr, &meta, file, { mtExif, mtXMP }, LM_FULLVIEW), LOAD_SUCCESS);
    // The extra parentheses are needed because the preprocessor would otherwise take the comma
    // inside the braces as a separator between macro arguments.
    EXPECT_TRUE(meta.MetaDataType == (TMetaDataType { mtExif, mtXMP }));
}

namespace {

// The length is given in bytes and is not derived from the value. For text it includes the closing
// NUL, so "R98" has length 4.
TExifTag MakeTag(TExifIfd ifd, std::int32_t id, TExifTagType type, TExifValue value, int length)
{
    TExifTag t;
    t.Ifd = ifd;
    t.TagId = id;
    t.TagType = type;
    t.Value = std::move(value);
    t.Length = length;
    return t;
}

// The directory is part of the key, because the same id means different things in different
// directories: id 1 occurs in both Interop and Gps below. The result is null when the tag is
// absent.
const TExifTag* Find(const TExifList& list, TExifIfd ifd, std::int32_t id)
{
    return list.GetTagById(ifd, id);
}

// A missing tag and a tag that holds no integer both give -12345, a value no test expects, so the
// comparison fails without dereferencing null or throwing from std::get.
std::int64_t IntOf(const TExifList& list, TExifIfd ifd, std::int32_t id)
{
    const TExifTag* t = Find(list, ifd, id);
    return t != nullptr && std::holds_alternative<std::int64_t>(t->Value)
        ? std::get<std::int64_t>(t->Value)
        : -12345;
}

} // namespace

TEST_F(GDIPLoaderTest, WrittenExifDescribesTheWrittenPicture)
{
    TTeskMetaData meta;
    meta.HasEXIF = true;
    TExifList& l = meta.ExifList;
    // The tags describe a 4000 x 3000 original that is stored sideways, while the picture saved
    // below is 30 x 20. Each stale value has to be replaced or dropped on writing. The explicit
    // int64_t picks the integer alternative of the value type.
    l.Add(MakeTag(TExifIfd::Primary, 0x0100, ettShort, std::int64_t { 4000 }, 2));
    l.Add(MakeTag(TExifIfd::Primary, 0x0101, ettLong, std::int64_t { 3000 }, 4));
    l.Add(MakeTag(TExifIfd::Primary, 0x0112, ettShort, std::int64_t { 6 }, 2));
    l.Add(MakeTag(TExifIfd::Primary, 0x4749, ettShort, std::int64_t { 50 }, 2));
    l.Add(MakeTag(TExifIfd::Exif, 0xA002, ettShort, std::int64_t { 4000 }, 2));
    l.Add(MakeTag(TExifIfd::Exif, 0xA003, ettLong, std::int64_t { 3000 }, 4));
    l.Add(MakeTag(TExifIfd::Exif, 0x9999, ettSLong, std::int64_t { 0 }, 4));
    l.Add(MakeTag(TExifIfd::Interop, 1, ettASCII, std::string("R98"), 4));
    l.Add(MakeTag(TExifIfd::Gps, 1, ettASCII, std::string("N"), 2));
    meta.ExifData.Orientation = 1; // the pixels were turned upright
    // Rating 3 has no tag in the list yet and must appear as 0x4746. The -1 in MsRating means no
    // value, so the existing 0x4749 tag has to vanish.
    meta.ExifData.Rating = 3;
    meta.ExifData.MsRating = -1;
    meta.ExifData.SetGpsLatitudeRef("S");
    // Degrees, minutes and seconds are separated by bars. The fractional seconds have to survive
    // being stored as a rational and come back as the same text.
    meta.ExifData.SetGpsLatitudeStr("33|51|35.9");
    ASSERT_TRUE(meta.GpsModified());

    TPictureStream jpeg;
    ASSERT_EQ(loader.SaveToJpgStream(Pattern(30, 20), &meta, jpeg, 85, -1), LOAD_SUCCESS);
    TTeskMetaData back;
    ASSERT_TRUE(ReadExifFromJpeg(jpeg, back));
    const TExifList& b = back.ExifList;
    EXPECT_EQ(IntOf(b, TExifIfd::Primary, 0x0100), 30);
    EXPECT_EQ(IntOf(b, TExifIfd::Primary, 0x0101), 20);
    EXPECT_EQ(IntOf(b, TExifIfd::Exif, 0xA002), 30);
    EXPECT_EQ(IntOf(b, TExifIfd::Exif, 0xA003), 20);
    EXPECT_EQ(IntOf(b, TExifIfd::Primary, 0x0112), 1);
    EXPECT_EQ(IntOf(b, TExifIfd::Primary, 0x4746), 3);
    EXPECT_EQ(Find(b, TExifIfd::Primary, 0x4749), nullptr);
    EXPECT_EQ(Find(b, TExifIfd::Exif, 0x9999), nullptr); // SLONG 0 is not written
    ASSERT_NE(Find(b, TExifIfd::Interop, 1), nullptr);
    EXPECT_EQ(std::get<std::string>(Find(b, TExifIfd::Interop, 1)->Value), "R98");
    // The edited "S" has to replace the "N" that the tag list still carried.
    EXPECT_EQ(back.ExifData.GpsLatitudeRef(), "S");
    EXPECT_EQ(back.ExifData.GpsLatitudeStr(), "33|51|35.9");
    EXPECT_EQ(Find(b, TExifIfd::Primary, 2), nullptr); // GPS tags stay in their directory
    // Without EXIF in the record none is written.
    meta.HasEXIF = false;
    ASSERT_EQ(loader.SaveToJpgStream(Pattern(8, 8), &meta, jpeg, 85, -1), LOAD_SUCCESS);
    TJpegSegment seg;
    EXPECT_FALSE(FindJpegSegment(jpeg, kJpegAPP1, "Exif", seg));
}

TEST_F(GDIPLoaderTest, RationalApproximationOfGpsValues)
{
    for (double v : { 0.0, 48.0, 35.9, 29.6, 0.333333333333, 59.999999, 1e-7, 12345.678 }) {
        std::int32_t n = 0, d = 0;
        RationalApproximation(v, n, d);
        // This is an ASSERT because the next line divides by d. The tolerance is absolute up to 1
        // and relative above it: 12345.678 may be off by about 0.012, and 1e-7 may come back as
        // zero.
        ASSERT_GT(d, 0) << v;
        EXPECT_NEAR(double(n) / d, v, 1e-6 * std::max(1.0, v)) << v;
    }
}

// A picture stored sideways (orientation 6, wider than high) is published upright with
// orientation 1 in EXIF and XMP, so browsers do not turn it a second time.
TEST_F(GDIPLoaderTest, TurnedPicturesAreWrittenWithOrientationOne)
{
    TTeskMetaData source;
    source.HasEXIF = true;
    source.ExifList.Add(MakeTag(TExifIfd::Primary, 0x0112, ettShort, std::int64_t { 6 }, 2));
    source.ExifData.Orientation = 6;
    TPictureStream jpeg;
    // Saving only labels the picture: the pixels stay 32 x 16 and the tag says that they need
    // turning.
    ASSERT_EQ(loader.SaveToJpgStream(Pattern(32, 16), &source, jpeg, 90, -1), LOAD_SUCCESS);
    // An XMP packet that says the same.
    TTeskMetaData withXmp;
    ASSERT_TRUE(withXmp.XmpData.ParseXmpPacket(
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
        "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description "
        "rdf:about=\"\" xmlns:tiff=\"http://ns.adobe.com/tiff/1.0/\">"
        "<tiff:Orientation>6</tiff:Orientation></rdf:Description></rdf:RDF></x:xmpmeta>"));
    withXmp.ExifData.Orientation = 6;
    ASSERT_TRUE(withXmp.XmpData.AddJpgXmp(jpeg));
    const std::string file = Write("sideways.jpg", jpeg);

    TBitmap32 upright;
    TTeskMetaData meta;
    // Loading turns the pixels, so 32 x 16 becomes 16 x 32, and sets the record's orientation to 1
    // to match.
    ASSERT_EQ(LoadPictureOriented(upright, meta, file, { mtExif }, "x", LM_PREVIEW), LOAD_SUCCESS);
    EXPECT_EQ(upright.Width(), 16);
    EXPECT_EQ(upright.Height(), 32);
    EXPECT_EQ(meta.ExifData.Orientation, 1);
    // This packet comes from the sideways file and still holds 6. Saving has to bring it into line
    // with the record, which the last check confirms.
    ASSERT_TRUE(meta.XmpData.LoadXmpFromJpgStream(jpeg));
    TPictureStream published;
    ASSERT_EQ(loader.SaveToJpgStream(upright, &meta, published, 90, -1), LOAD_SUCCESS);
    TTeskMetaData back;
    ASSERT_TRUE(ReadExifFromJpeg(published, back));
    EXPECT_EQ(back.ExifData.Orientation, 1);
    ASSERT_TRUE(back.XmpData.LoadXmpFromJpgStream(published));
    EXPECT_EQ(back.XmpData.GetXmpProperty(kXmpTiffNamespace, "Orientation"), "1");
}

TEST_F(GDIPLoaderTest, MetadataSegmentsAreCarriedOver)
{
    TTeskMetaData meta;
    const std::string file = "data/camera-motorola.jpg";
    std::string head;
    // The head of the file is enough here, since all four kinds of metadata are read from segments
    // in front of the image data.
    ASSERT_TRUE(ReadJpegHead(file, head));
    ASSERT_TRUE(ReadExifFromJpeg(head, meta));
    ASSERT_TRUE(meta.XmpData.LoadXmpFromJpgStream(head));
    ASSERT_TRUE(meta.IptcData.ReadIptcFromJpeg(head));
    ASSERT_TRUE(meta.IccProfile.ReadIccFromJpeg(head));
    TPictureStream jpeg;
    ASSERT_EQ(loader.SaveToJpgStream(Pattern(8, 8), &meta, jpeg, 90, -1), LOAD_SUCCESS);
    TTeskMetaData back;
    EXPECT_TRUE(ReadExifFromJpeg(jpeg, back));
    EXPECT_EQ(back.ExifData.CameraModel, "Model 7");
    EXPECT_TRUE(back.XmpData.LoadXmpFromJpgStream(jpeg));
    EXPECT_TRUE(back.IptcData.ReadIptcFromJpeg(jpeg));
    EXPECT_TRUE(back.IccProfile.ReadIccFromJpeg(jpeg));
    // Inserting four kinds of segments must not disturb the image stream, so the result is decoded
    // as well.
    EXPECT_TRUE(fixtures::DecodesAs(jpeg, 8, 8));
}

// Phones and cameras that slip on the EXIF types: the values still read as what they are.
TEST_F(GDIPLoaderTest, ExifTypeSlipsReadAsTheirValues)
{
    // Byte order matters for these slips: a LONG 8 is 08 00 00 00 or 00 00 00 08. Read as a SHORT
    // from its first two bytes it gives 8 in the first case and 0 in the second.
    for (bool bigEndian : { false, true }) {
        fixtures::Tiff t;
        t.bigEndian = bigEndian;
        fixtures::Entry model = t.Ascii(0x0110, "Phone 9");
        // The count has to shrink along with the bytes, or the entry would claim one character
        // more than it holds.
        model.bytes.pop_back(); // no closing NUL
        model.count -= 1;
        // Orientation and ISO speed are stored as LONG where SHORT is usual, and the coordinates
        // as type 10, the signed rational, where EXIF uses the unsigned type 5. The seconds 296/10
        // must read as 29.6, and 7/1 as a plain 7.
        const std::string exif
            = t.Build({ model, t.Long(0x0112, 8), t.Long(0x0100, 640) }, { t.Long(0x8827, 400) },
                { t.Ascii(1, "N"), t.Rationals(2, { 48, 1, 51, 1, 296, 10 }, 10), t.Ascii(3, "W"),
                    t.Rationals(4, { 2, 1, 21, 1, 7, 1 }, 10) });
        const std::string jpeg
            = fixtures::AfterSoi(fixtures::TinyJpeg(), fixtures::Segment(0xE1, exif));
        const std::string file = Write("phone.jpg", jpeg);
        TTeskMetaData meta;
        ASSERT_EQ(LoadPictureFile(nullptr, &meta, file, { mtExif }, LM_FULLVIEW), LOAD_SUCCESS);
        EXPECT_EQ(meta.ExifData.CameraModel, "Phone 9");
        EXPECT_EQ(meta.ExifData.Orientation, 8);
        EXPECT_EQ(meta.ExifData.ImageWidth, 640);
        EXPECT_EQ(meta.ExifData.IsoSpeed, 400);
        EXPECT_EQ(meta.ExifData.GpsLatitudeStr(), "48|51|29.6");
        EXPECT_EQ(meta.ExifData.GpsLongitudeStr(), "2|21|7");
        EXPECT_EQ(meta.ExifData.GpsLongitudeRef(), "W");
    }
}

TEST_F(GDIPLoaderTest, FileWritersReportFailureAndWriteAtomically)
{
    const Pattern picture(8, 8);
    const std::string target = (dir / "out.jpg").string();
    ASSERT_EQ(loader.SaveToFile(picture, nullptr, target), LOAD_SUCCESS);
    // The bytes are kept so that the failed saves below can be shown to leave the file unchanged,
    // not merely present.
    const std::string first = Read(target);
    EXPECT_TRUE(fixtures::DecodesAs(first, 8, 8));
    // An empty picture cannot be encoded: the old file stays as it was.
    const TBitmap32 empty;
    EXPECT_EQ(loader.SaveToFile(empty, nullptr, target), LOAD_ERROR);
    EXPECT_EQ(loader.SaveToJpgFile(empty, nullptr, target, 90, -1), LOAD_ERROR);
    EXPECT_EQ(Read(target), first);
    // A folder that cannot be written: a result, no exception, nothing left behind.
    const fs::path locked = dir / "locked";
    fs::create_directories(locked);
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    // Root ignores permission bits and could write here, so the check is skipped for it.
    if (::geteuid() != 0) {
        EXPECT_EQ(loader.SaveToFile(picture, nullptr, (locked / "x.jpg").string()), LOAD_ERROR);
        EXPECT_EQ(loader.SaveThumbFile(picture, (locked / "t" / "x.jpg").string(), 80), LOAD_ERROR);
    }
    // A file standing where a folder should be.
    const std::string blocker = Write("blocker", "x");
    // The path runs through a regular file, which fails whatever the user's rights are, so this
    // case also covers runs as root.
    EXPECT_EQ(loader.SaveToFile(picture, nullptr, blocker + "/x.jpg"), LOAD_ERROR);
    EXPECT_EQ(loader.SaveThumbFile(picture, blocker + "/t/x.jpg", 80), LOAD_ERROR);
    // The thumbnail writer makes the folders it needs.
    const std::string thumb = (dir / "cache" / "a" / "b" / "x.JPG").string();
    EXPECT_EQ(loader.SaveThumbFile(picture, thumb, 80), LOAD_SUCCESS);
    TBitmap32 back;
    EXPECT_EQ(loader.LoadThumbFile(back, thumb), LOAD_SUCCESS);
    EXPECT_EQ(back.Width(), 8);
    // The loop looks at the top level of the scratch folder, where the first target was written,
    // for leftover temporary files. Comparing the file name alone keeps a "tmp" in the parent path
    // from matching.
    for (const auto& e : fs::directory_iterator(dir))
        EXPECT_EQ(e.path().filename().string().find("tmp"), std::string::npos);
}

TEST_F(GDIPLoaderTest, OtherWritersProduceReadableFiles)
{
    const Pattern picture(10, 6, 200);
    TTeskMetaData meta;
    meta.HasEXIF = true;
    meta.ExifList.Add(MakeTag(TExifIfd::Primary, 0x010F, ettASCII, std::string("Camerist"), 9));
    const std::string tiff = (dir / "p.tif").string();
    ASSERT_EQ(loader.SaveToTiffFile(picture, &meta, tiff, 300), LOAD_SUCCESS);
    // The loader refuses .tif files, so the result is checked by its bytes instead of being loaded
    // back.
    const std::string bytes = Read(tiff);
    // "II" marks little-endian order and is followed by 42 as a 16-bit number, 2A 00. The explicit
    // length keeps that final NUL in the comparison.
    EXPECT_EQ(bytes.substr(0, 4), std::string("II*\0", 4));
    EXPECT_NE(bytes.find("Camerist"), std::string::npos);
    for (const char* name : { "p.bmp", "p.gif", "p.png" }) {
        const std::string file = (dir / name).string();
        const std::string ext = fs::path(name).extension().string();
        // The writer is picked by extension, with PNG as the remaining case, so a name added to
        // the list also needs its own branch here.
        const E_LOAD_RESULT r = ext == ".bmp" ? loader.SaveToBmpFile(picture, nullptr, file, 96)
            : ext == ".gif"                   ? loader.SaveToGifFile(picture, nullptr, file)
                                              : loader.SaveToPngFile(picture, nullptr, file);
        ASSERT_EQ(r, LOAD_SUCCESS) << name;
        TBitmap32 back;
        EXPECT_EQ(LoadPictureFile(&back, nullptr, file, {}, LM_FULLVIEW), LOAD_SUCCESS) << name;
        EXPECT_EQ(back.Width(), 10) << name;
    }
}
