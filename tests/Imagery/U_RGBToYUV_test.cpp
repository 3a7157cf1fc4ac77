/*
 * Checks conversions from RGB and grey to YUV in three ways: against fixed reference values,
 * against a slow recomputation in long double, and by comparing conversions that must agree, such
 * as one colour in several layouts or one picture through several converter variants. Convert1
 * supplies single reference pixels for the value and layout checks. Random pixels come from fixed
 * seeds, so a failure repeats. Destinations of the comparing tests are prefilled, so that
 * unwritten bytes compare equal.
 */
#include "ColourFixtures.h"
#include "U_RGBToYUV.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

using namespace colourtest;

namespace {

// The converters are registered by the test executable\'s start-up, as in the program.
class RGBToYUV : public ::testing::Test { };

// Adds a half and cuts towards zero, which is not ordinary rounding for negative products: T(2.5)
// is 3, but T(-2.7) is trunc(-2.2) = -2, where round would give -3. The expected values below
// depend on this.
int T(long double x)
{
    return static_cast<int>(std::trunc(x + 0.5L));
}

int Sat(int v)
{
    return v < 0 ? 0 : (v > 255 ? 255 : v);
}

// One BGRA32 pixel of (r, g, b) converted to a 1 x 1 (4:4:4) or 2 x 2 (4:2:0) picture of one
// colour: Y, U, V of its first pixel and block.
std::array<int, 3> Convert1(EPixelFormat dst_format, int r, int g, int b)
{
    // A subsampled format needs a whole block, since columns that do not fill one are left
    // unwritten; a single pixel would give no result to read.
    const int n = PixelFormatTable[dst_format].x_chroma_shift ? 2 : 1;
    Picture src(PFMT_BGRA32, n, n), dst(dst_format, n, n);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            u8* p = src.At(0, 4 * x, y);
            p[0] = static_cast<u8>(b), p[1] = static_cast<u8>(g), p[2] = static_cast<u8>(r),
            p[3] = 255;
        }
    Make(PFMT_BGRA32, dst_format)->Convert(src.p, dst.p, 0, n);
    return { *dst.At(0, 0, 0), *dst.At(1, 0, 0), *dst.At(2, 0, 0) };
}

TEST_F(RGBToYUV, ReferenceValues)
{
    struct Ref {
        EPixelFormat dst;
        int r, g, b;
        std::array<int, 3> yuv;
    };
    // Black gives exactly 128 for U and V, but white and mid grey come out at 130 or 131: each
    // product is rounded separately, so the three no longer cancel.
    const Ref refs[] = {
        { PFMT_YUV420P, 255, 255, 255, { 235, 130, 131 } },
        { PFMT_YUV420P, 0, 0, 0, { 16, 128, 128 } },
        { PFMT_YUV420P, 128, 128, 128, { 127, 130, 130 } },
        { PFMT_YUVJ420P, 255, 255, 255, { 255, 131, 130 } },
        { PFMT_YUVJ420P, 0, 0, 0, { 0, 128, 128 } },
        { PFMT_YUV444P, 0, 0, 255, { 41, 240, 111 } },
    };
    for (const Ref& r : refs)
        EXPECT_EQ(Convert1(r.dst, r.r, r.g, r.b), r.yuv)
            << PixelFormatTable[r.dst].name << " " << r.r << "," << r.g << "," << r.b;
    // The weight of blue in U is one half: 255 * 0.5 = 127.5 rounds to 128, and 128 + 128 = 256 no
    // longer fits a byte. Red does the same to V.
    const auto blue = Convert1(PFMT_YUVJ444P, 0, 0, 255);
    EXPECT_EQ(blue[0], 29);
    EXPECT_EQ(blue[1], 255); // saturated, not wrapped to 0
    const auto red = Convert1(PFMT_YUVJ444P, 255, 0, 0);
    EXPECT_EQ(red[0], 76);
    EXPECT_EQ(red[2], 255);
}

// Each contribution rounded by itself, chroma of a block the mean of its pixels without a
// rounding term: checked over random pixels for every standard and both ranges.
TEST_F(RGBToYUV, TablesFollowTheDocumentedArithmetic)
{
    std::mt19937 rng(5);
    for (int st = 0; st < 5; ++st) {
        for (EPixelFormat df : { PFMT_YUV420P, PFMT_YUVJ420P, PFMT_YUV444P }) {
            const bool full = df == PFMT_YUVJ420P;
            // Rows of m are Y, U and V; columns are red, green and blue, which is why the BGR24
            // bytes are reordered into c below.
            const auto& m = (full ? RGBToYUVFullCoefficients : RGBToYUVLimitedCoefficients)[st];
            Picture src(PFMT_BGR24, 32, 8), dst(df, 32, 8);
            src.Randomise(rng);
            TRGBToYUVTable conv(PFMT_BGR24, df, 0, 1, 1, static_cast<TYUVStandard>(st));
            conv.Convert(src.p, dst.p, 0, 8);
            const int cs = df == PFMT_YUV444P ? 0 : 1;
            for (int by = 0; by < 8 >> cs; ++by) {
                for (int bx = 0; bx < 32 >> cs; ++bx) {
                    int su = 0, sv = 0;
                    for (int y = by << cs; y < (by + 1) << cs; ++y)
                        for (int x = bx << cs; x < (bx + 1) << cs; ++x) {
                            const u8* p = src.At(0, 3 * x, y);
                            const int c[3] = { p[2], p[1], p[0] };
                            int yy = full ? 0 : 16;
                            for (int k = 0; k < 3; ++k) {
                                yy += T(static_cast<long double>(c[k]) * m[0][k]);
                                su += T(static_cast<long double>(c[k]) * m[1][k]);
                                sv += T(static_cast<long double>(c[k]) * m[2][k]);
                            }
                            ASSERT_EQ(*dst.At(0, x, y), yy) << st << " " << x << "," << y;
                        }
                    // n is the number of pixels in a block, 4 or 1. The neutral 128 is added once
                    // per pixel before the shift, and the shift drops the fraction: su = -5 in
                    // 4:2:0 gives (-5 + 512) >> 2 = 126, not 127.
                    const int n = 1 << (2 * cs);
                    ASSERT_EQ(*dst.At(1, bx, by), Sat((su + 128 * n) >> (2 * cs)));
                    ASSERT_EQ(*dst.At(2, bx, by), Sat((sv + 128 * n) >> (2 * cs)));
                }
            }
        }
    }
}

// The same colours in every RGB layout give the same luma: 32-bit layouts give identical YUV
// for every destination; 16- and 8-bit words of the primaries give the luma of the 32-bit ones.
TEST_F(RGBToYUV, LayoutsOfTheSameColourAgree)
{
    std::mt19937 rng(9);
    for (int d = 1; d < kPixelFormatCount; ++d) {
        const auto df = static_cast<EPixelFormat>(d);
        auto a = Make(PFMT_ARGB32, df), b = Make(PFMT_RGBA32, df);
        // Formats without a converter from ARGB32 and RGB destinations are passed over; the
        // remaining ones have to accept RGBA32 as well.
        if (!a || !a->Ready() || PixelFormatTable[d].color_space == CS_RGB)
            continue;
        ASSERT_TRUE(b->Ready());
        Picture argb(PFMT_ARGB32, 12, 8), rgba(PFMT_RGBA32, 12, 8);
        argb.Randomise(rng);
        // Rotates each pixel by one byte: RGBA byte 0 takes ARGB byte 1, and byte 3 takes byte 0,
        // the alpha. Both sources then hold the same colours.
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 12; ++x)
                for (int k = 0; k < 4; ++k)
                    *rgba.At(0, 4 * x + k, y) = *argb.At(0, 4 * x + (k + 1) % 4, y);
        Picture da(df, 12, 8, true), db(df, 12, 8, true);
        da.Fill(0);
        db.Fill(0);
        a->Convert(argb.p, da.p, 0, 8);
        b->Convert(rgba.p, db.p, 0, 8);
        EXPECT_EQ(da.Bytes(), db.Bytes()) << PixelFormatTable[d].name;
    }
    struct Word {
        EPixelFormat f;
        int bytes;
        std::uint16_t v;
        int r, g, b;
    };
    const Word words[]
        = { { PFMT_RGB565LE, 2, 0xFFFF, 255, 255, 255 }, { PFMT_RGB565LE, 2, 0xF800, 255, 0, 0 },
              { PFMT_BGR565LE, 2, 0xF800, 0, 0, 255 }, { PFMT_RGB555LE, 2, 0x001F, 0, 0, 255 },
              { PFMT_RGB565LE, 2, 0, 0, 0, 0 }, { PFMT_RGB8, 1, 0xFF, 255, 255, 255 },
              { PFMT_BGR8, 1, 0x07, 255, 0, 0 }, { PFMT_RGB4_BYTE, 1, 0x08, 255, 0, 0 } };
    for (const Word& w : words) {
        for (EPixelFormat df : { PFMT_YUV444P, PFMT_YUVJ444P }) {
            Picture src(w.f, 1, 1), dst(df, 1, 1);
            // Copies the low bytes of the word, which assumes a little-endian host: 0xF800 is
            // stored as 0x00, 0xF8, and a one-byte format gets the low byte alone.
            std::memcpy(src.p.data[0], &w.v, std::size_t(w.bytes));
            Make(w.f, df)->Convert(src.p, dst.p, 0, 1);
            EXPECT_EQ(*dst.At(0, 0, 0), Convert1(df, w.r, w.g, w.b)[0])
                << PixelFormatTable[w.f].name << " " << w.v;
        }
    }
}

TEST_F(RGBToYUV, RemainderColumnsAndStripesStayUnwritten)
{
    // Only whole blocks are converted: 7 columns hold three blocks of 2 in 4:2:0, so 6 are
    // written, and one block of 4 in 4:1:0. The marker 1 cannot be mistaken for output, as
    // limited-range luma starts at 16.
    for (auto [df, written] : { std::pair { PFMT_YUV420P, 6 }, std::pair { PFMT_YUV410P, 4 } }) {
        Picture src(PFMT_BGRA32, 7, 4), dst(df, 7, 4);
        src.Fill(200);
        dst.Fill(1);
        Make(PFMT_BGRA32, df)->Convert(src.p, dst.p, 0, 4);
        for (int x = 0; x < 7; ++x)
            EXPECT_EQ(*dst.At(0, x, 0) != 1, x < written) << PixelFormatTable[df].name << " " << x;
    }
    Picture src(PFMT_RGB24, 3, 8), dst(PFMT_YUV444P, 3, 8);
    src.Fill(255);
    dst.Fill(1);
    Make(PFMT_RGB24, PFMT_YUV444P)->Convert(src.p, dst.p, 4, 4);
    for (int y = 0; y < 8; ++y)
        EXPECT_EQ(*dst.At(0, 0, y), y >= 4 ? 235 : 1) << y;
}

// Grey sources: luma mapped for limited range, chroma neutral, the significant byte of 16-bit
// grey, Y400A read as grey with its alpha.
TEST_F(RGBToYUV, GreySourcesGiveNeutralChroma)
{
    struct Grey {
        EPixelFormat f;
        std::array<u8, 2> px[2];
    };
    // Each entry lists a black and a white pixel, used for even and odd columns. The low byte of
    // the 16-bit greys is 0x77 or 0x11, so reading the wrong byte would give neither black nor
    // white.
    const Grey greys[] = { { PFMT_GRAY8, { { 0, 0 }, { 255, 0 } } },
        { PFMT_GRAY16LE, { { 0x77, 0 }, { 0x11, 255 } } },
        { PFMT_GRAY16BE, { { 0, 0x77 }, { 255, 0x11 } } },
        { PFMT_Y400A, { { 0, 40 }, { 255, 90 } } } };
    for (const Grey& g : greys) {
        for (EPixelFormat df :
            { PFMT_YUV420P, PFMT_YUVJ420P, PFMT_NV12, PFMT_YUYV422, PFMT_UYYVYY411 }) {
            const int step = PixelFormatTable[g.f].bpp / 8;
            Picture src(g.f, 4, 2, true), dst(df, 4, 2, true);
            dst.Fill(7);
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < 4; ++x)
                    std::memcpy(src.At(0, step * x, y), g.px[x & 1].data(), std::size_t(step));
            auto c = Make(g.f, df);
            ASSERT_TRUE(c && c->Ready())
                << PixelFormatTable[g.f].name << " " << PixelFormatTable[df].name;
            c->Convert(src.p, dst.p, 0, 2);
            const bool full = df == PFMT_YUVJ420P;
            const std::vector<u8> b = dst.Bytes();
            const int black = full ? 0 : 16, white = full ? 255 : 235;
            // Holds for each layout: both luma extremes have to turn up somewhere, and the fill of
            // 7 is neither. The branches below then check the places where chroma sits in the
            // layout.
            EXPECT_EQ(std::count(b.begin(), b.end(), u8(black)) > 0, true);
            EXPECT_EQ(std::count(b.begin(), b.end(), u8(white)) > 0, true);
            if (df == PFMT_YUV420P || df == PFMT_YUVJ420P) {
                EXPECT_EQ(*dst.At(0, 0, 1), black);
                EXPECT_EQ(*dst.At(0, 1, 1), white);
                for (int x = 0; x < 2; ++x) {
                    EXPECT_EQ(*dst.At(1, x, 0), 128);
                    EXPECT_EQ(*dst.At(2, x, 0), 128);
                }
                if (g.f == PFMT_Y400A) {
                    EXPECT_EQ(*dst.At(3, 0, 1), 40);
                    EXPECT_EQ(*dst.At(3, 1, 1), 90);
                }
            } else if (df == PFMT_NV12) {
                // U and V alternate in the second plane, so 4 columns give 2 pairs, or 4 bytes.
                for (int x = 0; x < 4; ++x)
                    EXPECT_EQ(*dst.At(1, x, 0), 128);
            } else if (df == PFMT_YUYV422) {
                EXPECT_EQ(*dst.At(0, 1, 0), 128);
                EXPECT_EQ(*dst.At(0, 3, 0), 128);
            } else {
                // A group is U Y Y V Y Y, which puts chroma at bytes 0 and 3.
                EXPECT_EQ(*dst.At(0, 0, 0), 128);
                EXPECT_EQ(*dst.At(0, 3, 0), 128);
            }
        }
    }
}

TEST_F(RGBToYUV, AlphaOfThirtyTwoBitSourcesFillsTheAlphaPlane)
{
    Picture src(PFMT_ABGR32, 4, 2), dst(PFMT_YUV422P, 4, 2, true);
    src.Fill(50);
    *src.At(0, 4, 1) = 9; // alpha of pixel (1, 1), the first byte
    Make(PFMT_ABGR32, PFMT_YUV422P)->Convert(src.p, dst.p, 0, 2);
    // Alpha keeps the full resolution although 4:2:2 halves the chroma columns, so neighbouring
    // pixels have separate bytes.
    EXPECT_EQ(*dst.At(3, 1, 1), 9);
    EXPECT_EQ(*dst.At(3, 0, 1), 50);
}

// Plain, 8-pixel and 16-pixel members of 24/32-bit to 4:2:0 give the same planes for random and
// saturated input on unaligned lines.
TEST_F(RGBToYUV, VectorMembersGiveThePlainBytes)
{
    std::mt19937 rng(12);
    for (EPixelFormat sf :
        { PFMT_ARGB32, PFMT_RGBA32, PFMT_ABGR32, PFMT_BGRA32, PFMT_RGB24, PFMT_BGR24 }) {
        for (EPixelFormat df : { PFMT_YUV420P, PFMT_YUVJ420P }) {
            // Widths below, at and just past multiples of 8 and 16 run the vector steps as well as
            // the columns left over.
            for (int w : { 2, 3, 8, 9, 15, 16, 17, 32, 33, 301 }) {
                for (bool saturated : { false, true }) {
                    Picture src(sf, w + 1, 6);
                    src.Randomise(rng);
                    if (saturated) {
                        std::vector<u8> b = src.Bytes();
                        // The lowest bit decides, so each byte becomes 0 or 255 at random and the
                        // intermediate sums are pushed towards their extremes.
                        for (u8& v : b)
                            v = (v & 1) ? 255 : 0;
                        src.SetBytes(b);
                    }
                    // A view of the same memory, moved one pixel or 3 to 4 bytes to the right,
                    // which is why src is one pixel wider. The view owns no pixels, so src has to
                    // outlive it.
                    TTeskPictureBase s = src.p;
                    OffsetPicture(s, 1, 0);
                    s.width = w;
                    std::vector<std::vector<u8>> outs;
                    for (TConverterVariant variant : kVariants) {
                        // The variant is chosen for the lifetime of this object, so the converter
                        // is made and run inside the loop body. outs[0] is the result the other
                        // two are held to.
                        TConverterVariantScope scope(variant);
                        Picture dst(df, w, 6, true);
                        dst.Fill(0x3C);
                        Make(sf, df)->Convert(s, dst.p, 0, 6);
                        outs.push_back(dst.Bytes());
                    }
                    EXPECT_EQ(outs[1], outs[0]) << PixelFormatTable[sf].name << " width " << w;
                    EXPECT_EQ(outs[2], outs[0]) << PixelFormatTable[sf].name << " width " << w;
                }
            }
        }
    }
}

} // namespace
