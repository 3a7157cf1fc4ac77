/*
 * Holds the tables through which the resampler reaches its line filters and decides which
 * implementation each processor slot runs. Thin templates turn pixel counts into sample counts, so
 * that shared scalar and vector members fit the table signatures. InitLineFilters swaps in AVX2
 * members where the processor has them, then settles slot 0 and builds the weight lane block,
 * which DoneLineFilters frees. Callers read the tables through const references and ask WidthLanes
 * how to lay out the width bank a slot's member will walk.
 */
#include "U_TeskResamplersLowLevel.h"

#include "U_TeskResamplersLowLevel_simd.h"

#include <cstdlib>
#include <cstring>
#include <new>

using namespace lines;

namespace {

using u8 = std::uint8_t;
using i16 = std::int16_t;

// ---- members written in scalar code: slots 1 and 2, and the vector slots' members whose
// lanes, rounding and wrap the scalar form gives exactly ----

template <int C, bool Wrap, int R>
void HFilterScalarT(const u8* src, i16* dst, int width, const TFilterDescriptor* cluster)
{
    // Channels are filtered alike and cluster positions are line offsets, so the line is handled
    // as plain samples: 10 pixels at C = 3 become 30.
    HFilterScalar<Wrap, R>(src, dst, width * C, cluster);
}

// The ignored descriptor gives the clamp-only copy the TVLineProc signature, so it can stand in
// for a width filter when the width is unchanged.
template <int C>
void ClampScalarT(const i16* src, u8* dst, int width, const TFilterDescriptor*, int l, int h)
{
    ClampScalar(src, dst, width * C, l, h);
}

#ifdef ALBARIX_LINE_SIMD
template <int C, void (*Member)(const u8*, i16*, int, const TFilterDescriptor*)>
void HFilterVecT(const u8* src, i16* dst, int width, const TFilterDescriptor* cluster)
{
    Member(src, dst, width * C, cluster);
}

template <int C>
void ClampSse2T(const i16* src, u8* dst, int width, const TFilterDescriptor*, int l, int h)
{
    ClampSse2(src, dst, width * C, l, h);
}

// The AVX2 forms of the height members, for the slots whose results they match.
template <int C, void (*Member)(const u8*, i16*, int, const TFilterDescriptor*)>
void HFilterAvx2Choice(THLineProc (&table)[kDispatchSlots], int from, int to)
{
    for (int s = from; s <= to; ++s)
        table[s] = HFilterVecT<C, Member>;
}
#endif

// Zero-filled block: 513 entries of 8 bytes, the rest of its 4112 bytes left zero.
constexpr std::size_t kLaneBlockBytes = 4112;
std::uint64_t* gLaneBlock = nullptr; // written by InitLineFilters only

} // namespace

// Slot 0 starts as the slot 2 member, so a call before InitLineFilters still finds a scalar
// routine. Arguments with template commas need their own parentheses, or the preprocessor would
// split them.
#define ALBARIX_FILTER_SLOTS(s1, s2, s3to6, s7to9, s10to12)                                        \
    {                                                                                              \
        s2, s1, s2, s3to6, s3to6, s3to6, s3to6, s7to9, s7to9, s7to9, s10to12, s10to12, s10to12     \
    }

namespace {

// The tables themselves: written by InitLineFilters during start-up, before any imaging thread
// exists; afterwards only read, through the views below.
#ifdef ALBARIX_LINE_SIMD
THLineProc gHFilterLine8[kDispatchSlots] = ALBARIX_FILTER_SLOTS((HFilterScalarT<1, false, 0>),
    (HFilterScalarT<1, false, 0>), (HFilterVecT<1, HFilterSse2R0>), (HFilterVecT<1, HFilterSse2R0>),
    (HFilterVecT<1, HFilterSse41R32>));
// Slots 3-6 stay scalar because VFilter8Sse2 steps through descriptors of eight outputs, while
// these slots use banks of four.
TVLineProc gVFilterLine8[kDispatchSlots]
    = ALBARIX_FILTER_SLOTS((VFilterScalar<1, false, 0, false>), (VFilterScalar<1, false, 0, false>),
        (VFilterScalar<1, true, 0, false>), VFilter8Sse2, VFilter8Sse2);
TVLineProc gVClampLine8[kDispatchSlots] = ALBARIX_FILTER_SLOTS(
    ClampScalarT<1>, ClampScalarT<1>, ClampSse2T<1>, ClampSse2T<1>, ClampSse2T<1>);
THLineProc gHFilterLine24[kDispatchSlots] = ALBARIX_FILTER_SLOTS((HFilterScalarT<3, false, 0>),
    (HFilterScalarT<3, false, 0>), (HFilterVecT<3, HFilterSse2R0>), (HFilterVecT<3, HFilterSse2R0>),
    (HFilterVecT<3, HFilterSse2R0>));
TVLineProc gVFilterLine24[kDispatchSlots]
    = ALBARIX_FILTER_SLOTS((VFilterScalar<3, false, 0, false>), (VFilterScalar<3, false, 0, false>),
        (VFilterScalar<3, true, 32, true>), VFilter24Sse2, VFilter24Sse2);
// A 24-bit picture scaled only along its height still needs its clamp-only copy.
TVLineProc gVClampLine24[kDispatchSlots] = ALBARIX_FILTER_SLOTS(
    ClampScalarT<3>, ClampScalarT<3>, ClampSse2T<3>, ClampSse2T<3>, ClampSse2T<3>);
// Slots 3-6 add 32 before the shift by 6: a sum of 96 gives 2 there and 1 in the other slots. A
// replacement member must keep its slot's rounding.
THLineProc gHFilterLine32[kDispatchSlots] = ALBARIX_FILTER_SLOTS((HFilterScalarT<4, false, 0>),
    (HFilterScalarT<4, false, 0>), (HFilterVecT<4, HFilterSse2R32>),
    (HFilterVecT<4, HFilterSse2R0>), (HFilterVecT<4, HFilterSse41R0>));
TVLineProc gVFilterLine32[kDispatchSlots]
    = ALBARIX_FILTER_SLOTS((VFilterScalar<4, false, 0, false>), (VFilterScalar<4, false, 0, false>),
        (VFilterScalar<4, true, 32, true>), VFilter32Sse2, VFilter32Sse2);
TVLineProc gVClampLine32[kDispatchSlots] = ALBARIX_FILTER_SLOTS(
    ClampScalarT<4>, ClampScalarT<4>, ClampSse2T<4>, ClampSse2T<4>, ClampSse2T<4>);
#else
// Without vector members every slot runs the scalar form of its own results.
THLineProc gHFilterLine8[kDispatchSlots]
    = ALBARIX_FILTER_SLOTS((HFilterScalarT<1, false, 0>), (HFilterScalarT<1, false, 0>),
        (HFilterScalarT<1, true, 0>), (HFilterScalarT<1, true, 0>), (HFilterScalarT<1, true, 32>));
// With Wrap true the sum is cut to 16 bits as in a vector lane: 40000 becomes -25536, shifts to
// -399 and clamps to clip_l, while slots 1 and 2 get 625 and clamp to clip_h.
TVLineProc gVFilterLine8[kDispatchSlots] = ALBARIX_FILTER_SLOTS((VFilterScalar<1, false, 0, false>),
    (VFilterScalar<1, false, 0, false>), (VFilterScalar<1, true, 0, false>),
    (VFilterScalar<1, true, 0, false>), (VFilterScalar<1, true, 0, false>));
TVLineProc gVClampLine8[kDispatchSlots] = ALBARIX_FILTER_SLOTS(
    ClampScalarT<1>, ClampScalarT<1>, ClampScalarT<1>, ClampScalarT<1>, ClampScalarT<1>);
THLineProc gHFilterLine24[kDispatchSlots]
    = ALBARIX_FILTER_SLOTS((HFilterScalarT<3, false, 0>), (HFilterScalarT<3, false, 0>),
        (HFilterScalarT<3, true, 0>), (HFilterScalarT<3, true, 0>), (HFilterScalarT<3, true, 0>));
TVLineProc gVFilterLine24[kDispatchSlots]
    = ALBARIX_FILTER_SLOTS((VFilterScalar<3, false, 0, false>), (VFilterScalar<3, false, 0, false>),
        (VFilterScalar<3, true, 32, true>), (VFilterScalar<3, true, 0, true>),
        (VFilterScalar<3, true, 0, true>));
TVLineProc gVClampLine24[kDispatchSlots] = ALBARIX_FILTER_SLOTS(
    ClampScalarT<3>, ClampScalarT<3>, ClampScalarT<3>, ClampScalarT<3>, ClampScalarT<3>);
THLineProc gHFilterLine32[kDispatchSlots]
    = ALBARIX_FILTER_SLOTS((HFilterScalarT<4, false, 0>), (HFilterScalarT<4, false, 0>),
        (HFilterScalarT<4, true, 32>), (HFilterScalarT<4, true, 0>), (HFilterScalarT<4, true, 0>));
TVLineProc gVFilterLine32[kDispatchSlots]
    = ALBARIX_FILTER_SLOTS((VFilterScalar<4, false, 0, false>), (VFilterScalar<4, false, 0, false>),
        (VFilterScalar<4, true, 32, true>), (VFilterScalar<4, true, 0, true>),
        (VFilterScalar<4, true, 0, true>));
TVLineProc gVClampLine32[kDispatchSlots] = ALBARIX_FILTER_SLOTS(
    ClampScalarT<4>, ClampScalarT<4>, ClampScalarT<4>, ClampScalarT<4>, ClampScalarT<4>);
#endif

} // namespace

// The const views that every other unit reads.
const THLineProc (&HFilterLine8)[kDispatchSlots] = gHFilterLine8;
// The views refer to the arrays themselves, so entries that InitLineFilters replaces later show
// through them.
const TVLineProc (&VFilterLine8)[kDispatchSlots] = gVFilterLine8;
const TVLineProc (&VClampLine8)[kDispatchSlots] = gVClampLine8;
const THLineProc (&HFilterLine24)[kDispatchSlots] = gHFilterLine24;
const TVLineProc (&VFilterLine24)[kDispatchSlots] = gVFilterLine24;
const TVLineProc (&VClampLine24)[kDispatchSlots] = gVClampLine24;
const THLineProc (&HFilterLine32)[kDispatchSlots] = gHFilterLine32;
const TVLineProc (&VFilterLine32)[kDispatchSlots] = gVFilterLine32;
const TVLineProc (&VClampLine32)[kDispatchSlots] = gVClampLine32;

// Must agree with the tables: the vector width members walk the bank with a fixed stride, so
// another lane count would make them take weights for positions.
int WidthLanes(int samples_per_pixel, int slot)
{
    // Slot 0 is resolved first; otherwise it would pass for a scalar slot and return 1 even when
    // its member expects 8.
    if (slot == 0)
        slot = SelectedDispatchSlot();
    if (slot <= 2)
        return 1;
    // At slot 7 a 20-pixel line takes three descriptors, yielding 8, 8 and 4 pixels.
    if (samples_per_pixel == 1)
        return slot <= 6 ? 4 : 8;
    return slot <= 6 ? 1 : 2;
}

const std::uint64_t* WeightLanesTable()
{
    return gLaneBlock;
}

// Allows signed indexing: WeightLanes()[-3] is entry 253 of the block. The result is null until
// InitLineFilters has run and again after DoneLineFilters.
const std::uint64_t* WeightLanes()
{
    return gLaneBlock ? gLaneBlock + 256 : nullptr;
}

void InitLineFilters()
{
#ifdef ALBARIX_LINE_SIMD
    // The AVX2 members would fault on a processor without these instructions, so they enter the
    // tables only after this check.
    if (HasAvx2()) {
        // Same lanes, rounding and wrap as the members they replace, twice the samples a step.
        HFilterAvx2Choice<1, HFilterAvx2R0>(gHFilterLine8, 3, 9);
        HFilterAvx2Choice<1, HFilterAvx2R32>(gHFilterLine8, 10, 12);
        HFilterAvx2Choice<3, HFilterAvx2R0>(gHFilterLine24, 3, 12);
        HFilterAvx2Choice<4, HFilterAvx2R32>(gHFilterLine32, 3, 6);
        HFilterAvx2Choice<4, HFilterAvx2R0>(gHFilterLine32, 7, 12);
    }
#endif
    // Slot 0 is settled after the AVX2 replacements, so that it can pick them up.
    SelectCpuProc(gHFilterLine8);
    SelectCpuProc(gVFilterLine8);
    SelectCpuProc(gVClampLine8);
    SelectCpuProc(gHFilterLine24);
    SelectCpuProc(gVFilterLine24);
    SelectCpuProc(gVClampLine24);
    SelectCpuProc(gHFilterLine32);
    SelectCpuProc(gVFilterLine32);
    SelectCpuProc(gVClampLine32);
    // A repeated call keeps the existing block, so pointers already handed out stay valid.
    if (gLaneBlock == nullptr) {
        void* block = nullptr;
        if (posix_memalign(&block, 16, kLaneBlockBytes) != 0)
            throw std::bad_alloc();
        std::memset(block, 0, kLaneBlockBytes);
        gLaneBlock = static_cast<std::uint64_t*>(block);
        // The multiplication copies the 16-bit pattern into four lanes: -3 becomes 0xFFFD, then
        // 0xFFFDFFFDFFFDFFFD. Without the cast to 16 bits first, the sign extension would disturb
        // the upper lanes.
        for (int v = -256; v <= 256; ++v)
            gLaneBlock[v + 256] = std::uint64_t(std::uint16_t(v)) * 0x0001000100010001ull;
    }
}

void DoneLineFilters()
{
    std::free(gLaneBlock);
    // Clearing the pointer makes a second call harmless and lets InitLineFilters build the block
    // again.
    gLaneBlock = nullptr;
}
