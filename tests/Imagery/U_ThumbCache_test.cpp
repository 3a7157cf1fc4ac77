#include "U_ThumbCache.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>

#include "CacheTag.h"
#include "MetaDataFixtures.h"
#include "PictureCodecs.h"
#include "StrUtils.h"
#include "U_Bitmap32.h"
#include "U_GDIPLoader.h"
#include "U_TeskResampler.h"

namespace fs = std::filesystem;

namespace {

// Left half red, right half blue: where the red half ends up shows how a picture was turned.
struct Halves : TBitmap32 {
    Halves(int w, int h)
        : TBitmap32(w, h)
    {
        FillRect(0, 0, w / 2, h, 0xFFFF0000u);
        FillRect(w / 2, 0, w, h, 0xFF0000FFu);
    }
};

bool Reddish(TColor32 c)
{
    return ((c >> 16) & 0xFF) > 200 && (c & 0xFF) < 60;
}

// A provider that hands out one fixed picture for every file, counting its calls.
struct FixedProvider : thumbs::TShellThumbProvider {
    mutable int calls = 0;
    bool Extract(TBitmap32& bitmap, const std::string&) const override
    {
        ++calls;
        return bitmap.SetSize(7, 5);
    }
};

class ThumbCacheTest : public testing::Test {
protected:
    void SetUp() override
    {
        savedThumbPath = ThumbPath;
        savedThumbExt = ThumbExt;
        ThumbPath = tmp.File("cache/");
        ThumbExt = ".JPG";
        ShellThumbCache()->SetProvider(thumbs::NullThumbProvider());
    }
    void TearDown() override
    {
        ThumbPath = savedThumbPath;
        ThumbExt = savedThumbExt;
        ShellThumbCache()->SetProvider(thumbs::FreedesktopThumbProvider());
    }
    // Writes a JPEG of the bitmap, with the EXIF orientation when one is given.
    std::string Picture(const std::string& name, const TBitmap32& bitmap,
        std::optional<int> orientation = std::nullopt)
    {
        TTeskMetaData meta;
        if (orientation) {
            meta.HasEXIF = true;
            TExifTag& tag = meta.ExifList.Add();
            tag.Ifd = TExifIfd::Primary;
            tag.TagId = 0x0112;
            tag.TagType = ettShort;
            tag.Value = std::int64_t { *orientation };
            tag.Length = 2;
            meta.ExifData.Orientation = *orientation;
        }
        TPictureStream jpeg;
        EXPECT_EQ(TTeskGDIPLoader().SaveToJpgStream(bitmap, &meta, jpeg, 90, -1), LOAD_SUCCESS);
        const std::string file = tmp.File(name);
        EXPECT_TRUE(fixtures::WriteFile(file, jpeg));
        return file;
    }
    fixtures::TempDir tmp;
    std::string savedThumbPath, savedThumbExt;
};

} // namespace

TEST_F(ThumbCacheTest, CacheFileNames)
{
    struct Case {
        const char* path;
        const char* name; // after ThumbPath; null: no cache file
    } cases[] = {
        { "/home/ann/Photos/a.jpg", "home/ann/Photos/a.jpg.JPG" },
        { "//home/ann/b.png", "home/ann/b.png.JPG" },
        { "C:\\Photos\\a.jpg", "C/Photos/a.jpg.JPG" },
        { "d:\\x\\12:30.jpg", "d/x/12:30.jpg.JPG" },
        { "\\\\srv\\share\\b.png", "UNC/srv/share/b.png.JPG" },
        { "pics\\a.jpg", nullptr },
        { "pics/a.jpg", nullptr },
        { "12:30.jpg", nullptr },
        { "", nullptr },
        { "/", nullptr },
        // Names that would reach outside the cache folder get none.
        { "/home/ann/../../etc/passwd", nullptr },
        { "/home/./ann/a.jpg", nullptr },
        { "/..", nullptr },
        { "C:\\Photos\\..\\..\\..\\etc\\x.jpg", nullptr },
        { "C:\\Photos/../x.jpg", nullptr },
        { "\\\\srv\\..\\..\\x.jpg", nullptr },
        // On Linux a backslash is part of a name, not a separator.
        { "/home/ann/a\\..\\b.jpg", "home/ann/a\\..\\b.jpg.JPG" },
        { "/home/ann/..a.jpg", "home/ann/..a.jpg.JPG" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(ThumbFileName(c.path), c.name ? ThumbPath + c.name : "") << c.path;
    ThumbExt = "/../../x";
    EXPECT_EQ(ThumbFileName("/home/ann/a.jpg"), "");
}

// Names the file system would refuse once the cache's extension is added: each gets a cache
// name it takes, of its own, in the picture's cache folder while that folder fits.
TEST_F(ThumbCacheTest, NamesNearTheLengthLimitGetCacheNamesThatFit)
{
    const std::string e2 = "\xC3\xA9"; // two bytes
    const std::string e3 = "\xE2\x82\xAC"; // three bytes
    std::string twoByteName, threeByteName;
    for (int i = 0; i < 125; ++i)
        twoByteName += e2;
    for (int i = 0; i < 83; ++i)
        threeByteName += e3;
    const std::string deep = "/" + std::string(200, 'd') + "/" + std::string(200, 'd');
    // Folders whose cache path would pass the system's limit on a whole path.
    std::string longPath;
    while (longPath.size() < PATH_MAX - 10)
        longPath += "/" + std::string(250, 'p');
    struct Case {
        std::string path;
        bool sameFolder; // the cache name stays in the picture's own cache folder
    } cases[] = {
        { "/pics/" + std::string(251, 'a') + ".jpg", true }, // 255 bytes
        { "/pics/" + std::string(251, 'a') + ".JPG", true }, // differs only in case
        { "/pics/" + std::string(250, 'a') + "b.jpg", true }, // differs only inside the cut
        { "/pics/" + twoByteName + ".jpg", true }, // 254 bytes, 125 characters
        { "/pics/" + threeByteName + ".jpg", true }, // 253 bytes
        { deep + "/" + std::string(252, 'c') + ".jpg", true },
        { "C:\\" + std::string(100, 'w') + twoByteName + "\\a.jpg", false }, // 350 bytes
        { longPath + "/a.jpg", false },
    };
    std::set<std::string> names;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.substr(0, 60));
        const std::string name = ThumbFileName(c.path);
        ASSERT_FALSE(name.empty());
        EXPECT_TRUE(names.insert(name).second) << "the same cache name twice";
        EXPECT_EQ(name.rfind(ThumbPath, 0), 0u);
        EXPECT_LE(name.size(), std::size_t(PATH_MAX - 1));
        for (const auto& part : fs::path(name.substr(ThumbPath.size())))
            EXPECT_LE(part.native().size(), std::size_t(NAME_MAX)) << part;
        EXPECT_TRUE(fs::path(name).filename().native().ends_with(".JPG"));
        EXPECT_EQ(platform::RepairUtf8(name), name) << "a character cut in two";
        if (c.sameFolder)
            EXPECT_EQ(
                fs::path(name).parent_path(), fs::path(ThumbPath + c.path.substr(1)).parent_path());
    }
    // The longest name that fits keeps the name every version gave it.
    const std::string fits = "/pics/" + std::string(247, 'a') + ".jpg";
    EXPECT_EQ(ThumbFileName(fits), ThumbPath + fits.substr(1) + ".JPG");
}

// A picture of the longest name a folder takes has its thumbnail cached like any other: the
// second request reads the cache file, even after the picture changed.
TEST_F(ThumbCacheTest, PicturesOfTheLongestNamesAreCachedToo)
{
    std::string accented;
    for (int i = 0; i < 125; ++i)
        accented += "\xC3\xA9";
    for (const std::string& name : { std::string(251, 'a') + ".jpg", accented + ".jpg" }) {
        SCOPED_TRACE(name.size());
        const std::string file = Picture(name, Halves(200, 100));
        TBitmap32 thumb;
        ASSERT_EQ(LoadCachedThumbnail(&thumb, nullptr, file), LOAD_SUCCESS);
        EXPECT_TRUE(fs::is_regular_file(ThumbFileName(file)));
        Picture(name, Halves(100, 200));
        ASSERT_EQ(LoadCachedThumbnail(&thumb, nullptr, file), LOAD_SUCCESS);
        EXPECT_EQ(thumb.Width(), 512);
        EXPECT_EQ(thumb.Height(), 256);
    }
}

TEST_F(ThumbCacheTest, ThumbnailsFitTheBoxAndStandUpright)
{
    struct Case {
        int w, h;
        std::optional<int> orientation;
        int thumbW, thumbH;
        char red; // the side the red half is on in the thumbnail: Left, Right, Top, Bottom
    } cases[] = {
        { 100, 50, std::nullopt, 512, 256, 'L' }, // smaller pictures grow to the box
        { 1000, 750, 1, 512, 384, 'L' }, { 1000, 750, 6, 384, 512, 'T' },
        { 1000, 750, 8, 384, 512, 'B' }, { 1000, 750, 3, 512, 384, 'R' },
        { 750, 1000, 6, 384, 512, 'L' }, // already upright: not turned again
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string file
            = Picture("p" + std::to_string(n++) + ".jpg", Halves(c.w, c.h), c.orientation);
        TBitmap32 thumb;
        ASSERT_EQ(LoadThumbnailPreferShell(&thumb, nullptr, file, 2), LOAD_SUCCESS) << file;
        EXPECT_EQ(thumb.Width(), c.thumbW) << file;
        EXPECT_EQ(thumb.Height(), c.thumbH) << file;
        // The centres of the four quarters.
        const int left = thumb.Width() / 4, right = thumb.Width() * 3 / 4;
        const int top = thumb.Height() / 4, bottom = thumb.Height() * 3 / 4;
        EXPECT_EQ(Reddish(thumb.Pixel(left, top)), c.red == 'L' || c.red == 'T') << file;
        EXPECT_EQ(Reddish(thumb.Pixel(right, top)), c.red == 'R' || c.red == 'T') << file;
        EXPECT_EQ(Reddish(thumb.Pixel(left, bottom)), c.red == 'L' || c.red == 'B') << file;
        EXPECT_EQ(Reddish(thumb.Pixel(right, bottom)), c.red == 'R' || c.red == 'B') << file;
        // The cache file holds the same thumbnail.
        TBitmap32 cached;
        ASSERT_EQ(
            LoadPictureFile(&cached, nullptr, ThumbFileName(file), {}, LM_FULLVIEW), LOAD_SUCCESS);
        EXPECT_EQ(cached.Width(), c.thumbW);
        EXPECT_EQ(cached.Height(), c.thumbH);
    }
}

TEST_F(ThumbCacheTest, SecondRequestReadsTheCacheFile)
{
    const std::string file = Picture("a.jpg", Halves(200, 100));
    TBitmap32 thumb;
    ASSERT_EQ(LoadCachedThumbnail(&thumb, nullptr, file), LOAD_SUCCESS);
    // The picture changes; its cache file is used until someone deletes it.
    Picture("a.jpg", Halves(100, 200));
    ASSERT_EQ(LoadCachedThumbnail(&thumb, nullptr, file), LOAD_SUCCESS);
    EXPECT_EQ(thumb.Width(), 512);
    EXPECT_EQ(thumb.Height(), 256);
}

// A damaged cache file reads as a miss: the thumbnail is built again and the file replaced.
TEST_F(ThumbCacheTest, DamagedCacheFileIsRebuilt)
{
    const std::string file = Picture("d.jpg", Halves(200, 100));
    const std::string cacheFile = ThumbFileName(file);
    for (const std::string damaged : { std::string("not a picture"), std::string(),
             std::string("\xFF\xD8\xFF\xE0\0\x10JFIF", 10) }) {
        fs::create_directories(fs::path(cacheFile).parent_path());
        ASSERT_TRUE(fixtures::WriteFile(cacheFile, damaged));
        TBitmap32 thumb;
        ASSERT_EQ(LoadCachedThumbnail(&thumb, nullptr, file), LOAD_SUCCESS);
        EXPECT_EQ(thumb.Width(), 512);
        TBitmap32 cached;
        EXPECT_EQ(LoadPictureFile(&cached, nullptr, cacheFile, {}, LM_FULLVIEW), LOAD_SUCCESS);
        EXPECT_EQ(cached.Width(), 512);
    }
}

// A thumbnail that could not be scaled (no memory for the scaler's buffers) is a failure:
// nothing is delivered and no cache file is stored, so the next request builds it again
// instead of showing a black picture for good.
TEST_F(ThumbCacheTest, AThumbnailThatCannotBeScaledIsNeitherShownNorCached)
{
    const std::string file = Picture("s.jpg", Halves(200, 100));
    TBitmap32 thumb;
    SetResamplerBlockLimit(64);
    const E_LOAD_RESULT starved = LoadCachedThumbnail(&thumb, nullptr, file);
    SetResamplerBlockLimit(0);
    EXPECT_NE(starved, LOAD_SUCCESS);
    EXPECT_TRUE(thumb.Empty());
    EXPECT_FALSE(fs::exists(ThumbFileName(file)));
    ASSERT_EQ(LoadCachedThumbnail(&thumb, nullptr, file), LOAD_SUCCESS);
    EXPECT_TRUE(Reddish(thumb.Pixel(10, 128)));
    EXPECT_TRUE(fs::exists(ThumbFileName(file)));
}

TEST_F(ThumbCacheTest, PicturesWithoutACacheNameAreThumbnailedButNotCached)
{
    fs::create_directories(tmp.File("sub"));
    const std::string file = Picture("t.jpg", Halves(60, 30));
    const std::string dotted = tmp.File("sub/../t.jpg");
    TBitmap32 thumb;
    ASSERT_EQ(LoadCachedThumbnail(&thumb, nullptr, dotted), LOAD_SUCCESS);
    EXPECT_EQ(thumb.Width(), 512);
    EXPECT_FALSE(fs::exists(ThumbPath));
    // A picture no loader reads: the failure, an empty bitmap, no cache file.
    ASSERT_TRUE(fixtures::WriteFile(tmp.File("x.jpg"), "garbage"));
    EXPECT_NE(LoadCachedThumbnail(&thumb, nullptr, tmp.File("x.jpg")), LOAD_SUCCESS);
    EXPECT_TRUE(thumb.Empty());
    EXPECT_FALSE(fs::exists(ThumbFileName(tmp.File("x.jpg"))));
    EXPECT_EQ(LoadCachedThumbnail(&thumb, nullptr, tmp.File("missing.jpg")), LOAD_INVALID_FILENAME);
}

// Level 1 asks the desktop first, then the loaders' ready thumbnails, then the cache file;
// other levels ask the cache.
TEST_F(ThumbCacheTest, LevelsTryTheirSourcesInOrder)
{
    const std::string file = Picture("l.jpg", Halves(64, 32));
    auto fixed = std::make_unique<FixedProvider>();
    const FixedProvider* provider = fixed.get();
    ShellThumbCache()->SetProvider(std::move(fixed));
    TBitmap32 thumb;
    ASSERT_EQ(LoadThumbnailPreferShell(&thumb, nullptr, file, 1), LOAD_SUCCESS);
    EXPECT_EQ(thumb.Width(), 7);
    EXPECT_EQ(provider->calls, 1);
    ASSERT_EQ(LoadThumbnailPreferShell(&thumb, nullptr, file, 2), LOAD_SUCCESS);
    EXPECT_EQ(thumb.Width(), 512);
    EXPECT_EQ(provider->calls, 1);

    ShellThumbCache()->SetProvider(thumbs::NullThumbProvider());
    ASSERT_EQ(LoadThumbnailPreferShell(&thumb, nullptr, file, 1), LOAD_SUCCESS);
    EXPECT_EQ(thumb.Width(), 64); // the loader's whole picture
    // The picture becomes unreadable: its cache file is the last resort.
    ASSERT_TRUE(fixtures::WriteFile(file, "damaged"));
    ASSERT_EQ(LoadThumbnailPreferShell(&thumb, nullptr, file, 1), LOAD_SUCCESS);
    EXPECT_EQ(thumb.Width(), 512);
}

TEST(ShellThumbnails, Md5AndFileUri)
{
    struct Md5Case {
        std::string in;
        const char* hex;
    } sums[] = {
        { "", "d41d8cd98f00b204e9800998ecf8427e" },
        { "abc", "900150983cd24fb0d6963f7d28e17f72" },
        { "The quick brown fox jumps over the lazy dog", "9e107d9d372bb6826bd81d3542a419d6" },
        { std::string(55, 'a'), "ef1772b6dff9a122358552954ad0df65" },
        { std::string(56, 'a'), "3b0c8ac703f828b04c6c197006d17218" },
        { std::string(64, 'a'), "014842d480b571495a4a0363793f7367" },
        { std::string(1000, 'x'), "398533d48111e9f664b1f64cb10c4b63" },
    };
    for (const Md5Case& c : sums)
        EXPECT_EQ(thumbs::Md5Hex(c.in), c.hex) << c.in.size();
    EXPECT_EQ(thumbs::FileUri("/home/ann/My Photo#1.jpg"), "file:///home/ann/My%20Photo%231.jpg");
    EXPECT_EQ(thumbs::FileUri("/p/\xC3\xA9t\xC3\xA9;x?.png"), "file:///p/%C3%A9t%C3%A9%3Bx%3F.png");
    EXPECT_EQ(thumbs::FileUri("/a/b(1)+c,d=e@f~g_h-i.j"), "file:///a/b(1)+c,d=e@f~g_h-i.j");
    EXPECT_EQ(thumbs::FileUri("relative.jpg"), "");
}

namespace {

std::string U32BE(std::uint32_t v)
{
    return { char(v >> 24), char((v >> 16) & 0xFF), char((v >> 8) & 0xFF), char(v & 0xFF) };
}

std::string PngChunk(const std::string& type, const std::string& data)
{
    std::string chunk = U32BE(std::uint32_t(data.size())) + type + data;
    const auto crc = ::crc32(
        0, reinterpret_cast<const Bytef*>(chunk.data() + 4), static_cast<uInt>(chunk.size() - 4));
    return chunk + U32BE(std::uint32_t(crc));
}

// A PNG of the bitmap with text chunks inserted after its header chunk.
std::string PngWithTexts(const TBitmap32& bitmap, const std::string& uri, const std::string& mtime)
{
    std::string png, error;
    EXPECT_TRUE(codec::EncodePng(bitmap, png, error));
    const std::string texts = PngChunk("tEXt", std::string("Thumb::URI") + '\0' + uri)
        + PngChunk("tEXt", std::string("Thumb::MTime") + '\0' + mtime);
    return png.insert(8 + 25, texts);
}

} // namespace

TEST(ShellThumbnails, FreedesktopCacheIsReadWhenItMatchesTheFile)
{
    fixtures::TempDir tmp;
    const char* saved = std::getenv("XDG_CACHE_HOME");
    const std::string savedValue = saved ? saved : "";
    ::setenv("XDG_CACHE_HOME", tmp.File("xdg").c_str(), 1);
    const std::string file = tmp.File("photo one.jpg");
    ASSERT_TRUE(fixtures::WriteFile(file, "any bytes"));
    struct stat st { };
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    const std::string uri = thumbs::FileUri(file);
    const std::string mtime = std::to_string(st.st_mtim.tv_sec);
    const std::string folder = tmp.File("xdg/thumbnails/large/");
    fs::create_directories(folder);
    const std::string thumbnail = folder + thumbs::Md5Hex(uri) + ".png";
    const auto provider = thumbs::FreedesktopThumbProvider();

    struct Case {
        std::string uri, mtime;
        bool taken;
    } cases[] = {
        { uri, mtime, true },
        { uri, std::to_string(st.st_mtim.tv_sec - 1), false }, // the file changed since
        { uri + "x", mtime, false }, // another file's thumbnail under this name
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(fixtures::WriteFile(thumbnail, PngWithTexts(TBitmap32(9, 4), c.uri, c.mtime)));
        TBitmap32 thumb;
        EXPECT_EQ(provider->Extract(thumb, file), c.taken) << c.mtime;
        EXPECT_EQ(thumb.Width(), c.taken ? 9 : 0);
    }
    // Damaged thumbnails are misses.
    std::string png = PngWithTexts(TBitmap32(9, 4), uri, mtime);
    for (const std::size_t keep :
        { std::size_t { 0 }, std::size_t { 20 }, std::size_t { 40 }, png.size() - 30 }) {
        ASSERT_TRUE(fixtures::WriteFile(thumbnail, png.substr(0, keep)));
        TBitmap32 thumb;
        EXPECT_FALSE(provider->Extract(thumb, file)) << keep;
    }
    EXPECT_FALSE(provider->Extract(*std::make_unique<TBitmap32>(), "relative.jpg"));
    if (saved)
        ::setenv("XDG_CACHE_HOME", savedValue.c_str(), 1);
    else
        ::unsetenv("XDG_CACHE_HOME");
}

// The cache folder gets the cache tag with its first thumbnail, so that "Clear cache" may
// empty it; a folder a setting names that already holds other files is never tagged.
TEST_F(ThumbCacheTest, CacheFolderIsTaggedUnlessItHoldsOtherFiles)
{
    const std::string file = Picture("tag.jpg", Halves(64, 32));
    TBitmap32 thumb;
    ASSERT_EQ(LoadCachedThumbnail(&thumb, nullptr, file), LOAD_SUCCESS);
    EXPECT_TRUE(platform::HasCacheTag(ThumbPath));

    ThumbPath = tmp.File("users-folder/");
    fs::create_directories(ThumbPath);
    ASSERT_TRUE(fixtures::WriteFile(tmp.File("users-folder/letter.txt"), "mine"));
    ASSERT_EQ(LoadCachedThumbnail(&thumb, nullptr, file), LOAD_SUCCESS);
    EXPECT_TRUE(fs::exists(ThumbFileName(file)));
    EXPECT_FALSE(fs::exists(tmp.File("users-folder/CACHEDIR.TAG")));
}
