/*
 * Tests the registry of colour converters and the conversions it hands out. A source and a
 * destination format go to TColorConverters, which gives a converter from a family that accepts
 * the pair, or null. An accepted pair may still have no routine: Ready() tells, and ReadyConverter
 * gives null for both kinds of refusal. The registry and the chosen routine variant are shared by
 * the whole process, so tests that change them restore them before they end. The remaining tests
 * hold the range tables, the streaming copy and the alpha helpers against known values or a plain
 * model.
 */
#include "ColourFixtures.h"
#include "U_RGBToRGB.h"
#include "U_RGBToYUV.h"
#include "U_YUVToRGB.h"
#include "U_YUVToYUV.h"

#include <gtest/gtest.h>

#include <future>
#include <string>

using namespace colourtest;

namespace {

// The converters are registered by the test executable\'s start-up, as in the program.
class ColorConverters : public ::testing::Test { };

// Serves the failure messages. It takes plain ints so that both format values and loop counters
// fit, and each has to be a valid index of PixelFormatTable.
std::string PairName(int s, int d)
{
    return std::string(PixelFormatTable[s].name) + " -> " + PixelFormatTable[d].name;
}

TEST_F(ColorConverters, RegistryHoldsTheFiveFamiliesInStartUpOrder)
{
    const std::vector<TColorConverterClass> list = TColorConverters::RegisteredClasses();
    // Has to stop the test on failure, since the loop below reads five entries.
    ASSERT_EQ(list.size(), 5u);
    const char* names[] = { "TYUVToRGBTable", "TPaletteToYUVConverter", "TRGBToYUVTable",
        "TRGBtoRGBConverter", "TYUVtoYUVConverter" };
    for (int i = 0; i < 5; ++i)
        EXPECT_STREQ(list[i]->ClassName, names[i]);
    // A family that is already in the list is refused and the list stays as it was.
    EXPECT_FALSE(TColorConverters::RegisterConverter(ConverterClassOf<TYUVToRGBTable>()));
    InitColorConverters(); // a second start-up registers nothing twice
    EXPECT_EQ(TColorConverters::RegisteredClasses().size(), 5u);
}

TEST_F(ColorConverters, UnregisteredFamilyServesNoPairUntilRegisteredAgainAtTheEnd)
{
    // Kept because registering appends: after the round trip below TRGBtoRGBConverter stands fifth
    // instead of fourth.
    const std::vector<TColorConverterClass> saved = TColorConverters::RegisteredClasses();
    const TColorConverterClass rgb = ConverterClassOf<TRGBtoRGBConverter>();
    ASSERT_TRUE(TColorConverters::UnRegisterConverter(rgb));
    EXPECT_FALSE(TColorConverters::UnRegisterConverter(rgb));
    EXPECT_EQ(TColorConverters::Converter(PFMT_BGRA32, PFMT_RGB24), nullptr);
    EXPECT_FALSE(TColorConverters::CanConvert(PFMT_BGRA32, PFMT_RGB24));
    EXPECT_TRUE(TColorConverters::RegisterConverter(rgb));
    EXPECT_EQ(TColorConverters::RegisteredClasses().back(), rgb);
    EXPECT_NE(TColorConverters::Converter(PFMT_BGRA32, PFMT_RGB24), nullptr);
    // Back to the start-up order for the other tests.
    for (TColorConverterClass c : saved)
        TColorConverters::UnRegisterConverter(c);
    // The list must be empty by now. Families still in it would be refused and keep their wrong
    // places, whereas appending to an empty list gives the saved order.
    for (TColorConverterClass c : saved)
        TColorConverters::RegisterConverter(c);
    EXPECT_EQ(TColorConverters::RegisteredClasses(), saved);
}

TEST_F(ColorConverters, PairsNoFamilyAcceptsGiveNoConverter)
{
    // Null means that no family takes the pair at all, unlike the pairs further down that get a
    // converter which is not Ready. Equal formats are no guarantee either: NV12 to itself has no
    // family, while BGRA32 to itself has one.
    const std::pair<EPixelFormat, EPixelFormat> none[] = { { PFMT_GRAY8, PFMT_BGRA32 },
        { PFMT_BGRA32, PFMT_GRAY8 }, { PFMT_YUV420P, PFMT_YUV444P }, { PFMT_NV12, PFMT_NV12 } };
    for (auto [s, d] : none) {
        EXPECT_EQ(TColorConverters::Converter(s, d), nullptr) << PairName(s, d);
        EXPECT_FALSE(TColorConverters::CanConvert(s, d));
        EXPECT_FALSE(TColorConverters::CanConvertReady(s, d));
    }
    auto c = TColorConverters::Converter(PFMT_BGRA32, PFMT_BGRA32);
    ASSERT_NE(c, nullptr);
    EXPECT_NE(dynamic_cast<TRGBtoRGBConverter*>(c.get()), nullptr);
    EXPECT_TRUE(c->Ready());
}

TEST_F(ColorConverters, RangeTablesAndConstants)
{
    // Luma squeezes 0..255 into 16..235: 128 gives 16 + 128 * 219 / 255 = 125.9, rounded to 126.
    const std::pair<int, int> y[] = { { 0, 16 }, { 128, 126 }, { 255, 235 } };
    for (auto [i, v] : y)
        EXPECT_EQ(FullToLimitedY[i], v) << i;
    // The chroma table is flat around the middle, 127 to 129 all giving the neutral 128, and it
    // ends at 239.
    const std::pair<int, int> uv[]
        = { { 0, 16 }, { 127, 128 }, { 128, 128 }, { 129, 128 }, { 255, 239 } };
    for (auto [i, v] : uv)
        EXPECT_EQ(FullToLimitedUV[i], v) << i;
    // Equal neighbours are allowed, as 256 inputs share 220 luma values, but a step down would
    // reverse the order of two shades.
    for (int i = 1; i < 256; ++i) {
        EXPECT_GE(FullToLimitedY[i], FullToLimitedY[i - 1]);
        EXPECT_GE(FullToLimitedUV[i], FullToLimitedUV[i - 1]);
    }
    // Aligned SSE2 loads fault on an address that is no multiple of 16.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(ConversionConstants) % 16, 0u);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(ConversionConstants[i], 512);
        EXPECT_EQ(ConversionConstants[8 + i], 255);
    }
}

// The pairs a caller must be refused, including those whose routine used to leave the picture
// unwritten or wrote the wrong bit layout.
TEST_F(ColorConverters, PairsWithoutARealRoutineAreRefused)
{
    const std::pair<EPixelFormat, EPixelFormat> refused[] = {
        { PFMT_NV12, PFMT_BGRA32 },
        { PFMT_YUV420P, PFMT_RGB4 },
        { PFMT_YUV420P, PFMT_RGB565BE },
        { PFMT_YUV420P, PFMT_RGB444LE },
        { PFMT_YUV420P, PFMT_RGB4_BYTE },
        { PFMT_YUV420P, PFMT_DXVA2_VLD },
        { PFMT_YUV420P16LE, PFMT_BGRA32 },
        { PFMT_YUVJ411P, PFMT_RGB24 },
        { PFMT_RGB565BE, PFMT_YUV420P },
        { PFMT_RGB444LE, PFMT_YUV420P },
        { PFMT_MONOWHITE, PFMT_NV12 },
        { PFMT_RGB4, PFMT_YUV420P },
        { PFMT_RGB48LE, PFMT_YUV420P },
        { PFMT_BGRA32, PFMT_YUV420P16LE },
        { PFMT_RGB24, PFMT_AYUV },
        { PFMT_RGB565LE, PFMT_BGRA32 },
        { PFMT_RGB555LE, PFMT_RGB24 },
        { PFMT_PAL8, PFMT_RGB565LE },
        { PFMT_UNKNOWN, PFMT_UNKNOWN },
        { PFMT_DXVA2_VLD, PFMT_DXVA2_VLD },
        { PFMT_AYUV, PFMT_YUV420P },
        { PFMT_NV21, PFMT_YUV420P },
        { PFMT_YUVPAL8, PFMT_YUV420P },
        { PFMT_PAL8, PFMT_NV12 },
    };
    for (auto [s, d] : refused) {
        // A check for null is not enough for these pairs, since a converter does come back.
        // Callers have to ask Ready() as well or go through ReadyConverter.
        auto c = TColorConverters::Converter(s, d);
        ASSERT_NE(c, nullptr) << PairName(s, d) << " is accepted by a family";
        EXPECT_FALSE(c->Ready()) << PairName(s, d);
        EXPECT_EQ(TColorConverters::ReadyConverter(s, d), nullptr) << PairName(s, d);
    }
    // Close relatives of the refused pairs: PAL8 goes to YUV422P but not to NV12, and RGB555LE
    // goes to RGBA32 but not to RGB24.
    const std::pair<EPixelFormat, EPixelFormat> ready[] = {
        { PFMT_RGB555LE, PFMT_RGBA32 },
        { PFMT_YUV422P, PFMT_RGB565LE },
        { PFMT_YUYV422, PFMT_RGB8 },
        { PFMT_GRAY8, PFMT_NV12 },
        { PFMT_Y400A, PFMT_YUV420P },
        { PFMT_PAL4, PFMT_BGRA32 },
        { PFMT_PAL2, PFMT_YUV420P },
        { PFMT_PAL8, PFMT_YUV422P },
    };
    for (auto [s, d] : ready)
        EXPECT_TRUE(TColorConverters::CanConvertReady(s, d)) << PairName(s, d);
}

struct Case {
    int width, height;
    bool alpha;
    bool threads; // stripes converted at once on several threads
};

// Every pair a family accepts: Ready exactly when ReadyConverter gives a converter; every Ready
// pair writes the destination, leaves the source alone, writes nothing for an empty stripe, and
// gives the same bytes converted in stripes of four lines as in one call.
TEST_F(ColorConverters, EveryReadyPairConvertsTheSameInStripesAsWhole)
{
    std::mt19937 rng(15);
    // 37 x 13 is odd both ways, so chroma shared by two pixels or two lines has an incomplete
    // group at the edge. 64 x 16 divides evenly into four stripes for the threads.
    const Case cases[] = { { 37, 13, true, false }, { 64, 16, false, true } };
    int ready = 0;
    for (int s = 1; s < kPixelFormatCount; ++s) {
        for (int d = 1; d < kPixelFormatCount; ++d) {
            const auto fs = static_cast<EPixelFormat>(s), fd = static_cast<EPixelFormat>(d);
            auto c = TColorConverters::Converter(fs, fd);
            const bool is_ready = c && c->Ready();
            ASSERT_EQ(TColorConverters::ReadyConverter(fs, fd) != nullptr, is_ready)
                << PairName(s, d);
            if (!is_ready)
                continue;
            ++ready;
            for (const Case& k : cases) {
                Picture src(fs, k.width, k.height, k.alpha);
                Picture whole(fd, k.width, k.height, k.alpha);
                Picture striped(fd, k.width, k.height, k.alpha);
                ASSERT_TRUE(src.ok && whole.ok && striped.ok) << PairName(s, d);
                src.Randomise(rng);
                whole.Randomise(rng);
                // Both destinations start with the same random bytes, so bytes a converter does
                // not write compare equal, and any difference comes from the stripes.
                striped.SetBytes(whole.Bytes());
                const std::vector<u8> src_before = src.Bytes(), dst_before = whole.Bytes();

                c->Convert(src.p, whole.p, 0, 0);
                // A negative line count is empty too, even with a start line inside the picture.
                c->Convert(src.p, whole.p, 4, -3);
                ASSERT_EQ(whole.Bytes(), dst_before) << PairName(s, d) << ": empty stripe wrote";

                c->Convert(src.p, whole.p, 0, k.height);
                if (k.threads) {
                    // launch::async makes the stripes run at once; the default policy could put
                    // each off until its get(), one after the other.
                    std::vector<std::future<void>> jobs;
                    // Starting at multiples of 4 keeps lines that share a chroma row, two of them
                    // in 4:2:0, in one stripe, so no two threads write the same row.
                    for (int y = 0; y < k.height; y += 4)
                        jobs.push_back(std::async(std::launch::async, [&, y] {
                            // All threads use the same converter object, so Convert must not keep
                            // the state of a call in it.
                            c->Convert(src.p, striped.p, y, std::min(4, k.height - y));
                        }));
                    // get() waits for the stripe and passes on an exception from it; all stripes
                    // must be done before the bytes are compared.
                    for (auto& j : jobs)
                        j.get();
                } else {
                    // 13 lines give stripes at 0, 4, 8 and 12, the last with min(4, 13 - 12) = 1
                    // line.
                    for (int y = 0; y < k.height; y += 4)
                        c->Convert(src.p, striped.p, y, std::min(4, k.height - y));
                }
                ASSERT_EQ(src.Bytes(), src_before) << PairName(s, d) << ": source changed";
                ASSERT_NE(whole.Bytes(), dst_before) << PairName(s, d) << ": nothing written";
                ASSERT_EQ(striped.Bytes(), whole.Bytes())
                    << PairName(s, d) << " " << k.width << "x" << k.height;
            }
        }
    }
    // Without a floor on the count, a registry that accepted nothing would skip each pair and
    // pass.
    EXPECT_GT(ready, 300);
}

TEST_F(ColorConverters, VariantFollowsTheInstructionSetLevel)
{
    // A level gets the best variant it can run: plain SSE still takes the MMX routines, and SSE4.2
    // takes the SSE2 ones.
    const std::pair<TInstructionSetLevel, TConverterVariant> map[]
        = { { ISL_NONE, TConverterVariant::Plain }, { ISL_MMX, TConverterVariant::Mmx },
              { ISL_3DNOWEXT, TConverterVariant::Mmx }, { ISL_SSE, TConverterVariant::Mmx },
              { ISL_SSE2, TConverterVariant::Sse2 }, { ISL_SSE42, TConverterVariant::Sse2 } };
    for (auto [level, variant] : map)
        EXPECT_EQ(ConverterVariantFor(level), variant) << int(level);
    // Forced portable routines read as level 0: the plain members.
    if (PortableRoutinesForced())
        EXPECT_EQ(SelectedConverterVariant(), TConverterVariant::Plain);
    {
        // Forces a variant until the end of the block; the check after the block shows that the
        // normal choice is back.
        TConverterVariantScope scope(TConverterVariant::Mmx);
        EXPECT_EQ(SelectedConverterVariant(), TConverterVariant::Mmx);
    }
    EXPECT_EQ(SelectedConverterVariant(), ConverterVariantFor(InstructionSetLevel));
}

TEST_F(ColorConverters, StreamingCopyTakesAnyAlignment)
{
    std::mt19937 rng(7);
    std::vector<u8> src(5000), dst(5000), model(5000);
    for (u8& b : src)
        b = static_cast<u8>(rng());
    // The counts lie just below, at and above 16 and 128, where a copy in blocks passes from whole
    // blocks to a remainder; 0 must write nothing.
    for (int count : { 0, 1, 15, 16, 17, 127, 128, 129, 255, 1000, 4001 }) {
        for (int so : { 0, 1, 7, 15 }) {
            for (int doff : { 0, 3, 8, 13 }) {
                // Refilled each time, or bytes from the round before could hide a copy that falls
                // short. The copy starts at least 16 bytes in and ends by 16 + 13 + 4001 = 4030 of
                // 5000, so 0xEE on both sides reveals a write out of bounds.
                std::fill(dst.begin(), dst.end(), 0xEE);
                model = dst;
                std::memcpy(model.data() + 16 + doff, src.data() + so, std::size_t(count));
                CopyBytesStreaming(src.data() + so, dst.data() + 16 + doff, count);
                ASSERT_EQ(dst, model) << count << " " << so << " " << doff;
            }
        }
    }
}

TEST_F(ColorConverters, AlphaByteHelpers)
{
    const u8 pixels[12] = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 };
    u8 alpha[4] = { 0, 0, 0, 0x55 };
    // The pointer is set on the first alpha byte and moves on by 4, reading 4, 8 and 12. The count
    // is in pixels, and the 0x55 behind the third result must survive.
    ExtractAlphaBytes(pixels + 3, alpha, 3);
    EXPECT_EQ(std::vector<u8>(alpha, alpha + 4), (std::vector<u8> { 4, 8, 12, 0x55 }));
    u8 out[13] = {};
    out[12] = 0x77;
    const u8 a[3] = { 200, 201, 202 };
    // Writes at the pointer it is given and then at each fourth byte, here 0, 4 and 8, leaving
    // those between alone. A fourth write would hit the 0x77 at 12.
    InsertAlphaBytes(a, out, 3);
    EXPECT_EQ(std::vector<u8>(out, out + 13),
        (std::vector<u8> { 200, 0, 0, 0, 201, 0, 0, 0, 202, 0, 0, 0, 0x77 }));
}

} // namespace
