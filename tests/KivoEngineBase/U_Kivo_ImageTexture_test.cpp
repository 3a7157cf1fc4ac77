#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

#include "KivoTextureTestSupport.h"
#include "U_Kivo_Bitmap.h"
#include "U_Kivo_ImageTexture.h"

using texture_test::Argb;

namespace {

constexpr std::uint32_t kRed = Argb(255, 255, 0, 0);
constexpr std::uint32_t kBlue = Argb(255, 0, 0, 255);

} // namespace

TEST(TextureSizing, BoundsArePowersOfTwo)
{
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
    src.FillRect(0, 0, 100, 60, Argb(128, 10, 20, 30));
    const auto cut = texturing::FillTextureBitmap(src, 64, 32, KIVO_NONE);
    ASSERT_EQ(cut->Width(), 64);
    EXPECT_EQ(cut->Pixel(63, 31), Argb(128, 10, 20, 30));

    const auto stretched = texturing::FillTextureBitmap(src, 16, 16, KIVO_STRECH);
    EXPECT_EQ(stretched->Width(), 16);
    EXPECT_EQ(stretched->Height(), 16);
}

TEST(TextureSizing, LuminanceIsTheOpaqueMeanOfTheColours)
{
    TBitmap32 bitmap(2, 1);
    bitmap.SetPixel(0, 0, Argb(10, 30, 60, 91));
    bitmap.SetPixel(1, 0, Argb(0, 255, 255, 255));
    texturing::MakeLuminance(bitmap);
    EXPECT_EQ(bitmap.Pixel(0, 0), Argb(255, 60, 60, 60));
    EXPECT_EQ(bitmap.Pixel(1, 0), Argb(255, 255, 255, 255));
}

TEST(TextureUpload, RowsGoBottomFirstInBothFormats)
{
    TBitmap32 bitmap(3, 2);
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
    ASSERT_TRUE(texturing::CopyToSurface(bitmap, 21, level32.data(), kPitch32));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            std::uint32_t p = 0;
            std::memcpy(&p, level32.data() + y * kPitch32 + x * 4, 4);
            EXPECT_EQ(p, pixels[1 - y][x]) << x << "," << y;
        }
    EXPECT_EQ(level32[12], 0xEE);

    constexpr int kPitch16 = 8;
    std::vector<std::uint8_t> level16(2 * kPitch16, 0);
    ASSERT_TRUE(texturing::CopyToSurface(bitmap, 23, level16.data(), kPitch16));
    const std::uint16_t expected[2][3] = { { 0xFFFF, 0x0000, 0x8204 }, { 0xF800, 0x07E0, 0x001F } };
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            std::uint16_t p = 0;
            std::memcpy(&p, level16.data() + y * kPitch16 + x * 2, 2);
            EXPECT_EQ(p, expected[y][x]) << x << "," << y;
        }

    EXPECT_FALSE(texturing::CopyToSurface(bitmap, 20, level32.data(), kPitch32));
}

TEST(TextureFilters, LoweredToWhatTheDeviceSamples)
{
    const std::uint32_t minBits[6] = { 0, 0x100, 0x200, 0x400, 0x800, 0x1000 };
    const std::uint32_t mipBits[6] = { 0, 0x10000, 0x20000, 0, 0, 0 };
    struct Case {
        int value;
        std::uint32_t caps;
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
