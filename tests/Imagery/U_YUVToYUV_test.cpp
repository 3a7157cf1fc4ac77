/*
 * Checks conversions between YUV layouts, mostly into planar 4:2:0, and the turning of palette
 * pictures into YUV. Small pictures with hand-computed samples pin down the averaging, the range
 * mapping and the byte order of packed formats, while random pictures compare the converter
 * variants byte for byte. The tests get converters from Make and call Convert with a first line
 * and a number of lines. Filler bytes in the destination reveal samples that should have been left
 * alone.
 */
#include "ColourFixtures.h"
#include "U_YUVToYUV.h"

#include <gtest/gtest.h>

using namespace colourtest;

namespace {

// The converters are registered by the test executable\'s start-up, as in the program.
class YUVToYUV : public ::testing::Test { };

TEST_F(YUVToYUV, ChromaAveragesTruncate)
{
    Picture src(PFMT_YUV444P, 2, 2), dst(PFMT_YUV420P, 2, 2);
    src.Fill(0);
    // The four samples add up to 47; 47 / 4 = 11.75 must be cut to 11, where rounding would give
    // 12.
    const u8 u[4] = { 10, 11, 12, 14 };
    for (int i = 0; i < 4; ++i)
        *src.At(1, i & 1, i >> 1) = u[i];
    Make(PFMT_YUV444P, PFMT_YUV420P)->Convert(src.p, dst.p, 0, 2);
    EXPECT_EQ(*dst.At(1, 0, 0), 11);

    // 4:2:2: two source rows averaged; 4:1:1: averaged and doubled; 4:1:0: replicated.
    struct Case {
        EPixelFormat f;
        std::vector<u8> rows[2]; // chroma samples of source rows 0 and 1
        std::vector<u8> out; // destination chroma row 0
    };
    // 4:2:2 gives (10 + 13) / 2 = 11 and (20 + 40) / 2 = 30. 4:4:0 has full chroma width, so
    // neighbours in one row are averaged: (9 + 10) / 2 = 9 and (20 + 31) / 2 = 25. A 4 x 4 picture
    // in 4:1:0 has a single chroma sample, which fills all four destination samples.
    const Case cases[] = {
        { PFMT_YUV422P, { { 10, 20 }, { 13, 40 } }, { 11, 30 } },
        { PFMT_YUV411P, { { 10 }, { 13 } }, { 11, 11 } },
        { PFMT_YUV440P, { { 9, 10, 20, 31 }, {} }, { 9, 25 } },
        { PFMT_YUV410P, { { 77 }, {} }, { 77, 77 } },
    };
    for (const Case& c : cases) {
        Picture s(c.f, 4, 4), d(PFMT_YUV420P, 4, 4);
        s.Fill(0);
        // None of the expected samples is 1, so one that was never written fails.
        d.Fill(1);
        for (int r = 0; r < 2; ++r)
            for (std::size_t x = 0; x < c.rows[r].size(); ++x)
                *s.At(1, int(x), r) = c.rows[r][x];
        Make(c.f, PFMT_YUV420P)->Convert(s.p, d.p, 0, 4);
        EXPECT_EQ(std::vector<u8>(d.At(1, 0, 0), d.At(1, 0, 0) + c.out.size()), c.out)
            << PixelFormatTable[c.f].name;
        if (c.f == PFMT_YUV410P)
            EXPECT_EQ(*d.At(1, 1, 1), 77) << "replicated into the second row";
    }
}

TEST_F(YUVToYUV, FullRangeIsMappedToLimited)
{
    for (EPixelFormat f : { PFMT_YUVJ420P, PFMT_YUVJ422P }) {
        Picture src(f, 2, 2), dst(PFMT_YUV420P, 2, 2);
        *src.At(0, 0, 0) = 0, *src.At(0, 1, 0) = 255;
        *src.At(0, 0, 1) = 0, *src.At(0, 1, 1) = 255;
        // A picture of two lines has two chroma rows in 4:2:2 and one in 4:2:0. Both rows are set
        // because they are averaged.
        for (int r = 0; r < (f == PFMT_YUVJ422P ? 2 : 1); ++r)
            *src.At(1, 0, r) = 0, *src.At(2, 0, r) = 255;
        Make(f, PFMT_YUV420P)->Convert(src.p, dst.p, 0, 2);
        EXPECT_EQ(*dst.At(0, 0, 0), 16);
        EXPECT_EQ(*dst.At(0, 1, 0), 235);
        // The expected ends fit scaling the distance from 128 by 224 / 255 and dropping the
        // fraction: 128 - 112 = 16 and 128 + 111 = 239, which is why the upper end is not 240.
        EXPECT_EQ(*dst.At(1, 0, 0), 16);
        EXPECT_EQ(*dst.At(2, 0, 0), 239);
    }
}

TEST_F(YUVToYUV, PackedAndSemiPlanarSourcesAreUnpacked)
{
    Picture yuyv(PFMT_YUYV422, 2, 2), uyvy(PFMT_UYVY422, 2, 2);
    const u8 a[2][4] = { { 1, 10, 2, 20 }, { 3, 13, 4, 41 } }; // Y0 U Y1 V
    // Swapping the bytes of each pair with i ^ 1 turns Y0 U Y1 V into U Y0 V Y1, so both sources
    // hold the same picture and share the expected values: U (10 + 13) / 2 = 11 and V (20 + 41) /
    // 2 = 30.
    for (int r = 0; r < 2; ++r)
        for (int i = 0; i < 4; ++i) {
            *yuyv.At(0, i, r) = a[r][i];
            *uyvy.At(0, i ^ 1, r) = a[r][i];
        }
    for (Picture* s : { &yuyv, &uyvy }) {
        Picture d(PFMT_YUV420P, 2, 2);
        Make(s->p.pixel_format, PFMT_YUV420P)->Convert(s->p, d.p, 0, 2);
        EXPECT_EQ(*d.At(0, 0, 0), 1);
        EXPECT_EQ(*d.At(0, 1, 0), 2);
        EXPECT_EQ(*d.At(0, 0, 1), 3);
        EXPECT_EQ(*d.At(0, 1, 1), 4);
        EXPECT_EQ(*d.At(1, 0, 0), 11);
        EXPECT_EQ(*d.At(2, 0, 0), 30);
    }
}

// NV12 chroma de-interleaved by every member, nothing written past half the width; the luma
// line copy (streaming or not) gives the same bytes on unaligned lines.
TEST_F(YUVToYUV, EveryMemberGivesTheSameBytes)
{
    for (TConverterVariant variant : kVariants) {
        TConverterVariantScope scope(variant);
        Picture src(PFMT_NV12, 4, 2), dst(PFMT_YUV420P, 4, 2);
        dst.Fill(0xEE);
        // U and V alternate in the second plane, so U must become 1, 3 and V 2, 4.
        const u8 uv[4] = { 1, 2, 3, 4 };
        std::memcpy(src.At(1, 0, 0), uv, 4);
        Make(PFMT_NV12, PFMT_YUV420P)->Convert(src.p, dst.p, 0, 2);
        EXPECT_EQ(*dst.At(1, 0, 0), 1);
        EXPECT_EQ(*dst.At(1, 1, 0), 3);
        EXPECT_EQ(*dst.At(2, 0, 0), 2);
        EXPECT_EQ(*dst.At(2, 1, 0), 4);
        EXPECT_EQ(*dst.At(1, 2, 0), 0xEE);
        EXPECT_EQ(*dst.At(2, 2, 0), 0xEE);
    }
    std::mt19937 rng(4);
    for (EPixelFormat f : { PFMT_NV12, PFMT_YUV420P }) {
        for (int w : { 2, 15, 33, 130, 301, 700 }) {
            // The extra columns leave room to start 3 pixels into the source and 1 into the
            // destination, so the two are aligned differently.
            Picture src(f, w + 3, 4, true);
            src.Randomise(rng);
            TTeskPictureBase s = src.p;
            OffsetPicture(s, 3, 0);
            s.width = w;
            std::vector<std::vector<u8>> outs;
            for (TConverterVariant variant : kVariants) {
                TConverterVariantScope scope(variant);
                Picture dst(PFMT_YUV420P, w + 1, 4, true);
                dst.Fill(0x5A);
                TTeskPictureBase d = dst.p;
                OffsetPicture(d, 1, 0);
                d.width = w;
                Make(f, PFMT_YUV420P)->Convert(s, d, 0, 4);
                // Padding and the columns outside the shifted picture are compared as well, which
                // catches a variant that writes too far.
                outs.push_back(dst.Bytes());
            }
            EXPECT_EQ(outs[1], outs[0]) << PixelFormatTable[f].name << " width " << w;
            EXPECT_EQ(outs[2], outs[0]) << PixelFormatTable[f].name << " width " << w;
        }
    }
}

TEST_F(YUVToYUV, MissingSourceAlphaGivesOpaqueAlpha)
{
    Picture src(PFMT_YUV420P, 4, 2), dst(PFMT_YUV420P, 4, 2, true);
    src.Fill(3);
    const std::vector<u8> before = src.Bytes();
    Make(PFMT_YUV420P, PFMT_YUV420P)->Convert(src.p, dst.p, 0, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(*dst.At(3, x, y), 255);
    // Filling in the missing alpha must happen in the destination and leave the source as it was.
    EXPECT_EQ(src.Bytes(), before);
}

// A palette with a pure-blue entry (index 1) and a few others, as R, G, B, A.
void FillPalette(Picture& p)
{
    // This clears the pixel indices along with the palette, so it has to be called before a test
    // sets its indices.
    p.Fill(0);
    const u8 entries[4][4]
        = { { 0, 0, 0, 255 }, { 0, 0, 255, 200 }, { 255, 255, 255, 10 }, { 255, 0, 0, 0 } };
    std::memcpy(p.p.data[1], entries, sizeof entries);
}

TEST_F(YUVToYUV, PaletteEntriesBecomeYuv)
{
    Picture src(PFMT_PAL8, 2, 1), dst(PFMT_YUVJ444P, 2, 1, true);
    FillPalette(src);
    *src.At(0, 0, 0) = 1;
    *src.At(0, 1, 0) = 2;
    Make(PFMT_PAL8, PFMT_YUVJ444P)->Convert(src.p, dst.p, 0, 1);
    EXPECT_EQ(*dst.At(1, 0, 0), 255); // pure blue, saturated
    // Blue carries a weight of 0.114 in luma: 0.114 * 255 = 29.07.
    EXPECT_EQ(*dst.At(0, 0, 0), 29);
    EXPECT_EQ(*dst.At(3, 0, 0), 200);
    EXPECT_EQ(*dst.At(0, 1, 0), 255);

    Picture ayuv(PFMT_AYUV, 2, 1);
    Make(PFMT_PAL8, PFMT_AYUV)->Convert(src.p, ayuv.p, 0, 1);
    // AYUV is limited range: white is V, U, Y = 128, 128, 235.
    EXPECT_EQ(std::vector<u8>(ayuv.At(0, 4, 0), ayuv.At(0, 8, 0)),
        (std::vector<u8> { 128, 128, 235, 10 }));
}

TEST_F(YUVToYUV, PaletteStripesWriteOnlyTheirLines)
{
    Picture src(PFMT_PAL2, 4, 8), dst(PFMT_YUV420P, 4, 8, true);
    FillPalette(src);
    // 0xE4 is 11 10 01 00 in binary, so one byte holds all four pixels of the line.
    for (int y = 0; y < 8; ++y)
        *src.At(0, 0, y) = 0xE4; // indices 0, 1, 2, 3 packed lowest bits first
    dst.Fill(0x77);
    Make(PFMT_PAL2, PFMT_YUV420P)->Convert(src.p, dst.p, 4, 4);
    for (int y = 0; y < 8; ++y)
        EXPECT_EQ(*dst.At(0, 2, y) != 0x77, y >= 4) << y;
    for (int r = 0; r < 4; ++r)
        EXPECT_EQ(*dst.At(1, 0, r) != 0x77, r >= 2) << r;
    // Alpha comes from the palette entry: pixel 1 has index 1 with 200, pixel 3 has index 3 with
    // 0.
    EXPECT_EQ(*dst.At(3, 1, 5), 200);
    EXPECT_EQ(*dst.At(3, 3, 7), 0);
}

// An odd last column and line form 2 x 1 and 1 x 2 blocks; nothing is written outside.
TEST_F(YUVToYUV, PaletteEdgesOfOddPicturesAreConverted)
{
    Picture src(PFMT_PAL8, 3, 3), dst(PFMT_YUVJ420P, 3, 3);
    FillPalette(src);
    // The single blue pixel is the top of the odd last column, so its chroma block is one pixel
    // wide and two high.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            *src.At(0, x, y) = static_cast<u8>(x == 2 && y == 0 ? 1 : 0);
    dst.Fill(0x77);
    Make(PFMT_PAL8, PFMT_YUVJ420P)->Convert(src.p, dst.p, 0, 3);
    EXPECT_EQ(*dst.At(0, 2, 2), 0);
    EXPECT_EQ(*dst.At(1, 1, 1), 128); // corner block: one black pixel
    // The sum is divided by the two pixels present, giving 191; dividing by four would pull the
    // sample far below neutral.
    EXPECT_EQ(*dst.At(1, 1, 0), (255 + 128) >> 1); // blue over black, 2 x 1
    for (int y = 0; y < dst.p.height; ++y)
        for (int i = 3; i < dst.p.linesize[0]; ++i)
            EXPECT_EQ(*dst.At(0, i, y), 0x77) << "padding of line " << y;
}

} // namespace
