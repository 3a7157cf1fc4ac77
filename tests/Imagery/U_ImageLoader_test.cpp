/*
 * Checks how picture files are handed to the registered loaders and what callers get when loading
 * fails. FakeLoader objects stand in for real decoders: a test registers them through Add, makes a
 * small file and calls the loading functions, which try the loaders in the order of registration.
 * Metadata parts are gathered from several loaders, whereas a bitmap comes from the first one that
 * succeeds. The loader list and the placeholder drawer are global, so the fixture clears the list
 * before each test and sets both again afterwards. Further tests cover turning by orientation,
 * placeholder text, directory creation and the names of results and modes.
 */
#include "U_ImageLoader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "U_Bitmap32.h"
#include "U_GDIPLoader.h"

namespace fs = std::filesystem;

namespace {

// A loader that takes files by extension and delivers what it is told to.
class FakeLoader : public TTeskImageLoader {
public:
    std::string ext; // taken extension, e.g. ".abc"
    E_LOAD_RESULT bitmapResult = LOAD_SUCCESS;
    int width = 4, height = 2;
    TMetaDataType delivers; // parts it removes from the wanted set
    std::int32_t orientation = 0;
    bool throws = false;
    bool skipsMeta = false;
    // Mutable because the overridden loading methods are const and still have to count their
    // calls.
    mutable int bitmapCalls = 0, metaCalls = 0;

    bool IsValidFormat(const std::string& f) const override
    {
        // The size test comes first because the unsigned subtraction would wrap for a name shorter
        // than the extension. The match is case-sensitive, and an empty ext takes every name.
        return f.size() >= ext.size() && f.compare(f.size() - ext.size(), ext.size(), ext) == 0;
    }
    bool SkipsMetaData() const override { return skipsMeta; }
    E_LOAD_RESULT LoadFromValidFile(TBitmap32& b, const std::string&, E_LOAD_MODE) const override
    {
        ++bitmapCalls;
        if (throws)
            throw std::runtime_error("broken");
        if (bitmapResult == LOAD_SUCCESS)
            b.SetSize(width, height);
        return bitmapResult;
    }
    // Takes each part it can deliver out of wanted, so what is left is the work for the next
    // loader. With delivers { mtImage } and wanted { mtImage, mtExif }, mtExif remains and the
    // result is LOAD_INCOMPLETE. The orientation is written only if mtOrientation was asked for.
    E_LOAD_RESULT DoLoadMetaData(
        TTeskMetaData& m, const std::string& f, TMetaDataType& wanted) const override
    {
        ++metaCalls;
        if (throws)
            throw std::runtime_error("broken");
        for (TMetaDataTypeItem item :
            { mtSystem, mtImage, mtTesk, mtExif, mtIPTC, mtXMP, mtOrientation, mtICC })
            if (delivers.Contains(item) && wanted.Contains(item)) {
                wanted.Exclude(item);
                if (item == mtOrientation)
                    m.ExifData.Orientation = orientation;
            }
        return wanted.Empty() ? LOAD_SUCCESS : LOAD_INCOMPLETE;
    }
};

// Replaces the program's loaders with fakes for one test and gives them back after.
class ImageLoaderTest : public testing::Test {
protected:
    void SetUp() override
    {
        ClearImageLoaders();
        // The process id keeps test programs running at the same time out of each other's
        // directory.
        dir = fs::temp_directory_path() / ("albarix-loader-" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override
    {
        ClearImageLoaders();
        RegisterImageLoader(std::make_unique<TTeskGDIPLoader>(), true);
        // A test's drawer may hold references to its local variables, so it must not stay
        // installed once that test has ended.
        SetPlaceholderTextDrawer({});
        fs::remove_all(dir);
    }
    FakeLoader& Add(std::string ext, bool thumb = false)
    {
        auto loader = std::make_unique<FakeLoader>();
        loader->ext = std::move(ext);
        // The reference is taken before the pointer is moved into the registry. It lets a test
        // change the fake after registration, and must not be used once ClearImageLoaders has run.
        FakeLoader& ref = *loader;
        RegisterImageLoader(std::move(loader), thumb);
        return ref;
    }
    std::string File(const std::string& name)
    {
        const fs::path p = dir / name;
        std::ofstream(p) << "x";
        return p.string();
    }
    fs::path dir;
};

} // namespace

TEST_F(ImageLoaderTest, MissingFileLeavesBitmapAndMetadataAlone)
{
    // A loader for the extension is present, so the refusal can only come from the missing file.
    Add(".abc");
    TBitmap32 bitmap(3, 3);
    TTeskMetaData meta;
    meta.Comment = "kept";
    EXPECT_EQ(
        LoadPictureFile(&bitmap, &meta, (dir / "none.abc").string(), { mtSystem }, LM_FULLVIEW),
        LOAD_INVALID_FILENAME);
    EXPECT_EQ(bitmap.Width(), 3);
    EXPECT_EQ(meta.Comment, "kept");
    EXPECT_FALSE(CanLoadPicture((dir / "none.abc").string()));
}

TEST_F(ImageLoaderTest, MetadataPartsAreCollectedAcrossLoaders)
{
    FakeLoader& first = Add(".abc");
    first.delivers = { mtImage };
    FakeLoader& codecOnly = Add(".abc");
    codecOnly.skipsMeta = true;
    codecOnly.delivers = { mtExif };
    FakeLoader& last = Add(".abc");
    last.delivers = { mtExif, mtXMP };
    const std::string file = File("a.abc");

    // In the first row the first loader removes mtImage, codecOnly is passed over and the last
    // loader removes mtExif. An empty request succeeds at once, and MetaDataType records the parts
    // delivered, not those requested.
    struct Case {
        TMetaDataType wanted;
        E_LOAD_RESULT result;
        TMetaDataType delivered;
    } cases[] = {
        { { mtImage, mtExif }, LOAD_SUCCESS, { mtImage, mtExif } },
        // Nobody delivers IPTC.
        { { mtImage, mtIPTC }, LOAD_INCOMPLETE, { mtImage } },
        { {}, LOAD_SUCCESS, {} },
    };
    for (const Case& c : cases) {
        TTeskMetaData meta;
        EXPECT_EQ(LoadPictureFile(nullptr, &meta, file, c.wanted, LM_FULLVIEW), c.result);
        EXPECT_EQ(meta.MetaDataType, c.delivered);
    }
    EXPECT_EQ(codecOnly.metaCalls, 0);
    // Neither a bitmap nor a metadata object: nothing to do.
    EXPECT_EQ(LoadPictureFile(nullptr, nullptr, file, { mtImage }, LM_FULLVIEW), LOAD_ERROR);
}

TEST_F(ImageLoaderTest, BitmapResultComesFromTheFirstLoaderThatSucceeds)
{
    // An exception in one loader must count as a failure of that loader only, so the search goes
    // on past both the throwing and the failing one.
    FakeLoader& thrower = Add(".abc");
    thrower.throws = true;
    FakeLoader& failing = Add(".abc");
    failing.bitmapResult = LOAD_ERROR;
    FakeLoader& good = Add(".abc");
    FakeLoader& after = Add(".abc");
    const std::string file = File("b.abc");
    TBitmap32 bitmap;
    EXPECT_EQ(LoadPictureFile(&bitmap, nullptr, file, {}, LM_PREVIEW), LOAD_SUCCESS);
    EXPECT_EQ(bitmap.Width(), 4);
    EXPECT_EQ(good.bitmapCalls, 1);
    EXPECT_EQ(after.bitmapCalls, 0);

    // A file nobody takes: the bitmap is emptied.
    TBitmap32 other(5, 5);
    // Unlike a missing file, which leaves the bitmap as it was, an existing file of unknown format
    // clears it.
    EXPECT_EQ(
        LoadPictureFile(&other, nullptr, File("c.xyz"), {}, LM_PREVIEW), LOAD_INVALID_FILE_FORMAT);
    EXPECT_TRUE(other.Empty());
    EXPECT_TRUE(CanLoadPicture(file));
    EXPECT_FALSE(CanLoadPicture(File("d.xyz")));
}

TEST_F(ImageLoaderTest, NoLoaderRegistered)
{
    const std::string file = File("e.abc");
    TBitmap32 bitmap(2, 2);
    // An empty registry gives LOAD_ERROR for a bitmap, not the invalid format reported when
    // loaders exist but none takes the file.
    EXPECT_EQ(LoadPictureFile(&bitmap, nullptr, file, {}, LM_FULLVIEW), LOAD_ERROR);
    EXPECT_TRUE(bitmap.Empty());
    TTeskMetaData meta;
    EXPECT_EQ(LoadPictureFile(nullptr, &meta, file, { mtExif }, LM_FULLVIEW), LOAD_INCOMPLETE);
    EXPECT_EQ(LoadPictureFile(nullptr, &meta, file, {}, LM_FULLVIEW), LOAD_SUCCESS);
}

TEST_F(ImageLoaderTest, LastThumbnailLoaderIsTheDefault)
{
    FakeLoader& a = Add(".abc", true);
    EXPECT_EQ(DefaultThumbLoader(), &a);
    FakeLoader& b = Add(".abc", true);
    // Registered last but not for thumbnails, so it must not displace b.
    Add(".abc", false);
    EXPECT_EQ(DefaultThumbLoader(), &b);
}

TEST_F(ImageLoaderTest, ExclusiveThumbnailModeGoesToTheThumbnailReader)
{
    FakeLoader& loader = Add(".abc");
    TBitmap32 bitmap;
    // The base thumbnail reader has no ready thumbnail.
    EXPECT_EQ(
        loader.LoadBitmapFromFile(&bitmap, File("f.abc"), LM_EXCLUSIVE_THUMBNAIL), LOAD_ERROR);
    EXPECT_EQ(loader.bitmapCalls, 0);
    EXPECT_EQ(
        loader.LoadBitmapFromFile(nullptr, File("f.abc"), LM_FULLVIEW), LOAD_INVALID_FILE_FORMAT);
    // LoadBitmapFromFile itself turns the exception into a result, so callers need no handler of
    // their own.
    loader.throws = true;
    EXPECT_EQ(
        loader.LoadBitmapFromFile(&bitmap, File("f.abc"), LM_FULLVIEW), LOAD_INVALID_FILE_FORMAT);
}

TEST(ImageLoader, OrientationTable)
{
    // Orientations 6 and 8 turn a picture only while it is wider than high: 4 x 2 with 6 needs 90
    // degrees, but 2 x 4 is taken as already turned, and a square stays too. A half turn leaves
    // the proportions alone, so 3 gives 180 for either shape.
    struct Case {
        std::int32_t orientation;
        int w, h, turn;
    } cases[] = {
        { 1, 4, 2, 0 },
        { 3, 4, 2, 180 },
        { 3, 2, 4, 180 },
        { 6, 4, 2, 90 },
        { 6, 2, 4, 0 }, // already upright
        { 8, 4, 2, 270 },
        { 8, 2, 4, 0 },
        { 6, 3, 3, 0 },
        { 2, 4, 2, 0 },
        { 5, 4, 2, 0 },
        { 0, 4, 2, 0 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(OrientationTurn(c.orientation, c.w, c.h), c.turn) << c.orientation;
}

TEST_F(ImageLoaderTest, OrientedLoadTurnsAndMarksThePixelsUpright)
{
    FakeLoader& loader = Add(".abc");
    // The calls below ask for mtExif only, and the fake sets the orientation only on request, so
    // the oriented load has to add mtOrientation by itself.
    loader.delivers = { mtOrientation, mtExif };
    loader.width = 4;
    loader.height = 2;
    const std::string file = File("g.abc");
    struct Case {
        std::int32_t orientation;
        int w, h, orientationAfter;
    } cases[] = {
        { 6, 2, 4, 1 }, { 8, 2, 4, 1 }, { 3, 4, 2, 1 }, { 1, 4, 2, 1 },
        { 2, 4, 2, 2 }, // mirrored pictures are not turned
    };
    for (const Case& c : cases) {
        loader.orientation = c.orientation;
        TBitmap32 bitmap;
        TTeskMetaData meta;
        ASSERT_EQ(
            LoadPictureOriented(bitmap, meta, file, { mtExif }, "x", LM_PREVIEW), LOAD_SUCCESS);
        EXPECT_EQ(bitmap.Width(), c.w) << c.orientation;
        EXPECT_EQ(bitmap.Height(), c.h) << c.orientation;
        // After a turn the orientation must read 1, or a later user of the metadata would turn the
        // pixels again.
        EXPECT_EQ(meta.ExifData.Orientation, c.orientationAfter) << c.orientation;
    }
    // The plain form turns too.
    loader.orientation = 6;
    TBitmap32 bitmap;
    EXPECT_EQ(LoadPictureOriented(bitmap, file, "x", LM_PREVIEW), LOAD_SUCCESS);
    EXPECT_EQ(bitmap.Width(), 2);
}

TEST(ImageLoader, PlaceholderTextWrapsAtTwentyColumns)
{
    // A break comes after a space or hyphen, which stays on the upper line: "Cannot read this "
    // has 17 characters, and "picture" would pass 20. A word with no such place is left whole even
    // when longer, and empty text still gives one line.
    struct Case {
        const char* text;
        std::vector<std::string> lines;
    } cases[] = {
        { "Invalid file format", { "Invalid file format" } },
        { "Cannot read this picture file", { "Cannot read this ", "picture file" } },
        { "a-very-long-hyphenated-word", { "a-very-long-", "hyphenated-word" } },
        { "Averyveryverylongwordwithoutbreaks", { "Averyveryverylongwordwithoutbreaks" } },
        { "", { "" } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(WrapPlaceholderText(c.text), c.lines) << c.text;
}

TEST_F(ImageLoaderTest, PlaceholderIsSizedByItsText)
{
    // 10 pixels per character, 30 high: a stand-in font whose sizes the test knows.
    std::vector<std::pair<int, int>> drawn;
    SetPlaceholderTextDrawer({ [](const std::string& line, int& w, int& h) {
                                  w = 10 * static_cast<int>(line.size());
                                  h = 30;
                              },
        [&](TBitmap32& b, int x, int y, const std::string&, std::uint32_t color) {
            drawn.emplace_back(x, y);
            b.SetPixel(x, y, color);
        } });
    TBitmap32 bitmap;
    EXPECT_EQ(LoadPictureOriented(
                  bitmap, (dir / "missing.jpg").string(), "Invalid file format", LM_PREVIEW),
        LOAD_INVALID_FILENAME);
    // The text has 19 characters, so 190 pixels plus a margin of 20 on either side. The height is
    // one line of 30 + 2 plus the same margins.
    EXPECT_EQ(bitmap.Width(), 190 + 40);
    EXPECT_EQ(bitmap.Height(), 30 + 42);
    EXPECT_EQ(bitmap.Pixel(1, 1), 0xFF000000u);
    // The fake drawer sets one pixel at the text origin, so the colour passed for the text can be
    // read there, against the black found in the margin.
    EXPECT_EQ(bitmap.Pixel(20, 20), 0xFFFF0000u);

    drawn.clear();
    Add(".abc").bitmapResult = LOAD_ERROR;
    EXPECT_EQ(LoadPictureOrPlaceholder(
                  &bitmap, nullptr, File("h.abc"), {}, LM_PREVIEW, "Cannot read this picture file"),
        LOAD_ERROR);
    // Two lines, each (30 + 2) apart; the width is the first line's.
    EXPECT_EQ(bitmap.Width(), 170 + 40);
    EXPECT_EQ(bitmap.Height(), 2 * 32 + 40);
    // The second line starts one line step lower, at 20 + 32 = 52.
    EXPECT_EQ(drawn, (std::vector<std::pair<int, int>> { { 20, 20 }, { 20, 52 } }));
}

TEST_F(ImageLoaderTest, ForceDirectoriesMakesTheWholeChain)
{
    const fs::path deep = dir / "a" / "b" / "c";
    EXPECT_TRUE(UniForceDirectories(deep.string() + "/"));
    EXPECT_TRUE(fs::is_directory(deep));
    EXPECT_TRUE(UniForceDirectories(deep.string()));
    EXPECT_FALSE(UniForceDirectories(""));
    // A file in the way.
    EXPECT_FALSE(UniForceDirectories(File("plain") + "/sub"));
}

TEST(ImageLoader, NamesOfResultsAndModes)
{
    EXPECT_EQ(LoadModeToString(LM_EXCLUSIVE_THUMBNAIL), "LM_EXCLUSIVE_THUMBNAIL");
    // 9 names no mode, and the function must still return a text for it.
    EXPECT_EQ(LoadModeToString(static_cast<E_LOAD_MODE>(9)), "unknown");
    EXPECT_STREQ(LoadResultToString(LOAD_INCOMPLETE), "LOAD_INCOMPLETE");
}
