#include "U_IEMLoader.h"

#include <gtest/gtest.h>
#include <unistd.h>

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
             "a.mos", "a.tga", "a.jpeg", "a.ppm" })
        EXPECT_TRUE(loader.IsValidFormat(name)) << name;
    for (const char* name : { "a.pgm", "a.webp", "a.sgi", "a" })
        EXPECT_FALSE(loader.IsValidFormat(name)) << name;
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

// Raw files develop at half size except for the full view; only .CR2 files come upright, so
// their orientation says 0, and every other raw file is turned by the loader list.
TEST_F(IEMLoaderTest, RawFilesByModeAndOrientation)
{
    fixtures::TRawFixture f;
    f.Orientation = 6;
    const std::string dng = Raw("p.dng", f);
    struct Case {
        E_LOAD_MODE mode;
        int width, height;
    } cases[] = { { LM_FULLVIEW, 34, 26 }, { LM_PREVIEW, 17, 13 }, { LM_THUMBNAIL, 17, 13 } };
    for (const Case& c : cases) {
        TBitmap32 b;
        ASSERT_EQ(loader.LoadBitmapFromFile(&b, dng, c.mode), LOAD_SUCCESS) << int(c.mode);
        EXPECT_EQ(b.Width(), c.width) << int(c.mode);
        EXPECT_EQ(b.Height(), c.height) << int(c.mode);
    }
    TBitmap32 b;
    ASSERT_EQ(loader.LoadBitmapFromFile(&b, dng, LM_FULLVIEW), LOAD_SUCCESS);
    // Bright left half, dark right half.
    EXPECT_GT(b.Pixel(2, 13) & 0xFF, b.Pixel(31, 13) & 0xFF);

    TTeskMetaData meta;
    TMetaDataType wanted;
    wanted.Include(mtImage);
    wanted.Include(mtExif);
    EXPECT_EQ(loader.LoadMetaDataFromFile(&meta, dng, wanted), LOAD_ERROR);
    EXPECT_FALSE(wanted.Contains(mtImage));
    EXPECT_FALSE(wanted.Contains(mtExif));
    EXPECT_EQ(meta.ImageData.Width, 34);
    EXPECT_EQ(meta.ImageData.Height, 26);
    EXPECT_TRUE(meta.HasEXIF);
    EXPECT_EQ(meta.ExifData.CameraModel, "Canon EOS Test");
    EXPECT_EQ(meta.ExifData.Date, ParseExifDateTime("2011:07:09 10:20:30"));
    EXPECT_EQ(meta.ExifData.Orientation, 6);
    EXPECT_EQ(meta.ExifData.OrgOrientation, 6);

    const std::string cr2 = Raw("p.cr2", f);
    ASSERT_EQ(loader.LoadBitmapFromFile(&b, cr2, LM_FULLVIEW), LOAD_SUCCESS);
    EXPECT_EQ(b.Width(), 26);
    EXPECT_EQ(b.Height(), 34);
    TTeskMetaData cr2Meta;
    wanted.Include(mtImage);
    wanted.Include(mtExif);
    loader.LoadMetaDataFromFile(&cr2Meta, cr2, wanted);
    EXPECT_EQ(cr2Meta.ExifData.Orientation, 0);
    EXPECT_EQ(cr2Meta.ExifData.OrgOrientation, 6);
    EXPECT_EQ(cr2Meta.ImageData.Width, 26);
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
