/*
 * Tests the Canon raw loader on two levels. The CanonPixels tests call the helpers behind it
 * directly, with pixels and property bytes made by hand, and need neither a file nor the SDK. The
 * CanonLoaderTest tests write small raw files with WriteRawFixture, load them through
 * TTeskCanonLoader and check result codes, sizes, pixels and metadata. Whether the SDK can be
 * found is state of the whole process: Restart changes it, and TearDown puts the usual install
 * back, so no test hands a missing SDK on to the next.
 */
#include "U_CanonLoader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "CanonSdk.h"
#include "RawFixtures.h"
#include "U_Bitmap32.h"

namespace fs = std::filesystem;

namespace {

// googletest builds a new object for each test, so the loader and the directory start afresh,
// while the SDK state set through Restart outlives the object.
class CanonLoaderTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps runs going on side by side apart. Tests of one process share the
        // path in turn, which works because TearDown removes the directory.
        dir = fs::temp_directory_path() / ("albarix-canon-" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override
    {
        fs::remove_all(dir);
        // TearDown runs even when a test stopped at a failed ASSERT, so the SDK comes back after a
        // test that had taken it away.
        Restart(canonsdk::TCanonSdkInstall::Beside);
    }
    static void Restart(canonsdk::TCanonSdkInstall install)
    {
        // The install changes only while the loader is shut down, so that the start-up that
        // follows looks for the new one.
        CanonLoaderDone();
        canonsdk::SetCanonSdkInstall(install);
        CanonLoaderInit();
    }
    std::string Raw(const std::string& name, const fixtures::TRawFixture& f = {})
    {
        // An ASSERT is not possible in a function that returns a value, so after a failed write
        // the path is still returned and the load that follows fails too. A name used again
        // overwrites the earlier file.
        const std::string path = (dir / name).string();
        EXPECT_TRUE(fixtures::WriteRawFixture(path, f));
        return path;
    }
    TTeskCanonLoader loader;
    fs::path dir;
};

} // namespace

// Every orientation against the table of where source pixel (x, y) goes, 8 and 16 bits.
TEST(CanonPixels, OrientedCopyFollowsTheTable)
{
    const int w = 3, h = 2;
    // Orientation 2, a mirror image in EXIF, is expected to come out unflipped, just like 1; only
    // turns are carried out. For 6 the sides swap and source (0, 0) goes to (1, 0).
    struct Case {
        int orientation;
        int width, height;
        std::pair<int, int> (*to)(int x, int y);
    } cases[] = {
        { 1, 3, 2, [](int x, int y) { return std::make_pair(x, y); } },
        { 2, 3, 2, [](int x, int y) { return std::make_pair(x, y); } },
        { 3, 3, 2, [](int x, int y) { return std::make_pair(3 - 1 - x, 2 - 1 - y); } },
        { 6, 2, 3, [](int x, int y) { return std::make_pair(2 - 1 - y, x); } },
        { 8, 2, 3, [](int x, int y) { return std::make_pair(y, 3 - 1 - x); } },
    };
    for (unsigned bytes : { 3u, 6u }) {
        std::vector<std::uint8_t> pixels;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int s = 0; s < 3; ++s) {
                    // No two samples are equal: source pixel (2, 1) has index 5, so its red, green
                    // and blue are 50, 51 and 52.
                    const std::uint8_t v = std::uint8_t(10 * (y * w + x) + s);
                    // The low byte comes first in each 16-bit sample. 0x77 is 119, above the
                    // largest sample 52, so taking the wrong byte would show.
                    if (bytes == 6)
                        pixels.push_back(0x77); // the low byte is dropped
                    pixels.push_back(v);
                }
        for (const Case& c : cases) {
            TBitmap32 b;
            ASSERT_TRUE(canonloader::CopyOriented(pixels.data(), w, h, bytes, c.orientation, b));
            ASSERT_EQ(b.Width(), c.width) << c.orientation;
            ASSERT_EQ(b.Height(), c.height) << c.orientation;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    // The samples arrive as red, green, blue and are packed below an opaque alpha:
                    // v = 50 gives 0xFF323334.
                    const unsigned v = unsigned(10 * (y * w + x));
                    const auto [dx, dy] = c.to(x, y);
                    EXPECT_EQ(b.Pixel(dx, dy), 0xFF000000u | v << 16 | (v + 1) << 8 | (v + 2))
                        << "orientation " << c.orientation << " bytes " << bytes;
                }
        }
    }
}

TEST(CanonPixels, PropertiesBecomeTagsByDataType)
{
    // Property data comes as untyped bytes, so the numbers are laid out as 4-byte words in the
    // machine's own order; a std::string can hold their zero bytes.
    auto bytesOf = [](std::initializer_list<std::uint32_t> values) {
        std::string out;
        for (std::uint32_t v : values)
            out.append(reinterpret_cast<const char*>(&v), 4);
        return out;
    };
    // The explicit length 11 keeps the zero and the junk behind it in the input, and the text has
    // to end at that zero. Type 8 is read as signed, so 0xFFFFFFFF becomes -1. Values of id 276
    // are mapped, not copied: 130 becomes 2 and 131 becomes 1. Of the four numbers of type 37 the
    // first two make the fraction.
    struct Case {
        std::uint32_t id, type;
        std::string bytes;
        TExifTagType tagType;
        TExifValue value;
    } cases[] = {
        { 2, 2, std::string("EOS 5D\0junk", 11), ettASCII, std::string("EOS 5D") },
        { 2, 2, std::string(300, 'a'), ettASCII, std::string(256, 'a') },
        { 262, 8, bytesOf({ 0xFFFFFFFFu }), ettShort, std::int64_t { -1 } },
        { 1026, 9, bytesOf({ 400 }), ettShort, std::int64_t { 400 } },
        { 276, 9, bytesOf({ 129 }), ettShort, std::int64_t { 0 } },
        { 276, 9, bytesOf({ 130 }), ettShort, std::int64_t { 2 } },
        { 276, 9, bytesOf({ 131 }), ettShort, std::int64_t { 1 } },
        { 276, 9, bytesOf({ 135 }), ettShort, std::int64_t { 0 } },
        { 1029, 20, bytesOf({ 28, 10 }), ettRational, std::vector<std::int32_t> { 28, 10 } },
        { 1033, 37, bytesOf({ 50, 1, 70, 1 }), ettRational, std::vector<std::int32_t> { 50, 1 } },
        // Camera dates come zero-padded, the way EXIF dates are written and read back.
        { 6, 23, bytesOf({ 2011, 7, 9, 8, 5, 3, 0 }), ettASCII,
            std::string("2011:07:09 08:05:03") },
    };
    for (const Case& c : cases) {
        TExifTag tag;
        // The same tag id 999 goes in for each row, so the differences can come only from property
        // id, type and bytes.
        ASSERT_TRUE(canonloader::PropertyToTag(c.id, c.type, c.bytes, 999, tag)) << c.id;
        EXPECT_EQ(tag.TagType, c.tagType) << c.id;
        EXPECT_TRUE(tag.Value == c.value) << c.id << " " << c.bytes.size();
        // Length counts the bytes that came in, not those kept: 11 for the text that ends after 6
        // characters, 300 for the one cut to 256.
        EXPECT_EQ(tag.Length, std::int32_t(c.bytes.size()));
    }
    TExifTag tag;
    EXPECT_FALSE(canonloader::PropertyToTag(5, 1, "x", 271, tag)); // a type with no tag
    EXPECT_FALSE(canonloader::PropertyToTag(1029, 20, "abc", 33437, tag)); // cut short
}

TEST(CanonPixels, TagsSetTheFieldsOfTheirRows)
{
    // Fills in only the id and the value, so the fields checked below have to be set from these
    // two.
    auto tag = [](std::int32_t id, TExifValue value) {
        TExifTag t;
        t.TagId = id;
        t.Value = std::move(value);
        return t;
    };
    TTeskMetaData meta;
    // A reference into meta, so it shows what each call changes; values from earlier calls stay in
    // place.
    const TExifData& e = meta.ExifData;
    canonloader::ApplyPropertyTag(meta, tag(272, std::string("EOS 5D")));
    EXPECT_EQ(e.CameraModel, "Canon EOS 5D");
    canonloader::ApplyPropertyTag(meta, tag(36867, std::string("2011:07:09 10:20:30")));
    EXPECT_EQ(e.DateOriginal, ExifDateToDateTime("2011:07:09 10:20:30"));
    canonloader::ApplyPropertyTag(meta, tag(33437, std::vector<std::int32_t> { 28, 10 }));
    EXPECT_DOUBLE_EQ(e.FNumber, 2.8);
    canonloader::ApplyPropertyTag(meta, tag(274, std::int64_t { 6 }));
    EXPECT_EQ(e.OrgOrientation, 6);
    // The rows run in order on one meta: Manual is set first, and the 0 after it has to write Auto
    // over it. The member pointer names the text field to compare.
    struct TextCase {
        std::int32_t id;
        std::int64_t value;
        const std::string TExifData::*field;
        const char* expected;
    } texts[] = {
        { 41987, 1, &TExifData::WhiteBalance, "Manual" },
        { 41987, 0, &TExifData::WhiteBalance, "Auto" },
        { 41987, 7, &TExifData::WhiteBalance, "Auto" },
        { 41990, 1, &TExifData::SceneCapture, "Landscape" },
        { 41990, 2, &TExifData::SceneCapture, "Portrait" },
        { 41990, 3, &TExifData::SceneCapture, "Night Scene" },
        { 41990, 0, &TExifData::SceneCapture, "Standard" },
    };
    for (const TextCase& c : texts) {
        canonloader::ApplyPropertyTag(meta, tag(c.id, c.value));
        EXPECT_EQ(e.*c.field, c.expected) << c.id << " " << c.value;
    }
    canonloader::ApplyPropertyTag(meta, tag(37385, std::int64_t { 1 }));
    EXPECT_TRUE(e.Flash);
    // 2 is not zero and still means no flash, so a plain test for non-zero would be wrong; in EXIF
    // the lowest bit says whether the flash fired.
    canonloader::ApplyPropertyTag(meta, tag(37385, std::int64_t { 2 }));
    EXPECT_FALSE(e.Flash);
}

TEST_F(CanonLoaderTest, PreviewComesUprightAndMetadataSaysSo)
{
    ASSERT_TRUE(CanonSdkAvailable());
    fixtures::TRawFixture f;
    f.Orientation = 6;
    const std::string cr2 = Raw("p.CR2", f);
    TBitmap32 b;
    ASSERT_EQ(loader.LoadBitmapFromFile(&b, cr2, LM_PREVIEW), LOAD_SUCCESS);
    // The preview has half the sensor's size, 17 x 13, and the quarter turn for orientation 6
    // swaps the sides.
    EXPECT_EQ(b.Width(), 13);
    EXPECT_EQ(b.Height(), 17);
    TTeskMetaData meta;
    meta.ExifData.LensName = "kept";
    // The set goes in as a request and comes back holding what was not delivered. It ends up empty
    // here although the result is LOAD_INCOMPLETE, so the set tells what is left to fetch.
    TMetaDataType wanted { mtSystem, mtImage, mtExif, mtOrientation };
    EXPECT_EQ(loader.LoadMetaDataFromFile(&meta, cr2, wanted), LOAD_INCOMPLETE);
    EXPECT_TRUE(wanted.Empty());
    // The pixels are already upright, so Orientation asks for no turn and the camera's 6 is kept
    // apart in OrgOrientation. A 6 in both would have the picture turned twice.
    EXPECT_EQ(meta.ExifData.Orientation, 0);
    EXPECT_EQ(meta.ExifData.OrgOrientation, 6);
    EXPECT_EQ(OrientationTurn(meta.ExifData.Orientation, b.Width(), b.Height()), 0);
    // The image size stays that of the sensor, 34 x 26, and does not follow the turned preview.
    EXPECT_EQ(meta.ImageData.Width, 34);
    EXPECT_EQ(meta.ImageData.Height, 26);
    EXPECT_EQ(meta.ExifData.CameraModel, "Canon EOS Test");
    EXPECT_EQ(meta.ExifData.LensName, "kept"); // the camera wrote no lens name
    EXPECT_TRUE(meta.HasEXIF);
    // Tag 306 is the TIFF date and time. It is delivered twice, as the camera's text in the tag
    // list and parsed in ExifData.Date.
    const TExifTag* date = meta.ExifList.GetTagById(TExifIfd::Primary, 306);
    ASSERT_NE(date, nullptr);
    EXPECT_TRUE(date->Value == TExifValue(std::string("2011:07:09 10:20:30")));
    EXPECT_EQ(meta.ExifData.Date, ExifDateToDateTime("2011:07:09 10:20:30"));
    EXPECT_NE(meta.ExifList.GetTagById(TExifIfd::Primary, 271), nullptr);
}

// The full view comes in four bands of 16-bit rows; a height that is no multiple of 4 still
// fills every row.
TEST_F(CanonLoaderTest, FullViewBandsFillEveryRow)
{
    for (int orientation : { 1, 6 }) {
        fixtures::TRawFixture f;
        f.Orientation = orientation;
        // 26 is 4 * 6 + 2, so four bands of 6 rows would cover just 24 and leave the last two
        // empty.
        f.Height = 26;
        TBitmap32 b;
        ASSERT_EQ(loader.LoadBitmapFromFile(&b, Raw("full.cr2", f), LM_FULLVIEW), LOAD_SUCCESS);
        const bool turned = orientation == 6;
        ASSERT_EQ(b.Width(), turned ? 26 : 34);
        ASSERT_EQ(b.Height(), turned ? 34 : 26);
        // A new bitmap is zeroed, so alpha 0xFF proves that a pixel was written; a row left out
        // would read 0.
        for (int y = 0; y < b.Height(); ++y)
            for (int x = 0; x < b.Width(); ++x)
                ASSERT_EQ(b.Pixel(x, y) >> 24, 0xFFu) << x << "," << y;
        // The bright left half of the sensor: on the left, or on top once turned.
        const TColor32 bright = turned ? b.Pixel(13, 2) : b.Pixel(2, 13);
        // Both probes lie far from the step at sensor column 17, where developing mixes
        // neighbouring photosites. Once turned, sensor (x, y) lies at (25 - y, x), so (13, 31)
        // shows sensor column 31.
        const TColor32 dark = turned ? b.Pixel(13, 31) : b.Pixel(31, 13);
        EXPECT_GT(bright & 0xFF, dark & 0xFF) << orientation;
    }
}

TEST_F(CanonLoaderTest, ReadyThumbnailsUpTo256Pixels)
{
    // A side of 256 still passes. The limit concerns the exclusive mode: the same 320 x 240
    // thumbnail is refused there and delivered at full size in LM_THUMBNAIL.
    struct Case {
        int width, height;
        E_LOAD_MODE mode;
        E_LOAD_RESULT result;
    } cases[] = {
        { 160, 120, LM_EXCLUSIVE_THUMBNAIL, LOAD_SUCCESS },
        { 256, 256, LM_EXCLUSIVE_THUMBNAIL, LOAD_SUCCESS },
        { 320, 240, LM_EXCLUSIVE_THUMBNAIL, LOAD_ERROR }, { 320, 240, LM_THUMBNAIL, LOAD_SUCCESS },
        { 0, 0, LM_EXCLUSIVE_THUMBNAIL, LOAD_ERROR }, // none in the file
    };
    for (const Case& c : cases) {
        fixtures::TRawFixture f;
        f.ThumbWidth = c.width;
        f.ThumbHeight = c.height;
        TBitmap32 b;
        EXPECT_EQ(loader.LoadBitmapFromFile(&b, Raw("t.cr2", f), c.mode), c.result)
            << c.width << " " << int(c.mode);
        if (c.result == LOAD_SUCCESS) {
            EXPECT_EQ(b.Width(), c.width);
            EXPECT_EQ(b.Height(), c.height);
        }
    }
}

TEST_F(CanonLoaderTest, DamagedFilesFail)
{
    const std::string path = Raw("p.cr2");
    std::string bytes;
    {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    // The cuts go from an empty file, over little more than the 8-byte TIFF header, to a file that
    // lacks just its last 100 bytes.
    for (std::size_t cut :
        { std::size_t(0), std::size_t(10), std::size_t(200), bytes.size() - 100 }) {
        // The stream is a temporary that closes at the end of the statement, so the bytes are on
        // file before the loader opens it.
        std::ofstream((dir / "cut.cr2").string(), std::ios::binary)
            .write(bytes.data(), std::streamsize(cut));
        TBitmap32 b;
        EXPECT_EQ(loader.LoadBitmapFromFile(&b, (dir / "cut.cr2").string(), LM_PREVIEW), LOAD_ERROR)
            << cut;
        TTeskMetaData meta;
        TMetaDataType wanted { mtImage, mtExif };
        // The result is left open here; the call only has to come back from a damaged file without
        // throwing.
        loader.LoadMetaDataFromFile(&meta, (dir / "cut.cr2").string(), wanted);
    }
    TBitmap32 b;
    EXPECT_EQ(
        loader.LoadBitmapFromFile(&b, (dir / "missing.cr2").string(), LM_PREVIEW), LOAD_ERROR);
}

// Without the SDK (not installed, or there but impossible to load) every request fails and
// only the file's directory data is delivered; the program starts either way.
TEST_F(CanonLoaderTest, WithoutTheSdkEveryRequestFails)
{
    const std::string cr2 = Raw("p.cr2");
    for (auto install :
        { canonsdk::TCanonSdkInstall::Absent, canonsdk::TCanonSdkInstall::Broken }) {
        ASSERT_NO_THROW(Restart(install));
        EXPECT_FALSE(CanonSdkAvailable());
        TBitmap32 b;
        for (E_LOAD_MODE mode : { LM_FULLVIEW, LM_PREVIEW, LM_EXCLUSIVE_THUMBNAIL })
            EXPECT_EQ(loader.LoadBitmapFromFile(&b, cr2, mode), LOAD_ERROR);
        TTeskMetaData meta;
        TMetaDataType wanted { mtSystem, mtImage, mtExif };
        EXPECT_EQ(loader.LoadMetaDataFromFile(&meta, cr2, wanted), LOAD_ERROR);
        // What was delivered leaves the set even when the result is LOAD_ERROR: mtSystem is gone,
        // and the two kinds that need the SDK remain.
        EXPECT_TRUE(wanted == (TMetaDataType { mtImage, mtExif }));
    }
    // The SDK has to be found again in the same process after two starts without it.
    Restart(canonsdk::TCanonSdkInstall::Beside);
    EXPECT_TRUE(CanonSdkAvailable());
}
