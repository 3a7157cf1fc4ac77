/*
 * Checks the conversion of YUV pictures to packed RGB by fixed reference values, by a slow model
 * of the arithmetic and by comparing converter variants with each other. A test fills a source
 * Picture, runs a converter over a range of lines and reads the destination bytes back. The depth
 * sweep builds TYUVToRGBTable itself because it varies brightness, contrast, saturation and
 * standard; where the format pair is enough, Make supplies the converter. Known bytes put into the
 * destination beforehand show which pixels stayed unwritten.
 */
#include "ColourFixtures.h"
#include "U_YUVToRGB.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

using namespace colourtest;

namespace {

// The converters are registered by the test executable\'s start-up, as in the program.
class YUVToRGB : public ::testing::Test { };

// The documented arithmetic, one pixel at a time: each component is the luma plus the rounded
// chroma offsets, scaled, rounded and clamped (the dither offset moves the luma index).
struct Oracle {
    bool full;
    // cy is the output gain of one luma step and must not be zero, since Off divides by it. oy is
    // the luma index that gives output 0: 16 for limited range at brightness 0.
    double cy, oy;
    float crv, cbu, cgu, cgv;

    Oracle(bool f, TYUVStandard st, float brightness, float contrast, float saturation)
        : full(f)
    {
        // Factors in the order V to red, U to blue, U to green, V to green. The green ones are
        // amounts to subtract, hence the sign change below.
        const float* k = (f ? YUVToRGBFullCoefficients : YUVToRGBLimitedCoefficients)[st];
        const long double cs = static_cast<long double>(contrast) * saturation;
        cy = static_cast<double>((f ? 1.0L : static_cast<long double>(255.0 / 219.0)) * contrast);
        // Brightness moves the black point, so it counts in luma steps and contrast scales it too:
        // in full range, brightness 12.5 and contrast 1.3 turn index 100 into 112.5 * 1.3 =
        // 146.25, giving 146.
        oy = (f ? 0.0 : 16.0) - static_cast<long double>(brightness);
        crv = static_cast<float>(k[0] * cs);
        cbu = static_cast<float>(k[1] * cs);
        cgu = static_cast<float>(-(k[2] * cs));
        cgv = static_cast<float>(-(k[3] * cs));
    }
    // Adds a half and cuts towards zero, which differs from ordinary rounding for negative values:
    // -1.2 gives 0 and -1.6 gives -1. With floor or lround some negative chroma offsets would come
    // out one lower.
    static int T(long double x) { return static_cast<int>(std::trunc(x + 0.5L)); }
    // Dividing by cy expresses the chroma offset in whole luma steps, so it can be added to the
    // luma index before Value multiplies the gain back in. Chroma 128 gives 0.
    int Off(int c, float coef) const { return T((c - 128) * static_cast<long double>(coef) / cy); }
    int Value(int index) const
    {
        return std::clamp(T((index - static_cast<long double>(oy)) * cy), 0, 255);
    }
    std::array<int, 3> Rgb(int y, int u, int v, int d_rg = 0, int d_b = 0) const
    {
        // Green gets two offsets, each rounded by itself; rounding their sum instead could differ
        // by a step.
        return { Value(y + Off(v, crv) + d_rg), Value(y + Off(u, cgu) + Off(v, cgv) + d_rg),
            Value(y + Off(u, cbu) + d_b) };
    }
};

struct Settings {
    float brightness, contrast, saturation;
};

// A 4:4:4 picture of every luma against a spread of chroma pairs, saturated corners included.
void FillSweep(Picture& src)
{
    // x is the luma, so a width of 256 covers each value once. The height must be above 1 because
    // of the division; 12 lines give U = 0, 23, 46 and so on to 255. V steps by 7, which is odd,
    // so a line of 256 also meets each V value once.
    for (int y = 0; y < src.p.height; ++y)
        for (int x = 0; x < src.p.width; ++x) {
            *src.At(0, x, y) = static_cast<u8>(x);
            *src.At(1, x, y) = static_cast<u8>(y * 255 / (src.p.height - 1));
            *src.At(2, x, y) = static_cast<u8>((x * 7 + y * 97) & 255);
        }
}

TEST_F(YUVToRGB, NeutralReferenceValues)
{
    struct Ref {
        EPixelFormat src;
        int y;
        int rgb;
    };
    // Chroma 128 leaves the luma alone. Limited luma 0 and 255 lie outside 16 to 235 and show the
    // clamping: (255 - 16) * 255 / 219 is about 278 and becomes 255.
    const Ref refs[]
        = { { PFMT_YUV444P, 16, 0 }, { PFMT_YUV444P, 235, 255 }, { PFMT_YUV444P, 0, 0 },
              { PFMT_YUV444P, 255, 255 }, { PFMT_YUVJ444P, 255, 255 }, { PFMT_YUVJ444P, 0, 0 } };
    for (const Ref& r : refs) {
        Picture src(r.src, 1, 1), dst(PFMT_RGB24, 1, 1);
        *src.At(0, 0, 0) = static_cast<u8>(r.y);
        *src.At(1, 0, 0) = *src.At(2, 0, 0) = 128;
        auto c = Make(r.src, PFMT_RGB24);
        c->Convert(src.p, dst.p, 0, 1);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(*dst.At(0, k, 0), r.rgb) << "Y " << r.y;
    }
}

// Every standard, both ranges, neutral and changed settings: 24-, 32-, 16- and dithered 8-bit
// pixels against the oracle.
TEST_F(YUVToRGB, EveryDepthMatchesTheDocumentedArithmetic)
{
    const Settings settings[] = { { 0, 1, 1 }, { 12.5f, 1.3f, 0.7f }, { -20, 0.6f, 1.8f } };
    for (int st = 0; st < 5; ++st) {
        for (bool full : { false, true }) {
            for (const Settings& set : settings) {
                const EPixelFormat sf = full ? PFMT_YUVJ444P : PFMT_YUV444P;
                const auto standard = static_cast<TYUVStandard>(st);
                const Oracle o(full, standard, set.brightness, set.contrast, set.saturation);
                Picture src(sf, 256, 12);
                FillSweep(src);
                for (EPixelFormat df : { PFMT_RGB24, PFMT_BGRA32, PFMT_ARGB32, PFMT_RGB565LE,
                         PFMT_BGR555LE, PFMT_RGB8, PFMT_BGR8 }) {
                    TYUVToRGBTable conv(
                        sf, df, set.brightness, set.contrast, set.saturation, standard);
                    ASSERT_TRUE(conv.Ready());
                    Picture dst(df, 256, 12);
                    conv.Convert(src.p, dst.p, 0, 12);
                    for (int y = 0; y < 12; ++y) {
                        for (int x = 0; x < 256; ++x) {
                            const int Y = *src.At(0, x, y), U = *src.At(1, x, y),
                                      V = *src.At(2, x, y);
                            const auto c = o.Rgb(Y, U, V);
                            const u8* p = dst.p.data[0] + std::ptrdiff_t(y) * dst.p.linesize[0];
                            // Pixels of one or two bytes are compared as a single number in the
                            // first slot; the unused slots are 0 on both sides.
                            std::array<int, 4> want {}, got {};
                            switch (df) {
                            case PFMT_RGB24:
                                want = { c[0], c[1], c[2], 0 },
                                got = { p[3 * x], p[3 * x + 1], p[3 * x + 2], 0 };
                                break;
                            case PFMT_BGRA32:
                                want = { c[2], c[1], c[0], 255 },
                                got = { p[4 * x], p[4 * x + 1], p[4 * x + 2], p[4 * x + 3] };
                                break;
                            case PFMT_ARGB32:
                                want = { 255, c[0], c[1], c[2] },
                                got = { p[4 * x], p[4 * x + 1], p[4 * x + 2], p[4 * x + 3] };
                                break;
                            case PFMT_RGB565LE:
                                // For red 255, green 128, blue 0 this is 31 << 11 | 32 << 5 | 0 =
                                // 0xFC00, stored low byte first.
                                want
                                    = { (c[0] >> 3) << 11 | (c[1] >> 2) << 5 | c[2] >> 3, 0, 0, 0 };
                                got = { p[2 * x] | p[2 * x + 1] << 8, 0, 0, 0 };
                                break;
                            case PFMT_BGR555LE:
                                want
                                    = { (c[2] >> 3) << 10 | (c[1] >> 3) << 5 | c[0] >> 3, 0, 0, 0 };
                                got = { p[2 * x] | p[2 * x + 1] << 8, 0, 0, 0 };
                                break;
                            default: {
                                // The matrices repeat in tiles of 8 x 8, picked by the low three
                                // bits of the position. Red and green share one offset, while
                                // blue, with fewer levels, has its own.
                                const int d3 = DitherMatrix3[y & 7][x & 7],
                                          d2 = DitherMatrix2[y & 7][x & 7];
                                const auto dc = o.Rgb(Y, U, V, d3, d2);
                                // Dividing by 36 gives levels 0 to 7 and by 85 levels 0 to 3. The
                                // clamp to 255 in Value keeps each level inside its bits: 255 / 36
                                // = 7 and 255 / 85 = 3.
                                want = { df == PFMT_RGB8
                                        ? (dc[0] / 36) << 5 | (dc[1] / 36) << 2 | dc[2] / 85
                                        : (dc[2] / 85) << 6 | (dc[1] / 36) << 3 | dc[0] / 36,
                                    0, 0, 0 };
                                got = { p[x], 0, 0, 0 };
                            }
                            }
                            // ASSERT stops the test at the first wrong pixel; the sweep compares
                            // 645,120 of them.
                            ASSERT_EQ(got, want) << PixelFormatTable[df].name << " standard " << st
                                                 << " full " << full << " YUV " << Y << "," << U
                                                 << "," << V << " contrast " << set.contrast;
                        }
                    }
                }
            }
        }
    }
}

TEST_F(YUVToRGB, UnusableSettingsAreRefusedByTheConstructor)
{
    // A contrast of zero would make the gain zero, by which the chroma offsets are divided.
    EXPECT_THROW(TYUVToRGBTable(PFMT_YUV420P, PFMT_BGRA32, 0, 0, 1, YUVSTD_SMPTE_170M),
        std::invalid_argument);
    EXPECT_THROW(TYUVToRGBTable(PFMT_YUV420P, PFMT_BGRA32, 0, -1, 1, YUVSTD_SMPTE_170M),
        std::invalid_argument);
    // This saturation is finite, but the offsets it leads to are far beyond the range of an int.
    EXPECT_THROW(TYUVToRGBTable(PFMT_YUV420P, PFMT_BGRA32, 0, 1, 1e30f, YUVSTD_SMPTE_170M),
        std::invalid_argument);
}

TEST_F(YUVToRGB, OddSizesLeaveTheRemainderUnwritten)
{
    Picture src(PFMT_YUV420P, 5, 5), dst(PFMT_BGRA32, 5, 5);
    src.Fill(128);
    dst.Fill(0x11);
    Make(PFMT_YUV420P, PFMT_BGRA32)->Convert(src.p, dst.p, 0, 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) {
            // Without a source alpha plane a converted pixel gets alpha 255, so the alpha byte
            // tells written from untouched whatever the colour. The fifth column and line have no
            // partner for a 2 x 2 block.
            const bool written = x < 4 && y < 4;
            EXPECT_EQ(*dst.At(0, 4 * x + 3, y), written ? 255 : 0x11) << x << "," << y;
        }
}

TEST_F(YUVToRGB, AlphaPlaneAndAyuvAlphaReachTheAlphaByte)
{
    for (bool with_alpha : { false, true }) {
        Picture src(PFMT_YUV420P, 4, 2, with_alpha), dst(PFMT_ARGB32, 4, 2);
        src.Fill(100);
        if (with_alpha)
            for (int x = 0; x < 4; ++x)
                *src.At(3, x, 1) = static_cast<u8>(x * 10);
        Make(PFMT_YUV420P, PFMT_ARGB32)->Convert(src.p, dst.p, 0, 2);
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(*dst.At(0, 4 * x, 1), with_alpha ? x * 10 : 255);
    }
    // Alpha is the fourth byte of an AYUV pixel. The first pixel gets 0 and the second keeps 128,
    // so a fixed 255 would fail on both.
    Picture ayuv(PFMT_AYUV, 2, 1), out(PFMT_BGRA32, 2, 1);
    ayuv.Fill(128);
    *ayuv.At(0, 3, 0) = 0;
    Make(PFMT_AYUV, PFMT_BGRA32)->Convert(ayuv.p, out.p, 0, 1);
    EXPECT_EQ(*out.At(0, 3, 0), 0);
    EXPECT_EQ(*out.At(0, 7, 0), 128);
}

TEST_F(YUVToRGB, PackedSourcesGiveTheSameColoursAtEveryDepth)
{
    std::mt19937 rng(3);
    for (EPixelFormat sf : { PFMT_UYYVYY411, PFMT_YUYV422, PFMT_UYVY422, PFMT_NV21 }) {
        Picture src(sf, 16, 4), rgb(PFMT_RGB24, 16, 4), bgra(PFMT_BGRA32, 16, 4);
        src.Randomise(rng);
        Make(sf, PFMT_RGB24)->Convert(src.p, rgb.p, 0, 4);
        auto c32 = Make(sf, PFMT_BGRA32);
        // No 32-bit converter is ready for NV21, so there is nothing to compare and Convert must
        // not be reached.
        if (sf == PFMT_NV21) {
            EXPECT_FALSE(c32->Ready());
            continue;
        }
        c32->Convert(src.p, bgra.p, 0, 4);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 16; ++x)
                for (int k = 0; k < 3; ++k)
                    ASSERT_EQ(*rgb.At(0, 3 * x + k, y), *bgra.At(0, 4 * x + 2 - k, y));
    }
}

// Plain, 8-pixel and 16-pixel members of 4:2:0 to 32 bits: the same bytes for every layout and
// width, with and without an alpha plane, on unaligned lines.
TEST_F(YUVToRGB, VectorMembersGiveThePlainBytes)
{
    std::mt19937 rng(11);
    for (EPixelFormat sf : { PFMT_YUV420P, PFMT_YUVJ420P }) {
        for (EPixelFormat df : { PFMT_ARGB32, PFMT_RGBA32, PFMT_ABGR32, PFMT_BGRA32 }) {
            // Widths below, at and just past the 8- and 16-pixel steps: 301 is 18 * 16 + 13, which
            // leaves a tail after the last full step.
            for (int w : { 2, 3, 4, 6, 7, 9, 17, 33, 301 }) {
                for (bool alpha : { false, true }) {
                    Picture src(sf, w + 2, 6, alpha);
                    src.Randomise(rng);
                    // A copy of the descriptor is shifted and narrowed; the pixels still belong to
                    // src, which must outlive it.
                    TTeskPictureBase s = src.p;
                    OffsetPicture(s, 2, 0);
                    s.width = w;
                    std::vector<std::vector<u8>> outs;
                    for (TConverterVariant variant : kVariants) {
                        // The scope has to be in place before Make, so that the converter is
                        // chosen under this variant.
                        TConverterVariantScope scope(variant);
                        Picture dst(df, w + 1, 6);
                        dst.Fill(0x3C);
                        TTeskPictureBase d = dst.p;
                        OffsetPicture(d, 1, 0);
                        d.width = w;
                        Make(sf, df)->Convert(s, d, 0, 6);
                        // The whole buffer is kept, filler included, so a write outside the
                        // shifted picture shows as a difference too.
                        outs.push_back(dst.Bytes());
                    }
                    EXPECT_EQ(outs[1], outs[0]) << PixelFormatTable[df].name << " width " << w;
                    EXPECT_EQ(outs[2], outs[0]) << PixelFormatTable[df].name << " width " << w;
                }
            }
        }
    }
}

} // namespace
