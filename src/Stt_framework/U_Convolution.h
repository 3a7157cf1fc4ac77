// Integer convolution filters on 32-bit bitmaps: general 3x3, 5x5 and 7x7 kernels with three
// kinds of normalisation, a 3x3 smoothing and a 3x3 sharpening preset, and two distances between
// colours. Every byte of a pixel (blue, green, red, alpha) is filtered alike.
//
// Callers go through the eleven procedure slots below, which ConvolutionInit fills once. Each
// slot holds the portable member unless a vector member gives exactly the same result on every
// input; the sum and shift filters of the old 16-bit lane arithmetic saturate and round
// differently, so they have none.
//
// Every filter makes Dst a copy of Src (size included) and then, when Src is at least N x N
// pixels, recomputes from Src each pixel whose N x N neighbourhood lies inside Src; the border of
// (N - 1) / 2 rows and columns keeps the copied pixels. Dst may be Src.
#pragma once

#include "U_Bitmap32.h"
#include "U_CpuFeatures.h"

#include <cstdint>

// Weights row by row from the top, each row from left to right, then the divisor.
struct TConvolutionKernel3x3 {
    std::int32_t Weights[9];
    std::int32_t Divisor;
};
struct TConvolutionKernel5x5 {
    std::int32_t Weights[25];
    std::int32_t Divisor;
};
struct TConvolutionKernel7x7 {
    std::int32_t Weights[49];
    std::int32_t Divisor;
};

using TConvPresetProc = void (*)(TBitmap32& Dst, const TBitmap32& Src);
using TColorDistanceProc = std::uint32_t (*)(TColor32 A, TColor32 B);
using TConvolve3x3Proc
    = void (*)(TBitmap32& Dst, const TBitmap32& Src, const TConvolutionKernel3x3& Kernel, int Bias);
using TConvolve5x5Proc
    = void (*)(TBitmap32& Dst, const TBitmap32& Src, const TConvolutionKernel5x5& Kernel, int Bias);
using TConvolve7x7Proc
    = void (*)(TBitmap32& Dst, const TBitmap32& Src, const TConvolutionKernel7x7& Kernel, int Bias);
using TConvolve3x3SumProc
    = void (*)(TBitmap32& Dst, const TBitmap32& Src, const TConvolutionKernel3x3& Kernel);
using TConvolve5x5SumProc
    = void (*)(TBitmap32& Dst, const TBitmap32& Src, const TConvolutionKernel5x5& Kernel);
using TConvolve3x3ShiftProc = void (*)(
    TBitmap32& Dst, const TBitmap32& Src, const TConvolutionKernel3x3& Kernel, int Shift, int Bias);
using TConvolve5x5ShiftProc = void (*)(
    TBitmap32& Dst, const TBitmap32& Src, const TConvolutionKernel5x5& Kernel, int Shift, int Bias);

// (1 2 1 / 2 4 2 / 1 2 1) / 16, truncated.
extern TConvPresetProc Blur3x3;
// 5 centre - the four direct neighbours, clamped to 0..255.
extern TConvPresetProc Sharpen3x3;
// Sum over the four bytes of the squared / absolute difference.
extern TColorDistanceProc ColorDistanceSquared;
extern TColorDistanceProc ColorDistanceAbs;
// Sum of weight x byte in 32 bits (wrapping), divided by Divisor truncating toward zero, plus
// Bias, clamped to 0..255. A kernel whose Divisor is 0 leaves Dst the plain copy of Src.
extern TConvolve3x3Proc Convolve3x3;
extern TConvolve5x5Proc Convolve5x5;
extern TConvolve7x7Proc Convolve7x7;
// The 32-bit sum clamped to 0..255; the divisor is not read.
extern TConvolve3x3SumProc Convolve3x3Sum;
extern TConvolve5x5SumProc Convolve5x5Sum;
// The 32 bits of the sum shifted right logically by Shift mod 32, plus Bias, clamped to 0..255:
// with a shift of 1 or more a negative sum becomes a large value, with 0 it stays negative.
extern TConvolve3x3ShiftProc Convolve3x3Shift;
extern TConvolve5x5ShiftProc Convolve5x5Shift;

// Processor features the module asks for, with their CPUID bit masks (EDX of leaf 1, or of
// leaf 0x80000001 for the extended-MMX and 3DNow! bits).
enum TConvCpuFeature { cfMMX, cfExtMMX, cfSSE, cfSSE2, cf3DNow, cf3DNowExt };
inline constexpr std::uint32_t kConvCpuFeatureMasks[]
    = { 0x00800000u, 0x00400000u, 0x02000000u, 0x04000000u, 0x80000000u, 0x40000000u };

// Whether this processor has the feature: never without CPUID or below family 5. Extended MMX
// is also implied by SSE.
bool ConvCpuHasFeature(TConvCpuFeature Feature);
// The same for the processor that `read` describes (tests give other processors through it).
bool ConvCpuHasFeature(TConvCpuFeature Feature, bool cpuid_available, const TCpuIdReader& read);
bool ConvHasMMX();

// Fills the slots for this processor (portable members only when ALBARIX_PORTABLE_ROUTINES is
// set). Runs once at start-up on the main thread; before it every slot holds its portable member.
void ConvolutionInit();

// The members themselves, for the start-up and for tests that compare them.
namespace conv {

void Blur3x3Portable(TBitmap32& Dst, const TBitmap32& Src);
void Sharpen3x3Portable(TBitmap32& Dst, const TBitmap32& Src);
std::uint32_t ColorDistanceSquaredPortable(TColor32 A, TColor32 B);
std::uint32_t ColorDistanceAbsPortable(TColor32 A, TColor32 B);
void Convolve3x3Portable(
    TBitmap32& Dst, const TBitmap32& Src, const TConvolutionKernel3x3& Kernel, int Bias);
void Convolve5x5Portable(
    TBitmap32& Dst, const TBitmap32& Src, const TConvolutionKernel5x5& Kernel, int Bias);
void Convolve7x7Portable(
    TBitmap32& Dst, const TBitmap32& Src, const TConvolutionKernel7x7& Kernel, int Bias);
void Convolve3x3SumPortable(
    TBitmap32& Dst, const TBitmap32& Src, const TConvolutionKernel3x3& Kernel);
void Convolve5x5SumPortable(
    TBitmap32& Dst, const TBitmap32& Src, const TConvolutionKernel5x5& Kernel);
void Convolve3x3ShiftPortable(
    TBitmap32& Dst, const TBitmap32& Src, const TConvolutionKernel3x3& Kernel, int Shift, int Bias);
void Convolve5x5ShiftPortable(
    TBitmap32& Dst, const TBitmap32& Src, const TConvolutionKernel5x5& Kernel, int Shift, int Bias);

// Vector members (SSE2); null where this build has none.
extern const TConvPresetProc Blur3x3Simd;
extern const TConvPresetProc Sharpen3x3Simd;
extern const TColorDistanceProc ColorDistanceSquaredSimd;
extern const TColorDistanceProc ColorDistanceAbsSimd;

} // namespace conv
