// The scaler table, the fall-back of library rows to our own kernels (same bytes), libswscale
// against our Lanczos, conversion split into stripes, and ScaleBitmap32.
#include "U_Bitmap32.h"
#include "U_TeskPicture.h"
#include "U_TeskScaler.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

struct Row {
    EScaler member;
    const char* shortname;
    const char* name;
    int enum_;
    EScalerProvider provider;
    EScaler alternative;
};

// Every row as it is documented.
const Row kRows[kScalerCount] = {
    { SCALER_TESK_BOX, "Box (Tesk)", "Box (Tesk)", 0, SCALER_PROVIDER_TESK, SCALER_TESK_BOX },
    { SCALER_TESK_FASTBOX, "Fast Box (Tesk)", "Fast Box (Tesk)", 1, SCALER_PROVIDER_TESK,
        SCALER_TESK_FASTBOX },
    { SCALER_TESK_LINEAR, "Linear (Tesk)", "Linear (Tesk)", 2, SCALER_PROVIDER_TESK,
        SCALER_TESK_LINEAR },
    { SCALER_TESK_FASTLINEAR, "Fast linear (Tesk)", "Fast linear (Tesk)", 3, SCALER_PROVIDER_TESK,
        SCALER_TESK_FASTLINEAR },
    { SCALER_TESK_COSINE, "Cosine (Tesk)", "Cosine (Tesk)", 4, SCALER_PROVIDER_TESK,
        SCALER_TESK_COSINE },
    { SCALER_TESK_SPLINE, "Spline (Tesk)", "Spline (Tesk)", 5, SCALER_PROVIDER_TESK,
        SCALER_TESK_SPLINE },
    { SCALER_TESK_MITCHELL, "Mitchell (Tesk)", "Mitchell (Tesk)", 6, SCALER_PROVIDER_TESK,
        SCALER_TESK_MITCHELL },
    { SCALER_TESK_CUBIC, "Cubic (Tesk)", "Cubic (Tesk)", 7, SCALER_PROVIDER_TESK,
        SCALER_TESK_CUBIC },
    { SCALER_TESK_HERMITE, "Hermite (Tesk)", "Hermite (Tesk)", 8, SCALER_PROVIDER_TESK,
        SCALER_TESK_HERMITE },
    { SCALER_TESK_LANCZOS, "Lanczos (Tesk)", "Windowed sinc Lanczos (Tesk)", 9,
        SCALER_PROVIDER_TESK, SCALER_TESK_LANCZOS },
    { SCALER_TESK_GAUSSIAN, "Gaussian (Tesk)", "Windowed sinc Gaussian (Tesk)", 10,
        SCALER_PROVIDER_TESK, SCALER_TESK_GAUSSIAN },
    { SCALER_TESK_BLACKMAN, "Blackman (Tesk)", "Windowed sinc Blackman (Tesk)", 11,
        SCALER_PROVIDER_TESK, SCALER_TESK_BLACKMAN },
    { SCALER_TESK_HANN, "Hann (Tesk)", "Windowed sinc Hann (Tesk)", 12, SCALER_PROVIDER_TESK,
        SCALER_TESK_HANN },
    { SCALER_TESK_HAMMING, "Hamming (Tesk)", "Windowed sinc Hamming (Tesk)", 13,
        SCALER_PROVIDER_TESK, SCALER_TESK_HAMMING },
    { SCALER_TESK_SINSH, "SinSh (Tesk)", "Hyperbolic sine (Tesk)", 14, SCALER_PROVIDER_TESK,
        SCALER_TESK_SINSH },
    { SCALER_IPP_NN, "Nearest Neighbour (IPP)", "Nearest Neighbour (Intel Performance Primitives)",
        0x1, SCALER_PROVIDER_IPP, SCALER_TESK_FASTBOX },
    { SCALER_IPP_LINEAR, "Linear (IPP)", "Linear (Intel Performance Primitives)", 0x2,
        SCALER_PROVIDER_IPP, SCALER_TESK_FASTLINEAR },
    { SCALER_IPP_CUBIC, "Cubic (IPP)", "Cubic (Intel Performance Primitives)", 0x4,
        SCALER_PROVIDER_IPP, SCALER_TESK_CUBIC },
    { SCALER_IPP_BSPLINE, "Cubic (IPP)",
        "Cubic 2 parameters (B=1, C=0) (Intel Performance Primitives)", 0x5, SCALER_PROVIDER_IPP,
        SCALER_TESK_SPLINE },
    { SCALER_IPP_CATMULLROM, "Catmullrom (IPP)",
        "Catmullrom (cubic) 2 parameters (B=0, C=1/2) (Intel Performance Primitives)", 0x6,
        SCALER_PROVIDER_IPP, SCALER_TESK_MITCHELL },
    { SCALER_IPP_B05C03, "Cubic B05 C03 (IPP)",
        "Cubic 2 parameters (B=1/2, C=3/10) (Intel Performance Primitives)", 0x7,
        SCALER_PROVIDER_IPP, SCALER_TESK_HERMITE },
    { SCALER_IPP_SUPER, "Super (IPP)", "Super downsampler (Intel Performance Primitives)", 0x8,
        SCALER_PROVIDER_IPP, SCALER_TESK_LANCZOS },
    { SCALER_IPP_LANCZOS, "Lanczos (IPP)", "Lanczos (Intel Performance Primitives)", 0x10,
        SCALER_PROVIDER_IPP, SCALER_TESK_LANCZOS },
    { SCALER_SWS_FAST_BILINEAR, "Fast bilinear (SWS)", "Fast bilinear (GNU Libswscale)", 0x1,
        SCALER_PROVIDER_SWS, SCALER_TESK_FASTLINEAR },
    { SCALER_SWS_BILINEAR, "Bilinear (SWS)", "Bilinear (GNU Libswscale)", 0x2, SCALER_PROVIDER_SWS,
        SCALER_TESK_LINEAR },
    { SCALER_SWS_BICUBIC, "Bicubic (SWS)", "Bicubic (GNU Libswscale)", 0x4, SCALER_PROVIDER_SWS,
        SCALER_TESK_CUBIC },
    { SCALER_SWS_X, "Experimental (SWS)", "Experimental (GNU Libswscale)", 0x8, SCALER_PROVIDER_SWS,
        SCALER_TESK_COSINE },
    { SCALER_SWS_POINT, "Point (SWS)", "Point (GNU Libswscale)", 0x10, SCALER_PROVIDER_SWS,
        SCALER_TESK_FASTBOX },
    { SCALER_SWS_AREA, "Area (SWS)", "Area (GNU Libswscale)", 0x20, SCALER_PROVIDER_SWS,
        SCALER_TESK_BOX },
    { SCALER_SWS_BICUBLIN, "Bicublin (SWS)", "Bicubic Y, Bilinear UV (GNU Libswscale)", 0x40,
        SCALER_PROVIDER_SWS, SCALER_TESK_LINEAR },
    { SCALER_SWS_GAUSS, "Gaussian (SWS)", "Gaussian (GNU Libswscale)", 0x80, SCALER_PROVIDER_SWS,
        SCALER_TESK_GAUSSIAN },
    { SCALER_SWS_SINC, "Sinc (SWS)", "Sinc (GNU Libswscale)", 0x100, SCALER_PROVIDER_SWS,
        SCALER_TESK_BLACKMAN },
    { SCALER_SWS_LANCZOS, "Lanczos (SWS)", "Lanczos (GNU Libswscale)", 0x200, SCALER_PROVIDER_SWS,
        SCALER_TESK_LANCZOS },
    { SCALER_SWS_SPLINE, "Spline (SWS)", "Spline (GNU Libswscale)", 0x400, SCALER_PROVIDER_SWS,
        SCALER_TESK_SPLINE },
};

// Restores both libraries after a test that refused them.
struct LibrariesScope {
    LibrariesScope(bool ipp, bool sws) { SetScalerLibrariesAllowed(ipp, sws); }
    ~LibrariesScope() { SetScalerLibrariesAllowed(true, true); }
};

void RandomBitmap(TBitmap32& b, int w, int h, unsigned seed)
{
    ASSERT_TRUE(b.SetSize(w, h));
    std::mt19937 rng(seed);
    auto* p = reinterpret_cast<std::uint8_t*>(b.Bits());
    for (int i = 0; i < w * h * 4; ++i)
        p[i] = std::uint8_t(rng());
}

std::vector<std::uint8_t> Bytes(const TBitmap32& b)
{
    const auto* p = reinterpret_cast<const std::uint8_t*>(b.Bits());
    return { p, p + std::size_t(b.Width()) * b.Height() * 4 };
}

std::vector<std::uint8_t> ScaleWith(
    EScaler scaler, const TBitmap32& src, int w, int h, EScaler* used = nullptr)
{
    TBitmap32 dst(w, h);
    TTeskPictureBase s {}, d {};
    PictureFromBitmap32(src, s);
    PictureFromBitmap32(dst, d);
    TTeskScaler sc(s, d, scaler, 1);
    EXPECT_TRUE(sc.Initialized());
    if (used)
        *used = sc.Scaler();
    sc.scale(nullptr, nullptr);
    return Bytes(dst);
}

} // namespace

TEST(Scaler, TableIsAsDocumented)
{
    for (int i = 0; i < kScalerCount; ++i) {
        SCOPED_TRACE(i);
        const auto& got = ScalerTable[i];
        const auto& want = kRows[i];
        EXPECT_EQ(int(want.member), i);
        EXPECT_STREQ(got.shortname, want.shortname);
        EXPECT_STREQ(got.name, want.name);
        EXPECT_EQ(got.enum_, want.enum_);
        EXPECT_EQ(got.provider, want.provider);
        EXPECT_EQ(got.alternative, want.alternative);
        EXPECT_FALSE(got.omp);
        EXPECT_EQ(ScalerTable[got.alternative].provider, SCALER_PROVIDER_TESK);
    }
    EXPECT_EQ(CreateScalerKernel(SCALER_TESK_MITCHELL)->Name(), TTeskMitchellKernel().Name());
}

TEST(Scaler, LibraryRowsWithoutTheirLibraryGiveTheirFallbackBytes)
{
    LibrariesScope scope(false, false);
    TBitmap32 src;
    RandomBitmap(src, 37, 23, 5);
    for (int i = 0; i < kScalerCount; ++i) {
        const auto& row = ScalerTable[i];
        if (row.provider == SCALER_PROVIDER_TESK)
            continue;
        SCOPED_TRACE(row.name);
        EXPECT_FALSE(ScalerAvailable(EScaler(i)));
        EScaler used {};
        EXPECT_EQ(
            ScaleWith(EScaler(i), src, 19, 31, &used), ScaleWith(row.alternative, src, 19, 31));
        EXPECT_EQ(used, row.alternative);
        // One call resizing: refused, the destination left as it was.
        TBitmap32 dst(9, 9);
        dst.Clear(0x12345678);
        const auto before = Bytes(dst);
        EXPECT_FALSE(ScaleBitmap32(src, dst, EScaler(i), 1, nullptr));
        EXPECT_EQ(Bytes(dst), before);
    }
}

TEST(Scaler, SwscaleRowsAgreeWithOurLanczos)
{
    if (!ScalerAvailable(SCALER_SWS_LANCZOS))
        GTEST_SKIP() << "libswscale is not installed";
    // A smooth picture, so every kernel gives nearly the same colours.
    TBitmap32 src(64, 48);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            src.SetPixel(x, y,
                0xFF000000u | (std::uint32_t(x * 4) << 16) | (std::uint32_t(y * 5) << 8)
                    | std::uint32_t(128 + (x - y) / 2));
    const std::vector<std::pair<int, int>> sizes { { 32, 24 }, { 100, 70 }, { 17, 9 } };
    for (auto [w, h] : sizes) {
        TBitmap32 ours(w, h), theirs(w, h);
        ASSERT_TRUE(ScaleBitmap32(src, ours, SCALER_TESK_LANCZOS, 1, nullptr));
        ASSERT_TRUE(ScaleBitmap32(src, theirs, SCALER_SWS_LANCZOS, 1, nullptr));
        EXPECT_EQ(theirs.Width(), w);
        const auto a = Bytes(ours), b = Bytes(theirs);
        int worst = 0;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (i % 4 != 3)
                worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
        EXPECT_LE(worst, 12) << w << "x" << h;
        // The same through a scaler bound to the pictures (contexts from the rectangles).
        EScaler used {};
        const auto c = ScaleWith(SCALER_SWS_LANCZOS, src, w, h, &used);
        EXPECT_EQ(used, SCALER_SWS_LANCZOS);
        worst = 0;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (i % 4 != 3)
                worst = std::max(worst, std::abs(int(a[i]) - int(c[i])));
        EXPECT_LE(worst, 12) << w << "x" << h;
    }
}

TEST(Scaler, SwscaleContextsAreMadeForTheRectangles)
{
    if (!ScalerAvailable(SCALER_SWS_POINT))
        GTEST_SKIP() << "libswscale is not installed";
    TBitmap32 src(40, 40), dst(30, 30);
    src.Clear(0xFF0000FF);
    src.FillRect(10, 10, 20, 20, 0xFF00FF00);
    dst.Clear(0xFF000000);
    TTeskPictureBase s {}, d {};
    PictureFromBitmap32(src, s);
    PictureFromBitmap32(dst, d);
    // The green square, doubled, into the lower right part of the destination.
    TTeskScaler sc(s, TPictureRect { 10, 10, 20, 20 }, d, TPictureRect { 10, 10, 30, 30 },
        SCALER_SWS_POINT, 1);
    ASSERT_TRUE(sc.Initialized());
    sc.scale(nullptr, nullptr);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x)
            EXPECT_EQ(dst.Pixel(x, y), x >= 10 && y >= 10 ? 0xFF00FF00u : 0xFF000000u)
                << x << "," << y;
}

TEST(Scaler, ConversionOnlyConvertsEveryLine)
{
    // 257 lines in four stripes: a floor division would leave the last line unconverted.
    for (int cores : { 1, 4 }) {
        TBitmap32 src;
        RandomBitmap(src, 8, 257, 3);
        TTeskPictureBase s {}, d {};
        PictureFromBitmap32(src, s);
        TTeskPictureBase rgba {};
        ClearPicture(rgba);
        ASSERT_TRUE(AllocatePicture(rgba, 8, 257, PFMT_RGBA32, false, false));
        for (int y = 0; y < 257; ++y)
            std::memset(rgba.data[0] + std::ptrdiff_t(y) * rgba.linesize[0], 0, 32);
        {
            TTeskScaler sc(s, rgba, SCALER_TESK_LANCZOS, cores);
            ASSERT_TRUE(sc.Initialized());
            sc.scale(nullptr, nullptr);
        }
        for (int y = 0; y < 257; ++y)
            for (int x = 0; x < 8; ++x) {
                const auto* q = rgba.data[0] + std::ptrdiff_t(y) * rgba.linesize[0] + x * 4;
                const auto px = src.Pixel(x, y);
                ASSERT_EQ(q[0], (px >> 16) & 0xFF) << cores << " " << x << "," << y;
                ASSERT_EQ(q[2], px & 0xFF);
            }
        FreePicture(rgba);
    }
}

TEST(Scaler, EqualComparesFormatsRectanglesAndScaler)
{
    TBitmap32 a(20, 20), b(10, 10);
    TTeskPictureBase s {}, d {};
    PictureFromBitmap32(a, s);
    PictureFromBitmap32(b, d);
    TTeskScaler x(s, d, SCALER_TESK_LANCZOS, 1), y(s, d, SCALER_TESK_LANCZOS, 1),
        z(s, d, SCALER_TESK_CUBIC, 1);
    EXPECT_TRUE(x.Equal(y));
    EXPECT_FALSE(x.Equal(z));
    // Comparing leaves the scaler as it was: it still scales.
    a.Clear(0xFF336699);
    x.scale(nullptr, nullptr);
    EXPECT_EQ(b.Pixel(5, 5), 0xFF336699u);
}
