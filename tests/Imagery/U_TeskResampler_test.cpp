// The separable resampler: stripes (one or many, also more than the pool has workers, give the
// same bytes), clipping, copying, every chroma sample of odd planar sizes, limited-range
// clamping, the blend modes against uniform-colour oracles, the 24-bit paths against the
// 32-bit ones, and the pictures it must refuse.
#include "U_CpuFeatures.h"
#include "U_LineRoutines.h"
#include "U_TeskKernels.h"
#include "U_TeskMP.h"
#include "U_TeskPicture.h"
#include "U_TeskResampler.h"
#include "U_TeskResamplersLowLevel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using u8 = std::uint8_t;

// Owns one allocated picture for the length of a test. The constructor allocates and zeroes it and
// the destructor frees it, which is why copying is deleted: two owners would free the same planes.
// Tests rely on the zero fill, since a destination sample that was never drawn reads as 0.
struct Picture {
    TTeskPictureBase p;
    Picture(EPixelFormat format, int w, int h, bool alpha = false)
    {
        // Clearing comes first so that the null checks on data[] below see null for planes the
        // format does not use.
        ClearPicture(p);
        // ASSERT_TRUE returns from the function and cannot be used in a constructor, so a failed
        // allocation is only recorded here.
        EXPECT_TRUE(AllocatePicture(p, w, h, format, alpha, false));
        // The zero fill covers linesize times rows, so the padding behind each row is set as well
        // as the visible bytes.
        for (int plane = 0; plane < 4; ++plane)
            if (p.data[plane])
                std::memset(p.data[plane], 0, std::size_t(p.linesize[plane]) * Rows(plane));
    }
    ~Picture() { FreePicture(p); }
    Picture(const Picture&) = delete;
    const TPixelFormatInformation& Info() const { return PixelFormatTable[p.pixel_format]; }
    // Planes 1 and 2 are subsampled and the other planes have full height. The division rounds up:
    // 101 lines with a shift of 1 give (101 + 1) >> 1 = 51 rows, so an odd last line still has its
    // chroma row.
    int Rows(int plane) const
    {
        const int ys = plane == 1 || plane == 2 ? Info().y_chroma_shift : 0;
        return (p.height + (1 << ys) - 1) >> ys;
    }
    // Visible bytes of one row, without padding. A packed row holds whole pixels, so 20 pixels of
    // 32 bits are 80 bytes. A planar row has one byte per sample, and its chroma width rounds up
    // as Rows does.
    int RowBytes(int plane) const
    {
        if (Info().pixel_type == PT_PACKED)
            return p.width * Info().bpp / 8;
        const int xs = plane == 1 || plane == 2 ? Info().x_chroma_shift : 0;
        return (p.width + (1 << xs) - 1) >> xs;
    }
    // The row is widened before the multiplication, so the offset is not computed in int.
    u8* At(int plane, int row) { return p.data[plane] + std::ptrdiff_t(row) * p.linesize[plane]; }
    // Draws one generator value per visible byte in plane, row and column order, so two pictures
    // of the same format and size filled with the same seed are identical. Padding is left as it
    // was.
    void Random(unsigned seed)
    {
        std::mt19937 rng(seed);
        for (int plane = 0; plane < 4; ++plane)
            if (p.data[plane])
                for (int y = 0; y < Rows(plane); ++y)
                    for (int x = 0; x < RowBytes(plane); ++x)
                        At(plane, y)[x] = u8(rng());
    }
    void Fill(int plane, u8 v)
    {
        for (int y = 0; y < Rows(plane); ++y)
            std::memset(At(plane, y), v, std::size_t(RowBytes(plane)));
    }
    // The visible bytes of every plane.
    std::vector<u8> Bytes()
    {
        // Rows are joined without their padding, so two pictures compare equal on what is visible
        // even if their linesizes differ.
        std::vector<u8> out;
        for (int plane = 0; plane < 4; ++plane)
            if (p.data[plane])
                for (int y = 0; y < Rows(plane); ++y)
                    out.insert(out.end(), At(plane, y), At(plane, y) + RowBytes(plane));
        return out;
    }
};

TPictureRect Whole(const TTeskPictureBase& p)
{
    return { 0, 0, p.width, p.height };
}

class Resampler : public ::testing::Test {
protected:
    // Some tests switch the resampler to another slot. TearDown also runs after a failed ASSERT
    // has left the test body, so the next test starts again on the slot of this CPU.
    void TearDown() override { SetResamplerSlot(CpuDispatchSlot()); }
};

// Scales the whole of src into the whole of dst.
void ScaleAll(Picture& src, Picture& dst, TTeskKernelBase* kernel, int threads = 1,
    std::shared_ptr<ITeskMP> pool = nullptr, const TThreadSlotProc& slot = nullptr)
{
    // The kernel is passed as a plain pointer to an object of the caller, which has to live until
    // the call ends. The outcome of Scale is not returned: callers judge it by the pixels of dst.
    TResampler_Context ctx(Whole(src.p), Whole(dst.p), kernel, threads, pool);
    ctx.Scale(src.p, dst.p, slot);
}

// Compares the stripe layout a context builds with a table of expected start lines and counts, for
// luma and chroma.
TEST_F(Resampler, StripesFollowTheDestinationHeight)
{
    struct Case {
        EPixelFormat format;
        int height, threads;
        std::vector<std::vector<int>> stripes; // start, count, chroma start, chroma count
    };
    // The thread count is an upper bound: 100 lines asked for 4 stripes give 2, 40 lines asked for
    // 8 give 1, and a count of 0 still gives one. Stripe borders fall on whole chroma rows. For
    // YUV410P, 99 lines over 3 would be 33 each, which is no multiple of 4, so the first two take
    // 36 lines and 9 chroma rows. The last takes the remaining 27 lines and their 7 rows, rounded
    // up.
    const Case cases[] = {
        { PFMT_BGRA32, 100, 4, { { 0, 50, 0, 50 }, { 50, 50, 50, 50 } } },
        { PFMT_YUV420P, 101, 1, { { 0, 101, 0, 51 } } },
        { PFMT_YUV420P, 200, 3, { { 0, 66, 0, 33 }, { 66, 66, 33, 33 }, { 132, 68, 66, 34 } } },
        { PFMT_YUV410P, 99, 3, { { 0, 36, 0, 9 }, { 36, 36, 9, 9 }, { 72, 27, 18, 7 } } },
        { PFMT_RGB24, 40, 8, { { 0, 40, 0, 40 } } },
        { PFMT_YUV420P, 64, 0, { { 0, 64, 0, 32 } } },
    };
    TTeskLanczosKernel lanczos;
    auto pool = std::make_shared<TTeskMP>(0b11u);
    for (const Case& c : cases) {
        Picture src(c.format, 30, 30), dst(c.format, 20, c.height);
        TResampler_Context ctx(Whole(src.p), Whole(dst.p), &lanczos, c.threads, pool);
        // The stripes are inspected after Scale, once the context reports itself initialized.
        ctx.Scale(src.p, dst.p);
        ASSERT_TRUE(ctx.Initialized());
        // This has to be an ASSERT: the loop below indexes Buffers() by the expected number of
        // stripes, which is only valid if the context made that many.
        ASSERT_EQ(ctx.thread_max, int(c.stripes.size())) << c.height;
        for (std::size_t i = 0; i < c.stripes.size(); ++i) {
            const TBufferContext& b = ctx.Buffers()[i];
            EXPECT_EQ(
                (std::vector<int> { b.start_line, b.line_count, b.ss_start_line, b.ss_line_count }),
                c.stripes[i])
                << c.height << " stripe " << i;
            // The vertical pass buffer of each stripe has to start on a 16-byte boundary.
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b.VLine_Buffer) % 16, 0u);
        }
    }
}

// Scales the same source once with one stripe and once with eight, and requires identical bytes. A
// filter window that stopped at a stripe border, or a chroma row assigned to the wrong stripe,
// would show as a difference.
TEST_F(Resampler, ManyStripesGiveTheBytesOfOne)
{
    auto pool = std::make_shared<TTeskMP>(0b11u);
    ASSERT_TRUE(pool->Init());
    TTeskLanczosKernel lanczos;
    TTeskFastLinearKernel fast;
    struct Case {
        EPixelFormat format;
        bool alpha;
        int sw, sh, dw, dh;
        EBlendingMode mode;
    };
    // Destination heights run from 257 to 399, so even the shortest leaves 32 lines for each of
    // eight stripes. A much lower picture would be cut into fewer, and the checks for a count of 8
    // would fail.
    const Case cases[] = {
        { PFMT_BGRA32, false, 173, 151, 97, 301, BM_ALPHAIGNORE },
        { PFMT_BGRA32, false, 301, 400, 129, 399, BM_ALPHAOVER },
        { PFMT_RGB24, false, 173, 151, 301, 257, BM_ALPHAIGNORE },
        { PFMT_YUV420P, false, 173, 151, 97, 301, BM_ALPHAIGNORE },
        { PFMT_YUV420P, true, 173, 151, 99, 333, BM_ALPHAOVER },
        { PFMT_YUV422P, true, 120, 80, 121, 261, BM_ALPHAIGNORE },
        { PFMT_YUVJ444P, false, 64, 64, 64, 299, BM_ALPHAIGNORE },
    };
    for (const Case& c : cases)
        for (TTeskKernelBase* kernel : std::vector<TTeskKernelBase*> { &lanczos, &fast }) {
            Picture src(c.format, c.sw, c.sh, c.alpha);
            src.Random(7);
            src.p.blend_mode = c.mode;
            src.p.main_alpha = 200;
            Picture one(c.format, c.dw, c.dh, c.alpha), many(c.format, c.dw, c.dh, c.alpha);
            // Both destinations start from the same seed because BM_ALPHAOVER mixes the old
            // destination into the result. With different backgrounds the outputs would differ
            // even if the scaling were right.
            one.Random(8);
            many.Random(8);
            ScaleAll(src, one, kernel);
            // Eight stripes on a pool of two workers: every stripe drawn once.
            std::mutex m;
            // A multiset keeps repeats, so a stripe drawn twice would be noticed where a plain set
            // would hide it. The set of lines then shows that the stripes together name as many
            // distinct lines as the picture has.
            std::multiset<int> seen;
            std::set<int> lines;
            ScaleAll(src, many, kernel, 8, pool, [&](int index, int count, int start, int n) {
                // The slot procedure may run on several workers at once, and both containers are
                // shared between the calls.
                std::lock_guard<std::mutex> lock(m);
                EXPECT_EQ(count, 8);
                seen.insert(index);
                for (int l = start; l < start + n; ++l)
                    lines.insert(l);
            });
            EXPECT_EQ(seen, (std::multiset<int> { 0, 1, 2, 3, 4, 5, 6, 7 }));
            EXPECT_EQ(int(lines.size()), c.dh);
            EXPECT_EQ(one.Bytes(), many.Bytes())
                << PixelFormatTable[c.format].name << " " << kernel->Name();
        }
}

TEST_F(Resampler, ClippingMapsTheRectangles)
{
    // The full rectangles give the scale, 100 to 200 or a factor of 2. The destination is limited
    // to 50..150, and dividing by 2 takes that back to 25..75 in the source. The scale has to
    // remain 2 after clipping, or the visible part would be drawn at another size.
    TResampler_Context ctx(
        { 0, 0, 100, 100 }, { 0, 0, 100, 100 }, { 0, 0, 200, 200 }, { 50, 50, 150, 150 }, 1);
    EXPECT_FALSE(ctx.Empty());
    EXPECT_EQ((std::vector<int> { ctx.source_rect.Left, ctx.source_rect.Top, ctx.source_rect.Right,
                  ctx.source_rect.Bottom }),
        (std::vector<int> { 25, 25, 75, 75 }));
    EXPECT_EQ((std::vector<int> { ctx.dest_rect.Left, ctx.dest_rect.Top, ctx.dest_rect.Right,
                  ctx.dest_rect.Bottom }),
        (std::vector<int> { 50, 50, 150, 150 }));
    EXPECT_EQ(ctx.scale_x, 2.0f);
    EXPECT_EQ(ctx.scale_y, 2.0f);

    // Only the clipped part of the destination is drawn.
    Picture src(PFMT_BGRA32, 100, 100), dst(PFMT_BGRA32, 200, 200);
    // A uniform source stays uniform under the filter, so each pixel inside the clip must be
    // exactly 0x80, while those outside keep the zero from the constructor.
    src.Fill(0, 0x80);
    ctx.Scale(src.p, dst.p);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x) {
            const bool inside = x >= 50 && x < 150 && y >= 50 && y < 150;
            ASSERT_EQ(dst.At(0, y)[4 * x], inside ? 0x80 : 0) << x << "," << y;
        }

    // The second rectangle, 200 to 300, shares no pixel with the others, so nothing is left to
    // draw.
    TResampler_Context outside(
        { 0, 0, 100, 100 }, { 200, 200, 300, 300 }, { 0, 0, 200, 200 }, { 0, 0, 200, 200 }, 1);
    EXPECT_TRUE(outside.Empty());
}

// When source and destination rectangles have the same size the context takes its copy path, which
// needs no kernel and must move the bytes unchanged. The rectangles are 32 by 32 but lie at
// different offsets, (8, 4) and (16, 12), so mixing up the two origins is noticed.
TEST_F(Resampler, EqualRectanglesCopyExactly)
{
    for (EPixelFormat f : { PFMT_BGRA32, PFMT_RGB24, PFMT_YUV420P, PFMT_YUV444P }) {
        Picture src(f, 64, 48, f == PFMT_YUV420P), dst(f, 64, 48, f == PFMT_YUV420P);
        src.Random(3);
        src.p.blend_mode = BM_ALPHAPLUS; // a planar copy copies whatever the mode
        // Packed pictures obey the blend mode even when they are only copied. For BGRA32,
        // BM_ALPHAPLUS leaves the destination as it was, which BlendModesOfPackedPictures expects,
        // so an exact copy needs BM_ALPHAIGNORE.
        if (f == PFMT_BGRA32 || f == PFMT_RGB24)
            src.p.blend_mode = BM_ALPHAIGNORE;
        TResampler_Context ctx({ 8, 4, 40, 36 }, { 16, 12, 48, 44 }, 1);
        ctx.Scale(src.p, dst.p);
        ASSERT_TRUE(ctx.no_scaling);
        for (int y = 0; y < 32; ++y) {
            // Turns pixel offsets into byte offsets for plane 0: bpp / 8 for packed pixels, one
            // byte per sample for planar luma.
            const int bytes
                = PixelFormatTable[f].pixel_type == PT_PACKED ? PixelFormatTable[f].bpp / 8 : 1;
            ASSERT_EQ(0,
                std::memcmp(dst.At(0, 12 + y) + 16 * bytes, src.At(0, 4 + y) + 8 * bytes,
                    std::size_t(32) * bytes))
                << PixelFormatTable[f].name << " line " << y;
            // Only this format was allocated with an alpha plane, and the copy has to carry it
            // along at full resolution.
            if (f == PFMT_YUV420P) {
                ASSERT_EQ(0, std::memcmp(dst.At(3, 12 + y) + 16, src.At(3, 4 + y) + 8, 32));
            }
        }
    }
}

// A destination of 101 by 149 divides evenly by no chroma step. With steps of 4 both ways its
// chroma planes are 26 by 38 samples, the last column and row covering only part of a step.
// Rounding down instead of up would leave those samples undrawn.
TEST_F(Resampler, OddPlanarDestinationsWriteEveryChromaSample)
{
    TTeskLanczosKernel lanczos;
    for (EPixelFormat f :
        { PFMT_YUV420P, PFMT_YUVJ420P, PFMT_YUV410P, PFMT_YUV411P, PFMT_YUV440P }) {
        for (int threads : { 1, 4 }) {
            Picture src(f, 64, 64), dst(f, 101, 149);
            // The three values differ from each other, so swapped planes are noticed, and they lie
            // inside the limited range, so clamping does not change them in the formats that
            // clamp.
            src.Fill(0, 100);
            src.Fill(1, 60);
            src.Fill(2, 200);
            for (int plane = 0; plane < 3; ++plane)
                dst.Fill(plane, 7); // never a result
            ScaleAll(src, dst, &lanczos, threads);
            for (int plane = 0; plane < 3; ++plane)
                for (int y = 0; y < dst.Rows(plane); ++y)
                    for (int x = 0; x < dst.RowBytes(plane); ++x)
                        ASSERT_EQ(dst.At(plane, y)[x],
                            plane == 0       ? 100
                                : plane == 1 ? 60
                                             : 200)
                            << PixelFormatTable[f].name << " plane " << plane << " at " << x << ","
                            << y;
        }
    }
}

// Feeds full-range extremes to one limited-range and one full-range format, and checks the lowest
// and highest sample of each plane.
TEST_F(Resampler, LimitedRangeDestinationsAreClamped)
{
    TTeskLanczosKernel lanczos;
    for (EPixelFormat f : { PFMT_YUV420P, PFMT_YUVJ420P }) {
        Picture src(f, 90, 90), dst(f, 61, 47);
        for (int plane = 0; plane < 3; ++plane)
            for (int y = 0; y < src.Rows(plane); ++y)
                for (int x = 0; x < src.RowBytes(plane); ++x)
                    src.At(plane, y)[x] = ((x / 8 + y / 8) & 1) ? 255 : 0; // hard edges
        ScaleAll(src, dst, &lanczos);
        const bool limited = f == PFMT_YUV420P;
        // The minimum starts at the top of the range and the maximum at the bottom, so the first
        // sample read replaces both or equals them.
        int lowest[3] = { 255, 255, 255 }, highest[3] = {};
        for (int plane = 0; plane < 3; ++plane)
            for (int y = 0; y < dst.Rows(plane); ++y)
                for (int x = 0; x < dst.RowBytes(plane); ++x) {
                    lowest[plane] = std::min<int>(lowest[plane], dst.At(plane, y)[x]);
                    highest[plane] = std::max<int>(highest[plane], dst.At(plane, y)[x]);
                }
        for (int plane = 0; plane < 3; ++plane) {
            // Equality rather than a bound: the result must reach the limits as well as stay
            // within them. A filter that merely flattened the contrast would fail too. The upper
            // chroma limit expected here is 239.
            EXPECT_EQ(lowest[plane], limited ? 16 : 0) << plane;
            EXPECT_EQ(highest[plane], limited ? (plane == 0 ? 235 : 239) : 255) << plane;
        }
    }
}

// Both blend forms of the line routines: a result may be either, within one.
int BlendOracle(int s, int d, int a)
{
    // Adding 127 before dividing by 255 rounds to the nearest value. For s = 200, d = 20 and a =
    // 90 the sum is 18000 + 3300 = 21300, and (21300 + 127) / 255 gives 84.
    return (a * s + (255 - a) * d + 127) / 255;
}

// Blends one uniform colour over another, so filtering cannot change the source values and the
// result depends on mode, master alpha and pixel alpha alone.
TEST_F(Resampler, BlendModesOfPackedPictures)
{
    struct Case {
        EPixelFormat format;
        EBlendingMode mode;
        int master;
        int alpha; // the source's alpha byte; -1: the result is the destination
        bool scaled;
    };
    // BM_ALPHAIGNORE takes the source whole and BM_ALPHAMASTER uses the master alone. BM_ALPHAOVER
    // combines the master with the source's alpha byte of 90 as master * (90 + 1) >> 8: 255 gives
    // 90, 128 gives 45, and 0 leaves the destination. RGB24 has no alpha byte, so there the master
    // acts alone. BM_ALPHAPLUS changes nothing in either the scaled or the copied case.
    const Case cases[] = {
        { PFMT_BGRA32, BM_ALPHAIGNORE, 50, 255, true },
        { PFMT_BGRA32, BM_ALPHAMASTER, 255, 255, true },
        { PFMT_BGRA32, BM_ALPHAMASTER, 100, 100, true },
        { PFMT_BGRA32, BM_ALPHAOVER, 255, 90, true },
        { PFMT_BGRA32, BM_ALPHAOVER, 0, -1, true },
        { PFMT_BGRA32, BM_ALPHAOVER, 128, (128 * 91) >> 8, true },
        { PFMT_BGRA32, BM_ALPHAPLUS, 255, -1, true },
        { PFMT_ARGB32, BM_ALPHAOVER, 255, 90, true },
        { PFMT_RGB24, BM_ALPHAMASTER, 100, 100, true },
        { PFMT_RGB24, BM_ALPHAOVER, 255, 255, true },
        { PFMT_RGB24, BM_ALPHAPLUS, 255, -1, true },
        { PFMT_BGRA32, BM_ALPHAMASTER, 100, 100, false },
        { PFMT_BGRA32, BM_ALPHAOVER, 255, 90, false },
        { PFMT_ABGR32, BM_ALPHAOVER, 128, (128 * 91) >> 8, false },
        { PFMT_RGB24, BM_ALPHAOVER, 100, 100, false },
        { PFMT_BGRA32, BM_ALPHAPLUS, 255, -1, false },
    };
    TTeskMitchellKernel mitchell;
    for (const Case& c : cases) {
        const int bytes = PixelFormatTable[c.format].bpp / 8;
        // These two formats keep alpha in the first byte, the other 32-bit ones listed here in the
        // last.
        const int alpha_at = c.format == PFMT_ARGB32 || c.format == PFMT_ABGR32 ? 0 : 3;
        Picture src(c.format, 40, 30), dst(c.format, c.scaled ? 57 : 40, c.scaled ? 71 : 30);
        const u8 s_px[4] = { 200, 10, 120, 90 }, d_px[4] = { 20, 240, 60, 30 };
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x)
                for (int k = 0; k < bytes; ++k)
                    src.At(0, y)[x * bytes + k] = bytes == 4 && k == alpha_at ? 90 : s_px[k];
        for (int y = 0; y < dst.p.height; ++y)
            for (int x = 0; x < dst.p.width; ++x)
                std::memcpy(dst.At(0, y) + x * bytes, d_px, std::size_t(bytes));
        src.p.blend_mode = c.mode;
        src.p.main_alpha = u8(c.master);
        ScaleAll(src, dst, &mitchell);
        for (int k = 0; k < bytes; ++k) {
            // The alpha byte is expected to be blended like a colour byte, so it goes through the
            // same formula.
            const int s = bytes == 4 && k == alpha_at ? 90 : s_px[k];
            const int expected = c.alpha < 0 ? d_px[k] : BlendOracle(s, d_px[k], c.alpha);
            // The last pixel of the last row is the one sampled, where handling of a row's
            // leftover pixels would go wrong first.
            const int got = dst.At(0, dst.p.height - 1)[(dst.p.width - 1) * bytes + k];
            EXPECT_NEAR(got, expected, 1) << PixelFormatTable[c.format].name << " mode "
                                          << int(c.mode) << " master " << c.master << " byte " << k;
        }
    }
}

// The planar counterpart, where alpha comes from a separate plane 3 instead of a byte in each
// pixel.
TEST_F(Resampler, BlendModesOfPlanarPictures)
{
    struct Case {
        EBlendingMode mode;
        int master;
        bool src_alpha;
        int alpha; // effective alpha; -1: the destination stays
        bool scaled;
    };
    // Without an alpha plane BM_ALPHAOVER uses the master alone; with one, 128 and 90 combine to
    // 45 as in packed pictures. BM_ALPHAPLUS depends on the path: the scaled picture leaves the
    // destination alone, while the copy replaces it, hence 255 in the unscaled row. A master of 0
    // must leave the destination unchanged in a copy too.
    const Case cases[] = {
        { BM_ALPHAIGNORE, 10, true, 255, true },
        { BM_ALPHAMASTER, 100, false, 100, true },
        { BM_ALPHAOVER, 255, false, 255, true },
        { BM_ALPHAOVER, 100, false, 100, true },
        { BM_ALPHAOVER, 255, true, 90, true },
        { BM_ALPHAOVER, 128, true, (128 * 91) >> 8, true },
        { BM_ALPHAPLUS, 255, false, -1, true },
        { BM_ALPHAPLUS, 255, false, 255, false },
        { BM_ALPHAMASTER, 0, false, -1, false },
        { BM_ALPHAOVER, 255, true, 90, false },
        { BM_ALPHAOVER, 128, true, (128 * 91) >> 8, false },
    };
    TTeskHannKernel hann;
    // Full-range formats are used because colours such as 10 and 240 lie outside the limited range
    // and would be clamped before they could be compared.
    for (EPixelFormat f : { PFMT_YUVJ420P, PFMT_YUVJ444P })
        for (const Case& c : cases) {
            Picture src(f, 40, 30, c.src_alpha), dst(f, c.scaled ? 57 : 40, c.scaled ? 71 : 30);
            const u8 s_px[3] = { 200, 10, 120 }, d_px[3] = { 20, 240, 60 };
            for (int plane = 0; plane < 3; ++plane) {
                src.Fill(plane, s_px[plane]);
                dst.Fill(plane, d_px[plane]);
            }
            if (c.src_alpha)
                src.Fill(3, 90);
            src.p.blend_mode = c.mode;
            src.p.main_alpha = u8(c.master);
            ScaleAll(src, dst, &hann);
            for (int plane = 0; plane < 3; ++plane) {
                const int expected
                    = c.alpha < 0 ? d_px[plane] : BlendOracle(s_px[plane], d_px[plane], c.alpha);
                const int got = dst.At(plane, dst.Rows(plane) - 1)[dst.RowBytes(plane) - 1];
                EXPECT_NEAR(got, expected, 1)
                    << PixelFormatTable[f].name << " mode " << int(c.mode) << " master " << c.master
                    << " plane " << plane << (c.scaled ? " scaled" : " copied");
            }
        }
}

// The 24-bit paths filter each of the three samples exactly as the 32-bit paths do in the slots
// whose members share their rounding: the height-only picture (whose width pass is the
// clamp-only copy) included.
TEST_F(Resampler, RgbPicturesMatchTheirBgraTwins)
{
    TTeskLanczosKernel lanczos;
    // The first size changes only the height, the second only the width, and the third reduces
    // both, so each pass is tested alone and together with the other.
    const int sizes[][4] = { { 50, 40, 50, 90 }, { 50, 40, 77, 40 }, { 131, 97, 33, 61 } };
    for (const auto& s : sizes)
        for (int slot : { 1, 2, 7, 8, 9, 10, 11, 12 }) {
            SetResamplerSlot(slot);
            Picture rgb(PFMT_RGB24, s[0], s[1]), bgra(PFMT_BGRA32, s[0], s[1]);
            rgb.Random(11);
            for (int y = 0; y < s[1]; ++y)
                for (int x = 0; x < s[0]; ++x) {
                    // The three bytes are copied in their stored order, so byte k of an RGB24
                    // pixel matches byte k of its BGRA32 twin, whatever colour it holds.
                    std::memcpy(bgra.At(0, y) + 4 * x, rgb.At(0, y) + 3 * x, 3);
                    bgra.At(0, y)[4 * x + 3] = 255;
                }
            Picture rgb_out(PFMT_RGB24, s[2], s[3]), bgra_out(PFMT_BGRA32, s[2], s[3]);
            // The other output still holds zeros, so a sample that neither path wrote would be 7
            // against 0 and could not pass as a match.
            rgb_out.Fill(0, 7);
            ScaleAll(rgb, rgb_out, &lanczos);
            ScaleAll(bgra, bgra_out, &lanczos);
            for (int y = 0; y < s[3]; ++y)
                for (int x = 0; x < s[2]; ++x)
                    ASSERT_EQ(
                        0, std::memcmp(rgb_out.At(0, y) + 3 * x, bgra_out.At(0, y) + 4 * x, 3))
                        << s[2] << "x" << s[3] << " slot " << slot << " at " << x << "," << y;
        }
}

// Lane counts and rounding differ between slots; every slot's result stays within rounding of
// the portable one.
TEST_F(Resampler, EverySlotAgreesWithinRounding)
{
    TTeskLanczosKernel lanczos;
    for (EPixelFormat f : { PFMT_BGRA32, PFMT_RGB24, PFMT_YUVJ420P }) {
        Picture src(f, 97, 83);
        src.Random(13);
        std::vector<u8> reference;
        // Slot 1 runs first and supplies the reference for the rest, so the loop has to start
        // there.
        for (int slot = 1; slot < kDispatchSlots; ++slot) {
            SetResamplerSlot(slot);
            Picture dst(f, 45, 121);
            ScaleAll(src, dst, &lanczos);
            const std::vector<u8> bytes = dst.Bytes();
            if (slot == 1) {
                reference = bytes;
                continue;
            }
            int worst = 0;
            for (std::size_t i = 0; i < bytes.size(); ++i)
                worst = std::max(worst, std::abs(int(bytes[i]) - int(reference[i])));
            // The largest difference over all visible bytes is what counts, so one sample that is
            // off by more than 2 fails the slot.
            EXPECT_LE(worst, 2) << PixelFormatTable[f].name << " slot " << slot;
        }
    }
}

// A smooth ramp reduced 4:1 keeps its value at each output's centre: positions and weights
// land where they belong.
TEST_F(Resampler, RampKeepsItsValuesAtTheOutputCentres)
{
    TTeskLanczosKernel lanczos;
    TTeskLinearKernel linear;
    for (TTeskKernelBase* kernel : std::vector<TTeskKernelBase*> { &lanczos, &linear }) {
        Picture src(PFMT_YUVJ444P, 400, 8), dst(PFMT_YUVJ444P, 100, 8);
        // The ramp rises by one every two samples and ends at 20 + 399 / 2 = 219, so it fits a
        // byte without wrapping.
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 400; ++x)
                src.At(0, y)[x] = u8(20 + x / 2);
        ScaleAll(src, dst, kernel);
        // The outermost four outputs on each side are skipped, because near the border the filter
        // window runs past the picture and no longer sees a plain ramp.
        for (int i = 4; i < 96; ++i) {
            // Maps an output's centre back to source coordinates. Output 4 covers source samples
            // 16 to 19, whose centre is 4.5 * 4 - 0.5 = 17.5, so about 28.75 is expected. The
            // tolerance of 1 covers rounding and the halves dropped by x / 2, while a shift of a
            // whole output would be off by 2.
            const double centre = (i + 0.5) * 4 - 0.5;
            EXPECT_NEAR(dst.At(0, 3)[i], 20 + centre / 2, 1.0) << kernel->Name() << " " << i;
        }
    }
}

// A refused picture must make Scale return false, leave the context uninitialized and leave every
// destination byte at zero.
TEST_F(Resampler, PicturesItCannotScaleAreLeftAlone)
{
    TTeskLanczosKernel lanczos;
    {
        // Row offsets past 32 bits: the bank is refused before any line is read.
        std::vector<u8> memory(64, 1);
        // A bare structure rather than a Picture, because the pixels belong to the vector and must
        // not be given to FreePicture.
        TTeskPictureBase huge;
        ClearPicture(huge);
        huge.pixel_format = PFMT_BGRA32;
        huge.data[0] = memory.data();
        // The last row would start at 15 * 2^28 = 4026531840 bytes, beyond a signed 32-bit offset.
        // Only 64 bytes really exist, so reading any row but the first would leave the buffer.
        huge.linesize[0] = 1 << 28;
        huge.width = 4;
        huge.height = 16;
        Picture dst(PFMT_BGRA32, 2, 8);
        TResampler_Context ctx({ 0, 0, 4, 16 }, Whole(dst.p), &lanczos, 1);
        EXPECT_FALSE(ctx.Scale(huge, dst.p));
        EXPECT_FALSE(ctx.Initialized());
        EXPECT_EQ(dst.Bytes(), std::vector<u8>(dst.Bytes().size(), 0));
    }
    struct Case {
        const char* what;
        EPixelFormat src, dst;
        TPictureRect src_rect;
    };
    // Each row breaks one condition. In the third, the rectangle ends at 25 by 21 in a picture of
    // 20 by 20, so it is too large in both directions.
    const Case cases[] = {
        { "a format it does not scale", PFMT_GRAY8, PFMT_GRAY8, { 0, 0, 20, 20 } },
        { "two formats", PFMT_BGRA32, PFMT_RGBA32, { 0, 0, 20, 20 } },
        { "a rectangle past the picture", PFMT_BGRA32, PFMT_BGRA32, { 5, 5, 25, 21 } },
        { "pairs of YUV pixels", PFMT_YUYV422, PFMT_YUYV422, { 0, 0, 20, 20 } },
    };
    for (const Case& c : cases) {
        Picture src(c.src, 20, 20), dst(c.dst, 31, 33);
        // Random source bytes make a partial draw visible against the zeroed destination.
        src.Random(1);
        TResampler_Context ctx(c.src_rect, Whole(dst.p), &lanczos, 1);
        EXPECT_FALSE(ctx.Scale(src.p, dst.p)) << c.what;
        EXPECT_FALSE(ctx.Initialized()) << c.what;
        const std::vector<u8> bytes = dst.Bytes();
        EXPECT_EQ(bytes, std::vector<u8>(bytes.size(), 0)) << c.what;
    }
    // A source rectangle without width is already empty when the context is built, before any
    // picture is involved.
    TResampler_Context empty({ 0, 0, 0, 10 }, { 0, 0, 10, 10 }, 1);
    EXPECT_TRUE(empty.Empty());
    {
        // Buffers it may not take (as when the memory is not there): nothing drawn, and the
        // same context scales once they may be taken again.
        Picture src(PFMT_BGRA32, 40, 30), dst(PFMT_BGRA32, 17, 11);
        src.Random(2);
        TResampler_Context ctx(Whole(src.p), Whole(dst.p), &lanczos, 1);
        SetResamplerBlockLimit(64);
        EXPECT_FALSE(ctx.Scale(src.p, dst.p));
        // A limit of 0 lifts the restriction again. The checks before it are EXPECTs, which do not
        // leave the function, so this line is reached even if they fail. TearDown restores only
        // the slot, and a limit left in place would affect later tests.
        SetResamplerBlockLimit(0);
        EXPECT_EQ(dst.Bytes(), std::vector<u8>(dst.Bytes().size(), 0));
        EXPECT_TRUE(ctx.Scale(src.p, dst.p));
        EXPECT_NE(dst.Bytes(), std::vector<u8>(dst.Bytes().size(), 0));
    }
}

} // namespace
