/*
 * Checks how a picture becomes a texture, first through the free sizing, copying and filter
 * functions, then through the texture node drawn on a painter device. A node test usually builds a
 * Scene, hands the node a bitmap or file name, calls PreRender to make the texture, and then reads
 * texels back or calls Scene::Draw, which renders and probes the result. PreRender has to come
 * after the settings and the device caps, because it is the step that uses them. The later tests
 * cover failed creation, replacement while the texture is bound, two threads, a change in the
 * middle of a step, and the node's cloning and XML round trip.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

#include "KivoRenderTestSupport.h"
#include "KivoTextureTestSupport.h"
#include "U_Kivo_BaseTypes.h"
#include "U_Kivo_Bitmap.h"
#include "U_Kivo_Config.h"
#include "U_Kivo_ImageTexture.h"
#include "U_Kivo_NodeIcons.h"
#include "U_Kivo_NodeInfo.h"

using texture_test::Argb;

namespace {

// Argb takes alpha first, then red, green and blue. Alpha is full here, so these colours cannot be
// mistaken for the empty texels, which read as 0.
constexpr std::uint32_t kRed = Argb(255, 255, 0, 0);
constexpr std::uint32_t kBlue = Argb(255, 0, 0, 255);

} // namespace

TEST(TextureSizing, BoundsArePowersOfTwo)
{
    // ceil rounds up to a power of two and is at least 1, while bound rounds down: 300 gives 512
    // and 256. Two bounds depart from plain rounding down: 1 becomes 2, and zero or less becomes
    // 0, which means no bound. For INT_MAX both stop at 1 << 30, the largest power of two an int
    // holds, since rounding further up would overflow.
    struct Case {
        int value, ceil, bound;
    } cases[] = {
        { -5, 1, 0 },
        { 0, 1, 0 },
        { 1, 1, 2 },
        { 2, 2, 2 },
        { 3, 4, 2 },
        { 300, 512, 256 },
        { 512, 512, 512 },
        { 513, 1024, 512 },
        { INT_MAX, 1 << 30, 1 << 30 },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(texturing::CeilPowerOfTwo(c.value), c.ceil) << c.value;
        EXPECT_EQ(texturing::TextureSizeBound(c.value), c.bound) << c.value;
    }
}

TEST(TextureSizing, ViewportDeviceAndBoundLimitTheSize)
{
    // The limits are listed as viewport, device and bound, each as width then height, and a zero
    // leaves that side unlimited. Each side is rounded up to a power of two and then cut to the
    // smallest limit, the viewport itself being rounded up first. In the adaptive case 3000 goes
    // to 4096 and the viewport's 800 to 1024, so the width is 1024. The two sides are independent,
    // as the case with only a height bound shows.
    struct Case {
        const char* what;
        int width, height;
        texturing::TTextureLimits limits;
        int TW, TH;
    } cases[] = {
        { "default bound", 1000, 600, { 1024, 768, 4096, 4096, 256, 256 }, 256, 256 },
        { "below the bound", 100, 60, { 1024, 768, 4096, 4096, 256, 256 }, 128, 64 },
        { "no bound: the device", 3000, 100, { 0, 0, 2048, 2048, 0, 0 }, 2048, 128 },
        { "adaptive", 3000, 2000, { 800, 600, 4096, 4096, 0, 0 }, 1024, 1024 },
        { "small viewport", 1000, 600, { 100, 50, 4096, 4096, 0, 0 }, 128, 64 },
        { "bound of one side", 1000, 600, { 0, 0, 4096, 4096, 0, 32 }, 1024, 32 },
        { "no device", 5, 3, {}, 8, 4 },
    };
    for (const Case& c : cases) {
        int TW = 0, TH = 0;
        texturing::TextureSize(c.width, c.height, c.limits, TW, TH);
        EXPECT_EQ(TW, c.TW) << c.what;
        EXPECT_EQ(TH, c.TH) << c.what;
    }
}

TEST(TextureSizing, UnscaledModePlacesTheBitmapTopLeft)
{
    TBitmap32 src;
    texture_test::FillHalves(src, 100, 60, kRed, kBlue);
    // Unscaled, the 100 x 60 picture keeps its pixels in the 128 x 64 texture. Pixel (99, 59) is
    // its last one, and whatever lies right of column 99 or below row 59 must be 0, fully
    // transparent.
    const auto placed = texturing::FillTextureBitmap(src, 128, 64, KIVO_NONE);
    ASSERT_EQ(placed->Width(), 128);
    ASSERT_EQ(placed->Height(), 64);
    EXPECT_EQ(placed->Pixel(0, 0), kRed);
    EXPECT_EQ(placed->Pixel(99, 59), kBlue);
    EXPECT_EQ(placed->Pixel(100, 0), 0u);
    EXPECT_EQ(placed->Pixel(0, 60), 0u);
    EXPECT_EQ(placed->Pixel(127, 63), 0u);

    // A bitmap larger than its texture is cut, and a blending bitmap is still copied as it is.
    src.SetDrawMode(dmBlend);
    // The half-transparent colour makes the copy testable: blending it onto an empty texture would
    // change its value, whereas a plain copy keeps all four channels.
    src.FillRect(0, 0, 100, 60, Argb(128, 10, 20, 30));
    const auto cut = texturing::FillTextureBitmap(src, 64, 32, KIVO_NONE);
    ASSERT_EQ(cut->Width(), 64);
    EXPECT_EQ(cut->Pixel(63, 31), Argb(128, 10, 20, 30));

    // Only the size is checked, because the stretched pixels depend on the resampling.
    const auto stretched = texturing::FillTextureBitmap(src, 16, 16, KIVO_STRECH);
    EXPECT_EQ(stretched->Width(), 16);
    EXPECT_EQ(stretched->Height(), 16);
}

TEST(TextureSizing, LuminanceIsTheOpaqueMeanOfTheColours)
{
    TBitmap32 bitmap(2, 1);
    // The mean is (30 + 60 + 91) / 3 = 60 with the fraction dropped. Alpha takes no part in it and
    // is set to 255, so even the fully transparent white pixel comes out opaque.
    bitmap.SetPixel(0, 0, Argb(10, 30, 60, 91));
    bitmap.SetPixel(1, 0, Argb(0, 255, 255, 255));
    texturing::MakeLuminance(bitmap);
    EXPECT_EQ(bitmap.Pixel(0, 0), Argb(255, 60, 60, 60));
    EXPECT_EQ(bitmap.Pixel(1, 0), Argb(255, 255, 255, 255));
}

TEST(TextureUpload, RowsGoBottomFirstInBothFormats)
{
    TBitmap32 bitmap(3, 2);
    // Each pixel has its own alpha from 1 to 6, so the 32-bit copy shows that alpha is carried
    // over and that no pixel lands in another's place.
    const std::uint32_t pixels[2][3] = {
        { Argb(1, 0xF8, 0, 0), Argb(2, 0, 0xFC, 0), Argb(3, 0, 0, 0xF8) },
        { Argb(4, 0xFF, 0xFF, 0xFF), Argb(5, 0x07, 0x03, 0x07), Argb(6, 0x80, 0x40, 0x20) },
    };
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            bitmap.SetPixel(x, y, pixels[y][x]);

    // A pitch wider than the row: the padding stays untouched.
    constexpr int kPitch32 = 16;
    std::vector<std::uint8_t> level32(2 * kPitch32, 0xEE);
    ASSERT_TRUE(texturing::CopyToSurface(bitmap, kivo3d::FMT_A8R8G8B8, level32.data(), kPitch32));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            std::uint32_t p = 0;
            std::memcpy(&p, level32.data() + y * kPitch32 + x * 4, 4);
            // Row y of the surface holds row 1 - y of the two-row bitmap, because the upload
            // starts with the bottom row.
            EXPECT_EQ(p, pixels[1 - y][x]) << x << "," << y;
        }
    // Three pixels of four bytes fill bytes 0 to 11, so byte 12 is the first padding byte and must
    // keep its 0xEE.
    EXPECT_EQ(level32[12], 0xEE);

    constexpr int kPitch16 = 8;
    std::vector<std::uint8_t> level16(2 * kPitch16, 0);
    ASSERT_TRUE(texturing::CopyToSurface(bitmap, kivo3d::FMT_R5G6B5, level16.data(), kPitch16));
    // The bitmap's lower row comes first. Red and blue keep their top five bits and green its top
    // six: 0x80, 0x40, 0x20 become 16, 16 and 4, packed as 0x8000 + 0x0200 + 0x0004 = 0x8204. The
    // pixel 0x07, 0x03, 0x07 has only low bits, so it becomes 0.
    const std::uint16_t expected[2][3] = { { 0xFFFF, 0x0000, 0x8204 }, { 0xF800, 0x07E0, 0x001F } };
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            std::uint16_t p = 0;
            std::memcpy(&p, level16.data() + y * kPitch16 + x * 2, 2);
            EXPECT_EQ(p, expected[y][x]) << x << "," << y;
        }

    // A format the copy does not handle is reported by the return value, so callers have to check
    // it.
    EXPECT_FALSE(texturing::CopyToSurface(bitmap, kivo3d::FMT_R8G8B8, level32.data(), kPitch32));
}

TEST(TextureFilters, LoweredToWhatTheDeviceSamples)
{
    // The filter value is the index and the entry is the caps bit it needs. An entry of 0 has no
    // bit, so that value can't be matched in the caps.
    const std::uint32_t minBits[6] = { 0, 0x100, 0x200, 0x400, 0x800, 0x1000 };
    const std::uint32_t mipBits[6] = { 0, 0x10000, 0x20000, 0, 0, 0 };
    struct Case {
        int value;
        std::uint32_t caps;
        // A reference to an array keeps the length of six in the type, so a table of another size
        // does not compile here.
        const std::uint32_t (&bits)[6];
        int expected;
    } cases[] = {
        { 5, 0x100 | 0x200, minBits, 2 },
        { 5, 0x1000, minBits, 5 },
        { 5, 0x100, minBits, 1 },
        { 5, 0, minBits, 0 },
        { 3, 0x200 | 0x800, minBits, 2 },
        { 9, 0x1000, minBits, 5 },
        { -1, 0, minBits, -1 },
        { 2, 0x10000, mipBits, 1 },
        { 2, 0, mipBits, 0 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(texturing::LowerFilter(c.value, c.caps, c.bits), c.expected)
            << c.value << " " << c.caps;
}

// ---------------------------------------------------------------------------------------------
// The texture node on the painter device

namespace {

constexpr std::uint32_t kGreen = Argb(255, 0, 255, 0);

// A device of the given size with the panel's unit scene, and the state a panel hands over.
struct Scene {
    Scene(int width = 64, int height = 64)
        : device(width, height)
        , state(kivotest::UnitSceneState(device, width, height))
    {
    }
    // Binds the texture through the node and covers the scene with one white quad.
    QImage Draw(TKivo_ImageTexture& texture)
    {
        // The black background tells a missing quad apart from an untextured one, which shows the
        // white vertex colour. White vertices also let the texture's own colours through
        // unchanged.
        device.Clear(kivo3d::CLEAR_TARGET, 0xFF000000u);
        // Render has to come before the draw, since it sets or clears the texture that the quad is
        // drawn with.
        texture.Render(state);
        const auto quad = kivotest::MakeQuad(-0.5f, -0.5f, 0.5f, 0.5f, 0xFFFFFFFFu);
        device.DrawPrimitiveUP(kivo3d::PT_TRIANGLEFAN, 2, quad.v, sizeof(kivo3d::Vertex));
        return device.Image();
    }

    // The device must stay declared before the state: members are constructed in declaration
    // order, and the state is built from the device.
    kivo3d::TPainterDevice device;
    TKivo_StateVar state;
};

std::unique_ptr<TBitmap32> Halves(int W, int H, std::uint32_t left, std::uint32_t right)
{
    auto bitmap = std::make_unique<TBitmap32>();
    texture_test::FillHalves(*bitmap, W, H, left, right);
    return bitmap;
}

// The colour of a texture level's texel as 0xAARRGGBB.
std::uint32_t Texel(const kivo3d::Texture& texture, int level, int x, int y)
{
    // Level 0 is the full size. The y counts texture rows, and since uploads go bottom row first,
    // y = 0 is the lowest row of the picture.
    return texture.Level(std::uint32_t(level)).pixel(x, y);
}

// Turns the engine log on for a test and gives its lines.
class EngineLogScope {
public:
    EngineLogScope()
    {
        // The flag is global to the engine, so its former value is kept and put back by the
        // destructor, even when a failed ASSERT leaves the test early.
        saved_ = EngineLogEnabled;
        EngineLogEnabled = true;
        // Remembers how many lines there are already, so that a message from an earlier test can't
        // satisfy Has.
        first_ = EngineLogLines().size();
    }
    ~EngineLogScope() { EngineLogEnabled = saved_; }
    bool Has(const std::string& line) const
    {
        const auto& lines = EngineLogLines();
        // The search starts at the stored index, which is valid only as long as the log is not
        // shortened during the scope.
        return std::find(lines.begin() + std::ptrdiff_t(first_), lines.end(), line) != lines.end();
    }

private:
    bool saved_ = false;
    size_t first_ = 0;
};

} // namespace

TEST(KivoImageTexture, SizesFollowTheBitmapTheBoundsAndTheDevice)
{
    // Here the scene's size plays the viewport and the caps give the largest texture. In the last
    // case 200 x 100 rounds up to 256 x 128, which limits a picture of 1000 x 600. In the third,
    // 3000 is cut to the caps' 512 while 100 only rounds up to 128.
    struct Case {
        const char* what;
        int W, H;
        std::int32_t mode, maxWidth, maxHeight;
        bool adaptative;
        int deviceW, deviceH, capsMax;
        int TW, TH;
    } cases[] = {
        { "default: stretched", 1000, 600, KIVO_STRECH, 256, 256, true, 1024, 768, 4096, 256, 256 },
        { "unscaled", 100, 60, KIVO_NONE, 256, 256, true, 1024, 768, 4096, 128, 64 },
        { "no bound: the device's largest", 3000, 100, KIVO_STRECH, 0, 0, false, 64, 64, 512, 512,
            128 },
        { "adaptive to the viewport", 1000, 600, KIVO_STRECH, 0, 0, true, 200, 100, 4096, 256,
            128 },
    };
    for (const Case& c : cases) {
        Scene scene(c.deviceW, c.deviceH);
        kivo3d::Caps caps;
        caps.MaxTextureWidth = caps.MaxTextureHeight = std::uint32_t(c.capsMax);
        // The caps must be in place before PreRender, which reads them to choose the texture's
        // size.
        scene.device.SetCaps(caps);
        auto texture = New<TKivo_ImageTexture>();
        texture->SetBitmapRessamplerMode(c.mode);
        texture->SetMaxTextureWidth(c.maxWidth);
        texture->SetMaxTextureHeight(c.maxHeight);
        texture->SetAdaptative(c.adaptative);
        const auto bitmap = Halves(c.W, c.H, kRed, kBlue);
        texture->SetBitmap(bitmap.get());
        texture->PreRender(scene.state);

        EXPECT_TRUE(texture->FullyPrerendered()) << c.what;
        // Width and Height keep reporting the source picture; the Resampled pair reports the
        // texture, and is compared with the level the device really made.
        EXPECT_EQ(texture->Width(), c.W) << c.what;
        EXPECT_EQ(texture->Height(), c.H) << c.what;
        EXPECT_EQ(texture->ResampledWidth(), c.TW) << c.what;
        EXPECT_EQ(texture->ResampledHeight(), c.TH) << c.what;
        const auto made = texture->Texture();
        ASSERT_TRUE(made) << c.what;
        kivo3d::SurfaceDesc desc;
        ASSERT_EQ(made->GetLevelDesc(0, desc), kivo3d::kOk);
        EXPECT_EQ(int(desc.Width), c.TW) << c.what;
        EXPECT_EQ(int(desc.Height), c.TH) << c.what;
    }
}

TEST(KivoImageTexture, UploadsBottomRowFirstAndDrawsUpright)
{
    Scene scene;
    auto texture = New<TKivo_ImageTexture>();
    texture->SetBitmapRessamplerMode(KIVO_NONE);
    texture->SetAdaptative(false); // larger than the 64 x 64 device
    TBitmap32 bitmap(100, 60);
    bitmap.FillRect(0, 0, 100, 30, kGreen); // top half
    bitmap.FillRect(0, 30, 100, 60, kRed);
    texture->SetBitmap(&bitmap);
    texture->PreRender(scene.state);
    const auto made = texture->Texture();
    ASSERT_TRUE(made);
    // 128 x 64: the bitmap's first row is the texture's row 63, its last the row 4.
    EXPECT_EQ(Texel(*made, 0, 0, 63), kGreen);
    EXPECT_EQ(Texel(*made, 0, 0, 4), kRed);
    // Texture row 3 corresponds to row 60 of the placed bitmap, the first one below the picture,
    // and column 100 is the first one to its right.
    EXPECT_EQ(Texel(*made, 0, 0, 3), 0u);
    EXPECT_EQ(Texel(*made, 0, 100, 63), 0u);

    // Stretched, the picture fills the quad the right way up.
    texture->SetBitmapRessamplerMode(KIVO_STRECH);
    texture->SetBitmap(&bitmap);
    texture->PreRender(scene.state);
    const QImage image = scene.Draw(*texture);
    // Probe y = 8 lies near the top of the image and must show the bitmap's top half. The
    // bottom-first upload and the quad's texture coordinates have to cancel out, so changing one
    // alone turns pictures upside down.
    EXPECT_TRUE(kivotest::Near(kivotest::Probe(image, 32, 8), kGreen))
        << std::hex << kivotest::Probe(image, 32, 8);
    EXPECT_TRUE(kivotest::Near(kivotest::Probe(image, 32, 56), kRed));
}

TEST(KivoImageTexture, ReducedLevelsExistOnlyWhenFilled)
{
    Scene scene;
    TBitmap32 bitmap(300, 300);
    bitmap.Clear(Argb(255, 200, 100, 50));
    for (bool mipMap : { false, true }) {
        auto texture = New<TKivo_ImageTexture>();
        texture->SetMipMap(mipMap);
        // With the adaptive size on, the 64 x 64 scene would reduce the texture to 64 x 64 and the
        // whole chain to seven levels instead of nine.
        texture->SetAdaptative(false);
        texture->SetBitmap(&bitmap);
        texture->PreRender(scene.state);
        const auto made = texture->Texture();
        ASSERT_TRUE(made);
        // 256 x 256: a whole chain is nine levels, each filled down to the last texel.
        ASSERT_EQ(made->GetLevelCount(), mipMap ? 9u : 1u);
        // Without reduced levels this is level 0, otherwise level 8 with its single texel. The
        // picture has one colour, so averaging must leave it as it is, and a level that was never
        // filled would show.
        const int last = int(made->GetLevelCount()) - 1;
        EXPECT_TRUE(kivotest::Near(Texel(*made, last, 0, 0), Argb(255, 200, 100, 50))) << mipMap;
    }
}

TEST(KivoImageTexture, FiltersAreLoweredToWhatTheDeviceSamples)
{
    using namespace kivo3d;
    // The filters are left at the node's own starting values, so each row shows what the caps make
    // of them. Point sampling alone gives 1 for min and mag but 0 for mip, whose bits are
    // separate. After PreRender the getters return the lowered values.
    struct Case {
        std::uint32_t caps;
        std::int32_t min, mag, mip;
    } cases[] = {
        { Caps {}.TextureFilterCaps, 2, 2, 2 },
        { PTFILTERCAPS_MINFPOINT | PTFILTERCAPS_MAGFPOINT, 1, 1, 0 },
        { 0x1F1FFF00u, 5, 5, 2 },
        { 0, 0, 0, 0 },
    };
    for (const Case& c : cases) {
        Scene scene;
        Caps caps;
        caps.TextureFilterCaps = c.caps;
        scene.device.SetCaps(caps);
        auto texture = New<TKivo_ImageTexture>();
        const auto bitmap = Halves(8, 8, kRed, kBlue);
        texture->SetBitmap(bitmap.get());
        texture->PreRender(scene.state);
        EXPECT_EQ(texture->MinFilter(), c.min) << std::hex << c.caps;
        EXPECT_EQ(texture->MagFilter(), c.mag) << std::hex << c.caps;
        EXPECT_EQ(texture->MipMapFilter(), c.mip) << std::hex << c.caps;
    }
}

TEST(KivoImageTexture, LuminanceMakesTheTextureGrey)
{
    Scene scene;
    auto texture = New<TKivo_ImageTexture>();
    texture->SetLuminance(true);
    TBitmap32 bitmap(4, 4);
    // The same mean of 60 as in the bitmap test, here reached through the node's setting and read
    // from the finished texture.
    bitmap.Clear(Argb(10, 30, 60, 91));
    texture->SetBitmap(&bitmap);
    texture->PreRender(scene.state);
    ASSERT_TRUE(texture->Texture());
    EXPECT_EQ(Texel(*texture->Texture(), 0, 1, 1), Argb(255, 60, 60, 60));
}

TEST(KivoImageTexture, LoadsItsFileAndReportsItsSteps)
{
    texture_test::ScratchFolder dir;
    texture_test::WritePng(*Halves(40, 20, kRed, kBlue), dir.File("halves.png"));
    Scene scene;
    auto texture = New<TKivo_ImageTexture>();
    EXPECT_FALSE(texture->FullyPrerendered());

    TKivo_StateVar nothingYet = scene.state;
    // A prerender level of 0 allows no step, so PreRender must neither load the file nor raise the
    // node's own level.
    nothingYet.PrerenderLevel = 0;
    texture->SetFileName(dir.File("halves.png"));
    texture->PreRender(nothingYet);
    EXPECT_EQ(texture->PreRenderedLevel(), 0);
    EXPECT_FALSE(texture->isValid());

    {
        EngineLogScope log;
        texture->PreRender(scene.state);
        EXPECT_TRUE(log.Has("CreateTexture call OK"));
        EXPECT_TRUE(log.Has("Texture Creation : seems OK"));
    }
    EXPECT_EQ(texture->PreRenderedLevel(), KIVO_MAX_LEVEL);
    EXPECT_EQ(texture->Width(), 40);
    // The file's 40 pixels round up to 64, which the 64-pixel scene still allows.
    EXPECT_EQ(texture->ResampledWidth(), 64);
    ASSERT_TRUE(texture->isValid());

    // Setting the same name keeps the texture; another name post-renders it.
    texture->SetFileName(dir.File("halves.png"));
    EXPECT_TRUE(texture->isValid());
    texture->SetFileName(dir.File("missing.png"));
    EXPECT_FALSE(texture->isValid());
    EXPECT_EQ(texture->PreRenderedLevel(), 0);
    // A missing picture shows the loader's placeholder, not nothing.
    texture->PreRender(scene.state);
    EXPECT_TRUE(texture->isValid());
}

TEST(KivoImageTexture, WithoutADeviceOnlyTheSizesAreKnown)
{
    auto texture = New<TKivo_ImageTexture>();
    const auto bitmap = Halves(1000, 600, kRed, kBlue);
    texture->SetBitmap(bitmap.get());
    // With no device or viewport to limit the size, only the node's starting bound of 256 is left:
    // 1000 and 600 both round up to 1024 and are cut to 256. The step counts as done although
    // there is no texture, so FullyPrerendered alone does not mean that isValid holds.
    TKivo_StateVar state; // no device
    texture->PreRender(state);
    EXPECT_TRUE(texture->FullyPrerendered());
    EXPECT_FALSE(texture->isValid());
    EXPECT_EQ(texture->ResampledWidth(), 256);
    EXPECT_EQ(texture->ResampledHeight(), 256);
}

TEST(KivoImageTexture, AFailedCreationLeavesNoTextureButCountsTheStep)
{
    // An adapter whose only automatic-level texture format is one the device cannot fill.
    class TOddAdapter : public kivo3d::TPainterD3D {
    public:
        // The answer is yes for a single pairing of usage and format. The node therefore selects
        // that format, and the failure comes later, when the texture is created.
        kivo3d::Result CheckDeviceFormat(std::uint32_t, kivo3d::DeviceType, kivo3d::Format,
            std::uint32_t usage, kivo3d::ResourceType, kivo3d::Format format) override
        {
            return usage == kivo3d::USAGE_AUTOGENMIPMAP && format == kivo3d::FMT_A8B8G8R8
                ? kivo3d::kOk
                : kivo3d::kNotAvailable;
        }
    };
    // The adapter is shared by the whole engine, so the former one is kept and put back below. The
    // checks in between are EXPECTs, since a failing ASSERT would return early and leave this
    // adapter in place for later tests.
    auto saved = SetEngineD3D(std::make_unique<TOddAdapter>());
    Scene scene;
    auto texture = New<TKivo_ImageTexture>();
    const auto bitmap = Halves(8, 8, kRed, kBlue);
    texture->SetBitmap(bitmap.get());
    {
        EngineLogScope log;
        texture->PreRender(scene.state);
        EXPECT_TRUE(log.Has("SelectTextureFormat : D3DFMT_A8B8G8R8"));
        EXPECT_TRUE(log.Has("CreateTexture call ERROR : D3DERR_INVALIDCALL"));
        EXPECT_TRUE(log.Has("Texture Creation ERROR : "));
    }
    SetEngineD3D(std::move(saved));
    EXPECT_FALSE(texture->isValid());
    EXPECT_TRUE(texture->FullyPrerendered());
    // Rendering it unbinds nothing it does not have and draws the bare vertex colour.
    const QImage image = scene.Draw(*texture);
    EXPECT_TRUE(kivotest::Near(kivotest::Probe(image, 32, 32), 0xFFFFFFFFu));
}

TEST(KivoImageTexture, WaitingBitmapIsTheCallersCopyUntilAHighPostRender)
{
    Scene scene;
    auto texture = New<TKivo_ImageTexture>();
    auto bitmap = Halves(8, 8, kRed, kBlue);
    texture->SetBitmap(bitmap.get());
    bitmap->Clear(kGreen); // the caller's own bitmap; the texture holds a copy

    texture->PostRender(PRL_LOW); // the copy stays waiting
    texture->PreRender(scene.state);
    ASSERT_TRUE(texture->isValid());
    // Red shows that the texture was made from the copy taken in SetBitmap, not from the caller's
    // bitmap, which is green by now.
    EXPECT_EQ(Texel(*texture->Texture(), 0, 0, 0), kRed);

    texture->SetBitmap(bitmap.get());
    texture->PostRender(PRL_HIGH); // the copy is gone, and the node has no file
    texture->PreRender(scene.state);
    EXPECT_FALSE(texture->isValid());
}

TEST(KivoImageTexture, RendersNothingBeforeItsFirstStep)
{
    Scene scene;
    auto bound = New<TKivo_ImageTexture>();
    // Both halves have the same colour, so the probe at the centre does not fall on an edge
    // between two colours.
    const auto bitmap = Halves(8, 8, kRed, kRed);
    bound->SetBitmap(bitmap.get());
    bound->PreRender(scene.state);
    EXPECT_TRUE(kivotest::Near(kivotest::Probe(scene.Draw(*bound), 32, 32), kRed));

    // A texture not yet prerendered unbinds stage 0, so the last one does not show through.
    auto fresh = New<TKivo_ImageTexture>();
    EXPECT_TRUE(kivotest::Near(kivotest::Probe(scene.Draw(*fresh), 32, 32), 0xFFFFFFFFu));
}

TEST(KivoImageTexture, ABoundTextureOutlivesItsReplacement)
{
    Scene scene;
    auto texture = New<TKivo_ImageTexture>();
    const auto red = Halves(8, 8, kRed, kRed);
    texture->SetBitmap(red.get());
    texture->PreRender(scene.state);
    texture->Render(scene.state); // the device holds its reference now

    // The prerender thread replaces it (here, in turn) while the render pass still draws.
    const auto green = Halves(8, 8, kGreen, kGreen);
    texture->SetBitmap(green.get());
    texture->PreRender(scene.state);
    const auto quad = kivotest::MakeQuad(-0.5f, -0.5f, 0.5f, 0.5f, 0xFFFFFFFFu);
    // Drawn without another Render, so the device still uses the texture bound earlier. It must be
    // kept alive by the device's own reference, as the node has already moved on to the green one.
    // The Draw below binds again and shows green.
    scene.device.DrawPrimitiveUP(kivo3d::PT_TRIANGLEFAN, 2, quad.v, sizeof(kivo3d::Vertex));
    EXPECT_TRUE(kivotest::Near(kivotest::Probe(scene.device.Image(), 32, 32), kRed));
    EXPECT_TRUE(kivotest::Near(kivotest::Probe(scene.Draw(*texture), 32, 32), kGreen));
}

TEST(KivoImageTexture, PrerenderAndRenderOnTwoThreads)
{
    Scene scene;
    auto texture = New<TKivo_ImageTexture>();
    std::atomic<bool> stop { false };
    std::thread prerender([&] {
        const std::unique_ptr<TBitmap32> bitmaps[2]
            = { Halves(16, 16, kRed, kRed), Halves(16, 16, kBlue, kBlue) };
        // The two colours alternate, so each round replaces a texture that the drawing thread may
        // have bound at that moment.
        for (int i = 0; i < 200; ++i) {
            texture->SetBitmap(bitmaps[i % 2].get());
            texture->PreRender(scene.state);
        }
        stop = true;
    });
    int draws = 0;
    // The second condition ensures at least one draw, even if the other thread has finished before
    // the loop starts.
    while (!stop || draws == 0) {
        const std::uint32_t p = kivotest::Probe(scene.Draw(*texture), 32, 32);
        // White is allowed because a draw may come when the node has no texture. Any other colour
        // would mean a texture drawn half filled. This stays an EXPECT: returning from here would
        // destroy a thread that is not yet joined, which ends the program.
        EXPECT_TRUE(p == 0xFFFFFFFFu || kivotest::Near(p, kRed) || kivotest::Near(p, kBlue))
            << std::hex << p;
        ++draws;
    }
    // The thread uses the scene, the node and the flag by reference, so it must have ended before
    // they are destroyed.
    prerender.join();
}

TEST(KivoImageTexture, AStepOvertakenByAChangeDropsWhatItMade)
{
    // Stands in for the main thread changing the picture while the prerender thread works.
    class TChangedMidway : public TKivo_ImageTexture {
    public:
        // PreRender calls this in the middle of its step, which makes the overlap repeatable
        // without a second thread.
        void ProcessBitmap(std::unique_ptr<TKivo_Bitmap>&) override
        {
            if (!changeTo.empty())
                SetFileName(std::exchange(changeTo, std::string()));
        }
        std::string changeTo;
    };
    texture_test::ScratchFolder dir;
    texture_test::WritePng(*Halves(8, 8, kRed, kRed), dir.File("red.png"));
    texture_test::WritePng(*Halves(8, 8, kBlue, kBlue), dir.File("blue.png"));
    Scene scene;
    auto texture = New<TChangedMidway>();
    texture->SetFileName(dir.File("red.png"));
    texture->changeTo = dir.File("blue.png");
    texture->PreRender(scene.state);
    // The red picture was already being processed when the name changed. Its result must be
    // dropped and the level stay at 0, or the node would show red under the name of the blue file.
    // The next PreRender then loads blue.
    EXPECT_EQ(texture->PreRenderedLevel(), 0);
    EXPECT_FALSE(texture->isValid());
    texture->PreRender(scene.state);
    ASSERT_TRUE(texture->isValid());
    EXPECT_EQ(Texel(*texture->Texture(), 0, 0, 0), kBlue);
}

TEST(KivoImageTexture, NodeFieldsBoundsAndClones)
{
    auto texture = New<TKivo_ImageTexture>();
    EXPECT_EQ(texture->GetNodeType(), "Texture");
    EXPECT_EQ(texture->NodeInfo()->objectName, "Texture");
    EXPECT_EQ(texture->NodeInfo()->icon32x32, KivoNodeIcon("BM_TEXTURE"));
    // The order is part of the check, as fields are also reached by index. With Name at index 0
    // the list starts at 1. The maximum width and height are not among the fields.
    const char* names[] = { "FileName", "Luminance", "MipMap", "MinFilter", "MagFilter",
        "MipMapFilter", "Adaptative", "BitmapRessamplerMode" };
    // After the node's own "Name".
    ASSERT_EQ(texture->GetFieldCount(), 9);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(texture->GetFieldName(i + 1), names[i]);

    struct Bound {
        // The setters store the rounded bound, not the value given: 300 is kept as 256, and a
        // negative value becomes 0, no bound.
        int value, stored;
    } bounds[] = { { 1, 2 }, { 300, 256 }, { 512, 512 }, { 0, 0 }, { -3, 0 } };
    for (const Bound& b : bounds) {
        texture->SetMaxTextureWidth(b.value);
        texture->SetMaxTextureHeight(b.value);
        EXPECT_EQ(texture->MaxTextureWidth(), b.stored) << b.value;
        EXPECT_EQ(texture->MaxTextureHeight(), b.stored) << b.value;
    }

    texture->SetFileName("/pictures/a.jpg");
    texture->SetLuminance(true);
    texture->SetMipMap(true);
    // The three filters get different values, so a clone that mixed them up would be noticed.
    // PreRender has not run, so they read back as they were set.
    texture->SetMinFilter(1);
    texture->SetMagFilter(2);
    texture->SetMipMapFilter(0);
    texture->SetAdaptative(false);
    texture->SetBitmapRessamplerMode(KIVO_NONE);
    const auto clone = texture->Clone();
    // Clone returns a base type, and the cast shows that the object behind it really is a texture
    // node.
    const auto* copy = dynamic_cast<const TKivo_ImageTexture*>(clone.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->FileName(), "/pictures/a.jpg");
    EXPECT_TRUE(copy->Luminance());
    EXPECT_TRUE(copy->MipMap());
    EXPECT_EQ(copy->MinFilter(), 1);
    EXPECT_EQ(copy->MagFilter(), 2);
    EXPECT_EQ(copy->MipMapFilter(), 0);
    EXPECT_FALSE(copy->Adaptative());
    EXPECT_EQ(copy->BitmapRessamplerMode(), KIVO_NONE);
}

TEST(KivoImageTexture, ProjectFilesNameItTexture)
{
    // The node types must be registered before the XML is read, because FindNodeInfo looks up the
    // element's name among them.
    KivoNodeInfosInit();
    RegisterBaseNodeTypes();
    auto texture = New<TKivo_ImageTexture>();
    // The ampersand has to be escaped in the XML and restored on reading, so a path written
    // without escaping would fail here.
    texture->SetFileName("/pictures/a & b.jpg");
    texture->SetMipMap(true);
    texture->SetMinFilter(1);
    texture->SetBitmapRessamplerMode(KIVO_NONE);
    const std::string text = KivoXmlToText(*texture->GenXML(nullptr));
    EXPECT_NE(text.find("<Texture>"), std::string::npos) << text;

    std::string error;
    const auto xml = KivoXmlParse(text, error);
    ASSERT_TRUE(xml) << error;
    // The element name alone decides which class is created, so renaming the node type would keep
    // existing project files from finding it.
    auto node = TKivo_Node::GenInstance(FindNodeInfo(xml->Name));
    ASSERT_TRUE(node);
    TXMLParserInfo info;
    node->AssignXML(xml.get(), info);
    const auto* read = dynamic_cast<const TKivo_ImageTexture*>(node.get());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->FileName(), "/pictures/a & b.jpg");
    EXPECT_TRUE(read->MipMap());
    EXPECT_EQ(read->MinFilter(), 1);
    EXPECT_EQ(read->BitmapRessamplerMode(), KIVO_NONE);
    // Writing the node read back must give the same text, which also covers the fields that are
    // not compared one by one above.
    EXPECT_EQ(KivoXmlToText(*node->GenXML(nullptr)), text);
    KivoNodeInfosDone();
}
