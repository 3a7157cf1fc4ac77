/*
 * Provides the portable line fills, blends, alpha scaling and subsampling, and the dispatch tables
 * through which callers reach them and the vector members. The tables start with a portable member
 * in slots 0 to 2, so they can be called before any set-up. InitLineRoutines then passes each
 * table to SelectCpuProc to settle slot 0, and fills the shared constant block. Nothing here
 * locks, so that call has to finish before other threads use the tables; callers see them only
 * through const references.
 */
#include "U_LineRoutines.h"

#include "U_LineRoutines_simd.h"

#include <cstring>
#include <stdexcept>

using namespace lines;

namespace {

using u8 = std::uint8_t;
using u32 = std::uint32_t;

// ---- reference members (slots 1 and 2): the truth every other member is held to ----

void Fill32Ref(void* dst, int count, u32 value)
{
    // Goes through byte pointers because a line may start at any address, where a u32 pointer
    // could be misaligned. A count of zero or less writes nothing.
    u8* d = static_cast<u8*>(dst);
    for (int i = 0; i < count; ++i)
        Store32(d + 4 * i, value);
}

void Fill24Ref(void* dst, int count, u32 value)
{
    u8* d = static_cast<u8*>(dst);
    for (int i = 0; i < count; ++i) {
        // The low byte goes first: 0x00112233 is written as 33 22 11, and the top byte of the
        // value is ignored.
        d[3 * i] = u8(value);
        d[3 * i + 1] = u8(value >> 8);
        d[3 * i + 2] = u8(value >> 16);
    }
}

void Fill16Ref(void* dst, int count, u32 value)
{
    u8* d = static_cast<u8*>(dst);
    // Only the low 16 bits are kept. They are stored in the machine's own byte order, and memcpy
    // keeps the store valid at odd addresses.
    const std::uint16_t v = std::uint16_t(value);
    for (int i = 0; i < count; ++i)
        std::memcpy(d + 2 * i, &v, 2);
}

void BlendBytesConstRef(const void* src, void* dst, int count, int alpha)
{
    // Alpha 0 has to return here: the reference form rounds its two halves separately, so it would
    // turn a destination byte of 200 into (255*200 + 128) >> 8 = 199. The count check also keeps a
    // negative count from becoming a huge size in memmove.
    if (alpha == 0 || count <= 0)
        return;
    const u8* s = static_cast<const u8*>(src);
    u8* d = static_cast<u8*>(dst);
    // Opaque is a copy for the same reason: blending a source of 200 at 255 would give 199. Values
    // above 255 count as opaque, and memmove allows the lines to overlap.
    if (alpha >= 255) {
        std::memmove(d, s, count);
        return;
    }
    // Four bytes at a time, then the rest singly: a count of 10 makes two words and leaves bytes 8
    // and 9.
    const int words = count / 4;
    for (int i = 0; i < words; ++i)
        Store32(d + 4 * i, RefBlendWord(Load32(s + 4 * i), Load32(d + 4 * i), u32(alpha)));
    for (int i = words * 4; i < count; ++i)
        d[i] = RefBlend(s[i], d[i], u32(alpha));
}

// alpha_byte: 3 for alpha last, 0 for alpha first.
template <int AlphaByte> void BlendLineAlphaRefT(const void* src, void* dst, int count)
{
    const u8* s = static_cast<const u8*>(src);
    u8* d = static_cast<u8*>(dst);
    for (int i = 0; i < count; ++i, s += 4, d += 4) {
        // The alpha byte weighs the whole word, so the destination's own alpha byte takes part in
        // the blend like a colour byte.
        const u32 a = s[AlphaByte];
        // The two ends skip the arithmetic: 255 copies the pixel exactly and 0 leaves the
        // destination untouched, where the rounding could lower a byte by one.
        if (a == 255)
            std::memcpy(d, s, 4);
        else if (a != 0)
            Store32(d, RefBlendWord(Load32(s), Load32(d), a));
    }
}

void BlendLineConstRef(const void* src, void* dst, int count, int alpha)
{
    // A negative count would turn into an enormous size_t in the memmove below.
    if (count <= 0)
        return;
    const u8* s = static_cast<const u8*>(src);
    u8* d = static_cast<u8*>(dst);
    if (alpha >= 255) {
        // `count` is in pixels here, so the size is four times as many bytes, multiplied as
        // size_t.
        std::memmove(d, s, std::size_t(count) * 4);
        return;
    }
    for (int i = 0; i < count; ++i)
        Store32(d + 4 * i, RefBlendWord(Load32(s + 4 * i), Load32(d + 4 * i), u32(alpha)));
}

void BlendLineAlphaMasterRef(const void* src, void* dst, int count, int master)
{
    const u8* s = static_cast<const u8*>(src);
    u8* d = static_cast<u8*>(dst);
    for (int i = 0; i < count; ++i, s += 4, d += 4) {
        const u32 a = s[3];
        if (a == 0)
            continue;
        // Adding 1 lets either full value pass the other through: a = 255 gives exactly `master`,
        // and master 255 gives back `a` (255 * 128 >> 8 = 127 for a = 127). `master` is expected
        // in 0 to 255.
        const u32 scaled = (u32(master) * (a + 1)) >> 8;
        // Reached only when both the pixel's alpha and `master` are 255, given that range; the
        // pixel is then copied without rounding loss.
        if (scaled == 255)
            std::memcpy(d, s, 4);
        else
            Store32(d, RefBlendWord(Load32(s), Load32(d), scaled));
    }
}

void BlendLineAlphaMasterLsbRef(const void* src, void* dst, int count, int master)
{
    const u8* s = static_cast<const u8*>(src);
    u8* d = static_cast<u8*>(dst);
    for (int i = 0; i < count; ++i, s += 4, d += 4) {
        const u32 a = s[0];
        if (a == 0)
            continue;
        const u32 scaled = (u32(master) * (a + 1)) >> 8;
        // A small master can bring a visible alpha down to nothing: master 2 with a = 100 gives
        // 202 >> 8 = 0. Such a pixel leaves the destination as it is.
        if (scaled == 0)
            continue;
        if (scaled == 255)
            std::memcpy(d, s, 4);
        else
            Store32(d, RefBlendWord(Load32(s), Load32(d), scaled));
    }
}

template <int AlphaByte> void ScaleAlphaLineRefT(const void* src, void* dst, int count, int master)
{
    const u8* s = static_cast<const u8*>(src);
    u8* d = static_cast<u8*>(dst);
    for (int i = 0; i < count; ++i, s += 4, d += 4) {
        // The pixel is held in a local copy before the store, so `src` and `dst` may be the same
        // line. The three colour bytes pass through unchanged; they are not multiplied by the
        // alpha.
        u8 px[4];
        std::memcpy(px, s, 4);
        // Same scaling as in the master blends: master 128 turns alpha 255 into 128, and master
        // 255 leaves every alpha as it was.
        px[AlphaByte] = u8((u32(master) * (px[AlphaByte] + 1u)) >> 8);
        std::memcpy(d, px, 4);
    }
}

// The form without the added 1, used in slots 3 to 12 when there are no vector members; a vector
// build does not refer to it, hence the attribute. It gives lower results than the reference:
// alpha 255 with master 128 becomes 32640 >> 8 = 127, not 128.
[[maybe_unused]] void ScaleAlphaLineIntScalar(const void* src, void* dst, int count, int master)
{
    const u8* s = static_cast<const u8*>(src);
    u8* d = static_cast<u8*>(dst);
    for (int i = 0; i < count; ++i, s += 4, d += 4) {
        u8 px[4];
        std::memcpy(px, s, 4);
        // The mask keeps the product to 16 bits, as a 16-bit multiply lane would.
        px[3] = u8(((u32(master) * px[3]) & 0xFFFF) >> 8);
        std::memcpy(d, px, 4);
    }
}

void BlendPlaneAlphaRef(const void* src, void* dst, int count, const void* alpha_line)
{
    // Adapts the table's signature: the helper wants the alpha line before the count.
    BlendPlaneRef(static_cast<const u8*>(src), static_cast<u8*>(dst),
        static_cast<const u8*>(alpha_line), count);
}

void BlendPlaneAlphaMasterRef(
    const void* src, void* dst, int count, int master, const void* alpha_line)
{
    BlendPlaneMasterRef(static_cast<const u8*>(src), static_cast<u8*>(dst),
        static_cast<const u8*>(alpha_line), count, u32(master));
}

void SubSampleRef(const void* src, void* dst, int count, int stride, int xshift, int yshift)
{
    // An unsupported shift pair is reported before anything is written, so `dst` is unchanged when
    // this throws.
    if (!SubSampleInteger(
            static_cast<const u8*>(src), static_cast<u8*>(dst), count, stride, xshift, yshift))
        throw std::logic_error("unsupported subsample");
}

void SubSampleInt(const void* src, void* dst, int count, int stride, int xshift, int yshift)
{
    // The result is dropped on purpose of the slot's contract: an unsupported pair writes nothing
    // and raises nothing.
    SubSampleInteger(
        static_cast<const u8*>(src), static_cast<u8*>(dst), count, stride, xshift, yshift);
}

// ---- the constant tables of the vector members ----

struct alignas(16) ConstantBlock {
    // Indexed directly by an alpha of 0 to 255.
    std::uint64_t lanes[256];
    // Kept on a 16-byte boundary so that aligned vector loads can read it.
    alignas(16) u8 constants[64];
};
ConstantBlock gConstants; // written by InitLineRoutines only, before any imaging thread

void BuildConstants()
{
    // The multiplication copies `i` into four 16-bit lanes: 0x80 becomes 0x0080008000800080. No
    // lane carries into the next because `i` stays below 65536.
    for (u32 i = 0; i < 256; ++i)
        gConstants.lanes[i] = std::uint64_t(i) * 0x0001000100010001ull;
    std::uint16_t words[32] = {};
    // 128 is half of 256, the rounding term added before a shift right by 8.
    for (int i = 0; i < 8; ++i)
        words[i] = 128;
    // Selects the last byte of each of two neighbouring pixels, the alpha of the alpha-last
    // layouts, when loaded little-endian.
    const std::uint64_t alpha_mask = 0xFF000000FF000000ull;
    const std::uint64_t one_alpha = 0x0001000000000000ull; // 16-bit lanes (0, 0, 0, 1)
    // The offsets are fixed for readers of BlendConstants: 0 holds the 128 lanes, 16 the alpha
    // mask, 24 zeros, 32 and 40 the (0, 0, 0, 1) lanes, and 48 the lanes of 1. Moving one means
    // changing its readers too.
    std::memcpy(gConstants.constants, words, 16);
    std::memcpy(gConstants.constants + 16, &alpha_mask, 8);
    std::memset(gConstants.constants + 24, 0, 8);
    std::memcpy(gConstants.constants + 32, &one_alpha, 8);
    std::memcpy(gConstants.constants + 40, &one_alpha, 8);
    // `words` is reused, so the lanes of 128 must already have been copied out above.
    for (int i = 0; i < 8; ++i)
        words[i] = 1;
    std::memcpy(gConstants.constants + 48, words, 16);
}

} // namespace

namespace lines {

bool SubSampleInteger(const u8* src, u8* dst, int count, int stride, int xshift, int yshift)
{
    // Only the low two bits count: a shift of 4 acts as 0, and -1 acts as 3, which is never
    // supported.
    const int xs = xshift & 3, ys = yshift & 3;
    const bool supported = (xs == 0 && ys <= 1) || (xs == 1 && ys <= 1) || (xs == 2 && ys == 0)
        || (xs == 2 && ys == 2);
    // Tested before the count, so an unsupported pair is reported even for an empty line.
    if (!supported)
        return false;
    if (count <= 0)
        return true;
    const int w = 1 << xs, h = 1 << ys;
    for (int j = 0; j < count; ++j) {
        u32 sum = 0;
        // Blocks lie side by side, `w` source bytes apart, so the source needs `count * w` bytes
        // in each of `h` lines.
        const u8* block = src + std::size_t(j) * w;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                sum += block[std::ptrdiff_t(y) * stride + x];
        // Dividing by the block's w * h samples is a shift: 10, 11, 12 and 14 sum to 47, and 47 >>
        // 2 gives 11, with no rounding up. The largest sum, 16 * 255, is far below the u32 limit.
        dst[j] = u8(sum >> (xs + ys));
    }
    return true;
}

} // namespace lines

// Slot 0 starts as the member that needs no extension; InitLineRoutines chooses.
#ifdef ALBARIX_LINE_SIMD
#define ALBARIX_SLOTS(ref, s3to6, s7to9, s10to12)                                                  \
    {                                                                                              \
        ref, ref, ref, s3to6, s3to6, s3to6, s3to6, s7to9, s7to9, s7to9, s10to12, s10to12, s10to12  \
    }
#else
// The vector names are dropped during expansion, so this build needs no declarations for them. The
// list must keep one entry per dispatch slot, because a missing one would become a null pointer.
#define ALBARIX_SLOTS(ref, s3to6, s7to9, s10to12)                                                  \
    {                                                                                              \
        ref, ref, ref, ref, ref, ref, ref, ref, ref, ref, ref, ref, ref                            \
    }
#endif
// For families without a vector member: slots 3 and up give the reference result here too.
#define ALBARIX_SAME_SLOTS(ref)                                                                    \
    {                                                                                              \
        ref, ref, ref, ref, ref, ref, ref, ref, ref, ref, ref, ref, ref                            \
    }

namespace {

// The tables themselves: slot 0 is written by InitLineRoutines during start-up, before any
// imaging thread exists; afterwards they are only read, through the views below.
TFillLineProc gFill32Line[kDispatchSlots]
    = ALBARIX_SLOTS(Fill32Ref, Fill32Sse2, Fill32Sse2, Fill32Sse2);
TFillLineProc gFill24Line[kDispatchSlots]
    = ALBARIX_SLOTS(Fill24Ref, Fill24Sse2, Fill24Sse2, Fill24Sse2);
TFillLineProc gFill16Line[kDispatchSlots]
    = ALBARIX_SLOTS(Fill16Ref, Fill16Sse2, Fill16Sse2, Fill16Sse2);
// The wider member takes over at slot 7 and stays through slot 12.
TBlendBytesConstProc gBlendBytesConst[kDispatchSlots] = ALBARIX_SLOTS(
    BlendBytesConstRef, BlendBytesConstVec8, BlendBytesConstVec16, BlendBytesConstVec16);
// With vector members, slots 3 to 6 take the Mmx one, 7 to 9 the Sse2 one and 10 to 12 the Sse41
// one.
TBlendLineProc gBlendLineAlpha[kDispatchSlots] = ALBARIX_SLOTS(
    BlendLineAlphaRefT<3>, BlendLineAlphaMmx, BlendLineAlphaSse2, BlendLineAlphaSse41);
TBlendLineProc gBlendLineAlphaLsb[kDispatchSlots] = ALBARIX_SAME_SLOTS(BlendLineAlphaRefT<0>);
TBlendLineParamProc gBlendLineConst[kDispatchSlots]
    = ALBARIX_SLOTS(BlendLineConstRef, BlendLineConstVec, BlendLineConstVec, BlendLineConstVec);
TBlendLineParamProc gBlendLineAlphaMaster[kDispatchSlots] = ALBARIX_SLOTS(BlendLineAlphaMasterRef,
    BlendLineAlphaMasterMmx, BlendLineAlphaMasterSse2, BlendLineAlphaMasterSse41);
TBlendLineParamProc gBlendLineAlphaMasterLsb[kDispatchSlots]
    = ALBARIX_SAME_SLOTS(BlendLineAlphaMasterLsbRef);
#ifdef ALBARIX_LINE_SIMD
TBlendLineParamProc gScaleAlphaLine[kDispatchSlots]
    = ALBARIX_SLOTS(ScaleAlphaLineRefT<3>, ScaleAlphaLineInt, ScaleAlphaLineInt, ScaleAlphaLineInt);
#else
// Written out because ALBARIX_SLOTS would put the reference member everywhere in this build; slots
// 3 to 12 are meant to keep the form without the added 1.
TBlendLineParamProc gScaleAlphaLine[kDispatchSlots] = { ScaleAlphaLineRefT<3>,
    ScaleAlphaLineRefT<3>, ScaleAlphaLineRefT<3>, ScaleAlphaLineIntScalar, ScaleAlphaLineIntScalar,
    ScaleAlphaLineIntScalar, ScaleAlphaLineIntScalar, ScaleAlphaLineIntScalar,
    ScaleAlphaLineIntScalar, ScaleAlphaLineIntScalar, ScaleAlphaLineIntScalar,
    ScaleAlphaLineIntScalar, ScaleAlphaLineIntScalar };
#endif
TBlendLineParamProc gScaleAlphaLineLsb[kDispatchSlots] = ALBARIX_SAME_SLOTS(ScaleAlphaLineRefT<0>);
TBlendPlaneAlphaProc gBlendPlaneAlpha[kDispatchSlots] = ALBARIX_SLOTS(
    BlendPlaneAlphaRef, BlendPlaneAlphaVec4, BlendPlaneAlphaVec8, BlendPlaneAlphaVec8);
TBlendPlaneAlphaMasterProc gBlendPlaneAlphaMaster[kDispatchSlots]
    = ALBARIX_SLOTS(BlendPlaneAlphaMasterRef, BlendPlaneAlphaMasterVec4, BlendPlaneAlphaMasterVec8,
        BlendPlaneAlphaMasterVec8);
#ifdef ALBARIX_LINE_SIMD
// Every x86-64 processor has SSE2, so the members written with it stand in the MMX slots too.
TSubSampleProc gSubSampleLine[kDispatchSlots] = { SubSampleInt, SubSampleRef, SubSampleInt,
    SubSampleMmx, SubSampleMmx, SubSampleMmx, SubSampleMmx, SubSampleMmx, SubSampleMmx,
    SubSampleSsse3, SubSampleSsse3, SubSampleSsse3, SubSampleSsse3 };
#else
// Slot 1 is the only one that throws on an unsupported pair; slot 0 starts with the quiet member.
TSubSampleProc gSubSampleLine[kDispatchSlots] = { SubSampleInt, SubSampleRef, SubSampleInt,
    SubSampleInt, SubSampleInt, SubSampleInt, SubSampleInt, SubSampleInt, SubSampleInt,
    SubSampleInt, SubSampleInt, SubSampleInt, SubSampleInt };
#endif

} // namespace

// The const views that every other unit reads.
const TFillLineProc (&Fill32Line)[kDispatchSlots] = gFill32Line;
// These are references to the same arrays, not copies, so the slot 0 chosen at start-up shows
// through them, while writing through them does not compile.
const TFillLineProc (&Fill24Line)[kDispatchSlots] = gFill24Line;
const TFillLineProc (&Fill16Line)[kDispatchSlots] = gFill16Line;
const TBlendBytesConstProc (&BlendBytesConst)[kDispatchSlots] = gBlendBytesConst;
const TBlendLineProc (&BlendLineAlpha)[kDispatchSlots] = gBlendLineAlpha;
const TBlendLineProc (&BlendLineAlphaLsb)[kDispatchSlots] = gBlendLineAlphaLsb;
const TBlendLineParamProc (&BlendLineConst)[kDispatchSlots] = gBlendLineConst;
const TBlendLineParamProc (&BlendLineAlphaMaster)[kDispatchSlots] = gBlendLineAlphaMaster;
const TBlendLineParamProc (&BlendLineAlphaMasterLsb)[kDispatchSlots] = gBlendLineAlphaMasterLsb;
const TBlendLineParamProc (&ScaleAlphaLine)[kDispatchSlots] = gScaleAlphaLine;
const TBlendLineParamProc (&ScaleAlphaLineLsb)[kDispatchSlots] = gScaleAlphaLineLsb;
const TBlendPlaneAlphaProc (&BlendPlaneAlpha)[kDispatchSlots] = gBlendPlaneAlpha;
const TBlendPlaneAlphaMasterProc (&BlendPlaneAlphaMaster)[kDispatchSlots] = gBlendPlaneAlphaMaster;
const TSubSampleProc (&SubSampleLine)[kDispatchSlots] = gSubSampleLine;

const std::uint64_t* AlphaLanesTable()
{
    // Static storage that callers must not free. It reads as zeros until InitLineRoutines has run.
    return gConstants.lanes;
}

const std::uint8_t* BlendConstants()
{
    return gConstants.constants;
}

void InitLineRoutines()
{
    // A new table needs its own line here; without one, its slot 0 would stay at the starting
    // member whatever the processor offers.
    SelectCpuProc(gFill32Line);
    SelectCpuProc(gFill24Line);
    SelectCpuProc(gFill16Line);
    SelectCpuProc(gBlendBytesConst);
    SelectCpuProc(gBlendLineAlpha);
    SelectCpuProc(gBlendLineAlphaLsb);
    SelectCpuProc(gBlendLineConst);
    SelectCpuProc(gBlendLineAlphaMaster);
    SelectCpuProc(gBlendLineAlphaMasterLsb);
    SelectCpuProc(gScaleAlphaLine);
    SelectCpuProc(gScaleAlphaLineLsb);
    SelectCpuProc(gBlendPlaneAlpha);
    SelectCpuProc(gBlendPlaneAlphaMaster);
    SelectCpuProc(gSubSampleLine);
    // Until this has run the constants are all zero, so a routine that reads them must not be
    // called earlier.
    BuildConstants();
}
