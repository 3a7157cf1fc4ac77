// Vector members of the colour converters. Each gives exactly the bytes of its plain member in
// U_ColorConverters_simd.h and finishes a line with it. The table lookups stay scalar (SSE2 has
// no gather); the sums, packs and stores are vector operations. Every load and store but the
// streaming stores is unaligned: lines of cropped pictures start anywhere.
#include "U_ColorConverters_simd.h"

#ifdef ALBARIX_COLOUR_SIMD

#include <emmintrin.h>

namespace colour {

namespace {

// Lets the functions marked with it use SSE2 intrinsics whatever instruction set the rest of the
// unit is compiled for.
#define ALBARIX_SSE2 __attribute__((target("sse2")))

ALBARIX_SSE2 inline __m128i LoadU(const u8* p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

ALBARIX_SSE2 inline void StoreU(u8* p, __m128i v)
{
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

ALBARIX_SSE2 inline void StoreLow(u8* p, __m128i v)
{
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v);
}

// N table entries of the bytes at p, p + stride, ... in the low 16-bit lanes, the others 0.
template <int N>
ALBARIX_SSE2 inline __m128i Gather16(const std::int16_t* table, const u8* p, int stride)
{
    // Zeroed first, so with N = 4 the upper four lanes are defined; they pass through the chroma
    // sums and are dropped when only Blocks bytes are copied out.
    alignas(16) std::int16_t lanes[8] = {};
    for (int i = 0; i < N; ++i)
        lanes[i] = table[p[i * stride]];
    return _mm_load_si128(reinterpret_cast<const __m128i*>(lanes));
}

// The sum over the three colour bytes of N pixels, Stride bytes apart, from the first colour byte.
template <int N>
ALBARIX_SSE2 inline __m128i Sum3(const std::int16_t (*t)[256], const u8* p, int stride)
{
    // These adds wrap at 16 bits where the plain member sums in int, so the results agree only
    // while the table entries keep every running sum, the 512 of the chroma included, inside the
    // signed 16-bit range.
    return _mm_add_epi16(
        _mm_add_epi16(Gather16<N>(t[0], p, stride), Gather16<N>(t[1], p + 1, stride)),
        Gather16<N>(t[2], p + 2, stride));
}

// Blocks 2 x 2 blocks of 24/32-bit pixels per step: 4 (the 8-pixel member) or 8 (16 pixels).
template <int Blocks>
ALBARIX_SSE2 void RgbToYuv420Vec(const RgbToYuvTables& t, const u8* s0, const u8* s1, int step,
    int skip, u8* y0, u8* y1, u8* u, u8* v, int blocks)
{
    // Each step covers kPixels pixels on both lines of the pair and yields Blocks bytes each of U
    // and V.
    constexpr int kPixels = 2 * Blocks;
    const __m128i base = _mm_set1_epi16(512);
    int i = 0;
    for (; i + Blocks <= blocks; i += Blocks) {
        // The index is widened before the multiplication, and skip moves to the first colour byte.
        // With step 4 and i = 4 the pointer stands 32 bytes plus skip into the line, at pixel 8.
        const u8* p0 = s0 + std::ptrdiff_t(2 * i) * step + skip;
        const u8* p1 = s1 + std::ptrdiff_t(2 * i) * step + skip;
        const u8* lines[2] = { p0, p1 };
        u8* outs[2] = { y0 + 2 * i, y1 + 2 * i };
        for (int l = 0; l < 2; ++l) {
            // Sixteen pixels need two sums of eight lanes packed into one register; eight pixels
            // fill only the low half, so just 8 bytes are stored. The pack saturates while the
            // plain member truncates to a byte, so both give the same luma only as long as the
            // table sums stay within 0..255.
            if constexpr (kPixels == 16) {
                const __m128i lo = Sum3<8>(t.Y, lines[l], step);
                const __m128i hi = Sum3<8>(t.Y, lines[l] + 8 * step, step);
                StoreU(outs[l], _mm_packus_epi16(lo, hi));
            } else {
                StoreLow(
                    outs[l], _mm_packus_epi16(Sum3<8>(t.Y, lines[l], step), _mm_setzero_si128()));
            }
        }
        // A stride of two pixels puts block b into lane b: p0 gives the left pixels of the upper
        // line, p0 + step the right ones, and p1 does the same for the lower line. The four sums
        // gather on top of 512, so four contributions of 10 make 552, and 552 >> 2 is 138, that is
        // 128 + 10.
        const int s2 = 2 * step;
        __m128i su = _mm_add_epi16(base, Sum3<Blocks>(t.U, p0, s2));
        su = _mm_add_epi16(su, Sum3<Blocks>(t.U, p0 + step, s2));
        su = _mm_add_epi16(su, Sum3<Blocks>(t.U, p1, s2));
        su = _mm_add_epi16(su, Sum3<Blocks>(t.U, p1 + step, s2));
        __m128i sv = _mm_add_epi16(base, Sum3<Blocks>(t.V, p0, s2));
        sv = _mm_add_epi16(sv, Sum3<Blocks>(t.V, p0 + step, s2));
        sv = _mm_add_epi16(sv, Sum3<Blocks>(t.V, p1, s2));
        sv = _mm_add_epi16(sv, Sum3<Blocks>(t.V, p1 + step, s2));
        // The shift must be arithmetic: a negative sum stays negative and the pack turns it into
        // 0, as SaturateByte(su >> 2) does. A logical shift would turn it into a large positive
        // value, which packs to 255.
        const __m128i pu = _mm_packus_epi16(_mm_srai_epi16(su, 2), _mm_setzero_si128());
        const __m128i pv = _mm_packus_epi16(_mm_srai_epi16(sv, 2), _mm_setzero_si128());
        alignas(16) u8 bytes[32];
        _mm_store_si128(reinterpret_cast<__m128i*>(bytes), pu);
        _mm_store_si128(reinterpret_cast<__m128i*>(bytes + 16), pv);
        // Goes through a buffer to write exactly Blocks bytes; an 8-byte store in the 4-block
        // member would run past the chroma of this step, and at the end of a line past the line.
        std::memcpy(u + i, bytes, Blocks);
        std::memcpy(v + i, bytes + 16, Blocks);
    }
    // The source pointers go without skip, because the plain member adds it itself. It takes the
    // last blocks - i blocks, or the whole line when that is shorter than one step.
    RgbToYuv420Plain(t, s0 + std::ptrdiff_t(2 * i) * step, s1 + std::ptrdiff_t(2 * i) * step, step,
        skip, y0 + 2 * i, y1 + 2 * i, u + i, v + i, blocks - i);
}

// Pairs pixel pairs per step: 1 (the MMX-sized member, 8 bytes a line) or 2 (16 bytes a line).
template <int Pairs>
ALBARIX_SSE2 void Yuv420ToRgb32Vec(const YuvToRgb32Tables& t, const u8* y0, const u8* y1,
    const u8* u, const u8* v, u8* d0, u8* d1, int pairs)
{
    int i = 0;
    for (; i + Pairs <= pairs; i += Pairs) {
        // Indexed by line, then by pixel within the step. With Pairs = 1 the upper two entries
        // stay 0 and are not stored.
        alignas(16) std::uint32_t red[2][4] = {}, green[2][4] = {}, blue[2][4] = {};
        for (int k = 0; k < Pairs; ++k) {
            // One U and V pair serves four pixels, two on each line, so the three start indexes
            // are worked out once and only the luma is added per pixel.
            const int r = t.rV[v[i + k]], g = t.gU[u[i + k]] + t.gV[v[i + k]], b = t.bU[u[i + k]];
            const u8* ys[2] = { y0 + 2 * (i + k), y1 + 2 * (i + k) };
            for (int l = 0; l < 2; ++l) {
                for (int x = 0; x < 2; ++x) {
                    red[l][2 * k + x] = t.tab[r + ys[l][x]];
                    green[l][2 * k + x] = t.tab[g + ys[l][x]];
                    blue[l][2 * k + x] = t.tab[b + ys[l][x]];
                }
            }
        }
        u8* outs[2] = { d0 + 8 * i, d1 + 8 * i };
        for (int l = 0; l < 2; ++l) {
            // Joins the three lookups of four pixels at once, the same OR that YuvPixel32 makes
            // for one pixel.
            const __m128i px = _mm_or_si128(
                _mm_or_si128(_mm_load_si128(reinterpret_cast<const __m128i*>(red[l])),
                    _mm_load_si128(reinterpret_cast<const __m128i*>(green[l]))),
                _mm_load_si128(reinterpret_cast<const __m128i*>(blue[l])));
            if constexpr (Pairs == 2)
                StoreU(outs[l], px);
            else
                StoreLow(outs[l], px);
        }
    }
    // A pair is 2 luma bytes, 1 byte each of U and V and 8 output bytes per line, hence the
    // different offsets. At most one pair is left over when Pairs is 2, none when it is 1.
    Yuv420ToRgb32Plain(t, y0 + 2 * i, y1 + 2 * i, u + i, v + i, d0 + 8 * i, d1 + 8 * i, pairs - i);
}

// Source bytes per step: 16 (the MMX-sized member) or 128.
template <int Bytes>
ALBARIX_SSE2 void DeinterleaveVec(const u8* src, u8* dst_u, u8* dst_v, int count)
{
    // Keeps the even-numbered byte of each 16-bit word. Masked or shifted right by 8, a word lies
    // within 0..255, so the saturating pack passes it on unchanged.
    const __m128i mask = _mm_set1_epi16(0x00FF);
    int i = 0;
    for (; i + Bytes <= count; i += Bytes) {
        // Runs four times for a step of 128 bytes and once for a step of 16.
        for (int k = 0; k < Bytes; k += 32) {
            if constexpr (Bytes >= 32) {
                const __m128i a = LoadU(src + i + k), b = LoadU(src + i + k + 16);
                StoreU(dst_u + (i + k) / 2,
                    _mm_packus_epi16(_mm_and_si128(a, mask), _mm_and_si128(b, mask)));
                StoreU(dst_v + (i + k) / 2,
                    _mm_packus_epi16(_mm_srli_epi16(a, 8), _mm_srli_epi16(b, 8)));
            } else {
                // The second operand of each pack is only filler: its bytes land in the upper
                // half, which StoreLow leaves out.
                const __m128i a = LoadU(src + i);
                StoreLow(dst_u + i / 2, _mm_packus_epi16(_mm_and_si128(a, mask), a));
                StoreLow(dst_v + i / 2, _mm_packus_epi16(_mm_srli_epi16(a, 8), a));
            }
        }
    }
    // As i is a multiple of 16, i / 2 is exact. An odd last byte is ignored, since the plain
    // member works on count / 2 pairs.
    DeinterleavePlain(src + i, dst_u + i / 2, dst_v + i / 2, count - i);
}

} // namespace

// Copies in three phases: an unaligned head, streamed 128-byte blocks, then ordinary 16-byte moves
// and a byte tail. The ranges must not overlap.
ALBARIX_SSE2 void CopyStreamingSse2(const u8* src, u8* dst, int count)
{
    if (count >= 128) {
        // Ordinary moves until the destination is 16-byte aligned: the streaming stores need it.
        const int head = static_cast<int>((16 - (reinterpret_cast<std::uintptr_t>(dst) & 15)) & 15);
        // A destination address ending in 5 gives a head of 11 bytes, an aligned one a head of 0.
        // The head can bring count below 128: 130 bytes less 11 leave 119, so the block loop is
        // skipped and the tail does the rest.
        std::memcpy(dst, src, static_cast<std::size_t>(head));
        src += head;
        dst += head;
        count -= head;
        while (count >= 128) {
            // Fetches the source four blocks ahead. Near the end these addresses lie past the
            // source, which is harmless because a prefetch does not fault.
            _mm_prefetch(reinterpret_cast<const char*>(src + 512), _MM_HINT_NTA);
            _mm_prefetch(reinterpret_cast<const char*>(src + 576), _MM_HINT_NTA);
            for (int k = 0; k < 128; k += 16)
                _mm_stream_si128(reinterpret_cast<__m128i*>(dst + k), LoadU(src + k));
            src += 128;
            dst += 128;
            count -= 128;
        }
        // Streaming stores are weakly ordered; the fence makes them visible before any later
        // store, such as one that tells another thread the copy is done.
        _mm_sfence();
    }
    for (; count >= 16; count -= 16, src += 16, dst += 16)
        StoreU(dst, LoadU(src));
    // At most 15 bytes remain here.
    std::memcpy(dst, src, static_cast<std::size_t>(count));
}

void Yuv420ToRgb32Mmx(const YuvToRgb32Tables& t, const u8* y0, const u8* y1, const u8* u,
    const u8* v, u8* d0, u8* d1, int pairs)
{
    Yuv420ToRgb32Vec<1>(t, y0, y1, u, v, d0, d1, pairs);
}

void Yuv420ToRgb32Sse2(const YuvToRgb32Tables& t, const u8* y0, const u8* y1, const u8* u,
    const u8* v, u8* d0, u8* d1, int pairs)
{
    Yuv420ToRgb32Vec<2>(t, y0, y1, u, v, d0, d1, pairs);
}

void RgbToYuv420Mmx(const RgbToYuvTables& t, const u8* s0, const u8* s1, int step, int skip, u8* y0,
    u8* y1, u8* u, u8* v, int blocks)
{
    RgbToYuv420Vec<4>(t, s0, s1, step, skip, y0, y1, u, v, blocks);
}

void RgbToYuv420Sse2(const RgbToYuvTables& t, const u8* s0, const u8* s1, int step, int skip,
    u8* y0, u8* y1, u8* u, u8* v, int blocks)
{
    RgbToYuv420Vec<8>(t, s0, s1, step, skip, y0, y1, u, v, blocks);
}

void DeinterleaveMmx(const u8* src, u8* dst_u, u8* dst_v, int count)
{
    DeinterleaveVec<16>(src, dst_u, dst_v, count);
}

void DeinterleaveSse2(const u8* src, u8* dst_u, u8* dst_v, int count)
{
    DeinterleaveVec<128>(src, dst_u, dst_v, count);
}

} // namespace colour

#endif
