/*
 * Checks the thumbnail size setting and the texture that works with it. The first fixture points
 * the registry at a scratch file and lets TextureThumbSizeInit load the global TextureThumbSize
 * from it. The second fixture fixes that global at 256, sends the thumbnail cache to a scratch
 * folder and writes small pictures for the texture to load. The texture gets ready in two steps,
 * one PreRender call each: a quick thumbnail first, then the one kept in the cache. Both fixtures
 * change process-wide state, so each puts it back in TearDown.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "KivoRenderTestSupport.h"
#include "KivoTextureTestSupport.h"
#include "Registry.h"
#include "U_ImageLoader.h"
#include "U_Kivo_NodeInfo.h"
#include "U_Kivo_ThumbTexture.h"
#include "U_ThumbCache.h"
#include "U_UniFile.h"

namespace {

// The user's settings store in a scratch file for the test's life; TextureThumbSize is read
// again from the real store afterwards.
class ThumbSizeSetting : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::setenv("ALBARIX_REGISTRY_USER", dir_.File("registry-user.reg").c_str(), 1);
    }
    // The variable must be removed before the size is read again. In the other order the scratch
    // value would stay in the global and leak into later tests.
    void TearDown() override
    {
        ::unsetenv("ALBARIX_REGISTRY_USER");
        TextureThumbSizeInit();
    }

    texture_test::ScratchFolder dir_;
};

} // namespace

TEST_F(ThumbSizeSetting, ReadsAnIntegerOrKeepsTheDefault)
{
    using platform::Registry;
    // Only a stored integer counts: the text "300" is not converted and gives the default 256.
    // Integers have a lower bound of 1, which catches both 0 and 0xFFFFFFF0, that is -16 when read
    // as a signed 32-bit number.
    struct Case {
        const char* what;
        std::function<void(Registry&)> write;
        int expected;
    } cases[] = {
        { "no value", [](Registry&) {}, 256 },
        { "a number", [](Registry& r) { r.WriteDWord("TextureThumbSize", 300); }, 300 },
        { "a text", [](Registry& r) { r.WriteString("TextureThumbSize", "300"); }, 256 },
        { "zero", [](Registry& r) { r.WriteDWord("TextureThumbSize", 0); }, 1 },
        { "negative", [](Registry& r) { r.WriteDWord("TextureThumbSize", 0xFFFFFFF0u); }, 1 },
    };
    for (const Case& c : cases) {
        {
            // The inner block ends the Registry object before TextureThumbSizeInit does its own
            // reading.
            Registry reg(platform::RegRoot::HKCU);
            // Deleting the key drops the previous case's value, so each case sees only what it
            // writes. The key is then gone, which is why it is opened with the flag that creates
            // it.
            reg.DeleteKey("Software\\Tesk");
            ASSERT_TRUE(reg.OpenKey("Software\\Tesk", true));
            c.write(reg);
        }
        TextureThumbSizeInit();
        EXPECT_EQ(TextureThumbSize, c.expected) << c.what;
    }
}

TEST_F(ThumbSizeSetting, MissingKeyGivesTheDefaultAndCreatesNothing)
{
    // The fallback -7 is a value no stored setting could supply by chance, and it comes back
    // unclamped: the lower bound of 1 belongs to the thumbnail size, not to this reader.
    EXPECT_EQ(ReadRegistryInteger(platform::RegRoot::HKCU, "Software\\Nowhere", "Value", -7), -7);
    platform::Registry reg(platform::RegRoot::HKCU);
    // Asking for a value must not leave an empty key behind in the user's settings.
    EXPECT_FALSE(reg.KeyExists("Software\\Nowhere"));
}

// ---------------------------------------------------------------------------------------------
// The thumb texture

namespace {

using texture_test::Argb;

constexpr std::uint32_t kRed = Argb(255, 255, 0, 0);

// Thumbnails cached in a scratch folder, and the texture thumbnail size at 256, for one test.
class ThumbTextureTest : public ::testing::Test {
protected:
    // Both globals are saved before they are overwritten. The fixed 256 makes the expected sizes
    // independent of the user's own setting.
    void SetUp() override
    {
        savedThumbPath_ = ThumbPath;
        ThumbPath = dir_.File("cache/");
        savedSize_ = TextureThumbSize;
        TextureThumbSize = 256;
    }
    void TearDown() override
    {
        ThumbPath = savedThumbPath_;
        TextureThumbSize = savedSize_;
    }

    // A W x H picture file of one colour.
    std::string Picture(const std::string& name, int W, int H, std::uint32_t color)
    {
        TBitmap32 bitmap(W, H);
        bitmap.Clear(color);
        const std::string file = dir_.File(name);
        texture_test::WritePng(bitmap, file);
        return file;
    }

    // The order of these members matters: the state is built from the device, so the device must
    // come first and outlive it.
    texture_test::ScratchFolder dir_;
    kivo3d::TPainterDevice device_ { 64, 64 };
    TKivo_StateVar state_ = kivotest::UnitSceneState(device_, 64, 64);

private:
    std::string savedThumbPath_;
    int savedSize_ = 0;
};

} // namespace

TEST_F(ThumbTextureTest, QuickThumbnailFirstThenTheCachedOne)
{
    // The shorter side is brought to 256: 400 x 300 becomes 341 x 256. The quick step does not
    // enlarge, so 200 x 300 stays as it is. Its cached thumbnail, fitted into 512 x 512, is about
    // 341 x 512, large enough to be reduced to 256 x 384.
    struct Case {
        int W, H;
        int quickW, quickH; // after the first step
        int cachedW, cachedH; // after the second (the cache fits 512 x 512)
    } cases[] = {
        { 400, 300, 341, 256, 341, 256 },
        { 200, 300, 200, 300, 256, 384 },
    };
    for (const Case& c : cases) {
        // The width is part of the name, so the second case cannot be given the first one's cached
        // thumbnail.
        const std::string file = Picture("p" + std::to_string(c.W) + ".png", c.W, c.H, kRed);
        auto texture = New<TKivo_ThumbTexture>();
        texture->SetAdaptative(false);
        // A limit of 0 does not cap the size, as the 341 texels expected below show. With adaptive
        // sizing off too, only the thumbnail size shapes the result.
        texture->SetMaxTextureWidth(0);
        texture->SetMaxTextureHeight(0);
        texture->SetFileName(file);

        texture->PreRender(state_);
        EXPECT_EQ(texture->PreRenderedLevel(), 1);
        EXPECT_FALSE(texture->FullyPrerendered());
        EXPECT_TRUE(texture->isValid());
        EXPECT_EQ(texture->Width(), c.quickW) << c.W;
        EXPECT_EQ(texture->Height(), c.quickH) << c.W;
        // The quick step gives a usable texture but leaves no file in the cache; the cached
        // thumbnail appears only with the second step.
        EXPECT_FALSE(UniFileExists(ThumbFileName(file)));

        texture->PreRender(state_);
        // The last step sets the level to KIVO_MAX_LEVEL and not to 2, the number of steps.
        EXPECT_EQ(texture->PreRenderedLevel(), KIVO_MAX_LEVEL);
        EXPECT_TRUE(texture->isValid());
        EXPECT_EQ(texture->Width(), c.cachedW) << c.W;
        EXPECT_EQ(texture->Height(), c.cachedH) << c.W;
        EXPECT_TRUE(UniFileExists(ThumbFileName(file)));
    }
}

TEST_F(ThumbTextureTest, AMissingFileKeepsTheTextureItHad)
{
    const std::string file = Picture("gone.png", 64, 64, kRed);
    auto texture = New<TKivo_ThumbTexture>();
    texture->SetFileName(file);
    texture->PreRender(state_);
    ASSERT_TRUE(texture->isValid());
    const auto quick = texture->Texture();

    // The picture goes away between the two steps, and the quick step has cached nothing to fall
    // back on. The second step must still finish, or the node would be prepared again for ever,
    // and it must leave the first texture in place.
    std::filesystem::remove(file);
    texture->PreRender(state_);
    EXPECT_TRUE(texture->FullyPrerendered());
    EXPECT_EQ(texture->Texture(), quick);

    // Missing from the start: no texture, and the steps still count.
    auto never = New<TKivo_ThumbTexture>();
    never->SetFileName(dir_.File("never.png"));
    never->PreRender(state_);
    never->PreRender(state_);
    EXPECT_TRUE(never->FullyPrerendered());
    EXPECT_FALSE(never->isValid());
}

TEST_F(ThumbTextureTest, BlackAndWhiteIsGrey)
{
    const std::string file = Picture("red.png", 32, 32, kRed);
    auto texture = New<TKivo_ThumbTexture>();
    texture->SetBlackWhite(true);
    texture->SetFileName(file);
    // One call is enough, since the colour options already apply to the quick thumbnail.
    texture->PreRender(state_);
    ASSERT_TRUE(texture->isValid());
    // Red's intensity: 61 x 255 / 256.
    EXPECT_EQ(texture->Texture()->Level(0).pixel(3, 3), Argb(255, 60, 60, 60));
}

TEST_F(ThumbTextureTest, NodeTypeStepsAndClones)
{
    auto texture = New<TKivo_ThumbTexture>();
    EXPECT_EQ(texture->GetNodeType(), "ThumbTexture");
    EXPECT_EQ(texture->NodeInfo()->objectName, "ThumbTexture");
    EXPECT_EQ(texture->PreRenderedMaxLevel(), 2);
    // The thumbnail texture adds no field of its own to those of an image texture.
    EXPECT_EQ(texture->GetFieldCount(), New<TKivo_ImageTexture>()->GetFieldCount());

    // The path need not exist, because this test never prerenders.
    texture->SetFileName("/pictures/b.png");
    texture->SetTint(MakeColor4b(254, 127, 0, 127));
    texture->SetBlackWhite(true);
    texture->SetAutoLevel(true);
    const auto clone = texture->Clone();
    const auto* copy = dynamic_cast<const TKivo_ThumbTexture*>(clone.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->FileName(), "/pictures/b.png");
    EXPECT_TRUE(Color4bEqual(copy->Tint(), MakeColor4b(254, 127, 0, 127)));
    EXPECT_TRUE(copy->BlackWhite());
    EXPECT_TRUE(copy->AutoLevel());
    EXPECT_EQ(copy->PreRenderedMaxLevel(), 2);
}

TEST_F(ThumbTextureTest, TintScalesEachChannel)
{
    // 127 is the neutral tint, each channel being multiplied by tint / 127. So 254 doubles red
    // from 100 to 200, blue 200 doubled stops at 255, and an alpha of 63 gives 255 x 63 / 127 =
    // 126.5, cut to 126.
    struct Case {
        TColor4b tint;
        std::uint32_t expected;
    } cases[] = {
        { MakeColor4b(127, 127, 127, 127), Argb(255, 100, 50, 200) },
        { MakeColor4b(254, 127, 127, 127), Argb(255, 200, 50, 200) },
        { MakeColor4b(127, 0, 254, 127), Argb(255, 100, 0, 255) },
        { MakeColor4b(127, 127, 127, 63), Argb(126, 100, 50, 200) },
    };
    const std::string file = Picture("tinted.png", 16, 16, Argb(255, 100, 50, 200));
    for (const Case& c : cases) {
        auto texture = New<TKivo_ThumbTexture>();
        texture->SetTint(c.tint);
        texture->SetFileName(file);
        texture->PreRender(state_);
        ASSERT_TRUE(texture->isValid());
        EXPECT_EQ(texture->Texture()->Level(0).pixel(3, 3), c.expected)
            << int(c.tint.r) << " " << int(c.tint.g) << " " << int(c.tint.a);
    }
}

TEST_F(ThumbTextureTest, AutoLevelStretchesToBlackAndWhite)
{
    // Greys from 10 to 200 across a picture as wide as its texture, placed unscaled so the
    // texels are the pixels.
    TBitmap32 ramp(256, 4);
    for (int x = 0; x < 256; ++x) {
        // Integer steps that hit both ends exactly: x = 0 gives 10 and x = 255 gives 10 + 190 =
        // 200.
        const std::uint32_t v = std::uint32_t(10 + x * 190 / 255);
        ramp.FillRect(x, 0, x + 1, 4, 0xFF000000u | (v << 16) | (v << 8) | v);
    }
    const std::string file = dir_.File("ramp.png");
    texture_test::WritePng(ramp, file);
    // The run without auto level is the control: it proves that the texels carry the file's own 10
    // and 200, so the change in the second run comes from the stretch alone.
    for (bool autoLevel : { false, true }) {
        auto texture = New<TKivo_ThumbTexture>();
        texture->SetBitmapRessamplerMode(KIVO_NONE);
        texture->SetAdaptative(false);
        texture->SetAutoLevel(autoLevel);
        texture->SetFileName(file);
        texture->PreRender(state_);
        ASSERT_TRUE(texture->isValid());
        const QImage& level = texture->Texture()->Level(0);
        const int row = level.height() - 1; // the picture's first row
        // The darkest grey present, 10, moves to 0 and the lightest, 200, to 255. Only the two
        // ends are checked, not the curve between them.
        EXPECT_EQ(level.pixel(0, row), autoLevel ? 0xFF000000u : Argb(255, 10, 10, 10));
        EXPECT_EQ(level.pixel(255, row), autoLevel ? 0xFFFFFFFFu : Argb(255, 200, 200, 200));
    }
}
