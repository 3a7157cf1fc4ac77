// The line filters of the separable resampler. The height pass combines the source lines named by
// one cluster of a height bank into one intermediate line of 16-bit signed samples (on the 8-bit
// scale, not clamped); the width pass resamples that line into a destination line through a
// width bank and clamps. Members exist for 8-bit planes, 24-bit and 32-bit packed pixels (C = 1,
// 3, 4 samples a pixel, all filtered alike), one per processor level in tables of
// kDispatchSlots members (see U_CpuFeatures.h).
//
// What a slot gives, exactly (S = the sum of sample x weight over the cluster's taps):
//   slot 1 and 2: S in 32 bits, V = S >> 6 (arithmetic), clamped to ClipL..ClipH;
//   vector slots: S, the rounding term R and the shift in 16-bit lanes that wrap; the width
//   members for 24- and 32-bit pixels saturate to 0..255 without reading ClipL and ClipH.
//   R is 32 in HFilterLine8 slots 10-12, in VFilterLine24, HFilterLine32 and VFilterLine32
//   slots 3-6, and 0 everywhere else.
// Width banks hold n outputs per descriptor: VFilterLine8 n = 1 / 4 / 8 for slots 1-2 / 3-6 /
// 7-12, VFilterLine24 and VFilterLine32 n = 1 for slots 1-6 and 2 for slots 7-12. Height
// clusters have one lane whose positions are byte offsets from Src.
//
// Requirements on the caller: weights within -256..256, every lane at least one tap, width
// positions inside the intermediate line, bounds within 0..255. Nothing is written outside the
// Width x C samples of the destination; lines may start at any address.
#pragma once

#include "U_CpuFeatures.h"
#include "U_TeskKernels.h"

#include <cstdint>

// (Src, Dst, Width, ClusterH): Width pixels of the intermediate line from the cluster's lines.
using THLineProc = void (*)(
    const std::uint8_t* src, std::int16_t* dst, int width, const TFilterDescriptor* cluster_h);
// (Src, Dst, Width, ClusterW, ClipL, ClipH): Width destination pixels; ClusterW is the first
// descriptor of the width bank (not read by the clamp-only copies).
using TVLineProc = void (*)(const std::int16_t* src, std::uint8_t* dst, int width,
    const TFilterDescriptor* cluster_w, int clip_l, int clip_h);

extern const THLineProc (&HFilterLine8)[kDispatchSlots];
extern const TVLineProc (&VFilterLine8)[kDispatchSlots];
extern const TVLineProc (&VClampLine8)[kDispatchSlots];
extern const THLineProc (&HFilterLine24)[kDispatchSlots];
extern const TVLineProc (&VFilterLine24)[kDispatchSlots];
extern const TVLineProc (&VClampLine24)[kDispatchSlots];
extern const THLineProc (&HFilterLine32)[kDispatchSlots];
extern const TVLineProc (&VFilterLine32)[kDispatchSlots];
extern const TVLineProc (&VClampLine32)[kDispatchSlots];

// Outputs per width-bank descriptor that a slot's width member expects (C = 1, 3 or 4).
int WidthLanes(int samples_per_pixel, int slot);

// 513 entries of four 16-bit lanes for the values -256..256 in order; WeightLanes points at the
// entry for 0. Built by InitLineFilters.
const std::uint64_t* WeightLanesTable();
const std::uint64_t* WeightLanes();

// Fills the tables (slot 0 for this processor, or slot 1 when portable routines are forced)
// and builds the lane table. Runs once at start-up (AlbarixInit) after InitCpuFeatures; the
// tables are read-only views for everyone else.
void InitLineFilters();
// Releases the lane table (AlbarixDone, after the last picture was scaled).
void DoneLineFilters();
