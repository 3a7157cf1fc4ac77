#include "U_IEMLoader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "PictureCodecs.h"
#include "RawFixtures.h"
#include "U_Bitmap32.h"

namespace fs = std::filesystem;

namespace {

TColor32 PatternPixel(int x, int y)
{
    return 0xFF000000u | TColor32((x * 37 + y * 11) & 0xFF) << 16
        | TColor32((x * 5 + y * 73) & 0xFF) << 8 | TColor32((x * 101 + y * 3 + 17) & 0xFF);
}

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

// A Targa file as its header describes: `type` 1, 2 or 3 (9, 10, 11 run-length coded),
// `depth` bits a pixel, a colour map of `mapBits` entries for colour-mapped pictures (or
// one the picture does not use, for a true-colour one with `unusedMap`), rows from the top
// when `top`, an identification field of `id`. Pixels come from PatternPixel with every
// third one half transparent, runs of equal pixels where a run-length coder would make them.
struct TgaSpec {
    const char* what;
    int type, depth;
    int mapBits = 0;
    int attributeBits = 0;
    bool top = false;
    std::string id;
    bool unusedMap = false;
};

TColor32 TgaPixel(int x, int y)
{
    // Runs of two along each row, so that run-length packets are made.
    const TColor32 p = PatternPixel(x / 2, y);
    return (x / 2) % 3 == 0 ? (p & 0x00FFFFFFu) | 0x80000000u : p;
}

std::string TgaColour(TColor32 c, int bits)
{
    const unsigned r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF, a = c >> 24;
    if (bits == 15 || bits == 16) {
        const unsigned v = ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3) | (a >= 128 ? 0x8000u : 0);
        return { char(v & 0xFF), char(v >> 8) };
    }
    std::string s { char(b), char(g), char(r) };
    if (bits == 32)
        s += char(a);
    return s;
}

std::string WriteTga(const TgaSpec& s, int w, int h)
{
    const int base = s.type & 7;
    const bool rle = s.type > 8;
    // A map of the first 8 pattern colours; pixels of a mapped picture index it.
    const int mapLength = (base == 1 || s.unusedMap) ? 8 : 0;
    const int mapBits = mapLength > 0 ? (s.mapBits > 0 ? s.mapBits : 24) : 0;
    std::string out;
    auto u8 = [&](unsigned v) { out += char(v & 0xFF); };
    auto u16 = [&](unsigned v) { u8(v), u8(v >> 8); };
    u8(unsigned(s.id.size()));
    u8(mapLength > 0 ? 1 : 0);
    u8(unsigned(s.type));
    u16(0);
    u16(unsigned(mapLength));
    u8(unsigned(mapBits));
    u16(0), u16(0), u16(unsigned(w)), u16(unsigned(h));
    u8(unsigned(s.depth));
    u8(unsigned(s.attributeBits | (s.top ? 0x20 : 0)));
    out += s.id;
    for (int i = 0; i < mapLength; ++i)
        out += TgaColour(TgaPixel(2 * i, 0), mapBits);
    auto pixel = [&](int x, int y) {
        if (base == 1)
            return std::string(1, char((x / 2) % 8));
        if (base == 3) {
            const std::string grey(1, char(TgaPixel(x, y) & 0xFF));
            return grey;
        }
        return TgaColour(TgaPixel(x, y), s.depth);
    };
    for (int row = 0; row < h; ++row) {
        const int y = s.top ? row : h - 1 - row;
        if (!rle) {
            for (int x = 0; x < w; ++x)
                out += pixel(x, y);
            continue;
        }
        // A run packet for each pair of equal pixels, a raw packet for a last single one.
        for (int x = 0; x < w; x += 2) {
            if (x + 1 < w && pixel(x, y) == pixel(x + 1, y)) {
                u8(0x80 | 1);
                out += pixel(x, y);
            } else {
                u8(x + 1 < w ? 1 : 0);
                out += pixel(x, y);
                if (x + 1 < w)
                    out += pixel(x + 1, y);
            }
        }
    }
    return out;
}

// GraphicsMagick's reading of a picture: rows from the top, R, G, B, A bytes (straight alpha).
std::string MagickRgba(const std::string& path)
{
    const std::string command = "gm convert '" + path + "' -depth 8 rgba:- 2>/dev/null";
    std::string bytes;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            bytes.append(buffer, n);
        ::pclose(pipe);
    }
    return bytes;
}

// The bitmap's pixels in the same layout.
std::string Rgba(const TBitmap32& b)
{
    std::string bytes;
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x) {
            const TColor32 p = b.Pixel(x, y);
            bytes += { char(p >> 16), char(p >> 8), char(p), char(p >> 24) };
        }
    return bytes;
}

class IEMLoaderTest : public testing::Test {
protected:
    void SetUp() override
    {
        dir = fs::temp_directory_path() / ("albarix-iem-" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string Path(const std::string& name) const { return (dir / name).string(); }
    std::string Write(const std::string& name, std::string_view bytes)
    {
        std::ofstream(Path(name), std::ios::binary)
            .write(bytes.data(), std::streamsize(bytes.size()));
        return Path(name);
    }
    static std::string Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return { std::istreambuf_iterator<char>(in), {} };
    }
    static void Run(const std::string& command)
    {
        ASSERT_EQ(std::system((command + " >/dev/null 2>&1").c_str()), 0) << command;
    }
    std::string Raw(const std::string& name, const fixtures::TRawFixture& f = {})
    {
        EXPECT_TRUE(fixtures::WriteRawFixture(Path(name), f));
        return Path(name);
    }
    TTeskiemLoader loader;
    fs::path dir;
};

} // namespace

TEST(ParseExifDateTime, ReadsBothSeparatorsAndRefusesNonsense)
{
    platform::TDateTime expected = 0;
    ASSERT_TRUE(platform::TryEncodeDateTime({ 2011, 7, 9, 10, 20, 30, 0 }, expected));
    struct Case {
        const char* text;
        bool valid;
    } cases[] = {
        { "2011:07:09 10:20:30", true },
        { "2011-07-09 10:20:30", true },
        { "taken 2011:07:09 10:20:30 local", true },
        { "0000:00:00 00:00:00", false },
        { "2011:13:01 00:00:00", false },
        { "2011:02:30 00:00:00", false },
        { "2011:07:09 25:00:00", false },
        { "2011:7:9 10:20:30", false },
        { "2011:07:09T10:20:30", false },
        { "", false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseExifDateTime(c.text), c.valid ? expected : 0) << c.text;
}

TEST_F(IEMLoaderTest, TakesItsExtensionsInAnyCase)
{
    for (const char* name : { "a.cr2", "a.NEF", "a.dng", "a.Jp2", "a.pcd", "a.dicom", "a.3fr",
             "a.mos", "a.tga", "a.jpeg", "a.ppm", "a.J2k", "a.webp" })
        EXPECT_TRUE(loader.IsValidFormat(name)) << name;
    for (const char* name : { "a.pgm", "a.sgi", "a" })
        EXPECT_FALSE(loader.IsValidFormat(name)) << name;
}

// Targa pictures of every kind tools write, read as GraphicsMagick reads them: true colour of
// 15, 16, 24 and 32 bits, colour-mapped and grey, raw and run-length coded, from either
// origin, with an identification field and with colour maps. A true-colour file starts with
// the bytes 00 00 02 00 of a cursor and must never be taken for one.
TEST_F(IEMLoaderTest, TargaPicturesReadAsGraphicsMagickReadsThem)
{
    const TgaSpec written[] = {
        { "true colour, 24 bits", 2, 24 },
        { "from the top, with an id", 2, 24, 0, 0, true, "Albarix" },
        { "32 bits with alpha", 2, 32, 0, 8 },
        { "16 bits with an alpha bit", 2, 16, 0, 1 },
        { "15 bits", 2, 15 },
        { "colour-mapped, 24-bit map", 1, 8 },
        { "colour-mapped, 16-bit map, from the top", 1, 8, 16, 0, true },
        { "colour-mapped, 15-bit map", 1, 8, 15 },
        { "grey", 3, 8 },
        { "run-length colour-mapped", 9, 8, 24, 0, false, "id" },
        { "run-length 24 bits", 10, 24 },
        { "run-length 32 bits from the top", 10, 32, 0, 8, true },
        { "run-length 16 bits", 10, 16, 0, 1 },
        { "run-length grey from the top", 11, 8, 0, 0, true },
    };
    std::vector<std::pair<std::string, std::string>> files; // what, path
    for (const TgaSpec& spec : written)
        files.emplace_back(spec.what,
            Write(std::string("w") + std::to_string(files.size()) + ".tga", WriteTga(spec, 13, 7)));
    // And as GraphicsMagick writes them itself.
    const std::string ppm = Write("source.ppm", PatternPpm(21, 11));
    std::string pam = "P7\nWIDTH 21\nHEIGHT 11\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
    for (int y = 0; y < 11; ++y)
        for (int x = 0; x < 21; ++x) {
            const TColor32 p = TgaPixel(x, y);
            pam += { char(p >> 16), char(p >> 8), char(p), char(p >> 24) };
        }
    const std::string matte = Write("matte.pam", pam);
    const std::pair<const char*, std::string> made[] = {
        { "GraphicsMagick, plain", "gm convert " + ppm },
        { "GraphicsMagick, run-length", "gm convert " + ppm + " -compress RLE" },
        { "GraphicsMagick, palette", "gm convert " + ppm + " -type Palette" },
        { "GraphicsMagick, grey", "gm convert " + ppm + " -type Grayscale" },
        { "GraphicsMagick, with alpha", "gm convert " + matte },
    };
    for (const auto& [what, command] : made) {
        const std::string path = Path(std::string("g") + std::to_string(files.size()) + ".tga");
        Run(command + " " + path);
        files.emplace_back(what, path);
    }
    for (const auto& [what, path] : files) {
        const std::string theirs = MagickRgba(path);
        ASSERT_FALSE(theirs.empty()) << what;
        TBitmap32 b;
        ASSERT_EQ(loader.LoadBitmapFromFile(&b, path, LM_PREVIEW), LOAD_SUCCESS) << what;
        const std::string ours = Rgba(b);
        const std::size_t at
            = std::mismatch(ours.begin(), ours.end(), theirs.begin(), theirs.end()).first
            - ours.begin();
        EXPECT_EQ(at, ours.size())
            << what << ": pixel " << at / 4 << " of " << b.Width() << " x " << b.Height()
            << ", sizes " << ours.size() << " and " << theirs.size();
        TTeskMetaData meta;
        TMetaDataType wanted { mtImage };
        loader.LoadMetaDataFromFile(&meta, path, wanted);
        EXPECT_EQ(meta.ImageData.Width, b.Width()) << what;
        EXPECT_EQ(meta.ImageData.Height, b.Height()) << what;
    }
    // A true-colour picture may carry a colour map it does not use; it is passed over
    // (GraphicsMagick reads its bytes as pixels).
    TgaSpec unused = written[0];
    unused.unusedMap = true;
    TBitmap32 with, without;
    ASSERT_EQ(loader.LoadBitmapFromFile(&with, Write("m.tga", WriteTga(unused, 13, 7)), LM_PREVIEW),
        LOAD_SUCCESS);
    ASSERT_EQ(loader.LoadBitmapFromFile(&without, files[0].second, LM_PREVIEW), LOAD_SUCCESS);
    EXPECT_EQ(Rgba(with), Rgba(without));
}

// A file whose first bytes fit both a cursor directory and a Targa header is what its name
// says; without a name, a cursor.
TEST(PictureSniffing, TheExtensionSettlesACursorThatIsAlsoATarga)
{
    // The cursor's one entry lies inside the file; read as a Targa, it is 32 x 1 of 15 bits.
    std::string d("\0\0\2\0\1\0", 6);
    d += std::string("\x20\x20\0\0\0\0\x20\0", 8); // 32 x 32, hot spot (0, 32)
    d += std::string("\x01\0\x0F\0", 4); // 0x0F0001 bytes
    d += std::string("\x16\0\0\0", 4); // at 22
    d.resize(22 + 0x0F0001, '\0');
    ASSERT_TRUE(codec::IsTga(d));
    EXPECT_EQ(codec::SniffFormat(d), codec::TPictureFormat::Ico);
    EXPECT_EQ(codec::SniffFormat(d, ".cur"), codec::TPictureFormat::Ico);
    EXPECT_EQ(codec::SniffFormat(d, ".Tga"), codec::TPictureFormat::Tga);
    // An entry past the end of the file is no cursor's: a Targa whatever the name.
    d.resize(d.size() - 1);
    EXPECT_EQ(codec::SniffFormat(d), codec::TPictureFormat::Tga);
}

TEST_F(IEMLoaderTest, Jpeg2000ReadsLosslesslyAndDamagedFails)
{
    const std::string ppm = Write("source.ppm", PatternPpm(19, 11));
    for (const char* name : { "p.jp2", "p.j2k" }) {
        Run("opj_compress -n 3 -i " + ppm + " -o " + Path(name));
        const std::string jp2 = Write("picture.jp2", Read(Path(name)));
        TBitmap32 b;
        ASSERT_EQ(loader.LoadBitmapFromFile(&b, jp2, LM_PREVIEW), LOAD_SUCCESS) << name;
        ASSERT_EQ(b.Width(), 19);
        ASSERT_EQ(b.Height(), 11);
        for (int y = 0; y < 11; ++y)
            for (int x = 0; x < 19; ++x)
                ASSERT_EQ(b.Pixel(x, y), PatternPixel(x, y)) << name << " " << x << "," << y;
        TTeskMetaData meta;
        TMetaDataType wanted;
        wanted.Include(mtImage);
        loader.LoadMetaDataFromFile(&meta, jp2, wanted);
        EXPECT_EQ(meta.ImageData.Width, 19);
        EXPECT_EQ(meta.ImageData.Height, 11);
        const std::string bytes = Read(jp2);
        for (std::size_t cut : { bytes.size() / 3, bytes.size() - 10, std::size_t(20) }) {
            TBitmap32 damaged;
            EXPECT_EQ(loader.LoadBitmapFromFile(
                          &damaged, Write("cut.jp2", bytes.substr(0, cut)), LM_FULLVIEW),
                LOAD_ERROR)
                << name << " cut at " << cut;
        }
    }
}

// Raw files develop at half size except for the full view, and every raw format comes
// upright, turned by its own orientation (LibRaw's turn): the metadata then says 0 (nothing
// left to turn), keeps the camera's orientation apart, and gives the upright size.
TEST_F(IEMLoaderTest, RawFilesComeUprightInEveryFormat)
{
    // The sensor's left half is bright; where it ends up shows the turn.
    const auto bright = [](TColor32 c) { return (c & 0xFF) > 100; };
    struct Case {
        const char* name;
        int orientation;
        int width, height; // of the full view
        int brightX, brightY, darkX, darkY; // probe points of the full view
    } cases[] = {
        { "p.dng", 1, 34, 26, 2, 13, 31, 13 },
        { "p.NEF", 6, 26, 34, 13, 2, 13, 31 }, // a quarter right: the left half on top
        { "p.arw", 8, 26, 34, 13, 31, 13, 2 }, // a quarter left: the left half below
        { "p.ORF", 3, 34, 26, 31, 13, 2, 13 }, // half a turn: the left half on the right
        { "p.rw2", 6, 26, 34, 13, 2, 13, 31 },
        { "p.cr2", 8, 26, 34, 13, 31, 13, 2 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fixtures::TRawFixture f;
        f.Orientation = c.orientation;
        const std::string raw = Raw(c.name, f);
        TBitmap32 b;
        ASSERT_EQ(loader.LoadBitmapFromFile(&b, raw, LM_FULLVIEW), LOAD_SUCCESS);
        EXPECT_EQ(b.Width(), c.width);
        EXPECT_EQ(b.Height(), c.height);
        EXPECT_TRUE(bright(b.Pixel(c.brightX, c.brightY)));
        EXPECT_FALSE(bright(b.Pixel(c.darkX, c.darkY)));
        ASSERT_EQ(loader.LoadBitmapFromFile(&b, raw, LM_PREVIEW), LOAD_SUCCESS);
        EXPECT_EQ(b.Width(), c.width / 2);
        EXPECT_EQ(b.Height(), c.height / 2);

        TTeskMetaData meta;
        TMetaDataType wanted { mtImage, mtExif };
        EXPECT_EQ(loader.LoadMetaDataFromFile(&meta, raw, wanted), LOAD_ERROR);
        EXPECT_TRUE(wanted.Empty());
        EXPECT_EQ(meta.ImageData.Width, c.width);
        EXPECT_EQ(meta.ImageData.Height, c.height);
        EXPECT_TRUE(meta.HasEXIF);
        EXPECT_EQ(meta.ExifData.CameraModel, "Canon EOS Test");
        EXPECT_EQ(meta.ExifData.Date, ParseExifDateTime("2011:07:09 10:20:30"));
        EXPECT_EQ(meta.ExifData.Orientation, 0);
        EXPECT_EQ(meta.ExifData.OrgOrientation, c.orientation);
    }
}

// A raw file's ready thumbnail stands upright too: for .NEF, .CR2 and .DNG the first picture
// read as TIFF (turned by its directory's orientation), for the others the one LibRaw finds.
TEST_F(IEMLoaderTest, RawThumbnailsComeUpright)
{
    fixtures::TRawFixture f;
    f.Orientation = 6;
    f.ThumbWidth = 12;
    f.ThumbHeight = 8;
    for (const char* name : { "t.dng", "t.arw", "t.PEF" }) {
        TBitmap32 b;
        ASSERT_EQ(loader.LoadBitmapFromFile(&b, Raw(name, f), LM_EXCLUSIVE_THUMBNAIL), LOAD_SUCCESS)
            << name;
        EXPECT_EQ(b.Width(), 8) << name;
        EXPECT_EQ(b.Height(), 12) << name;
    }
}

TEST_F(IEMLoaderTest, OrientationAloneIsNotServed)
{
    const std::string dng = Raw("p.dng");
    TTeskMetaData meta;
    TMetaDataType wanted;
    wanted.Include(mtOrientation);
    loader.LoadMetaDataFromFile(&meta, dng, wanted);
    EXPECT_TRUE(wanted.Contains(mtOrientation));
}

TEST_F(IEMLoaderTest, ReadyThumbnails)
{
    // .NEF, .CR2 and .DNG: the file's first picture read as TIFF.
    TBitmap32 first(6, 4);
    first.Clear(0xFF102030u);
    std::string tiff, error;
    ASSERT_TRUE(codec::EncodeTiff(first, -1, {}, tiff, error));
    TBitmap32 b;
    ASSERT_EQ(
        loader.LoadBitmapFromFile(&b, Write("p.NEF", tiff), LM_EXCLUSIVE_THUMBNAIL), LOAD_SUCCESS);
    EXPECT_EQ(b.Width(), 6);
    EXPECT_EQ(b.Pixel(5, 3), 0xFF102030u);

    // A JPEG: its embedded EXIF thumbnail, and nothing when it has none.
    const std::string ppm = Write("source.ppm", PatternPpm(64, 48));
    const std::string big = Path("big.jpg"), small = Path("small.jpg");
    Run("gm convert " + ppm + " " + big);
    Run("gm convert " + ppm + " -resize 16x12 " + small);
    const std::string plain = Write("plain.jpg", Read(big));
    EXPECT_EQ(loader.LoadBitmapFromFile(&b, plain, LM_EXCLUSIVE_THUMBNAIL), LOAD_ERROR);
    Run("exiftool -overwrite_original -Model=Test \"-ThumbnailImage<=" + small + "\" " + big);
    ASSERT_EQ(loader.LoadBitmapFromFile(&b, big, LM_EXCLUSIVE_THUMBNAIL), LOAD_SUCCESS);
    EXPECT_EQ(b.Width(), 16);
    EXPECT_EQ(b.Height(), 12);
}

// A picture's size comes from its header, without decoding it: a file cut short after its
// header (which no decoder would read) still tells it, as GraphicsMagick tells the whole one.
TEST_F(IEMLoaderTest, SizesComeFromTheHeaderAlone)
{
    const std::string ppm = Write("source.ppm", PatternPpm(37, 23));
    for (const char* ext : { ".psd", ".pcx", ".tga", ".ppm", ".pgm", ".pbm" }) {
        const std::string whole = Path(std::string("whole") + ext);
        Run("gm convert " + ppm + " " + whole);
        const std::string bytes = Read(whole);
        const std::string cut = Write(std::string("cut") + ext,
            bytes.substr(0, std::min<std::size_t>(200, bytes.size() - 20)));
        // Named as this loader takes them (PGM and PBM under the name of PPM).
        const std::string name
            = std::string(ext) == ".pgm" || std::string(ext) == ".pbm" ? ".ppm" : ext;
        for (const std::string& file : { whole, cut }) {
            const std::string named = Path("named" + name);
            fs::copy_file(file, named, fs::copy_options::overwrite_existing);
            TTeskMetaData meta;
            TMetaDataType wanted { mtImage };
            loader.LoadMetaDataFromFile(&meta, named, wanted);
            EXPECT_FALSE(wanted.Contains(mtImage)) << file;
            EXPECT_EQ(meta.ImageData.Width, 37) << file;
            EXPECT_EQ(meta.ImageData.Height, 23) << file;
        }
        TBitmap32 b;
        EXPECT_NE(loader.LoadBitmapFromFile(&b, Path("named" + name), LM_PREVIEW), LOAD_SUCCESS)
            << ext << ": the cut file is not a picture";
    }
}

// A TIFF's tags and size are read from its directories wherever they lie: GraphicsMagick
// writes them after the picture data and libtiff's tiffset rewrites them at the end again.
// The picture comes upright (orientation 6 turned), so its metadata says 0 is left to turn,
// and the main directory's layout tags are not kept for a JPEG written from it.
TEST_F(IEMLoaderTest, TiffMetadataIsReadWhereverItLies)
{
    const std::string ppm = Write("source.ppm", PatternPpm(200, 150));
    const std::string tif = Path("p.tif");
    Run("gm convert " + ppm + " -compress None -orient RightTop " + tif);
    Run("tiffset -s 271 Camerist " + tif);
    Run("tiffset -s 272 'Model 7' " + tif);
    Run("tiffset -s 306 '2011:07:09 10:20:30' " + tif);
    const std::string bytes = Read(tif);
    const std::uint32_t ifd0 = std::uint8_t(bytes[4]) | std::uint8_t(bytes[5]) << 8
        | std::uint8_t(bytes[6]) << 16 | std::uint32_t(std::uint8_t(bytes[7])) << 24;
    ASSERT_GT(ifd0, 65536u) << "the fixture's directory should lie behind its picture data";

    TTeskMetaData meta;
    TMetaDataType wanted { mtImage, mtExif };
    loader.LoadMetaDataFromFile(&meta, tif, wanted);
    EXPECT_TRUE(wanted.Empty());
    EXPECT_EQ(meta.ImageData.Width, 150);
    EXPECT_EQ(meta.ImageData.Height, 200);
    EXPECT_TRUE(meta.HasEXIF);
    EXPECT_EQ(meta.ExifData.CameraModel, "Model 7");
    EXPECT_EQ(meta.ExifData.Date, ParseExifDateTime("2011:07:09 10:20:30"));
    EXPECT_EQ(meta.ExifData.Orientation, 0);
    EXPECT_EQ(meta.ExifData.OrgOrientation, 6);
    EXPECT_NE(meta.ExifList.GetTagById(TExifIfd::Primary, 0x010F), nullptr);
    EXPECT_EQ(meta.ExifList.GetTagById(TExifIfd::Primary, 0x0111), nullptr); // strip offsets
    EXPECT_EQ(meta.ExifList.GetTagById(TExifIfd::Primary, 0x0102), nullptr); // bits a sample
    TBitmap32 b;
    ASSERT_EQ(loader.LoadBitmapFromFile(&b, tif, LM_PREVIEW), LOAD_SUCCESS);
    EXPECT_EQ(b.Width(), 150);
    EXPECT_EQ(b.Height(), 200);
    // The stored top-left pixel shows at the top right.
    EXPECT_EQ(b.Pixel(149, 0), PatternPixel(0, 0));
}

TEST_F(IEMLoaderTest, ExifValuesAndTheirTexts)
{
    const std::string ppm = Write("source.ppm", PatternPpm(8, 8));
    const std::string jpg = Path("p.jpg");
    Run("gm convert " + ppm + " " + jpg);
    Run("exiftool -overwrite_original -n -Model=Cam -Artist=Ann -SubjectDistanceRange=2 "
        "-SceneCaptureType=3 -Sharpness=1 -Saturation=2 -WhiteBalance=1 -FNumber=2.8 "
        "-ISO=400 -Orientation=8 \"-DateTimeOriginal=2011:07:09 10:20:30\" "
        + jpg);
    TTeskMetaData meta;
    meta.ExifData.Date = 5; // not in the file: kept
    TMetaDataType wanted;
    wanted.Include(mtExif);
    loader.LoadMetaDataFromFile(&meta, jpg, wanted);
    const TExifData& e = meta.ExifData;
    EXPECT_TRUE(meta.HasEXIF);
    EXPECT_EQ(e.CameraModel, "Cam");
    EXPECT_EQ(e.Artist, "Ann");
    EXPECT_EQ(e.SubjectDistanceRange, "Close");
    EXPECT_EQ(e.SceneCapture, "Night Scene");
    EXPECT_EQ(e.Sharpness, "Soft");
    EXPECT_EQ(e.Saturation, "High");
    EXPECT_EQ(e.WhiteBalance, "Manual");
    EXPECT_DOUBLE_EQ(e.FNumber, 2.8);
    EXPECT_EQ(e.IsoSpeed, 400);
    EXPECT_EQ(e.Orientation, 8);
    EXPECT_EQ(e.DateOriginal, ParseExifDateTime("2011:07:09 10:20:30"));
    EXPECT_EQ(e.Date, 5);
}

// The catch-all reader is asked for the format the name gives and nothing else: a drawing
// script named like a medical picture is not run.
TEST_F(IEMLoaderTest, CatchAllReadsOnlyTheNamedFormat)
{
    const std::string ppm = Write("source.ppm", PatternPpm(40, 30));
    const std::string pcd = Path("p.pcd");
    Run("gm convert " + ppm + " " + pcd);
    TBitmap32 b;
    ASSERT_EQ(loader.LoadBitmapFromFile(&b, pcd, LM_PREVIEW), LOAD_SUCCESS);
    EXPECT_GT(b.Width(), 0);
    const std::string script = Write("drawing.dcm",
        "push graphic-context\nviewbox 0 0 8 8\nfill red\nrectangle 0 0 8 8\npop "
        "graphic-context\n");
    EXPECT_EQ(loader.LoadBitmapFromFile(&b, script, LM_PREVIEW), LOAD_ERROR);
    const std::string svg = Write("drawing.pcd",
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"8\" height=\"8\"><rect width=\"8\" "
        "height=\"8\" fill=\"red\"/></svg>");
    EXPECT_EQ(loader.LoadBitmapFromFile(&b, svg, LM_PREVIEW), LOAD_ERROR);
}

TEST_F(IEMLoaderTest, DamagedRawAndEmptyFilesFail)
{
    const std::string bytes = Read(Raw("p.dng"));
    for (std::size_t cut : { std::size_t(0), std::size_t(8), std::size_t(100), bytes.size() / 2 }) {
        TBitmap32 b;
        EXPECT_NE(
            loader.LoadBitmapFromFile(&b, Write("cut.nef", bytes.substr(0, cut)), LM_FULLVIEW),
            LOAD_SUCCESS)
            << cut;
        TTeskMetaData meta;
        TMetaDataType wanted;
        wanted.Include(mtImage);
        wanted.Include(mtExif);
        loader.LoadMetaDataFromFile(&meta, Path("cut.nef"), wanted);
    }
}
