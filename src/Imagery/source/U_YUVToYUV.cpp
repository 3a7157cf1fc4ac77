/*
 * Converts stripes of pictures into YUV without passing through RGB, from other YUV layouts or
 * from RGB palette pictures. Each constructor checks the pair of formats and then calls Bind,
 * which picks the routines and stores a Convert closure; a pair without a routine gets no closure
 * from Bind. Convert clips the stripe to both pictures, then writes luma, chroma and, where the
 * destination has such a plane, alpha. YUV sources go through line routines with one common
 * signature, so one loop serves planar layouts of different subsampling, while packed 4:2:2 has
 * its own loop. Palette sources have their palette converted first, after which each pixel is a
 * lookup.
 */
#include "U_YUVToYUV.h"

#include "U_ColorConverters_simd.h"
#include "U_RGBToYUV.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

using colour::PlaneLine;
using u8 = std::uint8_t;

// Lines of a stripe that lie inside both pictures.
int StripeLines(const TTeskPictureBase& src, const TTeskPictureBase& dst, int start, int size)
{
    return colour::StripeBlockRows(src, dst, start, size, 0);
}

// ---- line routines of the YUV to 4:2:0 conversion (all averages truncate) ----

void CopyPlain(const u8* s, u8* d, int count, int, int)
{
    // A negative count would turn into a huge size_t in memcpy, so anything not above 0 copies
    // nothing.
    if (count > 0)
        std::memcpy(d, s, static_cast<std::size_t>(count));
}

// Gives the streaming copier the common line signature; the strides go unused, as in CopyPlain,
// which lets FillAlpha pass 0 for both.
void CopyStreaming(const u8* s, u8* d, int count, int, int)
{
    CopyBytesStreaming(s, d, count);
}

// The bytes are promoted to int before the addition, so 255 + 255 does not wrap. The shift rounds
// down: 10 and 13 give 23 >> 1 = 11.
void VerticalAverage(const u8* s, u8* d, int count, int ss, int)
{
    for (int x = 0; x < count; ++x)
        d[x] = static_cast<u8>((s[x] + s[x + ss]) >> 1);
}

void HorizontalAverage(const u8* s, u8* d, int count, int, int)
{
    for (int x = 0; x < count; ++x)
        d[x] = static_cast<u8>((s[2 * x] + s[2 * x + 1]) >> 1);
}

// Count is in destination samples, so 2 * count bytes are read from each of the two source lines.
// The sum is at most 1020 and is divided by 4 rounding down: 1, 2, 2 and 2 give 7 >> 2 = 1.
void Average2x2(const u8* s, u8* d, int count, int ss, int)
{
    for (int x = 0; x < count; ++x)
        d[x] = static_cast<u8>((s[2 * x] + s[2 * x + 1] + s[2 * x + ss] + s[2 * x + 1 + ss]) >> 2);
}

// Here count is in source samples: 2 * count bytes are written on each of two destination lines,
// so both lines must exist in the destination.
void Replicate2x2(const u8* s, u8* d, int count, int, int ds)
{
    for (int x = 0; x < count; ++x)
        d[2 * x] = d[2 * x + 1] = d[2 * x + ds] = d[2 * x + 1 + ds] = s[x];
}

// Halves the vertical and doubles the horizontal chroma resolution. Count is in source samples,
// and the destination line receives twice as many bytes.
void VerticalAverageDoubled(const u8* s, u8* d, int count, int ss, int)
{
    for (int x = 0; x < count; ++x)
        d[2 * x] = d[2 * x + 1] = static_cast<u8>((s[x] + s[x + ss]) >> 1);
}

// Luma and chroma need separate tables because limited range ends at 235 for luma but at 240 for
// chroma.
void LumaRangeMap(const u8* s, u8* d, int count, int, int)
{
    for (int x = 0; x < count; ++x)
        d[x] = FullToLimitedY[s[x]];
}

void ChromaRangeMap(const u8* s, u8* d, int count, int, int)
{
    for (int x = 0; x < count; ++x)
        d[x] = FullToLimitedUV[s[x]];
}

// Averages before the lookup, so one table access serves two samples and the index stays within 0
// to 255.
void ChromaRangeMapOfVerticalAverage(const u8* s, u8* d, int count, int ss, int)
{
    for (int x = 0; x < count; ++x)
        d[x] = FullToLimitedUV[(s[x] + s[x + ss]) >> 1];
}

// The destination's alpha lines of the stripe: the source's alpha plane, or opaque.
void FillAlpha(const TYUVLineMergeProc& copy, const TTeskPictureBase& src,
    const TTeskPictureBase& dst, int start, int lines, int width)
{
    if (dst.data[3] == nullptr)
        return;
    // Alpha has a sample for each pixel, so it uses luma line numbers and the full width, without
    // any chroma shift.
    for (int l = start; l < start + lines; ++l) {
        if (src.data[3] != nullptr)
            copy(PlaneLine(src, 3, l), PlaneLine(dst, 3, l), width, 0, 0);
        else
            std::memset(PlaneLine(dst, 3, l), 255, static_cast<std::size_t>(width));
    }
}

TDeinterleaveProc DeinterleaveFor(TConverterVariant variant)
{
#ifdef ALBARIX_COLOUR_SIMD
    if (variant == TConverterVariant::Sse2)
        return colour::DeinterleaveSse2;
    if (variant == TConverterVariant::Mmx)
        return colour::DeinterleaveMmx;
#else
    (void)variant;
#endif
    // Reached for the plain variant, and for every variant when the SIMD routines are not built
    // in.
    return colour::DeinterleavePlain;
}

// ---- palette to YUV ----

// The source palette (R, G, B, A entries) as Y, U, V, A entries, or V, U, Y, A for AYUV.
std::vector<u8> ConvertPalette(const TPaletteToYUVConverter& t, const u8* rgba, bool ayuv)
{
    std::vector<u8> out(static_cast<std::size_t>(t.FNColors) * 4);
    const auto& m = t.FTable;
    // Only limited-range luma starts at 16; chroma is centred on 128 in both ranges. The offsets
    // are added after rounding and before saturation, so a sum outside a byte is not wrapped by
    // the cast to u8.
    const int yo = t.FFullScale ? 0 : 16;
    const auto T = [](long double x) { return colour::RoundHalfUpTrunc(x); };
    for (int i = 0; i < t.FNColors; ++i) {
        const long double r = rgba[4 * i], g = rgba[4 * i + 1], b = rgba[4 * i + 2];
        const u8 y = colour::SaturateByte(T(r * m[0][0] + g * m[0][1] + b * m[0][2]) + yo);
        const u8 u = colour::SaturateByte(T(r * m[1][0] + g * m[1][1] + b * m[1][2]) + 128);
        const u8 v = colour::SaturateByte(T(r * m[2][0] + g * m[2][1] + b * m[2][2]) + 128);
        u8* e = out.data() + 4 * i;
        // AYUV swaps the places of Y and V here, so that PaletteToAyuv can copy a whole entry to
        // the pixel unchanged. U and alpha keep their places in both orders.
        e[0] = ayuv ? v : y;
        e[1] = u;
        e[2] = ayuv ? y : v;
        e[3] = rgba[4 * i + 3];
    }
    return out;
}

// One line of a palette picture read as entries of the converted palette.
struct PaletteLine {
    const u8* indices;
    const u8* palette;
    int bits, mask;
    const u8* At(int x) const
    {
        // The mask is the number of colours minus 1, which works because that number is a power of
        // two. It keeps the lookup inside the converted palette; each entry takes 4 bytes.
        return palette + 4 * (colour::PaletteIndex(indices, x, bits) & mask);
    }
};

// Planar destinations with 2^xs x 2^ys chroma blocks (xs, ys at most 1). Blocks cut by the
// picture's right or bottom edge take the mean of the pixels they hold.
void PaletteToPlanar(const TPaletteToYUVConverter& t, const u8* pal, const TTeskPictureBase& src,
    const TTeskPictureBase& dst, int start, int size)
{
    const int xs = t.DstXShift, ys = t.DstYShift;
    const int lines = StripeLines(src, dst, start, size);
    const int width = colour::CommonWidth(src, dst);
    const int bits = colour::FormatInfo(src.pixel_format).cbits;
    const bool reaches_end = start + lines >= std::min(src.height, dst.height);
    // Whole blocks, plus a last partial block row when the stripe holds the picture's last line.
    const int end = reaches_end ? start + lines : start + ((lines >> ys) << ys);
    // With ys = 1, a 5-line stripe that stops short of the picture's end converts 4 lines, while
    // one that ends on the last line converts all 5, the last block row having bh = 1. The stripe
    // must start on a multiple of the block height, as top >> ys picks the chroma line.
    for (int top = start; top < end; top += 1 << ys) {
        const int bh = std::min(1 << ys, end - top);
        // Two rows are enough only because ys is at most 1; a taller chroma block would need a
        // larger array.
        PaletteLine rows[2];
        for (int dy = 0; dy < bh; ++dy)
            rows[dy] = { PlaneLine(src, 0, top + dy), pal, bits, t.FNColors - 1 };
        u8* cu = PlaneLine(dst, 1, top >> ys);
        u8* cv = PlaneLine(dst, 2, top >> ys);
        for (int x0 = 0; x0 < width; x0 += 1 << xs) {
            const int bw = std::min(1 << xs, width - x0);
            int su = 0, sv = 0;
            for (int dy = 0; dy < bh; ++dy) {
                u8* y = PlaneLine(dst, 0, top + dy);
                u8* a = dst.data[3] ? PlaneLine(dst, 3, top + dy) : nullptr;
                for (int x = x0; x < x0 + bw; ++x) {
                    const u8* e = rows[dy].At(x);
                    y[x] = e[0];
                    su += e[1];
                    sv += e[2];
                    if (a)
                        a[x] = e[3];
                }
            }
            // A block holds 1, 2 or 4 pixels, so a shift can replace the division. With xs = ys =
            // 1 and a width of 5, the last block of a full row has bw = 1 and bh = 2, so n = 2 and
            // the shift is 1.
            const int n = bw * bh;
            const int shift = n == 4 ? 2 : (n == 2 ? 1 : 0);
            cu[x0 >> xs] = static_cast<u8>(su >> shift);
            cv[x0 >> xs] = static_cast<u8>(sv >> shift);
        }
    }
}

void PaletteToAyuv(const TPaletteToYUVConverter& t, const u8* pal, const TTeskPictureBase& src,
    const TTeskPictureBase& dst, int start, int size)
{
    const int lines = StripeLines(src, dst, start, size);
    const int width = colour::CommonWidth(src, dst);
    const int bits = colour::FormatInfo(src.pixel_format).cbits;
    for (int l = start; l < start + lines; ++l) {
        const PaletteLine row { PlaneLine(src, 0, l), pal, bits, t.FNColors - 1 };
        u8* d = PlaneLine(dst, 0, l);
        for (int x = 0; x < width; ++x)
            std::memcpy(d + 4 * x, row.At(x), 4);
    }
}

} // namespace

TYUVtoYUVConverter::TYUVtoYUVConverter(EPixelFormat src_pix_fmt, EPixelFormat dst_pix_fmt,
    float brightness, float contrast, float saturation, TYUVStandard Standard)
    : TColorConverterBase(src_pix_fmt, dst_pix_fmt, brightness, contrast, saturation, Standard)
{
    if (CanConvert(src_pix, dst_pix))
        Bind();
}

bool TYUVtoYUVConverter::CanConvert(EPixelFormat src, EPixelFormat dst)
{
    const EColorSpace cs = colour::FormatInfo(src).color_space;
    // Accepting a pair here does not promise a routine: Bind handles only some of these sources
    // and leaves the others without a Convert.
    return (cs == CS_YUV || cs == CS_YUVJ) && dst == PFMT_YUV420P;
}

void TYUVtoYUVConverter::Bind()
{
    const TConverterVariant variant = SelectedConverterVariant();
    const TYUVLineMergeProc copy
        = variant == TConverterVariant::Sse2 ? TYUVLineMergeProc(CopyStreaming) : CopyPlain;
    // The chroma routine must match the ratio between the source's and the destination's
    // subsampling, because Convert derives its count and line steps from the same shifts. A source
    // added here needs a routine that covers exactly one block row per call.
    switch (src_pix) {
    case PFMT_YUV420P:
        YMerge = copy, UVMerge = copy;
        break;
    case PFMT_YUV422P:
        YMerge = copy, UVMerge = VerticalAverage;
        break;
    case PFMT_YUV440P:
        YMerge = copy, UVMerge = HorizontalAverage;
        break;
    case PFMT_YUV444P:
        YMerge = copy, UVMerge = Average2x2;
        break;
    case PFMT_YUV410P:
        YMerge = copy, UVMerge = Replicate2x2;
        break;
    case PFMT_YUV411P:
        YMerge = copy, UVMerge = VerticalAverageDoubled;
        break;
    case PFMT_YUVJ420P:
        YMerge = LumaRangeMap, UVMerge = ChromaRangeMap;
        break;
    case PFMT_YUVJ422P:
        YMerge = LumaRangeMap, UVMerge = ChromaRangeMapOfVerticalAverage;
        break;
    case PFMT_NV12:
        YMerge = copy, UVDeinterleave = DeinterleaveFor(variant);
        break;
    case PFMT_YUYV422:
    case PFMT_UYVY422:
        break;
    default:
        return; // no routine: not Ready
    }
    if (src_pix == PFMT_YUYV422 || src_pix == PFMT_UYVY422) {
        // Two pixels share 4 bytes. YUYV422 has luma at bytes 0 and 2, U at 1 and V at 3; UYVY422
        // has luma at 1 and 3, U at 0 and V at 2.
        const int yp = src_pix == PFMT_YUYV422 ? 0 : 1;
        const int up = src_pix == PFMT_YUYV422 ? 1 : 0;
        const int vp = up + 2;
        Convert = [copy, yp, up, vp](const TTeskPictureBase& src, const TTeskPictureBase& dst,
                      int start, int size) {
            const int lines = StripeLines(src, dst, start, size);
            const int pairs = colour::CommonWidth(src, dst) >> 1;
            // Each pass takes two source lines, keeps the luma of both and averages their chroma
            // into one line, rounding down.
            for (int k = 0; k < lines >> 1; ++k) {
                const int l = start + 2 * k;
                const u8 *a = PlaneLine(src, 0, l), *b = PlaneLine(src, 0, l + 1);
                u8 *ya = PlaneLine(dst, 0, l), *yb = PlaneLine(dst, 0, l + 1);
                u8 *u = PlaneLine(dst, 1, l >> 1), *v = PlaneLine(dst, 2, l >> 1);
                for (int i = 0; i < pairs; ++i) {
                    ya[2 * i] = a[4 * i + yp];
                    ya[2 * i + 1] = a[4 * i + yp + 2];
                    yb[2 * i] = b[4 * i + yp];
                    yb[2 * i + 1] = b[4 * i + yp + 2];
                    u[i] = static_cast<u8>((a[4 * i + up] + b[4 * i + up]) >> 1);
                    v[i] = static_cast<u8>((a[4 * i + vp] + b[4 * i + vp]) >> 1);
                }
            }
            FillAlpha(copy, src, dst, start, lines, colour::CommonWidth(src, dst));
        };
        return;
    }
    // The closure holds this and reads the routines and shifts at call time, so the converter must
    // outlive it. In a copied converter it would still point to the original object.
    Convert = [this, copy](
                  const TTeskPictureBase& src, const TTeskPictureBase& dst, int start, int size) {
        const int lines = StripeLines(src, dst, start, size);
        const int width = colour::CommonWidth(src, dst);
        for (int l = start; l < start + lines; ++l)
            YMerge(PlaneLine(src, 0, l), PlaneLine(dst, 0, l), width, src.linesize[0],
                dst.linesize[0]);
        // The interleaved source leaves UVMerge empty, and calling an empty std::function throws,
        // so this test must come first. The count is in bytes, rounded down to whole U and V
        // pairs: a width of 7 passes 6.
        if (UVDeinterleave != nullptr) {
            for (int r = 0; r < lines >> 1; ++r) {
                const int c = (start >> 1) + r;
                UVDeinterleave(PlaneLine(src, 1, c), PlaneLine(dst, 1, c), PlaneLine(dst, 2, c),
                    (width >> 1) * 2);
            }
        } else {
            // The coarser of the two vertical shifts sets how many luma lines a call covers, 1 <<
            // c. For YUV410P c is 2, so each call advances one source and two destination chroma
            // lines; for YUV422P c is 1 and the steps are two and one. The stripe must start on a
            // multiple of 1 << c for both planes to begin at the same picture line.
            const int c = std::max(SrcYShift, DstYShift);
            const int count = width >> std::max(SrcXShift, DstXShift);
            for (int p = 1; p <= 2; ++p) {
                const u8* s = PlaneLine(src, p, start >> SrcYShift);
                u8* d = PlaneLine(dst, p, start >> DstYShift);
                const std::ptrdiff_t s_step = std::ptrdiff_t(src.linesize[p]) << (c - SrcYShift);
                const std::ptrdiff_t d_step = std::ptrdiff_t(dst.linesize[p]) << (c - DstYShift);
                for (int r = 0; r < lines >> c; ++r, s += s_step, d += d_step)
                    UVMerge(s, d, count, src.linesize[p], dst.linesize[p]);
            }
        }
        FillAlpha(copy, src, dst, start, lines, width);
    };
}

TPaletteToYUVConverter::TPaletteToYUVConverter(EPixelFormat src_pix_fmt, EPixelFormat dst_pix_fmt,
    float brightness, float contrast, float saturation, TYUVStandard Standard)
    : TColorConverterBase(src_pix_fmt, dst_pix_fmt, brightness, contrast, saturation, Standard)
{
    FFullScale = colour::FormatInfo(dst_pix).color_space == CS_YUVJ;
    // Standards past YUVSTD_SMPTE_240M fall back to the YUVSTD_SMPTE_170M row, so the index cannot
    // run past the rows known here. FTable points into the shared coefficient table and owns
    // nothing.
    const int std_index = Standard <= YUVSTD_SMPTE_240M ? Standard : YUVSTD_SMPTE_170M;
    FTable = (FFullScale ? RGBToYUVFullCoefficients : RGBToYUVLimitedCoefficients)[std_index];
    if (CanConvert(src_pix, dst_pix))
        Bind();
}

bool TPaletteToYUVConverter::CanConvert(EPixelFormat src, EPixelFormat dst)
{
    const TPixelFormatInformation& s = colour::FormatInfo(src);
    const EColorSpace d = colour::FormatInfo(dst).color_space;
    return s.color_space == CS_RGB && s.pixel_type == PT_PALETTE && (d == CS_YUV || d == CS_YUVJ);
}

void TPaletteToYUVConverter::Bind()
{
    switch (src_pix) {
    case PFMT_PAL16:
    case PFMT_PAL8:
    case PFMT_PAL4:
    case PFMT_PAL2:
        // Set before the destination is checked, so a non-zero FNColors does not mean that a
        // routine was bound.
        FNColors = 1 << colour::FormatInfo(src_pix).cbits;
        break;
    default:
        return; // YUV palettes: no routine
    }
    const bool ayuv = dst_pix == PFMT_AYUV;
    switch (dst_pix) {
    case PFMT_YUV420P:
    case PFMT_YUVJ420P:
    case PFMT_YUV422P:
    case PFMT_YUVJ422P:
    case PFMT_YUV444P:
    case PFMT_YUVJ444P:
    case PFMT_AYUV:
        break;
    default:
        return;
    }
    Convert = [this, ayuv](
                  const TTeskPictureBase& src, const TTeskPictureBase& dst, int start, int size) {
        // A stripe without common lines, or a source without a palette, leaves the destination
        // untouched.
        if (StripeLines(src, dst, start, size) == 0 || src.data[1] == nullptr)
            return;
        // Converting again on each call costs a little per stripe but picks up palette changes
        // made between calls.
        const std::vector<u8> pal = ConvertPalette(*this, src.data[1], ayuv);
        if (ayuv)
            PaletteToAyuv(*this, pal.data(), src, dst, start, size);
        else
            PaletteToPlanar(*this, pal.data(), src, dst, start, size);
    };
}
