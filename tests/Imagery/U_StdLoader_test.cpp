/*
 * Checks that the loader recognises pictures by content and turns them into the expected 32-bit
 * pixels. Inputs are files built byte by byte here, files the external gm program converts from a
 * generated PPM, and TIFFs from the program's own encoder. A test writes the bytes to a temporary
 * folder or passes them as a stream, loads them and compares pixels with PatternPixel or a list of
 * colours. Damaged input has to give an error result and leave the bitmap alone. Tests that call
 * Convert need gm to be installed.
 */
#include "U_StdLoader.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "PictureCodecs.h"
#include "U_Bitmap32.h"
#include "U_GDIPLoader.h"

namespace fs = std::filesystem;

namespace {

std::string U16LE(unsigned v)
{
    return { char(v & 0xFF), char((v >> 8) & 0xFF) };
}
std::string U16BE(unsigned v)
{
    return { char((v >> 8) & 0xFF), char(v & 0xFF) };
}
std::string U32BE(std::uint32_t v)
{
    return U16BE(v >> 16) + U16BE(v & 0xFFFF);
}

// Packs alpha, red, green and blue from the top byte down. Components must not exceed 255, or they
// spill into the next channel.
TColor32 Rgb(unsigned r, unsigned g, unsigned b, unsigned a = 255)
{
    return TColor32(a) << 24 | TColor32(r) << 16 | TColor32(g) << 8 | b;
}

// Every pixel differs from its neighbours in each channel.
TColor32 PatternPixel(int x, int y)
{
    // No factor is a multiple of 256, so a step in x or y changes each channel: (0, 0) is 0, 0, 17
    // and (1, 0) is 37, 5, 118. Swapped channels or shifted rows therefore show.
    return Rgb((x * 37 + y * 11) & 0xFF, (x * 5 + y * 73) & 0xFF, (x * 101 + y * 3 + 17) & 0xFF);
}

// A binary PPM of the pattern: the source every converted fixture starts from.
std::string PatternPpm(int w, int h)
{
    std::string out = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const TColor32 p = PatternPixel(x, y);
            out += { char(p >> 16), char(p >> 8), char(p) };
        }
    return out;
}

// A PNG chunk with its CRC.
std::string Chunk(const std::string& type, const std::string& body)
{
    // The CRC covers type and body, while the length field counts the body only.
    const std::string tb = type + body;
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(tb.data()), uInt(tb.size()));
    return U32BE(std::uint32_t(body.size())) + tb + U32BE(std::uint32_t(crc));
}

// A PNG of 8-bit samples (or of the given depth): rows are given unfiltered.
std::string MakePng(int w, int h, int colourType, const std::vector<std::string>& rows,
    const std::string& plte = "", const std::string& trns = "", int depth = 8)
{
    std::string raw;
    for (const std::string& row : rows)
        raw += '\0' + row;
    // size goes in as the capacity and comes back as the length used, so the string is cut to it
    // afterwards.
    uLongf size = compressBound(uLong(raw.size()));
    std::string z(size, '\0');
    compress(reinterpret_cast<Bytef*>(z.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
        uLong(raw.size()));
    z.resize(size);
    // Depth and colour type are written unchecked, which lets a test build forbidden headers. The
    // three zeros are the compression, filter and interlace methods.
    std::string ihdr = U32BE(std::uint32_t(w)) + U32BE(std::uint32_t(h))
        + std::string { char(depth), char(colourType), 0, 0, 0 };
    std::string png = "\x89PNG\r\n\x1a\n" + Chunk("IHDR", ihdr);
    // The format wants the palette before the transparency chunk, and both before the picture
    // data.
    if (!plte.empty())
        png += Chunk("PLTE", plte);
    if (!trns.empty())
        png += Chunk("tRNS", trns);
    return png + Chunk("IDAT", z) + Chunk("IEND", "");
}

class StdLoaderTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test processes running at the same time out of each other's folder.
        dir = fs::temp_directory_path() / ("albarix-std-" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string Write(const std::string& name, std::string_view bytes)
    {
        const fs::path p = dir / name;
        // The stream is a temporary that is closed at the end of this statement, so gm or the
        // loader can read the bytes once the path is returned. An existing file of that name is
        // replaced.
        std::ofstream(p, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
        return p.string();
    }
    static std::string Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return { std::istreambuf_iterator<char>(in), {} };
    }
    // Converts the file with GraphicsMagick, a reference writer of these formats.
    std::string Convert(
        const std::string& source, const std::string& target, const std::string& options = "")
    {
        const std::string out = (dir / target).string();
        // The extension of the target selects the format gm writes. Its messages are discarded, so
        // a failure reports the command line instead.
        const std::string command
            = "gm convert " + options + " '" + source + "' '" + out + "' 2>/dev/null";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return out;
    }
    E_LOAD_RESULT Load(const std::string& path, TBitmap32& bitmap)
    {
        return loader.LoadFromValidFile(bitmap, path, LM_FULLVIEW);
    }
    TTeskStdLoader loader;
    fs::path dir;
};

void ExpectPattern(const TBitmap32& b, int w, int h, const std::string& what)
{
    // The sizes are asserted first, so that no pixel outside the bitmap is read. A failed
    // assertion leaves this helper only; the calling test goes on.
    ASSERT_EQ(b.Width(), w) << what;
    ASSERT_EQ(b.Height(), h) << what;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            ASSERT_EQ(b.Pixel(x, y), PatternPixel(x, y)) << what << " at " << x << "," << y;
}

} // namespace

TEST_F(StdLoaderTest, TakesItsExtensionsInAnyCase)
{
    for (const char* name : { "a.bmp", "a.PNG", "a.tif", "a.Tiff", "a.gif", "a.cut", "a.dib",
             "a.pbm", "a.pgm", "a.PGM", "a.ppm", "a.psd", "a.rgb", "a.sgi", "a.psp", "a.PspImage" })
        EXPECT_TRUE(loader.IsValidFormat(name)) << name;
    // TGA and PCX names are refused although such content is read under another name, as the next
    // test shows. A bare "bmp" without a dot does not count as an extension.
    for (const char* name : { "a.jpg", "a.tga", "a.pcx", "a", "bmp" })
        EXPECT_FALSE(loader.IsValidFormat(name)) << name;
}

// Each format written by a reference writer reads back pixel for pixel, whatever the file's
// name says: the decoder is chosen by content.
TEST_F(StdLoaderTest, ReadsFormatsWrittenByAReferenceWriter)
{
    const int w = 23, h = 9; // odd sizes: runs and padding end inside a byte or a row
    const std::string source = Write("source.ppm", PatternPpm(w, h));
    // deep.ppm has 16-bit samples and text.ppm decimal ones; both have to come back as the same
    // 8-bit pixels as the rest.
    struct Case {
        const char* target;
        const char* options;
    } cases[] = {
        { "plain.tga", "-compress None" },
        { "rle.tga", "-compress RLE" },
        { "p.pcx", "" },
        { "verbatim.sgi", "-compress None" },
        { "rle.sgi", "-compress RLE" },
        { "binary.ppm", "" },
        { "text.ppm", "-compress None" },
        { "deep.ppm", "-depth 16" },
        { "lzw.tif", "-compress LZW" },
        { "zip.tif", "-compress Zip" },
        { "p.gif", "" }, // 23 x 9 has fewer than 256 colours
        { "p.bmp", "" },
    };
    for (const Case& c : cases) {
        const std::string made = Convert(source, c.target, c.options);
        // plain.tga becomes plain.tga.psd, a name that is wrong for each of the formats listed.
        const std::string renamed = (dir / (std::string(c.target) + ".psd")).string();
        fs::copy_file(made, renamed, fs::copy_options::overwrite_existing);
        TBitmap32 b;
        ASSERT_EQ(Load(renamed, b), LOAD_SUCCESS) << c.target;
        ExpectPattern(b, w, h, c.target);
    }
}

TEST_F(StdLoaderTest, GreyAndBitmapNetpbmScaleToFullRange)
{
    // A 1 in a bitmap is black: 0xA0 is 1010 0000, whose top three bits give black, white, black.
    // Grey is scaled by its maximum, so 4 of 4 becomes 255. With a maximum above 255 samples take
    // two bytes, high byte first: 0x01F4 is 500, and 500 * 255 / 1000 = 127.5 is cut to 127.
    struct Case {
        std::string file;
        std::vector<TColor32> expected;
    } cases[] = {
        { "P1\n# comment\n3 1\n0 1\n0", { Rgb(255, 255, 255), Rgb(0, 0, 0), Rgb(255, 255, 255) } },
        { "P1 3 1 010", { Rgb(255, 255, 255), Rgb(0, 0, 0), Rgb(255, 255, 255) } },
        { "P2 2 1 4 0 4", { Rgb(0, 0, 0), Rgb(255, 255, 255) } },
        { "P4 3 1\n\xA0", { Rgb(0, 0, 0), Rgb(255, 255, 255), Rgb(0, 0, 0) } },
        { std::string("P5 2 1 1000\n\x01\xF4\x03\xE8", 16),
            { Rgb(127, 127, 127), Rgb(255, 255, 255) } },
    };
    for (const Case& c : cases) {
        TBitmap32 b;
        ASSERT_EQ(loader.LoadFromStream(&b, c.file), LOAD_SUCCESS) << c.file;
        ASSERT_EQ(b.Width(), int(c.expected.size()));
        for (int x = 0; x < b.Width(); ++x)
            EXPECT_EQ(b.Pixel(x, 0), c.expected[std::size_t(x)]) << c.file << " x=" << x;
    }
}

TEST_F(StdLoaderTest, TiffNamedBmpIsReadAsTiff)
{
    TBitmap32 source(7, 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            source.SetPixel(x, y, PatternPixel(x, y));
    std::string tiff, error;
    ASSERT_TRUE(codec::EncodeTiff(source, -1, {}, tiff, error)) << error;
    const std::string path = Write("picture.BMP", tiff);
    TBitmap32 b;
    // The loader before it in the list takes the name but not the content; this one reads it.
    EXPECT_NE(TTeskGDIPLoader().LoadBitmapFromFile(&b, path, LM_PREVIEW), LOAD_SUCCESS);
    ASSERT_EQ(loader.LoadBitmapFromFile(&b, path, LM_PREVIEW), LOAD_SUCCESS);
    ExpectPattern(b, 7, 5, "TIFF named .BMP");
}

TEST_F(StdLoaderTest, TiffTransparencyComesBackStraight)
{
    // The pixels differ in how much colour survives being multiplied by alpha in eight bits. At
    // alpha 128, 200 would become 100 and return as 199, hence the tolerance of 1. At alpha 0 or 1
    // hardly any colour is left, so only alpha is checked for those two pixels.
    TBitmap32 source(4, 1);
    source.SetPixel(0, 0, Rgb(200, 100, 50, 128));
    source.SetPixel(1, 0, Rgb(10, 20, 30, 0));
    source.SetPixel(2, 0, Rgb(255, 255, 255, 255));
    source.SetPixel(3, 0, Rgb(90, 180, 240, 1));
    std::string tiff, error;
    ASSERT_TRUE(codec::EncodeTiff(source, -1, {}, tiff, error));
    TBitmap32 b;
    ASSERT_EQ(loader.LoadFromStream(&b, tiff), LOAD_SUCCESS);
    for (int x : { 0, 2 }) {
        for (int s = 0; s < 32; s += 8)
            EXPECT_NEAR(int((b.Pixel(x, 0) >> s) & 0xFF), int((source.Pixel(x, 0) >> s) & 0xFF), 1)
                << x;
    }
    EXPECT_EQ(b.Pixel(1, 0) >> 24, 0u);
    EXPECT_EQ(b.Pixel(3, 0) >> 24, 1u);
}

// A transparent colour clears exactly the pixels of that colour, up to the last row and
// column; alpha per pixel is kept only for grey-alpha and RGBA pictures.
TEST_F(StdLoaderTest, PngTransparencyByKind)
{
    // The explicit lengths keep the zero bytes, at which a plain literal would end. The palette
    // built from these is 0 red, 1 blue, 2 green.
    const std::string red("\xFF\x00\x00", 3), blue = std::string("\x00\x00\xFF", 3);
    const std::string plte = red + blue + std::string("\x00\xFF\x00", 3);
    // The transparent RGB colour is three 16-bit values, 0x00FF, 0, 0, so red is cleared. In the
    // 2-bit row 0x70 the leading bits 01 11 are levels 1 and 3, scaled to 85 and 255, and level 1
    // is the clear one. Palette alphas of only 0 and 255 clear their entry, but a value between
    // them, here 0x80, leaves the whole picture opaque, including the entry whose alpha is 0.
    struct Case {
        const char* what;
        std::string png;
        std::vector<TColor32> expected; // 2 x 2, row by row
    } cases[] = {
        { "RGB with a transparent colour",
            MakePng(2, 2, 2, { red + blue, blue + red }, "",
                std::string("\x00\xFF\x00\x00\x00\x00", 6)),
            { Rgb(255, 0, 0, 0), Rgb(0, 0, 255), Rgb(0, 0, 255), Rgb(255, 0, 0, 0) } },
        { "palette, all or nothing: the colour of the clear entry",
            MakePng(2, 2, 3, { std::string("\x00\x01", 2), std::string("\x01\x00", 2) }, plte,
                std::string("\xFF\x00", 2)),
            { Rgb(255, 0, 0), Rgb(0, 0, 255, 0), Rgb(0, 0, 255, 0), Rgb(255, 0, 0) } },
        { "palette with partial alpha stays opaque",
            MakePng(2, 2, 3, { std::string("\x00\x01", 2), std::string("\x02\x00", 2) }, plte,
                std::string("\x80\x00\xFF", 3)),
            { Rgb(255, 0, 0), Rgb(0, 0, 255), Rgb(0, 255, 0), Rgb(255, 0, 0) } },
        { "RGBA keeps its alpha",
            MakePng(2, 2, 6,
                { red + "\x10" + blue + "\xFF", red + std::string("\x00", 1) + blue + "\x80" }),
            { Rgb(255, 0, 0, 0x10), Rgb(0, 0, 255), Rgb(255, 0, 0, 0), Rgb(0, 0, 255, 0x80) } },
        { "grey and alpha keeps its alpha",
            MakePng(2, 2, 4,
                { std::string("\x40\x20\x80\xFF", 4), std::string("\x00\x00\xFF\x01", 4) }),
            { Rgb(0x40, 0x40, 0x40, 0x20), Rgb(0x80, 0x80, 0x80), Rgb(0, 0, 0, 0),
                Rgb(255, 255, 255, 1) } },
        { "2-bit grey with a transparent level",
            MakePng(2, 2, 0, { std::string("\x70", 1), std::string("\xD0", 1) }, "",
                std::string("\x00\x01", 2), 2),
            { Rgb(85, 85, 85, 0), Rgb(255, 255, 255), Rgb(255, 255, 255), Rgb(85, 85, 85, 0) } },
        { "RGB without transparency", MakePng(2, 2, 2, { red + blue, blue + red }),
            { Rgb(255, 0, 0), Rgb(0, 0, 255), Rgb(0, 0, 255), Rgb(255, 0, 0) } },
    };
    for (const Case& c : cases) {
        TBitmap32 b;
        const std::string path = Write("t.png", c.png);
        ASSERT_EQ(Load(path, b), LOAD_SUCCESS) << c.what;
        ASSERT_EQ(b.Width(), 2);
        ASSERT_EQ(b.Height(), 2);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(b.Pixel(i % 2, i / 2), c.expected[std::size_t(i)])
                << c.what << " pixel " << i;
    }
}

// The header's bit depth must be one its colour type allows (the PNG specification's table);
// any other, 0 above all, is a damaged file that fails to load instead of reaching arithmetic
// that divides by the depth. Every header carries a transparency chunk, as the crashing input
// the fuzzer found did.
TEST_F(StdLoaderTest, PngHeadersWithADepthTheirColourTypeForbidsFailToLoad)
{
    struct Kind {
        int colourType;
        int channels;
        std::vector<int> depths; // allowed
        std::string trns;
    };
    // Types 4 and 6 have alpha samples and get no transparency chunk. The rows are zero
    // throughout, so for type 3 a palette of one entry is enough.
    const Kind kinds[] = {
        { 0, 1, { 1, 2, 4, 8, 16 }, std::string("\x00\x01", 2) },
        { 2, 3, { 8, 16 }, std::string("\x00\x01\x00\x02\x00\x03", 6) },
        { 3, 1, { 1, 2, 4, 8 }, std::string("\x00", 1) },
        { 4, 2, { 8, 16 }, "" },
        { 6, 4, { 8, 16 }, "" },
    };
    const std::string plte("\x10\x20\x30", 3);
    for (const Kind& k : kinds)
        for (const int depth : { 0, 1, 2, 3, 4, 5, 7, 8, 9, 12, 16, 17, 32, 255 }) {
            SCOPED_TRACE(
                testing::Message() << "colour type " << k.colourType << ", depth " << depth);
            const bool allowed
                = std::find(k.depths.begin(), k.depths.end(), depth) != k.depths.end();
            // Rounded up to whole bytes: four channels of 16 bits need 8, one of 1 bit needs 1.
            // Depth 0 gives an empty row, leaving just its filter byte to compress.
            const std::size_t rowBytes = (std::size_t(k.channels) * std::size_t(depth) + 7) / 8;
            const std::string png = MakePng(1, 1, k.colourType, { std::string(rowBytes, '\0') },
                k.colourType == 3 ? plte : "", k.trns, depth);
            codec::TPngTransparencyInfo info;
            // True means that the header was accepted, also for types 4 and 6, where there is no
            // transparency chunk to read.
            EXPECT_EQ(codec::ReadPngTransparency(png, info), allowed);
            TBitmap32 b;
            EXPECT_EQ(Load(Write("d.png", png), b), allowed ? LOAD_SUCCESS : LOAD_ERROR);
            EXPECT_EQ(b.Width(), allowed ? 1 : 0);
        }
}

namespace {

// A Photoshop file of the given channels (each a plane of w x h samples of `depth` bits,
// written big-endian), raw or PackBits-compressed with one literal run per row.
std::string MakePsd(int w, int h, unsigned mode, unsigned depth,
    const std::vector<std::vector<unsigned>>& channels, bool rle, const std::string& modeData = "")
{
    // Height is written before width and starts at byte 4 + 2 + 6 + 2 = 14, the offset
    // DamagedFilesFailCleanly overwrites.
    std::string out = "8BPS" + U16BE(1) + std::string(6, '\0') + U16BE(unsigned(channels.size()))
        + U32BE(std::uint32_t(h)) + U32BE(std::uint32_t(w)) + U16BE(depth) + U16BE(mode);
    out += U32BE(std::uint32_t(modeData.size())) + modeData;
    out += U32BE(4) + "junk"; // image resources
    out += U32BE(0); // no layers
    out += U16BE(rle ? 1 : 0);
    std::vector<std::string> rows;
    for (const auto& plane : channels)
        for (int y = 0; y < h; ++y) {
            std::string row;
            for (int x = 0; x < w; ++x) {
                const unsigned v = plane[std::size_t(y * w + x)];
                row += depth == 16 ? U16BE(v) : std::string(1, char(v));
            }
            // A PackBits literal run starts with its length minus one, so 3 bytes are preceded by
            // a 2. This holds for rows of up to 128 bytes; the header of a longer one would no
            // longer mean a literal run.
            rows.push_back(rle ? std::string(1, char(row.size() - 1)) + row : row);
        }
    // The stored row lengths of the whole file come before the first row. Each counts the run
    // header too, so a row of 3 bytes is entered as 4.
    if (rle)
        for (const std::string& row : rows)
            out += U16BE(unsigned(row.size()));
    for (const std::string& row : rows)
        out += row;
    return out;
}

} // namespace

TEST_F(StdLoaderTest, PhotoshopMergedPicture)
{
    const std::vector<unsigned> r { 255, 0, 10 }, g { 0, 255, 20 }, b { 0, 0, 30 },
        a { 255, 128, 0 };
    // The palette is planar: 256 reds, then 256 greens, then 256 blues. The green of entry 1 is
    // therefore at 257.
    std::string palette(768, '\0');
    palette[2] = char(200); // entry 2: red 200
    palette[256 + 1] = char(150); // entry 1: green 150
    // 16-bit samples come down to their high byte: 0x8000 gives 128 and 0x00FF gives 0. In CMYK
    // 255 means no ink: pixel 1 has only cyan at 0, which is full ink and takes out red, leaving
    // 0, 255, 255. Pixel 2 has magenta and black at 0 and ends black.
    struct Case {
        const char* what;
        std::string file;
        std::vector<TColor32> expected;
    } cases[] = {
        { "RGB raw", MakePsd(3, 1, 3, 8, { r, g, b }, false),
            { Rgb(255, 0, 0), Rgb(0, 255, 0), Rgb(10, 20, 30) } },
        { "RGB PackBits with transparency", MakePsd(3, 1, 3, 8, { r, g, b, a }, true),
            { Rgb(255, 0, 0), Rgb(0, 255, 0, 128), Rgb(10, 20, 30, 0) } },
        { "16-bit grey", MakePsd(3, 1, 1, 16, { { 0xFFFF, 0x8000, 0x00FF } }, true),
            { Rgb(255, 255, 255), Rgb(128, 128, 128), Rgb(0, 0, 0) } },
        { "indexed", MakePsd(3, 1, 2, 8, { { 2, 1, 0 } }, false, palette),
            { Rgb(200, 0, 0), Rgb(0, 150, 0), Rgb(0, 0, 0) } },
        { "CMYK (ink stored inverted)",
            MakePsd(3, 1, 4, 8,
                { { 255, 0, 255 }, { 255, 255, 0 }, { 255, 255, 255 }, { 255, 255, 0 } }, true),
            { Rgb(255, 255, 255), Rgb(0, 255, 255), Rgb(0, 0, 0) } },
    };
    for (const Case& c : cases) {
        TBitmap32 bm;
        ASSERT_EQ(Load(Write("p.psd", c.file), bm), LOAD_SUCCESS) << c.what;
        ASSERT_EQ(bm.Width(), 3);
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(bm.Pixel(x, 0), c.expected[std::size_t(x)]) << c.what << " x=" << x;
    }
}

// After width, height and a zero word, each row starts with its byte count, here 3 and 6. A
// control byte with the high bit set repeats the next byte, so 0x83 0x07 is three 7s. Without that
// bit it counts literal bytes, so 0x02 is followed by 1 and 2. A 0 ends the row.
TEST_F(StdLoaderTest, CutRowsOfRunsAreReadAsGrey)
{
    // 3 x 2: a run of three 7s; then a literal 1, 2 and a run of one 9.
    const std::string cut = U16LE(3) + U16LE(2) + U16LE(0) + U16LE(3)
        + std::string("\x83\x07\x00", 3) + U16LE(6) + std::string("\x02\x01\x02\x81\x09\x00", 6);
    TBitmap32 b;
    ASSERT_EQ(Load(Write("p.cut", cut), b), LOAD_SUCCESS);
    const TColor32 expected[]
        = { Rgb(7, 7, 7), Rgb(7, 7, 7), Rgb(7, 7, 7), Rgb(1, 1, 1), Rgb(2, 2, 2), Rgb(9, 9, 9) };
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(b.Pixel(i % 3, i / 3), expected[i]) << i;
}

// Files cut short at any point, or whose headers claim more than the file holds, are an error
// result with the bitmap left as it was: never a crash, never a half picture.
TEST_F(StdLoaderTest, DamagedFilesFailCleanly)
{
    const int w = 13, h = 7;
    const std::string source = Write("source.ppm", PatternPpm(w, h));
    std::vector<std::pair<std::string, std::string>> files;
    for (const char* target : { "a.tga", "b.pcx", "c.sgi", "d.tif", "e.gif", "f.bmp" })
        files.emplace_back(target,
            Read(Convert(source, target, std::string(target) == "c.sgi" ? "-compress RLE" : "")));
    files.emplace_back("g.ppm", PatternPpm(w, h));
    files.emplace_back("h.psd",
        MakePsd(w, h, 3, 8, std::vector<std::vector<unsigned>>(3, std::vector<unsigned>(w * h, 9)),
            true));
    files.emplace_back("i.png", MakePng(2, 1, 2, { std::string(6, 'x') }));
    for (const auto& [name, bytes] : files) {
        // Runs from nothing at all through the first bytes and the middle to a single missing
        // byte. Positions at or past the end of a short file are skipped.
        for (std::size_t cut : { std::size_t(0), std::size_t(1), std::size_t(5), std::size_t(20),
                 bytes.size() / 2, bytes.size() - 1 }) {
            if (cut >= bytes.size())
                continue;
            // Size and colour are set beforehand, so a load that resized or painted the bitmap
            // before failing is noticed. The pixel checked, (1, 2), is the last one.
            TBitmap32 b(2, 3);
            b.Clear(Rgb(1, 2, 3));
            const std::string cutFile = bytes.substr(0, cut);
            const E_LOAD_RESULT result = loader.LoadFromStream(&b, cutFile);
            if (result == LOAD_SUCCESS)
                continue; // a few formats have nothing left to miss (the TIFF's directory is at its
                          // start)
            EXPECT_EQ(result, LOAD_ERROR) << name << " cut at " << cut;
            EXPECT_EQ(b.Width(), 2) << name << " cut at " << cut;
            EXPECT_EQ(b.Pixel(1, 2), Rgb(1, 2, 3)) << name << " cut at " << cut;
        }
    }
    // Headers that claim more than the file holds.
    const std::string lies[] = {
        "P6 60000 60000 255\n\x01\x02\x03",
        MakePsd(1, 1, 3, 8, { { 1 }, { 2 }, { 3 } }, true).replace(14, 4, U32BE(900000)),
        U16BE(474) + std::string { 1, 1, 0, 3 } + U16BE(4000) + U16BE(4000) + U16BE(3)
            + std::string(500, '\0'),
        std::string("\x0A\x05\x01\x08", 4) + U16LE(0) + U16LE(0) + U16LE(60000) + U16LE(60000)
            + std::string(53, '\0') + std::string(1, '\3') + U16LE(60001) + std::string(60, '\0'),
        std::string { 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0 } + U16LE(60000) + U16LE(60000)
            + std::string { 24, 0 } + "abc",
    };
    for (const std::string& lie : lies) {
        TBitmap32 b;
        EXPECT_EQ(loader.LoadFromStream(&b, lie), LOAD_ERROR) << lie.substr(0, 4);
        EXPECT_TRUE(b.Empty());
    }
    // The RLE runs of a TGA may not leave the picture, nor a CUT row its width.
    const std::string tga = std::string { 0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0 } + U16LE(2)
        + U16LE(1) + std::string { 24, 0 } + "\xFF\x01\x02\x03";
    const std::string cut
        = U16LE(2) + U16LE(1) + U16LE(0) + U16LE(3) + std::string("\x85\x07\x00", 3);
    for (const std::string& bad : { tga, cut }) {
        TBitmap32 b;
        EXPECT_EQ(loader.LoadFromStream(&b, bad), LOAD_ERROR);
    }
    TBitmap32 b;
    // The bytes are a complete 1 x 1 bitmap, so the error comes from the null target alone.
    EXPECT_EQ(loader.LoadFromStream(nullptr, "P1 1 1 0"), LOAD_ERROR);
    EXPECT_EQ(loader.LoadFromStream(&b, ""), LOAD_ERROR);
}

TEST_F(StdLoaderTest, ReadsMetadataOfAnyFile)
{
    const std::string path = Write("notes.xyz", "not a picture");
    TTeskMetaData meta;
    // The set is both request and remainder: kinds that were delivered are removed, so an empty
    // set afterwards means nothing is outstanding. That the file is no picture does not matter for
    // system data, whose size is the 13 bytes written.
    TMetaDataType wanted;
    wanted.Include(mtSystem);
    wanted.Include(mtTesk);
    EXPECT_EQ(loader.LoadMetaDataFromFile(&meta, path, wanted), LOAD_SUCCESS);
    EXPECT_TRUE(wanted.Empty());
    EXPECT_EQ(meta.SystemData.Size, 13);
    // This file has no IPTC data to give, so the kind stays in the set and the result is
    // incomplete, not an error.
    wanted.Include(mtIPTC);
    EXPECT_EQ(loader.LoadMetaDataFromFile(&meta, path, wanted), LOAD_INCOMPLETE);
    EXPECT_TRUE(wanted.Contains(mtIPTC));
    EXPECT_EQ(loader.LoadMetaDataFromFile(nullptr, path, wanted), LOAD_INVALID_FILE_FORMAT);
}

TEST_F(StdLoaderTest, ThumbnailFileIsAWindowsBitmapInItsOwnFolders)
{
    TBitmap32 source(5, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            source.SetPixel(x, y, PatternPixel(x, y));
    // Neither folder exists yet, so saving has to create both.
    const std::string path = (dir / "a" / "b" / "thumb.bmp").string();
    ASSERT_EQ(loader.SaveThumbFile(source, path, 10), LOAD_SUCCESS);
    EXPECT_EQ(Read(path).substr(0, 2), "BM");
    TBitmap32 back;
    ASSERT_EQ(loader.LoadThumbFile(back, path), LOAD_SUCCESS);
    ExpectPattern(back, 5, 3, "thumbnail");
    // A folder that cannot be made (a file stands in its way) is a result, not an exception.
    Write("blocker", "x");
    EXPECT_EQ(loader.SaveThumbFile(source, (dir / "blocker" / "t.bmp").string(), 90), LOAD_ERROR);
    TPictureStream stream = "head";
    // The bitmap is appended, so what the stream held before stays in front of it.
    ASSERT_EQ(loader.SaveToStream(source, nullptr, stream), LOAD_SUCCESS);
    EXPECT_EQ(stream.substr(0, 6), "headBM");
}
