// Pixel-line routines: fills, alpha blends of 32-bit pixel lines and of 8-bit planes, and the
// averaging of sample lines down to chroma resolution. Each family stands in a table of
// kDispatchSlots members (see U_CpuFeatures.h); callers use slot 0 unless they pick a slot.
//
// 32-bit pixels are four bytes with alpha last (byte 3: BGRA, RGBA) or, in the tables ending
// in Lsb, first (byte 0: ARGB, ABGR). Alpha 0 is transparent, 255 opaque. Counts are pixels for
// 32-bit routines and bytes for 8-bit ones. Lines may start at any byte address.
//
// Two blend forms exist for a byte s over d with alpha a; a slot keeps to its form:
//   reference (slots 1 and 2): ((a*s + 128) >> 8) + (((255 - a)*d + 128) >> 8)
//   vector (slots 3 to 12):    (d*256 + (s - d)*a + 128) >> 8
#pragma once

#include "U_CpuFeatures.h"

#include <cstdint>

// (Dst, Count, Value)
using TFillLineProc = void (*)(void* dst, int count, std::uint32_t value);
// (Src, Dst, Count, Alpha): Count bytes
using TBlendBytesConstProc = void (*)(const void* src, void* dst, int count, int alpha);
// (Src, Dst, Count): 32-bit pixels by their own alpha
using TBlendLineProc = void (*)(const void* src, void* dst, int count);
// (Src, Dst, Count, Alpha or Master): 32-bit pixels with one value
using TBlendLineParamProc = void (*)(const void* src, void* dst, int count, int value);
// (Src, Dst, Count, AlphaLine): 8-bit samples
using TBlendPlaneAlphaProc
    = void (*)(const void* src, void* dst, int count, const void* alpha_line);
// (Src, Dst, Count, Master, AlphaLine)
using TBlendPlaneAlphaMasterProc
    = void (*)(const void* src, void* dst, int count, int master, const void* alpha_line);
// (Src, Dst, Count, Stride, XShift, YShift): Count output samples, each the average (truncated)
// of a 2^XShift x 2^YShift block of Src, whose lines are Stride bytes apart. Supported pairs:
// (0,0) (0,1) (1,0) (1,1) (2,0) (2,2), shifts taken modulo 4. Another pair: slot 1 throws
// std::logic_error("unsupported subsample"), the other members write nothing.
using TSubSampleProc
    = void (*)(const void* src, void* dst, int count, int stride, int xshift, int yshift);

// Count 32-bit values = Value.
extern const TFillLineProc (&Fill32Line)[kDispatchSlots];
// Count 3-byte values = the low three bytes of Value, low byte first.
extern const TFillLineProc (&Fill24Line)[kDispatchSlots];
// Count 16-bit values = the low 16 bits of Value.
extern const TFillLineProc (&Fill16Line)[kDispatchSlots];
// Count bytes of Dst blended towards Src with one alpha (0: nothing, 255: copy).
extern const TBlendBytesConstProc (&BlendBytesConst)[kDispatchSlots];
// Pixels of Src over Dst by their alpha (byte 3 / byte 0).
extern const TBlendLineProc (&BlendLineAlpha)[kDispatchSlots];
extern const TBlendLineProc (&BlendLineAlphaLsb)[kDispatchSlots];
// Pixels of Dst blended towards Src with one alpha for all four bytes.
extern const TBlendLineParamProc (&BlendLineConst)[kDispatchSlots];
// As BlendLineAlpha with each alpha scaled by Master.
extern const TBlendLineParamProc (&BlendLineAlphaMaster)[kDispatchSlots];
extern const TBlendLineParamProc (&BlendLineAlphaMasterLsb)[kDispatchSlots];
// Dst = Src with alpha scaled by Master.
extern const TBlendLineParamProc (&ScaleAlphaLine)[kDispatchSlots];
extern const TBlendLineParamProc (&ScaleAlphaLineLsb)[kDispatchSlots];
// 8-bit samples of Src over Dst by the alpha byte at the same index of AlphaLine.
extern const TBlendPlaneAlphaProc (&BlendPlaneAlpha)[kDispatchSlots];
extern const TBlendPlaneAlphaMasterProc (&BlendPlaneAlphaMaster)[kDispatchSlots];
extern const TSubSampleProc (&SubSampleLine)[kDispatchSlots];

// AlphaLanesTable: entry i holds four 16-bit lanes equal to i. BlendConstants (16-byte
// aligned): eight 16-bit lanes of 128, the mask 0xFF000000FF000000, a zero word, two words of
// lanes (0, 0, 0, 1), eight 16-bit lanes of 1. Both are built by InitLineRoutines.
const std::uint64_t* AlphaLanesTable();
const std::uint8_t* BlendConstants();

// Selects slot 0 of every table for InstructionSetLevel (slot 1 when portable routines are
// forced) and builds the constant tables. Runs once at start-up (AlbarixInit) after
// InitCpuFeatures; the tables are read-only views for everyone else. Before it, slot 0 holds
// the member that needs no processor extension.
void InitLineRoutines();
