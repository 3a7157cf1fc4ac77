/*
 * Checks conversions between packed RGB and palette formats byte by byte. Each test fills small
 * pictures with known or seeded random bytes, asks Make for the converter of a format pair and
 * runs Convert over a range of lines. The result is compared with listed bytes, the palette or a
 * second conversion. Some destinations are prefilled with a marker, so that a write past the end
 * of a line shows up.
 */
#include "ColourFixtures.h"
#include "U_RGBToRGB.h"

#include <gtest/gtest.h>

#include <set>

using namespace colourtest;

namespace {

// The converters are registered by the test executable\'s start-up, as in the program.
class RGBToRGB : public ::testing::Test { };

// One pixel of `in` bytes in format s converted to format d: the destination's first bytes.
std::vector<u8> Pixel(EPixelFormat s, std::vector<u8> in, EPixelFormat d, int out_bytes)
{
    Picture src(s, 1, 1), dst(d, 1, 1);
    std::memcpy(src.p.data[0], in.data(), in.size());
    auto c = Make(s, d);
    // A failed expectation records the pair but does not leave the function, which has to return a
    // value. Convert is therefore guarded below, and without it the destination's unconverted
    // bytes are returned.
    EXPECT_TRUE(c && c->Ready()) << PixelFormatTable[s].name << " -> " << PixelFormatTable[d].name;
    if (c && c->Ready())
        c->Convert(src.p, dst.p, 0, 1);
    return std::vector<u8>(dst.p.data[0], dst.p.data[0] + out_bytes);
}

TEST_F(RGBToRGB, ChannelReferenceValues)
{
    struct Ref {
        EPixelFormat s;
        std::vector<u8> in;
        EPixelFormat d;
        std::vector<u8> out;
    };
    // Packed results are listed low byte first: pure red in RGB565 is the word 0xF800, so the line
    // holds 0x00, 0xF8. RGB8 has red in the top three bits (0xE0), BGR8 has blue in the top two
    // (0xC0). Yellow in RGB4_BYTE is one bit of red, two of green and no blue: 0b1110, or 0x0E.
    const Ref refs[] = {
        { PFMT_ARGB32, { 10, 20, 30, 40 }, PFMT_ABGR32, { 10, 40, 30, 20 } },
        { PFMT_ARGB32, { 10, 20, 30, 40 }, PFMT_RGB24, { 20, 30, 40 } },
        { PFMT_ARGB32, { 10, 20, 30, 40 }, PFMT_BGR24, { 40, 30, 20 } },
        { PFMT_ARGB32, { 10, 20, 30, 40 }, PFMT_RGBA32, { 20, 30, 40, 10 } },
        { PFMT_BGR24, { 1, 2, 3 }, PFMT_ARGB32, { 255, 3, 2, 1 } },
        { PFMT_BGRA32, { 0, 0, 255, 255 }, PFMT_RGB565LE, { 0x00, 0xF8 } },
        { PFMT_BGRA32, { 0, 0, 255, 255 }, PFMT_BGR565LE, { 0x1F, 0x00 } },
        { PFMT_BGRA32, { 0, 255, 0, 255 }, PFMT_RGB555LE, { 0xE0, 0x03 } },
        { PFMT_BGRA32, { 0, 0, 255, 255 }, PFMT_RGB8, { 0xE0 } },
        { PFMT_BGRA32, { 255, 0, 0, 255 }, PFMT_BGR8, { 0xC0 } },
        { PFMT_BGRA32, { 0, 255, 255, 255 }, PFMT_RGB4_BYTE, { 0x0E } },
        { PFMT_BGRA32, { 255, 0, 0, 255 }, PFMT_BGR4_BYTE, { 0x08 } },
        { PFMT_RGB555LE, { 0xFF, 0x7F }, PFMT_BGRA32, { 255, 255, 255, 255 } },
        { PFMT_RGB555LE, { 0x01, 0x00 }, PFMT_BGRA32, { 9, 0, 0, 255 } },
        // The three pairs that used to raise on every line convert like the BGRA32 one.
        { PFMT_RGB555LE, { 0x00, 0x7C }, PFMT_RGBA32, { 255, 0, 0, 255 } },
        { PFMT_RGB555LE, { 0x00, 0x7C }, PFMT_ARGB32, { 255, 255, 0, 0 } },
        { PFMT_RGB555LE, { 0x1F, 0x00 }, PFMT_ABGR32, { 255, 255, 0, 0 } },
    };
    for (const Ref& r : refs)
        EXPECT_EQ(Pixel(r.s, r.in, r.d, int(r.out.size())), r.out)
            << PixelFormatTable[r.s].name << " -> " << PixelFormatTable[r.d].name;
    // An unsupported pair is reported through Ready and not by a null converter, so callers have
    // to ask before converting.
    EXPECT_FALSE(Make(PFMT_RGB565LE, PFMT_BGRA32)->Ready());
}

TEST_F(RGBToRGB, SameFormatCopiesTheLineAndNothingBeyond)
{
    std::mt19937 rng(1);
    // Bytes used by a line of 5 pixels: 5 x 4 = 20 for BGRA32, and 5 x 4 bits = 20 bits, rounded
    // up to 3 bytes, for RGB4.
    for (auto [f, bytes] : { std::pair { PFMT_BGRA32, 20 }, std::pair { PFMT_RGB4, 3 } }) {
        Picture src(f, 5, 3), dst(f, 5, 3);
        src.Randomise(rng);
        dst.Fill(0xAB);
        Make(f, f)->Convert(src.p, dst.p, 0, 3);
        for (int y = 0; y < 3; ++y)
            for (int i = 0; i < dst.p.linesize[0]; ++i)
                ASSERT_EQ(*dst.At(0, i, y), i < bytes ? *src.At(0, i, y) : 0xAB) << i;
    }
    Picture src(PFMT_PAL8, 4, 2), dst(PFMT_PAL8, 4, 2);
    src.Randomise(rng);
    Make(PFMT_PAL8, PFMT_PAL8)->Convert(src.p, dst.p, 0, 2);
    EXPECT_EQ(0, std::memcmp(src.p.data[1], dst.p.data[1], 1024)) << "palette copied";
}

TEST_F(RGBToRGB, PaletteLookupForEveryIndexWidth)
{
    // PAL8: entry 3 (R, G, B, A) = (1, 2, 3, 4).
    Picture pal8(PFMT_PAL8, 1, 1);
    pal8.Fill(0);
    *pal8.At(0, 0, 0) = 3;
    std::memcpy(pal8.p.data[1] + 12, "\x01\x02\x03\x04", 4);
    Picture bgra(PFMT_BGRA32, 1, 1), rgb(PFMT_RGB24, 1, 1);
    Make(PFMT_PAL8, PFMT_BGRA32)->Convert(pal8.p, bgra.p, 0, 1);
    Make(PFMT_PAL8, PFMT_RGB24)->Convert(pal8.p, rgb.p, 0, 1);
    EXPECT_EQ(
        std::vector<u8>(bgra.p.data[0], bgra.p.data[0] + 4), (std::vector<u8> { 3, 2, 1, 4 }));
    EXPECT_EQ(std::vector<u8>(rgb.p.data[0], rgb.p.data[0] + 3), (std::vector<u8> { 1, 2, 3 }));

    // Packed indices: every index of the palette in turn, as AllocatePicture packs them.
    for (auto [f, bits] : { std::pair { PFMT_PAL16, 16 }, std::pair { PFMT_PAL8, 8 },
             std::pair { PFMT_PAL4, 4 }, std::pair { PFMT_PAL2, 2 } }) {
        // Gives widths of 301, 257, 17 and 5, so the 4-bit and 2-bit lines end inside a byte.
        const int colours = 1 << bits, width = std::min(colours, 300) + 1;
        Picture src(f, width, 2), dst(PFMT_RGBA32, width, 2);
        src.Fill(0);
        // The i >> 8 term tells entries 256 apart from each other: entry 1 starts with 3 and entry
        // 257 with 772 & 255 = 4. Without it both would start with 3, and a lost high index byte
        // would go unnoticed.
        for (int i = 0; i < colours; ++i)
            for (int k = 0; k < 4; ++k)
                src.p.data[1][4 * i + k] = static_cast<u8>(i * 3 + k + (i >> 8));
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < width; ++x) {
                // As 7 is odd, a line passes through every index of the 2, 4 and 8-bit palettes.
                // With 16 bits the indices reach 300 * 7 + 1 = 2101, enough to need the second
                // byte.
                const int index = (x * 7 + y) % colours;
                const std::size_t bit = std::size_t(x) * bits;
                u8* line = src.At(0, 0, y);
                if (bits == 16) {
                    line[2 * x] = static_cast<u8>(index),
                             line[2 * x + 1] = static_cast<u8>(index >> 8);
                } else {
                    // Earlier pixels take the lower bits: with 4 bits, pixel 1 starts at bit 4 and
                    // is shifted by 4 within byte 0. The OR relies on the zero fill above.
                    line[bit / 8] = static_cast<u8>(line[bit / 8] | index << (bit % 8));
                }
            }
        auto c = Make(f, PFMT_RGBA32);
        ASSERT_TRUE(c->Ready()) << PixelFormatTable[f].name;
        c->Convert(src.p, dst.p, 0, 2);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < width; ++x) {
                const int index = (x * 7 + y) % colours;
                ASSERT_EQ(0, std::memcmp(dst.At(0, 4 * x, y), src.p.data[1] + 4 * index, 4))
                    << PixelFormatTable[f].name << " pixel " << x;
            }
    }
}

TEST_F(RGBToRGB, ArgbToThreeThreeTwoIsDitheredByPictureLineAndColumn)
{
    const int w = 24, h = 20;
    Picture argb(PFMT_ARGB32, w, h), rgba(PFMT_RGBA32, w, h);
    argb.Fill(100);
    rgba.Fill(100);
    for (EPixelFormat df : { PFMT_RGB8, PFMT_BGR8 }) {
        Picture a(df, w, h), b(df, w, h), striped(df, w, h);
        a.Fill(0);
        striped.Fill(0);
        Make(PFMT_ARGB32, df)->Convert(argb.p, a.p, 0, h);
        Make(PFMT_RGBA32, df)->Convert(rgba.p, b.p, 0, h);
        std::set<u8> values;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                values.insert(*a.At(0, x, y));
                EXPECT_EQ(*a.At(0, x, y), *a.At(0, x % 8, y % 8));
                EXPECT_EQ(*b.At(0, x, y), *b.At(0, 0, 0));
            }
        EXPECT_GT(values.size(), 1u) << "dithered";
        // Stripes of any start keep the pattern of the picture.
        auto c = Make(PFMT_ARGB32, df);
        c->Convert(argb.p, striped.p, 0, 3);
        c->Convert(argb.p, striped.p, 3, h - 3);
        EXPECT_EQ(striped.Bytes(), a.Bytes());
    }
}

TEST_F(RGBToRGB, FourBitOutputPacksTwoPixelsAByte)
{
    // Five pixels take three bytes, with the first pixel of a pair in the low half: 0xE and 0xF
    // give 0xFE. Pixel 4 has no partner, so its byte is 0x0F with the high half cleared, and the
    // fourth byte keeps the marker.
    Picture src(PFMT_BGRA32, 5, 1), dst(PFMT_RGB4, 5, 1);
    src.Fill(255);
    dst.Fill(0xAB);
    *src.At(0, 0, 0) = 0; // pixel 0 without blue: 1:2:1 value 0b1110
    Make(PFMT_BGRA32, PFMT_RGB4)->Convert(src.p, dst.p, 0, 1);
    EXPECT_EQ(*dst.At(0, 0, 0), 0xFE);
    EXPECT_EQ(*dst.At(0, 1, 0), 0xFF);
    EXPECT_EQ(*dst.At(0, 2, 0), 0x0F);
    EXPECT_EQ(*dst.At(0, 3, 0), 0xAB);
}

} // namespace
