// Vector members of the line-routine tables. SSE2 is the x86-64 baseline; SSSE3 and SSE4.1
// members carry their own target attributes and are chosen only on processors that have them.
// Every load and store is unaligned: lines of cropped pictures start anywhere.
#include "U_LineRoutines_simd.h"

#ifdef ALBARIX_LINE_SIMD

#include <emmintrin.h>
#include <smmintrin.h>
#include <tmmintrin.h>

#include <cstring>

namespace lines {

namespace {

using u8 = std::uint8_t;
using u32 = std::uint32_t;

// The attribute raises the instruction set for a single function, so the rest of the file still
// compiles for the baseline. A baseline helper such as Blend16 can be inlined into such a function
// but not the reverse, so a new helper that uses these intrinsics needs the attribute as well.
#define ALBARIX_SSSE3 __attribute__((target("ssse3")))
#define ALBARIX_SSE41 __attribute__((target("sse4.1")))

inline __m128i LoadU(const u8* p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

inline void StoreU(u8* p, __m128i v)
{
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

// Vector form on 16-bit lanes: (d*256 + (s - d)*a + 128) >> 8, products wrapping.
inline __m128i Blend16(__m128i s, __m128i d, __m128i a)
{
    // With s, d and a in 0..255 the full sum equals d*(256 - a) + s*a + 128, which lies between
    // 128 and 65408, so wrapped intermediate values still end in the right 16 bits. For s = 0, d =
    // 200, a = 100: -20000 + 51200 + 128 = 31328, and the shift gives 122.
    __m128i t = _mm_mullo_epi16(_mm_sub_epi16(s, d), a);
    t = _mm_add_epi16(t, _mm_slli_epi16(d, 8));
    t = _mm_add_epi16(t, _mm_set1_epi16(128));
    // The shift must be logical, since sums above 32767 would count as negative in an arithmetic
    // one. Alpha 0 returns d exactly, but alpha 255 need not return s: 255 over 0 gives (65025 +
    // 128) >> 8 = 254. Members that promise an exact opaque copy therefore have to select the
    // source themselves.
    return _mm_srli_epi16(t, 8);
}

// Each pixel's alpha (byte 3) over its four 16-bit lanes.
inline __m128i SpreadAlpha(__m128i px16)
{
    // Each half of the register holds one widened pixel, and 0xFF picks lane 3 of that half for
    // all four places.
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(px16, 0xFF), 0xFF);
}

// Works bit by bit, so each mask lane must be all ones or all zeros; anything else would mix bits
// of both inputs. It does the job of blendv, which SSE2 lacks.
inline __m128i Select(__m128i mask, __m128i yes, __m128i no)
{
    return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
}

// Vector form for four pixels, alpha per 16-bit lane given by `alpha_of(px16)`.
template <class AlphaOf> inline __m128i BlendPixels4(__m128i s, __m128i d, AlphaOf alpha_of)
{
    // Four pixels widened to 16 bits need two registers, so pixels 0-1 and 2-3 are blended apart,
    // each half asking `alpha_of` for its own alphas. The pack restores the order and cannot
    // saturate, because Blend16 leaves at most 255 in a lane.
    const __m128i zero = _mm_setzero_si128();
    const __m128i slo = _mm_unpacklo_epi8(s, zero), shi = _mm_unpackhi_epi8(s, zero);
    const __m128i dlo = _mm_unpacklo_epi8(d, zero), dhi = _mm_unpackhi_epi8(d, zero);
    return _mm_packus_epi16(Blend16(slo, dlo, alpha_of(slo)), Blend16(shi, dhi, alpha_of(shi)));
}

template <class AlphaOf>
ALBARIX_SSE41 inline __m128i BlendPixels4Sse41(__m128i s, __m128i d, AlphaOf alpha_of)
{
    // cvtepu8 widens just the low eight bytes, so the upper half is shifted down first. The result
    // is the same as that of BlendPixels4.
    const __m128i slo = _mm_cvtepu8_epi16(s), shi = _mm_cvtepu8_epi16(_mm_srli_si128(s, 8));
    const __m128i dlo = _mm_cvtepu8_epi16(d), dhi = _mm_cvtepu8_epi16(_mm_srli_si128(d, 8));
    return _mm_packus_epi16(Blend16(slo, dlo, alpha_of(slo)), Blend16(shi, dhi, alpha_of(shi)));
}

inline int Mask4(__m128i m)
{
    // Gathers the top bit of each 32-bit lane. Callers pass compare results, so 0xF means that all
    // four pixels met the condition.
    return _mm_movemask_ps(_mm_castsi128_ps(m));
}

// Pixels i and i+1 the way the pair-wise members treat a pair (no copy in the master form).
inline void BlendPairTail(const u8* s, u8* d)
{
    const u32 s0 = Load32(s), s1 = Load32(s + 4);
    const u32 a0 = s0 >> 24, a1 = s1 >> 24;
    // One opaque pixel is not enough for the copy. Its partner's alpha sends both through the
    // formula, where an opaque 255 over 0 becomes 254; the vector loops of the pair-wise members
    // do the same.
    if (a0 == 255 && a1 == 255) {
        std::memcpy(d, s, 8);
        return;
    }
    Store32(d, VecBlendWord(s0, Load32(d), a0));
    Store32(d + 4, VecBlendWord(s1, Load32(d + 4), a1));
}

inline void BlendPairMasterTail(const u8* s, u8* d, u32 master)
{
    for (int k = 0; k < 2; ++k) {
        const u32 sp = Load32(s + 4 * k);
        // The scaled alpha matches MasterAlpha, so a pixel gets the same bytes here as in a group
        // of four. With master at most 255, a source alpha of 0 scales to 0 and the formula stores
        // the old pixel again.
        Store32(d + 4 * k, VecBlendWord(sp, Load32(d + 4 * k), (master * ((sp >> 24) + 1)) >> 8));
    }
}

// The pixels after the last group of four: one more pair, then an odd last pixel alone.
inline void FinishPairs(const u8* s, u8* d, int i, int count)
{
    // The caller leaves i at a multiple of four, so at most three pixels remain: none, one, a
    // pair, or a pair and one. Pairs thus keep starting at even indexes, as in the vector loop.
    if (i + 2 <= count) {
        BlendPairTail(s + 4 * i, d + 4 * i);
        i += 2;
    }
    if (i < count)
        BlendPixelMmx(s + 4 * i, d + 4 * i);
}

inline void FinishPairsMaster(const u8* s, u8* d, int i, int count, u32 master)
{
    if (i + 2 <= count) {
        BlendPairMasterTail(s + 4 * i, d + 4 * i, master);
        i += 2;
    }
    // The last pixel of an odd line has no partner, so it follows the per-pixel rule, which copies
    // it when the scaled product reaches 65280.
    if (i < count)
        BlendPixelMasterMmx(s + 4 * i, d + 4 * i, master);
}

// Master-scaled alpha per 16-bit lane: (master * (a + 1)) >> 8.
struct MasterAlpha {
    // The master value repeated in all eight 16-bit lanes. It must not exceed 255: 255 * 256 =
    // 65280 still fits a lane, while 256 * 256 would wrap to 0.
    __m128i m;
    __m128i operator()(__m128i px16) const
    {
        return _mm_srli_epi16(
            _mm_mullo_epi16(_mm_add_epi16(SpreadAlpha(px16), _mm_set1_epi16(1)), m), 8);
    }
};

inline __m128i SpreadAlphaFn(__m128i px16)
{
    return SpreadAlpha(px16);
}

// Per pixel (32-bit lane): master * (a + 1) >= 65280, the copy test of the per-pixel member.
inline __m128i MasterCopyMask(__m128i s, __m128i master32)
{
    // Both factors have empty upper halves, so the 16-bit multiply leaves a non-negative product
    // in each 32-bit lane and the signed compare is valid. For master up to 255 the limit is
    // reached only by master 255 with alpha 255: 255 * 256 = 65280.
    const __m128i a1 = _mm_add_epi32(_mm_srli_epi32(s, 24), _mm_set1_epi32(1));
    return _mm_cmpgt_epi32(_mm_mullo_epi16(a1, master32), _mm_set1_epi32(65279));
}

} // namespace

// ---- fills ----

void Fill32Sse2(void* dst, int count, u32 value)
{
    u8* d = static_cast<u8*>(dst);
    const __m128i v = _mm_set1_epi32(int(value));
    int i = 0;
    for (; i + 4 <= count; i += 4)
        StoreU(d + 4 * i, v);
    for (; i < count; ++i)
        Store32(d + 4 * i, value);
}

// Writes the low three bytes of `value`, lowest first; its top byte is ignored.
void Fill24Sse2(void* dst, int count, u32 value)
{
    u8* d = static_cast<u8*>(dst);
    // 48 bytes is the shortest run that holds both whole 3-byte pixels and whole 16-byte
    // registers. The three stores therefore write sixteen pixels, and the next round starts on a
    // pixel boundary again.
    u8 pattern[48];
    for (int k = 0; k < 16; ++k) {
        pattern[3 * k] = u8(value);
        pattern[3 * k + 1] = u8(value >> 8);
        pattern[3 * k + 2] = u8(value >> 16);
    }
    const __m128i p0 = LoadU(pattern), p1 = LoadU(pattern + 16), p2 = LoadU(pattern + 32);
    int i = 0;
    for (; i + 16 <= count; i += 16) {
        StoreU(d + 3 * i, p0);
        StoreU(d + 3 * i + 16, p1);
        StoreU(d + 3 * i + 32, p2);
    }
    // Each remaining pixel starts at a multiple of three bytes, so the first three bytes of the
    // pattern serve for all of them.
    for (; i < count; ++i)
        std::memcpy(d + 3 * i, pattern, 3);
}

void Fill16Sse2(void* dst, int count, u32 value)
{
    u8* d = static_cast<u8*>(dst);
    const std::uint16_t v16 = std::uint16_t(value);
    const __m128i v = _mm_set1_epi16(short(v16));
    int i = 0;
    for (; i + 8 <= count; i += 8)
        StoreU(d + 2 * i, v);
    for (; i < count; ++i)
        std::memcpy(d + 2 * i, &v16, 2);
}

// ---- constant blends ----

void BlendBytesConstVec16(const void* src, void* dst, int count, int alpha)
{
    if (alpha == 0 || count <= 0)
        return;
    const u8* s = static_cast<const u8*>(src);
    u8* d = static_cast<u8*>(dst);
    // The formula would turn 255 over 0 into 254, so full alpha is a plain copy; memmove allows
    // the two lines to overlap.
    if (alpha >= 255) {
        std::memmove(d, s, count);
        return;
    }
    const __m128i a = _mm_set1_epi16(short(alpha)), zero = _mm_setzero_si128();
    int i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m128i sv = LoadU(s + i), dv = LoadU(d + i);
        const __m128i lo = Blend16(_mm_unpacklo_epi8(sv, zero), _mm_unpacklo_epi8(dv, zero), a);
        const __m128i hi = Blend16(_mm_unpackhi_epi8(sv, zero), _mm_unpackhi_epi8(dv, zero), a);
        StoreU(d + i, _mm_packus_epi16(lo, hi));
    }
    // The tail uses the reference form, which rounds the two products separately: s = 0, d = 200,
    // alpha = 100 gives 121 here but 122 in the loop above. The group width is therefore part of
    // the result, and widening or narrowing the loop changes output bytes.
    for (; i < count; ++i)
        d[i] = RefBlend(s[i], d[i], u32(alpha));
}

void BlendBytesConstVec8(const void* src, void* dst, int count, int alpha)
{
    if (alpha == 0 || count <= 0)
        return;
    const u8* s = static_cast<const u8*>(src);
    u8* d = static_cast<u8*>(dst);
    if (alpha >= 255) {
        std::memmove(d, s, count);
        return;
    }
    const __m128i a = _mm_set1_epi16(short(alpha)), zero = _mm_setzero_si128();
    int i = 0;
    // Groups of eight keep the vector form for more of the line than BlendBytesConstVec16 does.
    // With count = 24 all bytes are blended by vectors here, while the 16-byte member leaves the
    // last eight to RefBlend.
    for (; i + 8 <= count; i += 8) {
        // The half-register load and store touch exactly eight bytes, so nothing past the group is
        // read or written.
        const __m128i sv = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s + i));
        const __m128i dv = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(d + i));
        const __m128i r = Blend16(_mm_unpacklo_epi8(sv, zero), _mm_unpacklo_epi8(dv, zero), a);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(d + i), _mm_packus_epi16(r, r));
    }
    for (; i < count; ++i)
        d[i] = RefBlend(s[i], d[i], u32(alpha));
}

// Blends all four bytes of a pixel, its alpha byte included, with one constant. Alpha 255 has no
// copy shortcut here, so 255 over 0 gives 254.
void BlendLineConstVec(const void* src, void* dst, int count, int alpha)
{
    if (count <= 0 || alpha == 0)
        return;
    const u8* s = static_cast<const u8*>(src);
    u8* d = static_cast<u8*>(dst);
    const __m128i a = _mm_set1_epi16(short(alpha));
    int i = 0;
    for (; i + 4 <= count; i += 4)
        StoreU(d + 4 * i,
            BlendPixels4(LoadU(s + 4 * i), LoadU(d + 4 * i), [a](__m128i) { return a; }));
    // VecBlendWord is the same formula as the loop's, so a pixel's result does not depend on its
    // place in the line.
    for (; i < count; ++i)
        Store32(d + 4 * i, VecBlendWord(Load32(s + 4 * i), Load32(d + 4 * i), u32(alpha)));
}

// ---- blends by the pixels' own alpha ----

void BlendLineAlphaMmx(const void* src, void* dst, int count)
{
    const u8* s = static_cast<const u8*>(src);
    u8* d = static_cast<u8*>(dst);
    const __m128i zero = _mm_setzero_si128(), opaque = _mm_set1_epi32(255);
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128i sv = LoadU(s + 4 * i);
        const __m128i alpha = _mm_srli_epi32(sv, 24);
        const __m128i is255 = _mm_cmpeq_epi32(alpha, opaque);
        // With all four alphas 0 the formula would return the destination unchanged, so both the
        // load and the store are saved.
        if (Mask4(_mm_cmpeq_epi32(alpha, zero)) == 0xF)
            continue;
        if (Mask4(is255) == 0xF) {
            StoreU(d + 4 * i, sv);
            continue;
        }
        const __m128i v = BlendPixels4(sv, LoadU(d + 4 * i), SpreadAlphaFn);
        // In a mixed group the opaque pixels are taken from the source, each on its own, since the
        // formula can miss by one. That is the rule of BlendPixelMmx, so loop and tail agree.
        StoreU(d + 4 * i, Select(is255, sv, v));
    }
    for (; i < count; ++i)
        BlendPixelMmx(s + 4 * i, d + 4 * i);
}

// Pairs of pixels: copied when both are opaque, otherwise both blended in the vector form.
void BlendLineAlphaSse2(const void* src, void* dst, int count)
{
    const u8* s = static_cast<const u8*>(src);
    u8* d = static_cast<u8*>(dst);
    const __m128i zero = _mm_setzero_si128(), opaque = _mm_set1_epi32(255);
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128i sv = LoadU(s + 4 * i);
        const __m128i alpha = _mm_srli_epi32(sv, 24);
        const __m128i is255 = _mm_cmpeq_epi32(alpha, opaque);
        if (Mask4(_mm_cmpeq_epi32(alpha, zero)) == 0xF)
            continue;
        if (Mask4(is255) == 0xF) {
            StoreU(d + 4 * i, sv);
            continue;
        }
        // The shuffle swaps the neighbours within each pair, and the AND keeps a lane only if its
        // partner is opaque too. Alphas 255, 255, 255, 128 give the mask 1, 1, 0, 0: the third
        // pixel is blended although it is opaque.
        const __m128i pair255
            = _mm_and_si128(is255, _mm_shuffle_epi32(is255, _MM_SHUFFLE(2, 3, 0, 1)));
        const __m128i v = BlendPixels4(sv, LoadU(d + 4 * i), SpreadAlphaFn);
        StoreU(d + 4 * i, Select(pair255, sv, v));
    }
    FinishPairs(s, d, i, count);
}

// Gives the same bytes as BlendLineAlphaSse2; only the zero test, the widening and the final
// selection use newer instructions.
ALBARIX_SSE41 void BlendLineAlphaSse41(const void* src, void* dst, int count)
{
    const u8* s = static_cast<const u8*>(src);
    u8* d = static_cast<u8*>(dst);
    const __m128i opaque = _mm_set1_epi32(255);
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128i sv = LoadU(s + 4 * i);
        const __m128i alpha = _mm_srli_epi32(sv, 24);
        if (_mm_testz_si128(alpha, alpha))
            continue;
        const __m128i is255 = _mm_cmpeq_epi32(alpha, opaque);
        if (Mask4(is255) == 0xF) {
            StoreU(d + 4 * i, sv);
            continue;
        }
        const __m128i pair255
            = _mm_and_si128(is255, _mm_shuffle_epi32(is255, _MM_SHUFFLE(2, 3, 0, 1)));
        const __m128i v = BlendPixels4Sse41(sv, LoadU(d + 4 * i), SpreadAlphaFn);
        // blendv takes the value for clear mask bytes first, the opposite order to Select.
        StoreU(d + 4 * i, _mm_blendv_epi8(v, sv, pair255));
    }
    FinishPairs(s, d, i, count);
}

// The per-pixel rule with a master alpha: each pixel is copied, blended or left on its own,
// whatever its neighbours hold.
void BlendLineAlphaMasterMmx(const void* src, void* dst, int count, int master)
{
    const u8* s = static_cast<const u8*>(src);
    u8* d = static_cast<u8*>(dst);
    const MasterAlpha scaled { _mm_set1_epi16(short(master)) };
    const __m128i master32 = _mm_set1_epi32(master), zero = _mm_setzero_si128();
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128i sv = LoadU(s + 4 * i);
        if (Mask4(_mm_cmpeq_epi32(_mm_srli_epi32(sv, 24), zero)) == 0xF)
            continue;
        // MasterCopyMask repeats the limit of 65280 used by BlendPixelMasterMmx, so the tail and
        // the groups copy the same pixels.
        const __m128i copy = MasterCopyMask(sv, master32);
        const __m128i v = BlendPixels4(sv, LoadU(d + 4 * i), scaled);
        StoreU(d + 4 * i, Select(copy, sv, v));
    }
    for (; i < count; ++i)
        BlendPixelMasterMmx(s + 4 * i, d + 4 * i, u32(master));
}

// Pairs: left when both alphas are 0, otherwise both blended with the scaled alpha (no copy).
void BlendLineAlphaMasterSse2(const void* src, void* dst, int count, int master)
{
    const u8* s = static_cast<const u8*>(src);
    u8* d = static_cast<u8*>(dst);
    const MasterAlpha scaled { _mm_set1_epi16(short(master)) };
    const __m128i zero = _mm_setzero_si128();
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128i sv = LoadU(s + 4 * i);
        if (Mask4(_mm_cmpeq_epi32(_mm_srli_epi32(sv, 24), zero)) == 0xF)
            continue;
        // Without a copy step, master 255 over an opaque source still goes through the formula:
        // 255 over 0 is stored as 254, where BlendLineAlphaMasterMmx stores 255.
        StoreU(d + 4 * i, BlendPixels4(sv, LoadU(d + 4 * i), scaled));
    }
    FinishPairsMaster(s, d, i, count, u32(master));
}

ALBARIX_SSE41 void BlendLineAlphaMasterSse41(const void* src, void* dst, int count, int master)
{
    const u8* s = static_cast<const u8*>(src);
    u8* d = static_cast<u8*>(dst);
    const MasterAlpha scaled { _mm_set1_epi16(short(master)) };
    const __m128i alpha_bytes = _mm_set1_epi32(int(0xFF000000u));
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128i sv = LoadU(s + 4 * i);
        // testz masks out the colour bytes itself, so the alphas need no shift before the test.
        if (_mm_testz_si128(sv, alpha_bytes))
            continue;
        StoreU(d + 4 * i, BlendPixels4Sse41(sv, LoadU(d + 4 * i), scaled));
    }
    FinishPairsMaster(s, d, i, count, u32(master));
}

// Multiplies each alpha by the master and keeps the colour bytes. There is no + 1 as in
// MasterAlpha: master 255 turns alpha 255 into 65025 >> 8 = 254, and master 256 leaves it at 255.
void ScaleAlphaLineInt(const void* src, void* dst, int count, int master)
{
    const u8* s = static_cast<const u8*>(src);
    u8* d = static_cast<u8*>(dst);
    const __m128i m = _mm_set1_epi32(master), colour = _mm_set1_epi32(0x00FFFFFF);
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128i sv = LoadU(s + 4 * i);
        const __m128i p = _mm_mullo_epi16(_mm_srli_epi32(sv, 24), m);
        // Shifting right by 8 and then left by 24 drops the fraction and puts the new alpha in
        // byte 3, ready for the OR.
        const __m128i a = _mm_slli_epi32(_mm_srli_epi32(p, 8), 24);
        StoreU(d + 4 * i, _mm_or_si128(_mm_and_si128(sv, colour), a));
    }
    for (; i < count; ++i) {
        const u32 px = Load32(s + 4 * i);
        // The 0xFFFF mask cuts the product to 16 bits, as the lanes of the vector loop do.
        const u32 a = ((u32(master) * (px >> 24)) & 0xFFFF) >> 8;
        Store32(d + 4 * i, (px & 0x00FFFFFFu) | (a << 24));
    }
}

// ---- plane blends ----

namespace {

// Groups of `Group` samples from the line start get the formula (a group of zero alphas is
// left, which the formula does too); the samples after the last whole group are done as the
// reference member does them.
template <int Group, class AlphaOf, class Tail>
void BlendPlaneGroups(const u8* s, u8* d, const u8* a, int count, AlphaOf alpha_of, Tail tail)
{
    // A count of 0 or less gives no groups, and the reference tails then do nothing either. For
    // count = 23, groups of 4 cover 20 samples and groups of 8 cover 16; the rest goes to `tail`.
    // This split shows in the output: alpha 255 is blended inside a group but copied exactly in
    // the tail.
    const int grouped = count > 0 ? count - count % Group : 0;
    const __m128i zero = _mm_setzero_si128();
    int i = 0;
    for (; i + 16 <= grouped; i += 16) {
        const __m128i av = LoadU(a + i);
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(av, zero)) == 0xFFFF)
            continue;
        const __m128i sv = LoadU(s + i), dv = LoadU(d + i);
        const __m128i lo = Blend16(_mm_unpacklo_epi8(sv, zero), _mm_unpacklo_epi8(dv, zero),
            alpha_of(_mm_unpacklo_epi8(av, zero)));
        const __m128i hi = Blend16(_mm_unpackhi_epi8(sv, zero), _mm_unpackhi_epi8(dv, zero),
            alpha_of(_mm_unpackhi_epi8(av, zero)));
        StoreU(d + i, _mm_packus_epi16(lo, hi));
    }
    for (; i + 8 <= grouped; i += 8) {
        const __m128i av = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(a + i));
        const __m128i sv = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s + i));
        const __m128i dv = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(d + i));
        const __m128i r = Blend16(_mm_unpacklo_epi8(sv, zero), _mm_unpacklo_epi8(dv, zero),
            alpha_of(_mm_unpacklo_epi8(av, zero)));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(d + i), _mm_packus_epi16(r, r));
    }
    // Runs for groups of 4 alone, where four samples can be left; with groups of 8 the loops above
    // already reach `grouped`.
    for (; i < grouped; ++i) {
        // The sample's alpha goes through the same functor as the vectors, and lane 0 is taken
        // out. cvtsi128 returns two lanes at once, hence the mask.
        const u32 a16 = u32(_mm_cvtsi128_si32(alpha_of(_mm_set1_epi16(a[i])))) & 0xFFFF;
        d[i] = VecBlend(s[i], d[i], a16);
    }
    tail(s + grouped, d + grouped, a + grouped, count - grouped);
}

struct PlaneMasterAlpha {
    __m128i m1; // master + 1
    // Scales as a * (master + 1), while the tail in BlendPlaneMasterRef uses master * (a + 1). The
    // roundings can differ: a = 1, master = 128 gives 129 >> 8 = 0 here and 256 >> 8 = 1 there.
    // Master 255 makes the factor 256, which returns a unchanged.
    __m128i operator()(__m128i a16) const { return _mm_srli_epi16(_mm_mullo_epi16(a16, m1), 8); }
};

} // namespace

void BlendPlaneAlphaVec4(const void* src, void* dst, int count, const void* alpha_line)
{
    // The plane's alphas arrive already widened to one per lane, so the functor hands them back as
    // they are.
    BlendPlaneGroups<4>(
        static_cast<const u8*>(src), static_cast<u8*>(dst), static_cast<const u8*>(alpha_line),
        count, [](__m128i a) { return a; }, BlendPlaneRef);
}

void BlendPlaneAlphaVec8(const void* src, void* dst, int count, const void* alpha_line)
{
    BlendPlaneGroups<8>(
        static_cast<const u8*>(src), static_cast<u8*>(dst), static_cast<const u8*>(alpha_line),
        count, [](__m128i a) { return a; }, BlendPlaneRef);
}

void BlendPlaneAlphaMasterVec4(
    const void* src, void* dst, int count, int master, const void* alpha_line)
{
    BlendPlaneGroups<4>(static_cast<const u8*>(src), static_cast<u8*>(dst),
        static_cast<const u8*>(alpha_line), count,
        PlaneMasterAlpha { _mm_set1_epi16(short(master + 1)) },
        [master](const u8* s, u8* d, const u8* a, int n) {
            // BlendPlaneMasterRef takes the master as a fifth argument; the lambda binds it to fit
            // the four-argument tail.
            BlendPlaneMasterRef(s, d, a, n, u32(master));
        });
}

void BlendPlaneAlphaMasterVec8(
    const void* src, void* dst, int count, int master, const void* alpha_line)
{
    BlendPlaneGroups<8>(static_cast<const u8*>(src), static_cast<u8*>(dst),
        static_cast<const u8*>(alpha_line), count,
        PlaneMasterAlpha { _mm_set1_epi16(short(master + 1)) },
        [master](const u8* s, u8* d, const u8* a, int n) {
            BlendPlaneMasterRef(s, d, a, n, u32(master));
        });
}

// ---- subsampling ----

namespace {

// Accepts (0,0), (0,1), (1,0), (1,1), (2,0) and (2,2). It relies on the callers having masked the
// shifts, as negative values would pass.
inline bool SupportedPair(int xs, int ys)
{
    return (xs <= 1 && ys <= 1) || (xs == 2 && (ys == 0 || ys == 2));
}

// Sum of each horizontal pair of bytes in 16-bit lanes.
inline __m128i PairSums(__m128i v)
{
    // The even bytes are masked and the odd ones shifted down, so each sum is at most 510 and more
    // rows can be added in the same lane.
    const __m128i low = _mm_set1_epi16(0x00FF);
    return _mm_add_epi16(_mm_and_si128(v, low), _mm_srli_epi16(v, 8));
}

ALBARIX_SSSE3 inline __m128i PairSumsSsse3(__m128i v)
{
    // The first operand is read as unsigned and the second as signed, so the samples must come
    // first; swapped, values above 127 would turn negative.
    return _mm_maddubs_epi16(v, _mm_set1_epi8(1));
}

// Floor average of two byte vectors.
inline __m128i AverageDown(__m128i a, __m128i b)
{
    // a + b equals 2*(a & b) + (a ^ b), so halving needs no ninth bit. There is no shift on bytes,
    // and 0x7F clears the bit that comes in from the neighbouring byte. For 1 and 2 the result is
    // 0 + 1 = 1, where the avg instruction would round up to 2.
    const __m128i half = _mm_and_si128(_mm_srli_epi16(_mm_xor_si128(a, b), 1), _mm_set1_epi8(0x7F));
    return _mm_add_epi8(_mm_and_si128(a, b), half);
}

// 16 outputs of a (2, 0) or (2, 2) block from per-chunk pair sums (four chunks of 8 lanes).
inline __m128i QuadsSse2(const __m128i ps[4], int shift)
{
    // madd by ones adds neighbouring pair sums into 32-bit lanes. Sixteen samples of 255 make
    // 4080, and 4080 >> 4 = 255, so neither pack saturates.
    const __m128i ones = _mm_set1_epi16(1);
    __m128i q[4];
    for (int k = 0; k < 4; ++k)
        q[k] = _mm_srli_epi32(_mm_madd_epi16(ps[k], ones), shift);
    return _mm_packus_epi16(_mm_packs_epi32(q[0], q[1]), _mm_packs_epi32(q[2], q[3]));
}

ALBARIX_SSSE3 inline __m128i QuadsSsse3(const __m128i ps[4], int shift)
{
    // hadd adds the neighbours without leaving 16 bits, which the largest sum of 4080 allows, so
    // one pack is enough.
    const __m128i q01 = _mm_srli_epi16(_mm_hadd_epi16(ps[0], ps[1]), shift);
    const __m128i q23 = _mm_srli_epi16(_mm_hadd_epi16(ps[2], ps[3]), shift);
    return _mm_packus_epi16(q01, q23);
}

// Returns the number of outputs written, a multiple of 16 and possibly 0; the caller must finish
// the line from there. Forced inlining puts the body inside the caller, so `pairs` and `quads` can
// use the caller's instruction set.
template <class PairFn, class QuadFn>
__attribute__((always_inline)) inline int SubSampleVectors(
    const u8* s, u8* d, int count, int stride, int xs, int ys, PairFn pairs, QuadFn quads)
{
    int j = 0;
    if (xs == 0 && ys == 1) {
        for (; j + 16 <= count; j += 16)
            StoreU(d + j, AverageDown(LoadU(s + j), LoadU(s + j + stride)));
    } else if (xs == 1) {
        for (; j + 16 <= count; j += 16) {
            const u8* p = s + 2 * j;
            // Sixteen outputs take 32 bytes of each source row, eight outputs from each load.
            __m128i a = pairs(LoadU(p)), b = pairs(LoadU(p + 16));
            if (ys == 1) {
                a = _mm_add_epi16(a, pairs(LoadU(p + stride)));
                b = _mm_add_epi16(b, pairs(LoadU(p + stride + 16)));
            }
            // Two or four samples were added, so the shift is 1 or 2. It truncates: 1 + 2 gives 1.
            StoreU(d + j, _mm_packus_epi16(_mm_srli_epi16(a, 1 + ys), _mm_srli_epi16(b, 1 + ys)));
        }
    } else if (xs == 2) {
        const int rows = 1 << ys;
        for (; j + 16 <= count; j += 16) {
            __m128i ps[4];
            for (int k = 0; k < 4; ++k) {
                const u8* p = s + 4 * j + 16 * k;
                // Each output covers four columns, so sixteen outputs read 64 bytes per row in
                // four chunks. After four rows a lane holds at most 8 * 255 = 2040.
                ps[k] = pairs(LoadU(p));
                for (int r = 1; r < rows; ++r)
                    ps[k] = _mm_add_epi16(ps[k], pairs(LoadU(p + std::ptrdiff_t(r) * stride)));
            }
            StoreU(d + j, quads(ps, 2 + ys));
        }
    }
    return j;
}

} // namespace

void SubSampleMmx(const void* src, void* dst, int count, int stride, int xshift, int yshift)
{
    // Only the low two bits of each shift count, so 4 acts as 0 and 5 as 1. An unsupported pair
    // leaves the destination untouched.
    const int xs = xshift & 3, ys = yshift & 3;
    if (!SupportedPair(xs, ys) || count <= 0)
        return;
    const u8* s = static_cast<const u8*>(src);
    u8* d = static_cast<u8*>(dst);
    if (xs == 0 && ys == 0) {
        std::memmove(d, s, count);
        return;
    }
    const int done = SubSampleVectors(
        s, d, count, stride, xs, ys, [](__m128i v) { return PairSums(v); },
        [](const __m128i* ps, int shift) { return QuadsSse2(ps, shift); });
    // The source advances 1 << xs bytes per output. With xs = 2 and count = 20, `done` is 16 and
    // the integer member takes the last four outputs from source offset 64.
    SubSampleInteger(s + std::size_t(done) * (1u << xs), d + done, count - done, stride, xs, ys);
}

ALBARIX_SSSE3 void SubSampleSsse3(
    const void* src, void* dst, int count, int stride, int xshift, int yshift)
{
    const int xs = xshift & 3, ys = yshift & 3;
    if (!SupportedPair(xs, ys) || count <= 0)
        return;
    const u8* s = static_cast<const u8*>(src);
    u8* d = static_cast<u8*>(dst);
    if (xs == 0 && ys == 0) {
        std::memmove(d, s, count);
        return;
    }
    const int done = SubSampleVectors(
        s, d, count, stride, xs, ys,
        [](__m128i v) __attribute__((target("ssse3"))) { return PairSumsSsse3(v); },
        [](const __m128i* ps, int shift)
            __attribute__((target("ssse3"))) { return QuadsSsse3(ps, shift); });
    SubSampleInteger(s + std::size_t(done) * (1u << xs), d + done, count - done, stride, xs, ys);
}

} // namespace lines

#endif // ALBARIX_LINE_SIMD
