/*
 * Compares the image filters and colour distances of the convolution module with slow, plain
 * versions written here. AllFilters pairs each filter with a function for one byte, and Reference
 * applies that function to each interior pixel. The general tests run through this table, while
 * the others pin down edge cases such as zero divisors, wrapped sums and large shifts. The last
 * tests check that vector and portable versions agree, which of them the function slots hold, and
 * how processor features are read. Random pixels come from fixed seeds, so a failure repeats.
 */
#include "U_Convolution.h"

#include "U_CpuFeatures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using Convolution = ::testing::Test;

// Each draw fills all 32 bits of a pixel, the alpha byte included, since the filters treat the
// four bytes alike. An empty bitmap draws nothing.
void Randomize(TBitmap32& b, std::mt19937& rng)
{
    for (int i = 0; i < b.Width() * b.Height(); ++i)
        b.Bits()[i] = rng();
}

bool SamePixels(const TBitmap32& a, const TBitmap32& b)
{
    if (a.Width() != b.Width() || a.Height() != b.Height())
        return false;
    // An empty bitmap has no pixel memory at all.
    const std::size_t bytes = std::size_t(a.Width()) * a.Height() * 4;
    // The test for zero comes first so that memcmp is not given null pointers.
    return bytes == 0 || std::memcmp(a.Bits(), b.Bits(), bytes) == 0;
}

// Byte 0 is the lowest: for 0x10203040, k = 1 gives 0x30.
int ByteOf(TColor32 c, int k)
{
    return int((c >> (8 * k)) & 0xFF);
}

// The obvious form of a filter: for every interior pixel and byte, `value` of the N x N bytes
// (row by row); everything else copied.
using NeighbourFn = std::function<int(const std::vector<int>& bytes)>;
// `dst` must not be `src`: results are written while later pixels still read their neighbours from
// `src`.
void Reference(TBitmap32& dst, const TBitmap32& src, int n, const NeighbourFn& value)
{
    dst.Assign(src);
    // The width of the untouched border. A 5 x 5 kernel gives 2, so in a 9 x 8 bitmap x runs from
    // 2 to 6 and y from 2 to 5.
    const int r = (n - 1) / 2;
    if (src.Width() < n || src.Height() < n)
        return;
    std::vector<int> bytes(n * n);
    for (int y = r; y < src.Height() - r; ++y)
        for (int x = r; x < src.Width() - r; ++x) {
            TColor32 out = 0;
            for (int k = 0; k < 4; ++k) {
                for (int j = 0; j < n; ++j)
                    for (int i = 0; i < n; ++i)
                        bytes[j * n + i] = ByteOf(src.Pixel(x - r + i, y - r + j), k);
                out |= TColor32(std::clamp(value(bytes), 0, 255)) << (8 * k);
            }
            dst.SetPixel(x, y, out);
        }
}

// Adds in 64 bits and then keeps the low 32 as a signed number, which is what 32-bit additions
// that wrap around would leave. A sum of 2^31 thus becomes -2^31.
std::int64_t WrappedSum(const std::vector<int>& bytes, const std::int32_t* weights)
{
    std::int64_t s = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i)
        s += std::int64_t(weights[i]) * bytes[i];
    return std::int32_t(std::uint32_t(std::uint64_t(s)));
}

// Brings a 64-bit result into int range without changing the outcome: anything below 0 stays below
// and anything above 255 stays above, so Reference's clamp still gives 0 or 255. For example 300
// becomes 256 and then 255.
int ClampInt(std::int64_t v)
{
    return int(std::clamp<std::int64_t>(v, -1, 256));
}

// Each filter of the module under one name, with a reference, for the tables below.
struct FilterCase {
    // `n` is the side of the kernel. It fixes both the border that is only copied and the sizes
    // too small to filter.
    const char* name;
    int n;
    std::function<void(TBitmap32&, const TBitmap32&)> run;
    NeighbourFn reference;
};

std::vector<FilterCase> AllFilters()
{
    // Static, so the lambdas below can use the kernels without capturing them and the kernels
    // outlive this call.
    static TConvolutionKernel3x3 k3 { { 1, -2, 3, 0, 7, -1, 2, 2, -5 }, 3 };
    static TConvolutionKernel5x5 k5 {};
    static TConvolutionKernel7x7 k7 {};
    // Gives weights from -4 to 6, so sums of both signs occur. Together with the negative divisor
    // this checks that quotients are cut towards zero.
    for (int i = 0; i < 25; ++i)
        k5.Weights[i] = (i * 7) % 11 - 4;
    k5.Divisor = -4;
    for (int i = 0; i < 49; ++i)
        k7.Weights[i] = (i * 5) % 9 - 3;
    k7.Divisor = 9;
    return {
        { "Blur3x3", 3, [](TBitmap32& d, const TBitmap32& s) { Blur3x3(d, s); },
            [](const std::vector<int>& b) {
                // The weights add up to 16, so the shift by 4 is the division, rounded down.
                return (b[0] + 2 * b[1] + b[2] + 2 * b[3] + 4 * b[4] + 2 * b[5] + b[6] + 2 * b[7]
                           + b[8])
                    >> 4;
            } },
        { "Sharpen3x3", 3, [](TBitmap32& d, const TBitmap32& s) { Sharpen3x3(d, s); },
            [](const std::vector<int>& b) { return 5 * b[4] - b[1] - b[3] - b[5] - b[7]; } },
        { "Convolve3x3", 3, [](TBitmap32& d, const TBitmap32& s) { Convolve3x3(d, s, k3, 10); },
            [](const std::vector<int>& b) {
                return ClampInt(WrappedSum(b, k3.Weights) / k3.Divisor + 10);
            } },
        { "Convolve5x5", 5, [](TBitmap32& d, const TBitmap32& s) { Convolve5x5(d, s, k5, 40); },
            [](const std::vector<int>& b) {
                return ClampInt(WrappedSum(b, k5.Weights) / k5.Divisor + 40);
            } },
        { "Convolve7x7", 7, [](TBitmap32& d, const TBitmap32& s) { Convolve7x7(d, s, k7, -3); },
            [](const std::vector<int>& b) {
                return ClampInt(WrappedSum(b, k7.Weights) / k7.Divisor - 3);
            } },
        { "Convolve3x3Sum", 3, [](TBitmap32& d, const TBitmap32& s) { Convolve3x3Sum(d, s, k3); },
            [](const std::vector<int>& b) { return ClampInt(WrappedSum(b, k3.Weights)); } },
        { "Convolve5x5Sum", 5, [](TBitmap32& d, const TBitmap32& s) { Convolve5x5Sum(d, s, k5); },
            [](const std::vector<int>& b) { return ClampInt(WrappedSum(b, k5.Weights)); } },
        { "Convolve3x3Shift", 3,
            [](TBitmap32& d, const TBitmap32& s) { Convolve3x3Shift(d, s, k3, 2, -60); },
            [](const std::vector<int>& b) {
                // The sum is shifted as an unsigned number, so a negative one turns into a large
                // positive one: -4 becomes 4294967292 >> 2 = 1073741823, which ends as 255 even
                // after the bias of -60.
                return ClampInt(std::int64_t(std::uint32_t(WrappedSum(b, k3.Weights)) >> 2) - 60);
            } },
        { "Convolve5x5Shift", 5,
            [](TBitmap32& d, const TBitmap32& s) { Convolve5x5Shift(d, s, k5, 33, 0); },
            [](const std::vector<int>& b) {
                // The filter is given a shift of 33 but only the low five bits count, so the
                // expected shift is 33 - 32 = 1.
                return ClampInt(std::int64_t(std::uint32_t(WrappedSum(b, k5.Weights)) >> 1));
            } },
    };
}

} // namespace

TEST_F(Convolution, EveryFilterMatchesItsObviousForm)
{
    std::mt19937 rng(7);
    for (const FilterCase& f : AllFilters()) {
        // In the 7 x 7 bitmap the largest kernel has just one interior pixel.
        for (auto [w, h] : std::vector<std::pair<int, int>> { { 9, 8 }, { 23, 11 }, { 7, 7 } }) {
            TBitmap32 src(w, h), got, want;
            Randomize(src, rng);
            f.run(got, src);
            Reference(want, src, f.n, f.reference);
            EXPECT_TRUE(SamePixels(got, want)) << f.name << " " << w << "x" << h;
            // Filtering a bitmap into itself gives the same result.
            TBitmap32 same;
            // With source and target the same, a filter that wrote its results straight back would
            // feed them into the next neighbourhoods and differ from `want`.
            same.Assign(src);
            f.run(same, same);
            EXPECT_TRUE(SamePixels(same, want)) << f.name << " in place";
        }
    }
}

TEST_F(Convolution, BitmapsSmallerThanTheKernelAreOnlyCopied)
{
    std::mt19937 rng(3);
    for (const FilterCase& f : AllFilters()) {
        // One short of the kernel, in width, in height or in both. `dst` starts at 5 x 5, so the
        // filter also has to change its size, down to 0 x 0 in the last case.
        const int small = f.n - 1;
        for (auto [w, h] : std::vector<std::pair<int, int>> {
                 { small, 100 }, { 100, small }, { small, small }, { 0, 0 } }) {
            TBitmap32 src(w, h), dst(5, 5);
            Randomize(src, rng);
            f.run(dst, src);
            EXPECT_TRUE(SamePixels(dst, src)) << f.name << " " << w << "x" << h;
        }
    }
}

TEST_F(Convolution, PresetsKeepAUniformGrey)
{
    TBitmap32 grey(6, 5), out;
    // Each byte is 128. The blur gives 16 x 128 >> 4 = 128 and the sharpening 5 x 128 - 4 x 128 =
    // 128, so nothing may change, alpha included.
    grey.Clear(0x80808080u);
    Blur3x3(out, grey);
    EXPECT_TRUE(SamePixels(out, grey));
    Sharpen3x3(out, grey);
    EXPECT_TRUE(SamePixels(out, grey));
}

TEST_F(Convolution, IdentityKernelAndItsHalf)
{
    std::mt19937 rng(11);
    TBitmap32 src(8, 6), out;
    Randomize(src, rng);
    TConvolutionKernel3x3 identity { { 0, 0, 0, 0, 1, 0, 0, 0, 0 }, 1 };
    Convolve3x3(out, src, identity, 0);
    EXPECT_TRUE(SamePixels(out, src));
    // Each interior byte is now halved and cut, 255 to 127, while the one-pixel border keeps its
    // full value.
    identity.Divisor = 2;
    Convolve3x3(out, src, identity, 0);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) {
            const bool border = x == 0 || y == 0 || x == 7 || y == 5;
            for (int k = 0; k < 4; ++k) {
                const int s = ByteOf(src.Pixel(x, y), k);
                EXPECT_EQ(ByteOf(out.Pixel(x, y), k), border ? s : s / 2) << x << "," << y;
            }
        }
}

TEST_F(Convolution, DivisorFollowsTheWeightsOfEachSize)
{
    // Kernels written as plain integer records: the divisor is the 10th, 26th or 50th integer.
    TBitmap32 src(7, 7), out;
    src.Clear(0x10203040u);
    // Copying raw integers over the kernel checks its memory layout: 25 weights, then the divisor.
    // With weights of 1 over a uniform picture the average is the picture itself. Taking one of
    // the weights as the divisor would give 25 x 16 = 400 for the byte 0x10, clamped to 255.
    std::int32_t raw5[26];
    std::fill(raw5, raw5 + 25, 1);
    raw5[25] = 25;
    TConvolutionKernel5x5 k5;
    std::memcpy(&k5, raw5, sizeof raw5);
    Convolve5x5(out, src, k5, 0);
    EXPECT_TRUE(SamePixels(out, src));
    std::int32_t raw7[50];
    std::fill(raw7, raw7 + 49, 1);
    raw7[49] = 49;
    TConvolutionKernel7x7 k7;
    std::memcpy(&k7, raw7, sizeof raw7);
    Convolve7x7(out, src, k7, 0);
    EXPECT_TRUE(SamePixels(out, src));
}

TEST_F(Convolution, ShiftFilterReadsTheSumAsUnsigned)
{
    // The divisor of 0 does no harm here, because this filter shifts instead of dividing.
    TConvolutionKernel3x3 ones { { 1, 1, 1, 1, 1, 1, 1, 1, 1 }, 0 };
    TBitmap32 white(3, 3), out;
    white.Clear(0xFFFFFFFFu);
    Convolve3x3Shift(out, white, ones, 3, 0); // 9 x 255 >> 3 = 286, clamped
    EXPECT_EQ(out.Pixel(1, 1), 0xFFFFFFFFu);

    TConvolutionKernel3x3 negative { { 0, 0, 0, 0, -1, 0, 0, 0, 0 }, 0 };
    TBitmap32 grey(3, 3);
    grey.Clear(0x40404040u);
    // The sum is -64, or 0xFFFFFFC0. Shifted by 1 it is 0x7FFFFFE0, a large positive number, so
    // 255. Shifts of 0 and 32 both leave the bits alone, so it stays negative and gives 0. Shifted
    // by 31 it is 1, and the bias of -1 makes it 0.
    struct Case {
        int shift, bias;
        TColor32 centre;
    } cases[] = { { 1, 0, 0xFFFFFFFFu }, { 0, 0, 0u }, { 32, 0, 0u }, { 31, -1, 0u } };
    for (const Case& c : cases) {
        Convolve3x3Shift(out, grey, negative, c.shift, c.bias);
        EXPECT_EQ(out.Pixel(1, 1), c.centre) << "shift " << c.shift;
    }
}

TEST_F(Convolution, ZeroDivisorLeavesTheCopy)
{
    std::mt19937 rng(5);
    TBitmap32 src(9, 9), out;
    Randomize(src, rng);
    TConvolutionKernel3x3 k3 { { 1, 1, 1, 1, 1, 1, 1, 1, 1 }, 0 };
    // A divisor of 0 is accepted and acts as "do not filter": the target is an exact copy.
    Convolve3x3(out, src, k3, 0);
    EXPECT_TRUE(SamePixels(out, src));
    // The one quotient that has no 32-bit result: -2^31 / -1.
    TConvolutionKernel3x3 big { { 0, 0, 0, 0, INT32_MIN, 0, 0, 0, 0 }, -1 };
    // Each byte is 1, so the sum is exactly -2^31. Dividing by -1 gives 2^31, which has to end as
    // 255 and not wrap to a negative number or stop the program.
    TBitmap32 ones(3, 3);
    ones.Clear(0x01010101u);
    Convolve3x3(out, ones, big, 0);
    EXPECT_EQ(out.Pixel(1, 1), 0xFFFFFFFFu);
}

TEST_F(Convolution, ColorDistances)
{
    // The three colour bytes differ by 10 each: 3 x 10 x 10 = 300 and 3 x 10 = 30. The next two
    // checks differ in all four bytes, which shows that alpha counts too: 4 x 255 = 1020.
    EXPECT_EQ(ColorDistanceSquared(0xFF000000u, 0xFF0A0A0Au), 300u);
    EXPECT_EQ(ColorDistanceAbs(0xFF000000u, 0xFF0A0A0Au), 30u);
    EXPECT_EQ(ColorDistanceSquared(0u, 0xFFFFFFFFu), 4u * 65025u);
    EXPECT_EQ(ColorDistanceAbs(0xFFFFFFFFu, 0u), 1020u);
}

TEST_F(Convolution, VectorMembersEqualThePortableOnes)
{
    // The vector versions are function pointers that may be null, and this one stands for the
    // whole set.
    if (!conv::Blur3x3Simd)
        GTEST_SKIP() << "no vector members in this build";
    std::mt19937 rng(19);
    // Widths around the four-pixel step, heights with and without an interior.
    for (int w : { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 63 })
        for (int h : { 1, 3, 4, 17 }) {
            // Widths up to 2 have no interior, 6 has exactly one group of four interior pixels,
            // and 63 has 61, which is 15 groups and one left over. Height 1 has no interior and
            // height 3 a single row.
            TBitmap32 src(w, h), a, b;
            Randomize(src, rng);
            conv::Blur3x3Portable(a, src);
            conv::Blur3x3Simd(b, src);
            EXPECT_TRUE(SamePixels(a, b)) << "blur " << w << "x" << h;
            conv::Sharpen3x3Portable(a, src);
            conv::Sharpen3x3Simd(b, src);
            EXPECT_TRUE(SamePixels(a, b)) << "sharpen " << w << "x" << h;
        }
    // Extremes of the byte range, where saturation would show.
    TBitmap32 stripes(12, 12), a, b;
    // A chessboard gives the furthest results of the sharpening: white among black is 5 x 255 =
    // 1275, and black among white is -4 x 255 = -1020.
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x)
            stripes.SetPixel(x, y, (x + y) % 2 ? 0xFFFFFFFFu : 0u);
    conv::Sharpen3x3Portable(a, stripes);
    conv::Sharpen3x3Simd(b, stripes);
    EXPECT_TRUE(SamePixels(a, b));
    for (int i = 0; i < 20000; ++i) {
        // The first four rounds go through all pairs of 0 and 0xFFFFFFFF, using the two low bits
        // of `i`. The rest are random.
        const TColor32 x = i < 4 ? (i & 1 ? 0xFFFFFFFFu : 0u) : rng();
        const TColor32 y = i < 4 ? (i & 2 ? 0xFFFFFFFFu : 0u) : rng();
        ASSERT_EQ(conv::ColorDistanceSquaredSimd(x, y), conv::ColorDistanceSquaredPortable(x, y));
        ASSERT_EQ(conv::ColorDistanceAbsSimd(x, y), conv::ColorDistanceAbsPortable(x, y));
    }
}

TEST_F(Convolution, SlotsHoldPortableMembersWhereVectorsWouldDiffer)
{
    // Compares function pointers, so this checks which version was chosen and not what it
    // computes.
    EXPECT_EQ(Convolve3x3, conv::Convolve3x3Portable);
    EXPECT_EQ(Convolve5x5, conv::Convolve5x5Portable);
    EXPECT_EQ(Convolve7x7, conv::Convolve7x7Portable);
    EXPECT_EQ(Convolve3x3Sum, conv::Convolve3x3SumPortable);
    EXPECT_EQ(Convolve5x5Sum, conv::Convolve5x5SumPortable);
    EXPECT_EQ(Convolve3x3Shift, conv::Convolve3x3ShiftPortable);
    EXPECT_EQ(Convolve5x5Shift, conv::Convolve5x5ShiftPortable);
    // Without vector versions, or when the portable ones are forced, the remaining four slots must
    // be portable too.
    if (PortableRoutinesForced() || !conv::Blur3x3Simd) {
        EXPECT_EQ(Blur3x3, conv::Blur3x3Portable);
        EXPECT_EQ(Sharpen3x3, conv::Sharpen3x3Portable);
        EXPECT_EQ(ColorDistanceSquared, conv::ColorDistanceSquaredPortable);
        EXPECT_EQ(ColorDistanceAbs, conv::ColorDistanceAbsPortable);
    } else if (ConvHasMMX()) {
        EXPECT_EQ(Blur3x3, conv::Blur3x3Simd);
        EXPECT_EQ(Sharpen3x3, conv::Sharpen3x3Simd);
    }
}

TEST_F(Convolution, ProcessorProbe)
{
    // Processors described by their CPUID leaves: family in EAX of leaf 1, features in EDX.
    struct Cpu {
        // Each row holds what the processor reports, then the six expected answers. "no cpuid" and
        // "family 4" report every feature bit and must still yield none. "sse2" has no extended
        // feature bits, so its extended MMX follows from SSE.
        const char* name;
        bool cpuid;
        std::uint32_t family, edx1, max_ext, edx_ext;
        bool mmx, ext_mmx, sse, sse2, now, now_ext;
    } cpus[] = {
        { "no cpuid", false, 6, 0xFFFFFFFFu, 0x80000001u, 0xFFFFFFFFu, false, false, false, false,
            false, false },
        { "family 4", true, 4, 0xFFFFFFFFu, 0x80000001u, 0xFFFFFFFFu, false, false, false, false,
            false, false },
        { "mmx only", true, 5, 0x00800000u, 0, 0, true, false, false, false, false, false },
        { "sse2", true, 6, 0x06800000u, 0x80000001u, 0, true, true, true, true, false, false },
        { "athlon", true, 6, 0x00800000u, 0x80000001u, 0xC0400000u, true, true, false, false, true,
            true },
        { "no extended leaves", true, 6, 0x00800000u, 0x80000000u, 0xC0400000u, true, false, false,
            false, false, false },
    };
    for (const Cpu& c : cpus) {
        // Stands in for the CPUID instruction, so that processors other than the one running the
        // test can be checked.
        auto read = [&](std::uint32_t leaf) {
            TCpuIdRegs r;
            if (leaf == 1) {
                // The family sits in bits 8 to 11 of EAX, so family 6 reads as 0x600.
                r.eax = c.family << 8;
                r.edx = c.edx1;
            } else if (leaf == 0x80000000u) {
                // The highest extended leaf. The last row reports 0x80000000, so leaf 0x80000001
                // does not exist there and its bits must be ignored.
                r.eax = c.max_ext;
            } else if (leaf == 0x80000001u) {
                r.edx = c.edx_ext;
            }
            return r;
        };
        // Indexed by the feature's number, so the order must match the enumeration from cfMMX to
        // cf3DNowExt.
        const bool expect[] = { c.mmx, c.ext_mmx, c.sse, c.sse2, c.now, c.now_ext };
        for (int f = cfMMX; f <= cf3DNowExt; ++f)
            EXPECT_EQ(ConvCpuHasFeature(TConvCpuFeature(f), c.cpuid, read), expect[f])
                << c.name << " feature " << f;
    }
}
