// Vector members of the convolution slots (SSE2, the x86-64 baseline). Only filters whose 16-bit
// lane arithmetic cannot overflow are here, so each gives the portable member's result exactly:
// the blur sums at most 16 x 255 and the sharpening stays within -1020..1275 before the
// saturating pack clamps it to 0..255.
#include "U_Convolution.h"

#include <cstdint>
#include <cstring>

#if defined(__x86_64__) || (defined(__i386__) && defined(__SSE2__))
#define ALBARIX_CONV_SIMD 1
#include <emmintrin.h>
#endif

#ifdef ALBARIX_CONV_SIMD

namespace {

inline __m128i Load4(const TColor32* p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

inline __m128i Lo16(__m128i v)
{
    return _mm_unpacklo_epi8(v, _mm_setzero_si128());
}

inline __m128i Hi16(__m128i v)
{
    return _mm_unpackhi_epi8(v, _mm_setzero_si128());
}

// Dst = copy of Src, then `vec(rows, x)` for four output pixels at a time and `one(rows, x)` for
// the rest of each row; rows[j] is row y - 1 + j, x the left edge of the neighbourhood.
template <class Vec, class One> void Filter3(TBitmap32& Dst, const TBitmap32& Src, Vec vec, One one)
{
    TBitmap32 scratch;
    const TBitmap32* src = &Src;
    if (&Dst == &Src) {
        scratch.Assign(Src);
        src = &scratch;
    } else {
        Dst.Assign(Src);
    }
    const int w = src->Width(), h = src->Height();
    if (w < 3 || h < 3 || Dst.Width() != w || Dst.Height() != h)
        return;
    const int n = w - 2;
    for (int y = 1; y < h - 1; ++y) {
        const TColor32* rows[3] = { src->ScanLine(y - 1), src->ScanLine(y), src->ScanLine(y + 1) };
        TColor32* out = Dst.ScanLine(y) + 1;
        int x = 0;
        // The loads of a step reach pixel x + 5, which is inside the row while x + 4 <= n.
        for (; x + 4 <= n; x += 4)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), vec(rows, x));
        for (; x < n; ++x)
            out[x] = one(rows, x);
    }
}

// (a + 2b + c) for the three horizontal neighbours of one row, in 16-bit lanes.
template <class Half> inline __m128i RowSum121(const TColor32* row, int x, Half half)
{
    const __m128i a = half(Load4(row + x)), b = half(Load4(row + x + 1)),
                  c = half(Load4(row + x + 2));
    return _mm_add_epi16(_mm_add_epi16(a, c), _mm_slli_epi16(b, 1));
}

template <class Half> inline __m128i Blur16(const TColor32* const* rows, int x, Half half)
{
    const __m128i top = RowSum121(rows[0], x, half), mid = RowSum121(rows[1], x, half),
                  bottom = RowSum121(rows[2], x, half);
    const __m128i s = _mm_add_epi16(_mm_add_epi16(top, bottom), _mm_slli_epi16(mid, 1));
    return _mm_srli_epi16(s, 4);
}

template <class Half> inline __m128i Sharpen16(const TColor32* const* rows, int x, Half half)
{
    const __m128i c = half(Load4(rows[1] + x + 1));
    const __m128i around
        = _mm_add_epi16(_mm_add_epi16(half(Load4(rows[0] + x + 1)), half(Load4(rows[2] + x + 1))),
            _mm_add_epi16(half(Load4(rows[1] + x)), half(Load4(rows[1] + x + 2))));
    const __m128i five_c = _mm_add_epi16(_mm_slli_epi16(c, 2), c);
    return _mm_sub_epi16(five_c, around);
}

// One pixel through the same arithmetic (the low four lanes of a vector).
template <class Op> inline TColor32 OnePixel(const TColor32* const* rows, int x, Op op)
{
    const TColor32* one_rows[3];
    TColor32 buf[3][6];
    for (int j = 0; j < 3; ++j) {
        std::memcpy(buf[j], rows[j] + x, 3 * sizeof(TColor32));
        std::memset(buf[j] + 3, 0, 3 * sizeof(TColor32));
        one_rows[j] = buf[j];
    }
    const __m128i v = op(one_rows, 0, Lo16);
    return TColor32(_mm_cvtsi128_si32(_mm_packus_epi16(v, v)));
}

void Blur3x3Sse2(TBitmap32& Dst, const TBitmap32& Src)
{
    Filter3(
        Dst, Src,
        [](const TColor32* const* rows, int x) {
            return _mm_packus_epi16(Blur16(rows, x, Lo16), Blur16(rows, x, Hi16));
        },
        [](const TColor32* const* rows, int x) {
            return OnePixel(rows, x, [](auto r, int i, auto h) { return Blur16(r, i, h); });
        });
}

void Sharpen3x3Sse2(TBitmap32& Dst, const TBitmap32& Src)
{
    Filter3(
        Dst, Src,
        [](const TColor32* const* rows, int x) {
            return _mm_packus_epi16(Sharpen16(rows, x, Lo16), Sharpen16(rows, x, Hi16));
        },
        [](const TColor32* const* rows, int x) {
            return OnePixel(rows, x, [](auto r, int i, auto h) { return Sharpen16(r, i, h); });
        });
}

std::uint32_t ColorDistanceSquaredSse2(TColor32 A, TColor32 B)
{
    const __m128i a = Lo16(_mm_cvtsi32_si128(int(A))), b = Lo16(_mm_cvtsi32_si128(int(B)));
    // |a - b| from two saturating subtractions, squared and paired into 32-bit sums.
    const __m128i d = _mm_or_si128(_mm_subs_epu16(a, b), _mm_subs_epu16(b, a));
    const __m128i sq = _mm_madd_epi16(d, d);
    const __m128i total = _mm_add_epi32(sq, _mm_srli_si128(sq, 4));
    return std::uint32_t(_mm_cvtsi128_si32(total));
}

std::uint32_t ColorDistanceAbsSse2(TColor32 A, TColor32 B)
{
    const __m128i sad = _mm_sad_epu8(_mm_cvtsi32_si128(int(A)), _mm_cvtsi32_si128(int(B)));
    return std::uint32_t(_mm_cvtsi128_si32(sad));
}

} // namespace

namespace conv {
const TConvPresetProc Blur3x3Simd = Blur3x3Sse2;
const TConvPresetProc Sharpen3x3Simd = Sharpen3x3Sse2;
const TColorDistanceProc ColorDistanceSquaredSimd = ColorDistanceSquaredSse2;
const TColorDistanceProc ColorDistanceAbsSimd = ColorDistanceAbsSse2;
} // namespace conv

#else

namespace conv {
const TConvPresetProc Blur3x3Simd = nullptr;
const TConvPresetProc Sharpen3x3Simd = nullptr;
const TColorDistanceProc ColorDistanceSquaredSimd = nullptr;
const TColorDistanceProc ColorDistanceAbsSimd = nullptr;
} // namespace conv

#endif
