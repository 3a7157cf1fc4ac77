// The scaler table, the fall-back of library rows to our own kernels (same bytes), libswscale
// against our Lanczos, conversion split into stripes, and ScaleBitmap32.
#include "U_Bitmap32.h"
#include "U_TeskPicture.h"
#include "U_TeskScaler.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// One expected line of ScalerTable. The order matters: member must equal the row's index, which
// TableIsAsDocumented checks before relying on it.
struct Row {
    EScaler member;
    const char* shortname;
    const char* name;
    // The provider's own code for the method. It is unique only within a provider: 0x1 appears in
    // both the IPP and the SWS rows.
    int enum_;
    EScalerProvider provider;
    // The row used when the provider's library cannot be. Rows of our own kernels name themselves.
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
    // The setting outlives the object that makes it, so the destructor allows both libraries
    // again, even when a failed ASSERT leaves the test early. It does not bring back an earlier
    // setting, so scopes should not be nested.
    LibrariesScope(bool ipp, bool sws) { SetScalerLibrariesAllowed(ipp, sws); }
    ~LibrariesScope() { SetScalerLibrariesAllowed(true, true); }
};

// Fills all four bytes of each pixel, alpha included, from a seed of its own, so a test gets the
// same picture whatever ran before it. It returns void because ASSERT_TRUE needs that.
void RandomBitmap(TBitmap32& b, int w, int h, unsigned seed)
{
    ASSERT_TRUE(b.SetSize(w, h));
    std::mt19937 rng(seed);
    auto* p = reinterpret_cast<std::uint8_t*>(b.Bits());
    for (int i = 0; i < w * h * 4; ++i)
        p[i] = std::uint8_t(rng());
}

// Takes a copy, so a result can be compared after the bitmap changes or goes away. It reads the
// pixels as one block of Width * 4 bytes a row with no padding between rows.
std::vector<std::uint8_t> Bytes(const TBitmap32& b)
{
    const auto* p = reinterpret_cast<const std::uint8_t*>(b.Bits());
    return { p, p + std::size_t(b.Width()) * b.Height() * 4 };
}

// Scales through a TTeskScaler bound to both pictures, on one core, and returns the destination's
// bytes. The scaler row really in use is reported through used, which may differ from the one
// asked for when its library is not available.
std::vector<std::uint8_t> ScaleWith(
    EScaler scaler, const TBitmap32& src, int w, int h, EScaler* used = nullptr)
{
    TBitmap32 dst(w, h);
    TTeskPictureBase s {}, d {};
    PictureFromBitmap32(src, s);
    PictureFromBitmap32(dst, d);
    TTeskScaler sc(s, d, scaler, 1);
    // These checks are EXPECT because the function returns a value, which the ASSERT macros do not
    // allow; a failure is recorded and the bytes are returned all the same.
    EXPECT_TRUE(sc.Initialized());
    if (used)
        *used = sc.Scaler();
    // Null for both arguments means the planes of the pictures given to the constructor. Those
    // refer to the bitmaps' own pixels, which is why the result can be read from dst.
    EXPECT_TRUE(sc.scale(nullptr, nullptr));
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
        // A fallback has to be one of our own kernels, so that a single step always ends at a row
        // that needs no library.
        EXPECT_EQ(ScalerTable[got.alternative].provider, SCALER_PROVIDER_TESK);
    }
    EXPECT_EQ(CreateScalerKernel(SCALER_TESK_MITCHELL)->Name(), TTeskMitchellKernel().Name());
}

TEST(Scaler, LibraryRowsWithoutTheirLibraryGiveTheirFallbackBytes)
{
    // Must come before any scaler is made, so that the library rows below are refused even on a
    // machine that has the libraries.
    LibrariesScope scope(false, false);
    TBitmap32 src;
    // Going from 37 x 23 to 19 x 31 shrinks across and enlarges down, so the comparison covers
    // both directions in one pass.
    RandomBitmap(src, 37, 23, 5);
    for (int i = 0; i < kScalerCount; ++i) {
        const auto& row = ScalerTable[i];
        if (row.provider == SCALER_PROVIDER_TESK)
            continue;
        SCOPED_TRACE(row.name);
        EXPECT_FALSE(ScalerAvailable(EScaler(i)));
        EScaler used {};
        // The bound scaler replaces the missing row by its alternative, so the bytes must match
        // exactly, not just nearly. ScaleBitmap32 below behaves differently: it makes no such
        // replacement and returns false.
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
    // The ramps stay inside a byte without clipping: red reaches 252, green 235, and blue runs
    // from 105 to 159. Clipped areas or hard edges would let the kernels differ by more than the
    // tolerance.
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            src.SetPixel(x, y,
                0xFF000000u | (std::uint32_t(x * 4) << 16) | (std::uint32_t(y * 5) << 8)
                    | std::uint32_t(128 + (x - y) / 2));
    // Half the size, an enlargement, and an uneven reduction.
    const std::vector<std::pair<int, int>> sizes { { 32, 24 }, { 100, 70 }, { 17, 9 } };
    for (auto [w, h] : sizes) {
        TBitmap32 ours(w, h), theirs(w, h);
        ASSERT_TRUE(ScaleBitmap32(src, ours, SCALER_TESK_LANCZOS, 1, nullptr));
        ASSERT_TRUE(ScaleBitmap32(src, theirs, SCALER_SWS_LANCZOS, 1, nullptr));
        EXPECT_EQ(theirs.Width(), w);
        const auto a = Bytes(ours), b = Bytes(theirs);
        int worst = 0;
        // Each fourth byte is alpha, which is left out so that only colour counts towards the
        // difference.
        for (std::size_t i = 0; i < a.size(); ++i)
            if (i % 4 != 3)
                worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
        EXPECT_LE(worst, 12) << w << "x" << h;
        // The same through a scaler bound to the pictures (contexts from the rectangles).
        EScaler used {};
        const auto c = ScaleWith(SCALER_SWS_LANCZOS, src, w, h, &used);
        // Without this check a silent fallback would compare our Lanczos with itself and pass.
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
    // Green is surrounded by blue in the source and the destination starts black. Blue in the
    // result would mean reading outside the source rectangle, and green above or left of 10
    // writing outside the target one. The point method mixes no neighbours, so the colours can be
    // compared exactly.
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
        // The size equals the source's, so nothing is resampled and just the order of the channels
        // changes.
        ASSERT_TRUE(AllocatePicture(rgba, 8, 257, PFMT_RGBA32, false, false));
        // Lines are cleared first (8 pixels of 4 bytes), so one that is skipped shows up as zeros
        // against random source pixels instead of holding whatever was in memory.
        for (int y = 0; y < 257; ++y)
            std::memset(rgba.data[0] + std::ptrdiff_t(y) * rgba.linesize[0], 0, 32);
        {
            // The inner block ends the scaler's life before FreePicture releases the plane it was
            // bound to.
            TTeskScaler sc(s, rgba, SCALER_TESK_LANCZOS, cores);
            ASSERT_TRUE(sc.Initialized());
            sc.scale(nullptr, nullptr);
        }
        for (int y = 0; y < 257; ++y)
            for (int x = 0; x < 8; ++x) {
                // Rows are reached through linesize, as an allocated picture may have padding
                // after its pixels. Red is expected in byte 0 and blue in byte 2, the reverse of
                // the bitmap's order in memory.
                const auto* q = rgba.data[0] + std::ptrdiff_t(y) * rgba.linesize[0] + x * 4;
                const auto px = src.Pixel(x, y);
                ASSERT_EQ(q[0], (px >> 16) & 0xFF) << cores << " " << x << "," << y;
                ASSERT_EQ(q[2], px & 0xFF);
            }
        FreePicture(rgba);
    }
}

// A scale that cannot run says so, and leaves the destination as it was, so that no caller
// takes an untouched (black) picture for a scaled one.
TEST(Scaler, ScalesThatCannotRunReportFailure)
{
    TBitmap32 src;
    RandomBitmap(src, 40, 30, 5);
    TBitmap32 dst(17, 11);
    dst.Clear(0x12345678);
    const auto before = Bytes(dst);
    TTeskPictureBase s {}, d {};
    PictureFromBitmap32(src, s);
    PictureFromBitmap32(dst, d);
    // Made before the block limit is lowered and kept to the end, where it has to scale normally
    // after the refusals.
    TTeskScaler sc(s, d, SCALER_TESK_LANCZOS, 1);
    ASSERT_TRUE(sc.Initialized());
    // Planes handed to one call with line offsets past 32 bits.
    struct {
        const void* planes[4];
        std::int32_t sizes[4];
    } huge { { s.data[0], nullptr, nullptr, nullptr }, { 1 << 28, 0, 0, 0 } };
    EXPECT_FALSE(sc.scale(&huge, nullptr));
    EXPECT_EQ(Bytes(dst), before);
    // Buffers that cannot be had, through both entry points.
    SetResamplerBlockLimit(64);
    TTeskScaler starved(s, d, SCALER_TESK_LANCZOS, 1);
    // Both results are kept and the limit lifted with 0 before anything is checked, so neither the
    // checks nor later tests run under the limit. Initialized is not tested here: whether the
    // shortage is met in the constructor or in the call, scale has to return false.
    const bool scaled = starved.scale(nullptr, nullptr);
    const bool resized = ScaleBitmap32(src, dst, SCALER_TESK_FASTLINEAR, 1, nullptr);
    SetResamplerBlockLimit(0);
    EXPECT_FALSE(scaled);
    EXPECT_FALSE(resized);
    EXPECT_EQ(Bytes(dst), before);
    // Shows that the failures came from the conditions set up above and did no lasting harm to the
    // scaler. The bytes must now differ from the fill colour, so this is also a check that success
    // really writes.
    EXPECT_TRUE(sc.scale(nullptr, nullptr));
    EXPECT_NE(Bytes(dst), before);
}

TEST(Scaler, EqualComparesFormatsRectanglesAndScaler)
{
    TBitmap32 a(20, 20), b(10, 10);
    TTeskPictureBase s {}, d {};
    PictureFromBitmap32(a, s);
    PictureFromBitmap32(b, d);
    // x and y are built from the same pictures and the same method; z differs in the method alone,
    // so only that can make Equal return false.
    TTeskScaler x(s, d, SCALER_TESK_LANCZOS, 1), y(s, d, SCALER_TESK_LANCZOS, 1),
        z(s, d, SCALER_TESK_CUBIC, 1);
    EXPECT_TRUE(x.Equal(y));
    EXPECT_FALSE(x.Equal(z));
    // Comparing leaves the scaler as it was: it still scales.
    a.Clear(0xFF336699);
    // The source is filled after the scalers were bound, which works because the picture refers to
    // the bitmap's pixels. A flat colour passes unchanged through a kernel whose weights sum to
    // one, so the middle pixel has an exact expected value.
    x.scale(nullptr, nullptr);
    EXPECT_EQ(b.Pixel(5, 5), 0xFF336699u);
}

namespace {

// libavutil's name of every format of ours that it knows.
const std::pair<EPixelFormat, const char*> kAvNames[] = {
    { PFMT_YUV420P, "yuv420p" },
    { PFMT_YUV422P, "yuv422p" },
    { PFMT_YUV440P, "yuv440p" },
    { PFMT_YUV444P, "yuv444p" },
    { PFMT_YUV410P, "yuv410p" },
    { PFMT_YUV411P, "yuv411p" },
    { PFMT_NV12, "nv12" },
    { PFMT_NV21, "nv21" },
    { PFMT_YUYV422, "yuyv422" },
    { PFMT_UYVY422, "uyvy422" },
    { PFMT_UYYVYY411, "uyyvyy411" },
    { PFMT_YUVJ420P, "yuvj420p" },
    { PFMT_YUVJ422P, "yuvj422p" },
    { PFMT_YUVJ440P, "yuvj440p" },
    { PFMT_YUVJ444P, "yuvj444p" },
    { PFMT_RGB48BE, "rgb48be" },
    { PFMT_RGB48LE, "rgb48le" },
    { PFMT_ARGB32, "argb" },
    { PFMT_RGBA32, "rgba" },
    { PFMT_ABGR32, "abgr" },
    { PFMT_BGRA32, "bgra" },
    { PFMT_RGB24, "rgb24" },
    { PFMT_BGR24, "bgr24" },
    { PFMT_RGB565BE, "rgb565be" },
    { PFMT_RGB565LE, "rgb565le" },
    { PFMT_RGB555BE, "rgb555be" },
    { PFMT_RGB555LE, "rgb555le" },
    { PFMT_BGR565BE, "bgr565be" },
    { PFMT_BGR565LE, "bgr565le" },
    { PFMT_BGR555BE, "bgr555be" },
    { PFMT_BGR555LE, "bgr555le" },
    { PFMT_RGB8, "rgb8" },
    { PFMT_RGB4_BYTE, "rgb4_byte" },
    { PFMT_BGR8, "bgr8" },
    { PFMT_BGR4_BYTE, "bgr4_byte" },
    { PFMT_RGB4, "rgb4" },
    { PFMT_BGR4, "bgr4" },
    { PFMT_GRAY16BE, "gray16be" },
    { PFMT_GRAY16LE, "gray16le" },
    { PFMT_GRAY8, "gray" },
    { PFMT_MONOWHITE, "monow" },
    { PFMT_MONOBLACK, "monob" },
    { PFMT_PAL8, "pal8" },
    { PFMT_YUV420P16LE, "yuv420p16le" },
    { PFMT_YUV420P16BE, "yuv420p16be" },
    { PFMT_YUV422P16LE, "yuv422p16le" },
    { PFMT_YUV422P16BE, "yuv422p16be" },
    { PFMT_YUV444P16LE, "yuv444p16le" },
    { PFMT_YUV444P16BE, "yuv444p16be" },
    { PFMT_DXVA2_VLD, "dxva2_vld" },
    { PFMT_RGB444BE, "rgb444be" },
    { PFMT_RGB444LE, "rgb444le" },
    { PFMT_BGR444BE, "bgr444be" },
    { PFMT_BGR444LE, "bgr444le" },
    { PFMT_Y400A, "ya8" },
};

// The largest difference of a colour byte between two pictures of the same size.
int WorstColourDifference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b)
{
    // Alpha is skipped as in the loops above. The loop stops at the shorter of the two and does
    // not report a difference in length, so callers have to pass pictures of equal size; empty
    // input gives 0.
    int worst = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (i % 4 != 3)
            worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
    return worst;
}

// A smooth picture: every kernel gives nearly the same colours from it.
void SmoothBitmap(TBitmap32& b)
{
    b.SetSize(64, 48);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            b.SetPixel(x, y,
                0xFF000000u | (std::uint32_t(x * 4) << 16) | (std::uint32_t(y * 5) << 8)
                    | std::uint32_t(128 + (x - y) / 2));
}

} // namespace

TEST(Scaler, FormatCodesAreLibavutilsCodesOfTheSameLayout)
{
    // Marks the formats that kAvNames lists, so that the second loop can demand -1 from all the
    // others. A format added to the table with a real code therefore also needs a line in
    // kAvNames.
    std::vector<bool> named(kPixelFormatCount, false);
    for (const auto& [format, name] : kAvNames) {
        SCOPED_TRACE(name);
        named[format] = true;
        // The code is looked up by name in the libavutil in use, because its numbers may change
        // between versions. A name it does not know yields -1.
        EXPECT_EQ(PixelFormatTable[format].ff_pixfmt, av_get_pix_fmt(name));
    }
    // Formats libavutil has no layout for keep -1.
    for (int i = 0; i < kPixelFormatCount; ++i)
        if (!named[i])
            EXPECT_EQ(PixelFormatTable[i].ff_pixfmt, -1) << PixelFormatTable[i].name;
}

TEST(Scaler, ResizeLibraryRowsAgreeWithOurLanczos)
{
    if (!ScalerAvailable(SCALER_IPP_LANCZOS))
        GTEST_SKIP() << "the resize library is not beside the test program";
    TBitmap32 src;
    SmoothBitmap(src);
    const std::vector<std::pair<int, int>> sizes { { 32, 24 }, { 100, 70 }, { 17, 9 } };
    // Relies on the IPP members being consecutive in EScaler, from SCALER_IPP_NN to
    // SCALER_IPP_LANCZOS; a row placed outside that range would not be tested.
    for (int i = SCALER_IPP_NN; i <= SCALER_IPP_LANCZOS; ++i)
        for (auto [w, h] : sizes) {
            SCOPED_TRACE(std::string(ScalerTable[i].name) + " " + std::to_string(w) + "x"
                + std::to_string(h));
            // Nearest neighbour picks pixels instead of weighing them.
            const int tolerance = i == SCALER_IPP_NN ? 20 : 12;
            TBitmap32 ours(w, h), theirs(w, h);
            ASSERT_TRUE(ScaleBitmap32(src, ours, SCALER_TESK_LANCZOS, 1, nullptr));
            // Two cores here and one in ScaleWith, so both ways of running the library are held to
            // the same tolerance.
            ASSERT_TRUE(ScaleBitmap32(src, theirs, EScaler(i), 2, nullptr));
            EXPECT_LE(WorstColourDifference(Bytes(ours), Bytes(theirs)), tolerance);
            EScaler used {};
            const auto bound = ScaleWith(EScaler(i), src, w, h, &used);
            // Makes sure the library did the work, since a fallback to our own kernel would also
            // stay within the tolerance.
            EXPECT_EQ(used, EScaler(i));
            EXPECT_LE(WorstColourDifference(Bytes(ours), bound), tolerance);
        }
}

TEST(Scaler, ResizeLibraryConvertsBetweenFormatsByTheirCodes)
{
    if (!ScalerAvailable(SCALER_IPP_LINEAR))
        GTEST_SKIP() << "the resize library is not beside the test program";
    // BGRA in, RGBA out, doubled: a wrong format code would swap or lose channels.
    TBitmap32 src(10, 6);
    // All four channel values differ, so any exchange of two channels changes the result. If red
    // and blue were swapped, the first byte would be 0x80 instead of 0x20. The picture is one flat
    // colour, so enlarging it cannot alter the values and equality can be exact.
    src.Clear(0xFF204080); // R 0x20, G 0x40, B 0x80
    TTeskPictureBase s {}, d {};
    PictureFromBitmap32(src, s);
    ClearPicture(d);
    ASSERT_TRUE(AllocatePicture(d, 20, 12, PFMT_RGBA32, false, false));
    {
        TTeskScaler sc(s, d, SCALER_IPP_LINEAR, 1);
        ASSERT_TRUE(sc.Initialized());
        // A fallback would convert correctly with our own code and hide a wrong library code, so
        // the row in use is checked first.
        EXPECT_EQ(sc.Scaler(), SCALER_IPP_LINEAR);
        sc.scale(nullptr, nullptr);
    }
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 20; ++x) {
            const auto* q = d.data[0] + std::ptrdiff_t(y) * d.linesize[0] + x * 4;
            ASSERT_EQ((std::vector<int> { q[0], q[1], q[2], q[3] }),
                (std::vector<int> { 0x20, 0x40, 0x80, 0xFF }))
                << x << "," << y;
        }
    FreePicture(d);
}

TEST(Scaler, ResizeLibraryOneCallHonoursRegionsAndSizes)
{
    if (!ScalerAvailable(SCALER_IPP_NN))
        GTEST_SKIP() << "the resize library is not beside the test program";
    // Equal sizes copy without the library; a 1 x 1 target takes the first pixel.
    TBitmap32 src;
    RandomBitmap(src, 13, 7, 11);
    TBitmap32 same(13, 7), dot(1, 1);
    // The source is random noise, which resampling would alter, so equal bytes, alpha included,
    // show that the pixels were copied.
    ASSERT_TRUE(ScaleBitmap32(src, same, SCALER_IPP_LANCZOS, 1, nullptr));
    EXPECT_EQ(Bytes(same), Bytes(src));
    // With random pixels a cubic average would hardly ever hit the first pixel exactly, so
    // equality shows that no filtering took place.
    ASSERT_TRUE(ScaleBitmap32(src, dot, SCALER_IPP_CUBIC, 1, nullptr));
    EXPECT_EQ(dot.Pixel(0, 0), src.Pixel(0, 0));
    // Nearest neighbour tripling: every pixel becomes a 3 x 3 block (libswscale rounds alpha
    // through its own precision, so alpha may be one off).
    TBitmap32 big(39, 21);
    ASSERT_TRUE(ScaleBitmap32(src, big, SCALER_IPP_NN, 1, nullptr));
    for (int y = 0; y < 21; ++y)
        for (int x = 0; x < 39; ++x) {
            // Integer division maps each block of three back to its source pixel: columns 36 to 38
            // all come from column 12, the last one. Colour has to match exactly, and alpha is
            // compared apart with its allowance of one.
            const TColor32 got = big.Pixel(x, y), want = src.Pixel(x / 3, y / 3);
            ASSERT_EQ(got & 0xFFFFFF, want & 0xFFFFFF) << x << "," << y;
            ASSERT_LE(std::abs(int(got >> 24) - int(want >> 24)), 1) << x << "," << y;
        }
}
