// Vector members of the line-filter tables. SSE2 is the x86-64 baseline; the SSE4.1 and AVX2
// members carry their own target attributes. Sums, products and the shift work in 16-bit lanes
// that wrap, so the order in which taps are added never changes a result: the AVX2 members give
// exactly what the SSE2 and SSE4.1 members of the same slot give.
#include "U_TeskResamplersLowLevel_simd.h"

#ifdef ALBARIX_LINE_SIMD

#include <immintrin.h>

#include <cstring>

namespace lines {

namespace {

using u8 = std::uint8_t;
using i16 = std::int16_t;
using i32 = std::int32_t;

#define ALBARIX_SSE41 __attribute__((target("sse4.1")))
#define ALBARIX_AVX2 __attribute__((target("avx2")))

constexpr int kTapBlock = 32;

inline __m128i LoadU(const void* p)
{
    return _mm_loadu_si128(static_cast<const __m128i*>(p));
}

inline void StoreU(void* p, __m128i v)
{
    _mm_storeu_si128(static_cast<__m128i*>(p), v);
}

// The height members take the taps in blocks: row pointers and spread weights of a block stay
// on the stack, and a longer cluster keeps its running sums in Dst between blocks (the 16-bit
// sums wrap either way). The samples after the last whole step are finished by the scalar form
// of the same slot, whose positions are relative to its first sample.
struct TapBlock {
    const u8* rows[kTapBlock];
    i16 weights[kTapBlock];
    int count;
    bool first, last;
    void Fill(const u8* src, const i32* d, int b, int taps)
    {
        count = std::min(kTapBlock, taps - b);
        for (int t = 0; t < count; ++t) {
            rows[t] = src + d[2 * (b + t)];
            weights[t] = i16(d[2 * (b + t) + 1]);
        }
        first = b == 0;
        last = b + count >= taps;
    }
};

template <int R> void HFilterSse2T(const u8* src, i16* dst, int samples, const TFilterDescriptor* c)
{
    const int whole = samples / 16 * 16;
    const __m128i zero = _mm_setzero_si128();
    TapBlock blk;
    __m128i w[kTapBlock];
    for (int b = 0; b < c->max_tap && whole > 0; b += kTapBlock) {
        blk.Fill(src, DescriptorData(c), b, c->max_tap);
        for (int t = 0; t < blk.count; ++t)
            w[t] = _mm_set1_epi16(blk.weights[t]);
        for (int i = 0; i < whole; i += 16) {
            __m128i lo = blk.first ? zero : LoadU(dst + i);
            __m128i hi = blk.first ? zero : LoadU(dst + i + 8);
            for (int t = 0; t < blk.count; ++t) {
                const __m128i v = LoadU(blk.rows[t] + i);
                lo = _mm_add_epi16(lo, _mm_mullo_epi16(_mm_unpacklo_epi8(v, zero), w[t]));
                hi = _mm_add_epi16(hi, _mm_mullo_epi16(_mm_unpackhi_epi8(v, zero), w[t]));
            }
            if (blk.last) {
                lo = _mm_srai_epi16(_mm_add_epi16(lo, _mm_set1_epi16(R)), 6);
                hi = _mm_srai_epi16(_mm_add_epi16(hi, _mm_set1_epi16(R)), 6);
            }
            StoreU(dst + i, lo);
            StoreU(dst + i + 8, hi);
        }
    }
    HFilterScalar<true, R>(src + whole, dst + whole, samples - whole, c);
}

template <int R>
ALBARIX_SSE41 void HFilterSse41T(const u8* src, i16* dst, int samples, const TFilterDescriptor* c)
{
    const int whole = samples / 16 * 16;
    TapBlock blk;
    __m128i w[kTapBlock];
    for (int b = 0; b < c->max_tap && whole > 0; b += kTapBlock) {
        blk.Fill(src, DescriptorData(c), b, c->max_tap);
        for (int t = 0; t < blk.count; ++t)
            w[t] = _mm_set1_epi16(blk.weights[t]);
        for (int i = 0; i < whole; i += 16) {
            __m128i lo = blk.first ? _mm_setzero_si128() : LoadU(dst + i);
            __m128i hi = blk.first ? _mm_setzero_si128() : LoadU(dst + i + 8);
            for (int t = 0; t < blk.count; ++t) {
                const u8* row = blk.rows[t] + i;
                const __m128i a = _mm_cvtepu8_epi16(_mm_loadl_epi64((const __m128i*)row));
                const __m128i b2 = _mm_cvtepu8_epi16(_mm_loadl_epi64((const __m128i*)(row + 8)));
                lo = _mm_add_epi16(lo, _mm_mullo_epi16(a, w[t]));
                hi = _mm_add_epi16(hi, _mm_mullo_epi16(b2, w[t]));
            }
            if (blk.last) {
                lo = _mm_srai_epi16(_mm_add_epi16(lo, _mm_set1_epi16(R)), 6);
                hi = _mm_srai_epi16(_mm_add_epi16(hi, _mm_set1_epi16(R)), 6);
            }
            StoreU(dst + i, lo);
            StoreU(dst + i + 8, hi);
        }
    }
    HFilterScalar<true, R>(src + whole, dst + whole, samples - whole, c);
}

template <int R>
ALBARIX_AVX2 void HFilterAvx2T(const u8* src, i16* dst, int samples, const TFilterDescriptor* c)
{
    const int whole = samples / 32 * 32;
    TapBlock blk;
    __m256i w[kTapBlock];
    for (int b = 0; b < c->max_tap && whole > 0; b += kTapBlock) {
        blk.Fill(src, DescriptorData(c), b, c->max_tap);
        for (int t = 0; t < blk.count; ++t)
            w[t] = _mm256_set1_epi16(blk.weights[t]);
        for (int i = 0; i < whole; i += 32) {
            __m256i lo = blk.first ? _mm256_setzero_si256()
                                   : _mm256_loadu_si256((const __m256i*)(dst + i));
            __m256i hi = blk.first ? _mm256_setzero_si256()
                                   : _mm256_loadu_si256((const __m256i*)(dst + i + 16));
            for (int t = 0; t < blk.count; ++t) {
                const __m256i a = _mm256_cvtepu8_epi16(LoadU(blk.rows[t] + i));
                const __m256i b2 = _mm256_cvtepu8_epi16(LoadU(blk.rows[t] + i + 16));
                lo = _mm256_add_epi16(lo, _mm256_mullo_epi16(a, w[t]));
                hi = _mm256_add_epi16(hi, _mm256_mullo_epi16(b2, w[t]));
            }
            if (blk.last) {
                lo = _mm256_srai_epi16(_mm256_add_epi16(lo, _mm256_set1_epi16(R)), 6);
                hi = _mm256_srai_epi16(_mm256_add_epi16(hi, _mm256_set1_epi16(R)), 6);
            }
            _mm256_storeu_si256((__m256i*)(dst + i), lo);
            _mm256_storeu_si256((__m256i*)(dst + i + 16), hi);
        }
    }
    HFilterScalar<true, R>(src + whole, dst + whole, samples - whole, c);
}

// The weights of lanes 0 and 1 of a two-lane tap (position, position, weight, weight), each
// over four 16-bit lanes.
inline __m128i PairWeights(const i32* tap)
{
    const __m128i w = _mm_shuffle_epi32(LoadU(tap), 0xFA); // w0 w0 w1 w1 as 32-bit
    const __m128i p = _mm_packs_epi32(w, w); // w0 w0 w1 w1 w0 w0 w1 w1
    return _mm_unpacklo_epi32(p, p); // w0 x4, w1 x4
}

// Sums of the two lanes of one two-lane descriptor, four samples a lane; Load(pos) gives the
// four samples of a pixel in the low 64 bits.
template <class Load> inline __m128i PairSum(const TFilterDescriptor* desc, Load load)
{
    const i32* d = DescriptorData(desc);
    __m128i acc = _mm_setzero_si128();
    for (int t = 0; t < desc->max_tap; ++t, d += 4) {
        const __m128i v = _mm_unpacklo_epi64(load(d[0]), load(d[1]));
        acc = _mm_add_epi16(acc, _mm_mullo_epi16(v, PairWeights(d)));
    }
    return _mm_packus_epi16(_mm_srai_epi16(acc, 6), _mm_setzero_si128());
}

} // namespace

void HFilterSse2R0(const u8* src, i16* dst, int samples, const TFilterDescriptor* c)
{
    HFilterSse2T<0>(src, dst, samples, c);
}

void HFilterSse2R32(const u8* src, i16* dst, int samples, const TFilterDescriptor* c)
{
    HFilterSse2T<32>(src, dst, samples, c);
}

void HFilterSse41R0(const u8* src, i16* dst, int samples, const TFilterDescriptor* c)
{
    HFilterSse41T<0>(src, dst, samples, c);
}

void HFilterSse41R32(const u8* src, i16* dst, int samples, const TFilterDescriptor* c)
{
    HFilterSse41T<32>(src, dst, samples, c);
}

void HFilterAvx2R0(const u8* src, i16* dst, int samples, const TFilterDescriptor* c)
{
    HFilterAvx2T<0>(src, dst, samples, c);
}

void HFilterAvx2R32(const u8* src, i16* dst, int samples, const TFilterDescriptor* c)
{
    HFilterAvx2T<32>(src, dst, samples, c);
}

void VFilter8Sse2(
    const i16* src, u8* dst, int width, const TFilterDescriptor* c, int clip_l, int clip_h)
{
    const __m128i lo = _mm_set1_epi16(i16(clip_l)), hi = _mm_set1_epi16(i16(clip_h));
    for (int x = 0; x < width; x += 8, ++c) {
        const i32* d = DescriptorData(c);
        __m128i acc = _mm_setzero_si128();
        for (int t = 0; t < c->max_tap; ++t, d += 16) {
            __m128i v = _mm_cvtsi32_si128(std::uint16_t(src[d[0]]));
            v = _mm_insert_epi16(v, src[d[1]], 1);
            v = _mm_insert_epi16(v, src[d[2]], 2);
            v = _mm_insert_epi16(v, src[d[3]], 3);
            v = _mm_insert_epi16(v, src[d[4]], 4);
            v = _mm_insert_epi16(v, src[d[5]], 5);
            v = _mm_insert_epi16(v, src[d[6]], 6);
            v = _mm_insert_epi16(v, src[d[7]], 7);
            const __m128i w = _mm_packs_epi32(LoadU(d + 8), LoadU(d + 12));
            acc = _mm_add_epi16(acc, _mm_mullo_epi16(v, w));
        }
        acc = _mm_min_epi16(_mm_max_epi16(_mm_srai_epi16(acc, 6), lo), hi);
        const __m128i out = _mm_packus_epi16(acc, acc);
        if (width - x >= 8) {
            _mm_storel_epi64((__m128i*)(dst + x), out);
        } else {
            u8 tmp[16];
            StoreU(tmp, out);
            std::memcpy(dst + x, tmp, std::size_t(width - x));
        }
    }
}

void VFilter24Sse2(const i16* src, u8* dst, int width, const TFilterDescriptor* c, int, int)
{
    // Three samples a pixel: no load may reach past the third.
    const auto load = [src](i32 pos) {
        std::int32_t two;
        std::memcpy(&two, src + pos, 4);
        return _mm_insert_epi16(_mm_cvtsi32_si128(two), src[pos + 2], 2);
    };
    for (int x = 0; x < width; x += 2, ++c) {
        u8 tmp[16];
        StoreU(tmp, PairSum(c, load));
        std::memcpy(dst + 3 * x, tmp, 3);
        if (x + 1 < width)
            std::memcpy(dst + 3 * x + 3, tmp + 4, 3);
    }
}

void VFilter32Sse2(const i16* src, u8* dst, int width, const TFilterDescriptor* c, int, int)
{
    const auto load = [src](i32 pos) { return _mm_loadl_epi64((const __m128i*)(src + pos)); };
    int x = 0;
    for (; x + 2 <= width; x += 2, ++c)
        _mm_storel_epi64((__m128i*)(dst + 4 * x), PairSum(c, load));
    if (x < width) {
        const int v = _mm_cvtsi128_si32(PairSum(c, load));
        std::memcpy(dst + 4 * x, &v, 4);
    }
}

void ClampSse2(const i16* src, u8* dst, int samples, int clip_l, int clip_h)
{
    const __m128i lo = _mm_set1_epi16(i16(clip_l)), hi = _mm_set1_epi16(i16(clip_h));
    int i = 0;
    for (; i + 16 <= samples; i += 16) {
        const __m128i a = _mm_min_epi16(_mm_max_epi16(LoadU(src + i), lo), hi);
        const __m128i b = _mm_min_epi16(_mm_max_epi16(LoadU(src + i + 8), lo), hi);
        StoreU(dst + i, _mm_packus_epi16(a, b));
    }
    ClampScalar(src + i, dst + i, samples - i, clip_l, clip_h);
}

bool HasAvx2()
{
    return __builtin_cpu_supports("avx2");
}

} // namespace lines

#endif
