/*
 * Compares TBitmap32 pixel by pixel with small models written out in the tests: sizing, filling,
 * cropping, drawing, turning, greying and locking. Number gives each pixel a value made from its
 * own coordinates, so a copied pixel tells where it came from, and Channel takes single bytes out
 * of a colour for the blend model. Clipping is modelled twice, in int for ordinary positions and
 * in 64 bits for those at the ends of int. Draw mode and master alpha are set on the source
 * bitmap, and Draw reads them from there.
 */
#include "U_Bitmap32.h"
#include "U_CpuFeatures.h"
#include "U_LineRoutines.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

namespace {

// A bitmap whose pixel (x, y) is distinct: x in blue, y in green, alpha 255.
void Number(TBitmap32& b)
{
    // Each coordinate has one byte, so pixels stay distinct up to 256 x 256. Pixel (6, 4) becomes
    // 0xFF000406.
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x)
            b.SetPixel(x, y, 0xFF000000u | (std::uint32_t(y) << 8) | std::uint32_t(x));
}

std::uint32_t Channel(TColor32 c, int k)
{
    // Byte 0 is blue, 1 green, 2 red and 3 alpha: of 0x80112233, k = 0 gives 0x33 and k = 3 gives
    // 0x80.
    return (c >> (8 * k)) & 0xFF;
}

// The routine tables are chosen by the test executable's start-up.
class Bitmap32 : public ::testing::Test { };

} // namespace

TEST_F(Bitmap32, NewContentIsZeroedAndAligned)
{
    TBitmap32 b;
    EXPECT_TRUE(b.Empty());
    struct Case {
        int w, h;
    } sizes[] = { { 1, 1 }, { 3, 7 }, { 640, 480 }, { 17, 1 } };
    // One bitmap goes through all the sizes, and each round leaves it white, so a pixel left over
    // from the round before would fail the zero check.
    for (const Case& c : sizes) {
        ASSERT_TRUE(b.SetSize(c.w, c.h));
        EXPECT_EQ(b.Width(), c.w);
        EXPECT_EQ(b.Height(), c.h);
        // Rows have no padding, 17 pixels taking 68 bytes, which is what lets the loop below walk
        // the whole picture as w * h pixels.
        EXPECT_EQ(b.Stride(), c.w * 4);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b.Bits()) % 16, 0u);
        for (int i = 0; i < c.w * c.h; ++i)
            ASSERT_EQ(b.Bits()[i], 0u);
        b.Clear(0xFFFFFFFFu);
    }
    ASSERT_TRUE(b.SetSize(17, 1)); // same size again: zeroed again
    // The loop ended on a white 17 x 1 picture, so a SetSize that returned early for an unchanged
    // size would leave 0xFFFFFFFF here.
    EXPECT_EQ(b.Pixel(16, 0), 0u);
}

TEST_F(Bitmap32, RefusedSizesLeaveItEmpty)
{
    // 40000 x 40000 pixels need 6,400,000,000 bytes, more than 32 bits can count. A width of 1 <<
    // 29 makes a row of 2^31 bytes, one more than a signed 32-bit stride can hold.
    struct Case {
        int w, h;
    } sizes[] = { { -1, 5 }, { 5, -1 }, { 40000, 40000 }, { 1 << 29, 1 } };
    for (const Case& c : sizes) {
        // Starts with a picture, so that a refused size has to give up the old pixels as well.
        TBitmap32 b(4, 4);
        EXPECT_FALSE(b.SetSize(c.w, c.h)) << c.w << "x" << c.h;
        EXPECT_TRUE(b.Empty());
        EXPECT_EQ(b.Bits(), nullptr);
    }
    TBitmap32 zero(0, 9);
    EXPECT_TRUE(zero.Empty());
}

TEST_F(Bitmap32, PixelsFillsAndAlpha)
{
    TBitmap32 b(5, 4);
    // Outside the picture writes are dropped and reads give 0. Unchecked, x = 5 on row 0 would be
    // the place of pixel (0, 1).
    b.SetPixel(-1, 0, 1);
    b.SetPixel(5, 0, 1);
    EXPECT_EQ(b.Pixel(-1, 0), 0u);
    EXPECT_EQ(b.Pixel(0, 4), 0u);
    b.Clear(0x80112233u);
    // Right and bottom are exclusive and the rectangle is clipped: columns 3 to 8 and rows -2 to 1
    // leave columns 3 and 4 of rows 0 and 1.
    b.FillRect(3, -2, 9, 2, 0xFF0000FFu);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(b.Pixel(x, y), (x >= 3 && y < 2) ? 0xFF0000FFu : 0x80112233u)
                << x << "," << y;
    b.ResetAlpha(0x10);
    EXPECT_EQ(b.Pixel(0, 3), 0x10112233u);
    EXPECT_EQ(b.Pixel(4, 0), 0x100000FFu);
    // Bytes B, G, R, A in memory.
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(b.Bits());
    EXPECT_EQ(bytes[0], 0x33);
    EXPECT_EQ(bytes[3], 0x10);
}

TEST_F(Bitmap32, AssignAndCrop)
{
    TBitmap32 a(7, 5);
    Number(a);
    a.SetMasterAlpha(90);
    a.SetDrawMode(dmBlend);
    // The target starts smaller than the source, so Assign has to resize it as well as copy the
    // pixels and the draw settings.
    TBitmap32 b(2, 2);
    ASSERT_TRUE(b.Assign(a));
    EXPECT_EQ(b.Width(), 7);
    EXPECT_EQ(b.MasterAlpha(), 90);
    EXPECT_EQ(b.DrawMode(), dmBlend);
    EXPECT_EQ(b.Pixel(6, 4), a.Pixel(6, 4));
    // Different addresses show that the pixels were copied, so the crop below cannot touch a,
    // which serves as the reference.
    EXPECT_NE(b.Bits(), a.Bits());

    // The right edge 9 is cut to the width 7, which leaves 7 - 2 = 5 columns, and rows 1 and 2
    // make the height 2.
    b.Crop(TRect { 2, 1, 9, 3 });
    EXPECT_EQ(b.Width(), 5);
    EXPECT_EQ(b.Height(), 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(b.Pixel(x, y), a.Pixel(x + 2, y + 1));
    b.Crop(TRect { 10, 10, 20, 20 });
    EXPECT_TRUE(b.Empty());
}

TEST_F(Bitmap32, OpaqueDrawIsClipped)
{
    // The centre-square crop: a 6x4 picture drawn into a 4x4 square at (-1, 0).
    TBitmap32 src(6, 4), dst(4, 4);
    Number(src);
    // The position says where the part's left top corner goes, even when that corner lies outside
    // the source. In the case at (1, 1) the corner (-2, -2) lands on (1, 1), so source pixel (0,
    // 0) lands on (3, 3) and is the only one drawn.
    struct Case {
        int x, y;
        TRect part;
    } cases[] = {
        { -1, 0, { 0, 0, 6, 4 } },
        { 2, 3, { 0, 0, 6, 4 } },
        { -3, -2, { 1, 1, 5, 4 } },
        { 1, 1, { -2, -2, 2, 2 } },
        { 9, 0, { 0, 0, 6, 4 } },
    };
    for (const Case& c : cases) {
        // Number gives each pixel alpha 0xFF, so this colour with alpha 0x12 cannot be mistaken
        // for a drawn pixel.
        dst.Clear(0x12345678u);
        dst.Draw(c.x, c.y, c.part, src);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) {
                // Model: the source pixel that lands on (x, y), if it is inside the part.
                const int sx = x - c.x + c.part.Left, sy = y - c.y + c.part.Top;
                const bool inside = sx >= std::max(c.part.Left, 0) && sy >= std::max(c.part.Top, 0)
                    && sx < std::min(c.part.Right, 6) && sy < std::min(c.part.Bottom, 4);
                EXPECT_EQ(dst.Pixel(x, y), inside ? src.Pixel(sx, sy) : 0x12345678u)
                    << "at " << x << "," << y << " drawn at " << c.x << "," << c.y;
            }
    }
}

// Positions, parts and rectangles at the ends of int: clipping must not wrap (run under
// UndefinedBehaviorSanitizer, a wrap is a failure of its own). The model computes in 64 bits.
TEST_F(Bitmap32, ExtremeCoordinatesClipWithoutWrapping)
{
    constexpr int kMin = std::numeric_limits<int>::min(), kMax = std::numeric_limits<int>::max();
    TBitmap32 src(6, 4), dst(4, 4);
    Number(src);
    struct Case {
        int x, y;
        TRect part;
    } cases[] = {
        { kMin, kMin, { 0, 0, 6, 4 } },
        { kMax, kMax, { 0, 0, 6, 4 } },
        { kMin, 0, { 0, 0, 6, 4 } },
        { 0, 0, { kMin, kMin, kMax, kMax } },
        { -1, -2, { kMin, kMin, kMax, kMax } },
        { kMax, 0, { kMin, 0, kMax, 4 } },
        { kMin, kMin, { kMin, kMin, kMax, kMax } },
        { kMax, kMax, { kMin, kMin, kMax, kMax } },
        { 1, 1, { -2, -2, kMax, kMax } },
        { 0, 0, { kMax - 1, 0, kMax, 4 } },
        { 0, 0, { kMin, 0, kMin + 3, 4 } },
        { 2, 0, { kMax, kMax, kMin, kMin } },
        { kMin + 1, kMax - 1, { kMin, kMin, 0, 0 } },
    };
    for (TDrawMode mode : { dmOpaque, dmBlend }) {
        src.SetDrawMode(mode);
        for (const Case& c : cases) {
            dst.Clear(0x12345678u);
            dst.Draw(c.x, c.y, c.part, src);
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 4; ++x) {
                    // Widening x first keeps the whole sum in 64 bits; in int, 0 - kMin is already
                    // 2^31 and overflows. With position and corner both at kMin the two cancel, sx
                    // = x, and the whole target is covered.
                    const std::int64_t sx = std::int64_t(x) - c.x + c.part.Left;
                    const std::int64_t sy = std::int64_t(y) - c.y + c.part.Top;
                    // An inverted part, from kMax to kMin, can satisfy neither pair of limits, so
                    // nothing may be drawn for it.
                    const bool inside = sx >= std::max(c.part.Left, 0)
                        && sy >= std::max(c.part.Top, 0) && sx < std::min(c.part.Right, 6)
                        && sy < std::min(c.part.Bottom, 4);
                    // Every source pixel is opaque, so blending gives the source too.
                    EXPECT_EQ(dst.Pixel(x, y), inside ? src.Pixel(int(sx), int(sy)) : 0x12345678u)
                        << "at " << x << "," << y << " drawn at " << c.x << "," << c.y;
                }
        }
    }

    // FillRect and Crop must agree on what a rectangle keeps. { kMin, 1, 3, kMax } on a 6 x 4
    // picture keeps columns 0 to 2 and rows 1 to 3, so 3 x 3 pixels at (0, 1).
    struct Box {
        TRect r;
        int left, top, width, height; // what stays of a 6x4 picture; 0x0 when nothing
    } boxes[] = {
        { { kMin, kMin, kMax, kMax }, 0, 0, 6, 4 },
        { { kMin, 1, 3, kMax }, 0, 1, 3, 3 },
        { { kMax, kMax, kMin, kMin }, 0, 0, 0, 0 },
        { { kMax - 1, 0, kMax, 4 }, 0, 0, 0, 0 },
        { { kMin, 0, kMin + 1, 4 }, 0, 0, 0, 0 },
    };
    for (const Box& b : boxes) {
        TBitmap32 fill(6, 4);
        fill.FillRect(b.r.Left, b.r.Top, b.r.Right, b.r.Bottom, 0xFFFFFFFFu);
        TBitmap32 crop;
        // Crop changes the bitmap itself, so each box starts from a fresh copy of src.
        crop.Assign(src);
        crop.Crop(b.r);
        ASSERT_EQ(crop.Width(), b.width) << b.r.Left << "," << b.r.Top;
        ASSERT_EQ(crop.Height(), b.height) << b.r.Left << "," << b.r.Top;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 6; ++x) {
                const bool in
                    = x >= b.left && y >= b.top && x < b.left + b.width && y < b.top + b.height;
                EXPECT_EQ(fill.Pixel(x, y), in ? 0xFFFFFFFFu : 0u) << x << "," << y;
                // Cropping moves the kept corner to (0, 0), hence the subtraction. For an empty
                // box this is never reached, so the empty bitmap is not read.
                if (in)
                    EXPECT_EQ(crop.Pixel(x - b.left, y - b.top), src.Pixel(x, y));
            }
    }
}

TEST_F(Bitmap32, BlendDrawFollowsAlphaAndMaster)
{
    std::mt19937 rng(7);
    // 37 is 4 * 9 + 1, so a routine that takes pixels in groups of four has one left over in each
    // row.
    TBitmap32 src(37, 3), base(37, 3);
    for (int i = 0; i < 37 * 3; ++i) {
        // Of each five pixels one is fully transparent and one fully opaque, so both ends are
        // tested whatever the random alphas are.
        const std::uint32_t a = i % 5 == 0 ? 0 : i % 5 == 1 ? 255 : rng() & 0xFF;
        src.Bits()[i] = (a << 24) | (rng() & 0xFFFFFF);
        base.Bits()[i] = rng();
    }
    src.SetDrawMode(dmBlend);
    for (int master : { 255, 200, 64, 0 }) {
        src.SetMasterAlpha(std::uint8_t(master));
        TBitmap32 dst;
        dst.Assign(base);
        dst.Draw(0, 0, src);
        for (int i = 0; i < 37 * 3; ++i) {
            const TColor32 s = src.Bits()[i], d = base.Bits()[i], out = dst.Bits()[i];
            const double a = Channel(s, 3) / 255.0 * master / 255.0;
            // With nothing to blend the pixel must stay exact; the tolerance used below would hide
            // a change of one step.
            if (Channel(s, 3) == 0 || master == 0) {
                ASSERT_EQ(out, d) << "transparent leaves the pixel";
                continue;
            }
            // Alpha is blended by the same formula as the colours: alpha 128 at master 255 over a
            // destination alpha of 0 gives about 64.
            for (int k = 0; k < 4; ++k) {
                // Every member rounds (and scales alpha by the master) within two steps of the
                // exact blend.
                const double exact = Channel(s, k) * a + Channel(d, k) * (1 - a);
                ASSERT_LE(std::fabs(Channel(out, k) - exact), 2.01)
                    << "master " << master << " pixel " << i << " byte " << k;
            }
        }
    }
    // Opaque mode ignores alpha: a plain copy.
    src.SetDrawMode(dmOpaque);
    // The last round left the master alpha at 0, so equal bytes also show that opaque mode ignores
    // the master.
    TBitmap32 dst;
    dst.Assign(base);
    dst.Draw(0, 0, src);
    EXPECT_EQ(std::memcmp(dst.Bits(), src.Bits(), 37 * 3 * 4), 0);
}

TEST_F(Bitmap32, QuarterTurns)
{
    TBitmap32 b(3, 2);
    Number(b);
    TBitmap32 cw;
    cw.Assign(b);
    // The sides swap in place: (0, 0) goes to (1, 0), and (2, 0) goes to (1, 2).
    cw.Rotate90();
    ASSERT_EQ(cw.Width(), 2);
    ASSERT_EQ(cw.Height(), 3);
    // Clockwise: the top row becomes the right column, read downwards.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(cw.Pixel(1 - y, x), b.Pixel(x, y));

    TBitmap32 ccw;
    ccw.Assign(b);
    // This turn is counter-clockwise: the top right pixel (2, 0) becomes the top left one.
    ccw.Rotate270();
    ASSERT_EQ(ccw.Width(), 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(ccw.Pixel(y, 2 - x), b.Pixel(x, y));

    TBitmap32 half;
    half.Assign(b);
    half.Rotate180();
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(half.Pixel(2 - x, 1 - y), b.Pixel(x, y));

    cw.Rotate90(); // twice clockwise is a half turn
    EXPECT_EQ(std::memcmp(cw.Bits(), half.Bits(), 24), 0);
    ccw.Rotate90(); // and back
    EXPECT_EQ(std::memcmp(ccw.Bits(), b.Bits(), 24), 0);
}

TEST_F(Bitmap32, GreyCopy)
{
    // The result is opaque whatever alpha came in. Pure red, green and blue give 60, 173 and 20,
    // while grey 0x80 stays as it is, so a change of weights or rounding shows here.
    struct Case {
        TColor32 in, out;
    } cases[] = {
        { 0x00FFFFFFu, 0xFFFFFFFFu },
        { 0x80000000u, 0xFF000000u },
        { 0xFFFF0000u, 0xFF3C3C3Cu },
        { 0x1200FF00u, 0xFFADADADu },
        { 0xFF0000FFu, 0xFF141414u },
        { 0xFF808080u, 0xFF808080u },
    };
    TBitmap32 src(6, 1), dst;
    for (int i = 0; i < 6; ++i)
        src.SetPixel(i, 0, cases[i].in);
    ColorToGrayscale(dst, src);
    ASSERT_EQ(dst.Width(), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(dst.Pixel(i, 0), cases[i].out) << i;
    ColorToGrayscale(src, src); // in place
    EXPECT_EQ(std::memcmp(src.Bits(), dst.Bits(), 24), 0);
}

// Under ThreadSanitizer: a writer resizes and fills under the bitmap's lock while readers look
// at it under the same lock and always see a whole picture.
TEST_F(Bitmap32, LockGuardsResizeAndFill)
{
    TBitmap32 b(4, 4);
    b.Clear(0xFF000004u); // low byte = width, as the writer keeps it
    std::atomic<bool> stop { false };
    std::atomic<int> torn { 0 };
    auto reader = [&] {
        while (!stop.load()) {
            // The guard uses lock() and unlock() while the writer calls Lock() and Unlock(); both
            // pairs have to work on the same lock.
            std::lock_guard<TBitmap32> hold(b);
            const TColor32 first = b.Pixel(0, 0);
            for (int i = 0; i < b.Width() * b.Height(); ++i)
                if (b.Bits()[i] != first)
                    ++torn;
            // The fill colour carries the width it was made for, so a size that does not belong to
            // the pixels counts as torn. A zeroed picture carries no width and is let through.
            if (first != 0u && (first & 0xFF) != std::uint32_t(b.Width()))
                ++torn;
        }
    };
    std::thread r1(reader), r2(reader);
    for (int round = 1; round <= 300; ++round) {
        // Held over both steps, because SetSize replaces the pixels a reader may be walking
        // through.
        b.Lock();
        // Widths run from 1 to 23 and heights from 1 to 7, so pixel (0, 0) exists in each round.
        // The pairs repeat after 23 * 7 = 161 rounds, so 300 rounds meet all of them.
        const int w = 1 + round % 23;
        b.SetSize(w, 1 + round % 7);
        b.Clear(0xFF000000u | std::uint32_t(w));
        b.Unlock();
    }
    stop = true;
    // Both readers have to end before torn is read, or one could still be adding to it.
    r1.join();
    r2.join();
    EXPECT_EQ(torn.load(), 0);
}
