// The resize library the scalers load at run time: resizing contexts for any pair of pixel
// formats (tesks_*), one-call resizes of 32-bit BGRA bitmaps with regions and factors
// (ResizeBitmap32*), and a small convolution on such bitmaps. The work is done by libswscale;
// this library turns the interpolation codes the program uses into libswscale's filters.
//
// Interpolation codes: 1 nearest, 2 linear, 4 cubic, 5 cubic B=1 C=0, 6 cubic B=0 C=1/2,
// 7 cubic B=1/2 C=3/10, 8 super (area averaging), 16 Lanczos. 65536 added asks for the
// threaded form; libswscale's slice entry scales on the calling thread, so it is accepted and
// changes nothing. Every resize returns 0, or one of the negative statuses below.
extern "C" {
#include <libavutil/pixdesc.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#define TESK_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr int kStatusBadArgument = -1;
constexpr int kStatusBadInterpolation = -2;
constexpr int kStatusNoContext = -3;
constexpr int kStatusNoMemory = -4;
constexpr int kThreadedFlag = 65536;
// Bitmaps larger than this on a side are refused before anything is allocated.
constexpr int kMaxSide = 1 << 16;

struct TFilter {
    int flags = 0;
    double param[2] = { SWS_PARAM_DEFAULT, SWS_PARAM_DEFAULT };
};

bool FilterOf(int code, TFilter& f)
{
    switch (code) {
    case 1:
        f.flags = SWS_POINT;
        return true;
    case 2:
        f.flags = SWS_BILINEAR;
        return true;
    case 4:
        f.flags = SWS_BICUBIC;
        return true;
    case 5:
        f = { SWS_BICUBIC, { 1.0, 0.0 } };
        return true;
    case 6:
        f = { SWS_BICUBIC, { 0.0, 0.5 } };
        return true;
    case 7:
        f = { SWS_BICUBIC, { 0.5, 0.3 } };
        return true;
    case 8:
        f.flags = SWS_AREA;
        return true;
    case 16:
        f = { SWS_LANCZOS, { 3.0, SWS_PARAM_DEFAULT } };
        return true;
    default:
        return false;
    }
}

bool IsRgb(int format)
{
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(format));
    return d && (d->flags & AV_PIX_FMT_FLAG_RGB);
}

SwsContext* MakeContext(
    int sw, int sh, int sf, int dw, int dh, int df, const TFilter& filter, const double* param)
{
    if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0)
        return nullptr;
    if (!sws_isSupportedInput(static_cast<AVPixelFormat>(sf))
        || !sws_isSupportedOutput(static_cast<AVPixelFormat>(df)))
        return nullptr;
    // Packed RGB keeps its full colour resolution: without these flags libswscale would scale
    // its colour through halved chroma.
    int flags = filter.flags | SWS_ACCURATE_RND;
    if (IsRgb(sf) || IsRgb(df))
        flags |= SWS_FULL_CHR_H_INT | SWS_FULL_CHR_H_INP;
    return sws_getContext(sw, sh, static_cast<AVPixelFormat>(sf), dw, dh,
        static_cast<AVPixelFormat>(df), flags, nullptr, nullptr, param ? param : filter.param);
}

struct TRegion {
    int x, y, w, h;
};

// The region clipped to a width x height bitmap; false when nothing is left.
bool Clip(TRegion& r, int width, int height)
{
    const int x2 = std::min(r.x + r.w, width), y2 = std::min(r.y + r.h, height);
    r.x = std::max(r.x, 0);
    r.y = std::max(r.y, 0);
    r.w = x2 - r.x;
    r.h = y2 - r.y;
    return r.w > 0 && r.h > 0;
}

bool PlausibleBitmap(const void* bits, int width, int height)
{
    return bits && width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide;
}

// Scales src's region by the factors into dst with the scaled region's top-left corner at the
// destination region's, writing only what falls inside that region. master_alpha below 255
// scales the alpha of the pixels written.
int ResizeRegion(const void* src, int src_w, int src_h, TRegion sr, void* dst, int dst_w, int dst_h,
    TRegion dr, double fx, double fy, int interpolation, int master_alpha)
{
    if (!PlausibleBitmap(src, src_w, src_h) || !PlausibleBitmap(dst, dst_w, dst_h))
        return kStatusBadArgument;
    if (!(fx > 0) || !(fy > 0) || !std::isfinite(fx) || !std::isfinite(fy))
        return kStatusBadArgument;
    TFilter filter;
    if (!FilterOf(interpolation & ~kThreadedFlag, filter))
        return kStatusBadInterpolation;
    const int dx0 = dr.x, dy0 = dr.y;
    if (!Clip(sr, src_w, src_h) || !Clip(dr, dst_w, dst_h))
        return kStatusBadArgument;
    const double out_w = std::round(sr.w * fx), out_h = std::round(sr.h * fy);
    if (out_w < 1 || out_h < 1 || out_w > kMaxSide || out_h > kMaxSide)
        return kStatusBadArgument;
    const int ow = static_cast<int>(out_w), oh = static_cast<int>(out_h);
    SwsContext* ctx
        = MakeContext(sr.w, sr.h, AV_PIX_FMT_BGRA, ow, oh, AV_PIX_FMT_BGRA, filter, nullptr);
    if (!ctx)
        return kStatusNoContext;
    const int src_stride = src_w * 4, dst_stride = dst_w * 4;
    const std::uint8_t* in[4] = {
        static_cast<const std::uint8_t*>(src) + std::ptrdiff_t(sr.y) * src_stride + sr.x * 4,
    };
    const int in_stride[4] = { src_stride };
    // The part of the scaled region that lands inside the (clipped) destination region.
    const int ox = dr.x - dx0, oy = dr.y - dy0;
    const int cw = std::min(dr.w, ow - ox), ch = std::min(dr.h, oh - oy);
    auto* out_base = static_cast<std::uint8_t*>(dst);
    if (ox == 0 && oy == 0 && cw == ow && ch == oh && master_alpha >= 255) {
        std::uint8_t* out[4] = { out_base + std::ptrdiff_t(dr.y) * dst_stride + dr.x * 4 };
        const int out_stride[4] = { dst_stride };
        sws_scale(ctx, in, in_stride, 0, sr.h, out, out_stride);
        sws_freeContext(ctx);
        return 0;
    }
    std::vector<std::uint8_t> temp(std::size_t(ow) * oh * 4);
    std::uint8_t* out[4] = { temp.data() };
    const int out_stride[4] = { ow * 4 };
    sws_scale(ctx, in, in_stride, 0, sr.h, out, out_stride);
    sws_freeContext(ctx);
    for (int y = 0; y < ch; ++y) {
        const std::uint8_t* from = temp.data() + (std::size_t(oy + y) * ow + ox) * 4;
        std::uint8_t* to = out_base + std::ptrdiff_t(dr.y + y) * dst_stride + dr.x * 4;
        std::memcpy(to, from, std::size_t(std::max(cw, 0)) * 4);
        if (master_alpha < 255)
            for (int x = 0; x < cw; ++x)
                to[x * 4 + 3] = std::uint8_t(to[x * 4 + 3] * std::max(master_alpha, 0) / 255);
    }
    return 0;
}

// No exception leaves the library: its callers are C.
int Resize(const void* src, int src_w, int src_h, TRegion sr, void* dst, int dst_w, int dst_h,
    TRegion dr, double fx, double fy, int interpolation, int master_alpha) noexcept
{
    try {
        return ResizeRegion(
            src, src_w, src_h, sr, dst, dst_w, dst_h, dr, fx, fy, interpolation, master_alpha);
    } catch (...) {
        return kStatusNoMemory;
    }
}

} // namespace

// A context that scales srcW x srcH pictures of srcFormat into dstW x dstH pictures of
// dstFormat (libavutil pixel-format codes) with the interpolation code in flags; param, when
// given, replaces the code's two filter parameters. Null when refused.
TESK_EXPORT void* tesks_getContext(int srcW, int srcH, int srcFormat, int dstW, int dstH,
    int dstFormat, int flags, void* srcFilter, void* dstFilter, const double* param)
{
    TFilter filter;
    if (!FilterOf(flags & ~kThreadedFlag, filter))
        return nullptr;
    return MakeContext(srcW, srcH, srcFormat, dstW, dstH, dstFormat, filter, param);
}

// Scales srcSliceH lines from srcSliceY of the source planes; returns the lines written.
TESK_EXPORT int tesks_scale(void* context, const std::uint8_t* const srcPlanes[],
    const int srcLineSizes[], int srcSliceY, int srcSliceH, std::uint8_t* const dstPlanes[],
    const int dstLineSizes[])
{
    if (!context)
        return kStatusBadArgument;
    return sws_scale(static_cast<SwsContext*>(context), srcPlanes, srcLineSizes, srcSliceY,
        srcSliceH, dstPlanes, dstLineSizes);
}

TESK_EXPORT void tesks_freeContext(void* context)
{
    sws_freeContext(static_cast<SwsContext*>(context));
}

// Resizes the region (sx, sy, sw, sh) of a BGRA bitmap by the factors into the region
// (dx, dy, dw, dh) of another; the two bitmaps must not overlap.
TESK_EXPORT int ResizeBitmap32omp(const void* src, int srcWidth, int srcHeight, int sx, int sy,
    int sw, int sh, void* dst, int dstWidth, int dstHeight, int dx, int dy, int dw, int dh,
    double xFactor, double yFactor, int interpolation)
{
    return Resize(src, srcWidth, srcHeight, { sx, sy, sw, sh }, dst, dstWidth, dstHeight,
        { dx, dy, dw, dh }, xFactor, yFactor, interpolation, 255);
}

// ResizeBitmap32omp on the calling thread only.
TESK_EXPORT int ResizeBitmap32(const void* src, int srcWidth, int srcHeight, int sx, int sy, int sw,
    int sh, void* dst, int dstWidth, int dstHeight, int dx, int dy, int dw, int dh, double xFactor,
    double yFactor, int interpolation)
{
    return Resize(src, srcWidth, srcHeight, { sx, sy, sw, sh }, dst, dstWidth, dstHeight,
        { dx, dy, dw, dh }, xFactor, yFactor, interpolation & ~kThreadedFlag, 255);
}

// ResizeBitmap32omp, the alpha of every written pixel then scaled by masterAlpha / 255.
TESK_EXPORT int ResizeBitmap32WithMasterAlpha(const void* src, int srcWidth, int srcHeight, int sx,
    int sy, int sw, int sh, void* dst, int dstWidth, int dstHeight, int dx, int dy, int dw, int dh,
    double xFactor, double yFactor, int interpolation, int masterAlpha)
{
    if (masterAlpha < 0 || masterAlpha > 255)
        return kStatusBadArgument;
    return Resize(src, srcWidth, srcHeight, { sx, sy, sw, sh }, dst, dstWidth, dstHeight,
        { dx, dy, dw, dh }, xFactor, yFactor, interpolation, masterAlpha);
}

// Convolves the colour channels of a width x height BGRA bitmap with a size x size kernel
// (odd size up to 15, edges repeated), each sum divided by divisor and clamped; alpha is
// copied. src and dst must not overlap.
TESK_EXPORT int ippiFilter_bmp32(
    const void* src, void* dst, int width, int height, const int* kernel, int size, int divisor)
{
    if (!PlausibleBitmap(src, width, height) || !dst || !kernel || size < 1 || size > 15
        || size % 2 == 0 || divisor == 0)
        return kStatusBadArgument;
    const auto* in = static_cast<const std::uint8_t*>(src);
    auto* out = static_cast<std::uint8_t*>(dst);
    const int r = size / 2;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::int64_t sum[3] = {};
            for (int ky = 0; ky < size; ++ky) {
                const int yy = std::clamp(y + ky - r, 0, height - 1);
                for (int kx = 0; kx < size; ++kx) {
                    const int xx = std::clamp(x + kx - r, 0, width - 1);
                    const std::uint8_t* p = in + (std::size_t(yy) * width + xx) * 4;
                    for (int c = 0; c < 3; ++c)
                        sum[c] += std::int64_t(kernel[ky * size + kx]) * p[c];
                }
            }
            std::uint8_t* q = out + (std::size_t(y) * width + x) * 4;
            for (int c = 0; c < 3; ++c)
                q[c] = std::uint8_t(std::clamp<std::int64_t>(sum[c] / divisor, 0, 255));
            q[3] = in[(std::size_t(y) * width + x) * 4 + 3];
        }
    return 0;
}
