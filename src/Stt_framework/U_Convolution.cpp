#include "U_Convolution.h"

#include <algorithm>
#include <cstdint>

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#define ALBARIX_CONV_X86 1
#endif

TConvPresetProc Blur3x3 = conv::Blur3x3Portable;
TConvPresetProc Sharpen3x3 = conv::Sharpen3x3Portable;
TColorDistanceProc ColorDistanceSquared = conv::ColorDistanceSquaredPortable;
TColorDistanceProc ColorDistanceAbs = conv::ColorDistanceAbsPortable;
TConvolve3x3Proc Convolve3x3 = conv::Convolve3x3Portable;
TConvolve5x5Proc Convolve5x5 = conv::Convolve5x5Portable;
TConvolve7x7Proc Convolve7x7 = conv::Convolve7x7Portable;
TConvolve3x3SumProc Convolve3x3Sum = conv::Convolve3x3SumPortable;
TConvolve5x5SumProc Convolve5x5Sum = conv::Convolve5x5SumPortable;
TConvolve3x3ShiftProc Convolve3x3Shift = conv::Convolve3x3ShiftPortable;
TConvolve5x5ShiftProc Convolve5x5Shift = conv::Convolve5x5ShiftPortable;

namespace {

std::uint8_t Clamp255(std::int64_t v)
{
    return static_cast<std::uint8_t>(std::clamp<std::int64_t>(v, 0, 255));
}

std::uint32_t Byte(TColor32 c, int k)
{
    return (c >> (8 * k)) & 0xFFu;
}

// Dst becomes a copy of Src; returns the bitmap to read from, which is a private copy when the
// two are one bitmap (the filter would otherwise read pixels it already wrote).
const TBitmap32* CopyForFilter(TBitmap32& Dst, const TBitmap32& Src, TBitmap32& scratch)
{
    if (&Dst == &Src) {
        scratch.Assign(Src);
        return &scratch;
    }
    Dst.Assign(Src);
    return &Src;
}

// Applies `pixel(rows, x, k)` to every byte of every interior pixel, where rows[j] points at the
// row of the neighbourhood's j-th line and x is the column of its left edge. The sum arithmetic
// is the caller's; this walks the rows once per bitmap and needs no per-pixel bounds checks.
template <int N, class PixelFn> void Filter(TBitmap32& Dst, const TBitmap32& Src, PixelFn pixel)
{
    TBitmap32 scratch;
    const TBitmap32* src = CopyForFilter(Dst, Src, scratch);
    const int w = src->Width(), h = src->Height();
    if (w < N || h < N || Dst.Width() != w || Dst.Height() != h)
        return;
    constexpr int r = (N - 1) / 2;
    const TColor32* rows[N];
    for (int y = r; y < h - r; ++y) {
        for (int j = 0; j < N; ++j)
            rows[j] = src->ScanLine(y - r + j);
        TColor32* out = Dst.ScanLine(y) + r;
        for (int x = 0; x < w - 2 * r; ++x) {
            TColor32 v = 0;
            for (int k = 0; k < 4; ++k)
                v |= TColor32(pixel(rows, x, k)) << (8 * k);
            out[x] = v;
        }
    }
}

// Σ weight x byte, wrapping in 32 bits as the sum of the original routines does.
template <int N>
std::int32_t KernelSum(const TColor32* const* rows, int x, int k, const std::int32_t* weights)
{
    std::uint32_t s = 0;
    for (int j = 0; j < N; ++j)
        for (int i = 0; i < N; ++i)
            s += std::uint32_t(weights[j * N + i]) * Byte(rows[j][x + i], k);
    return static_cast<std::int32_t>(s);
}

template <int N, class Kernel>
void ConvolveDivide(TBitmap32& Dst, const TBitmap32& Src, const Kernel& kernel, int bias)
{
    if (kernel.Divisor == 0) {
        // No quotient exists: the filter is undefined, so Dst keeps the plain copy.
        TBitmap32 scratch;
        CopyForFilter(Dst, Src, scratch);
        return;
    }
    const std::int64_t divisor = kernel.Divisor;
    Filter<N>(Dst, Src, [&](const TColor32* const* rows, int x, int k) {
        // 64-bit quotient: INT32_MIN / -1 has no 32-bit result.
        const std::int64_t q = std::int64_t(KernelSum<N>(rows, x, k, kernel.Weights)) / divisor;
        return Clamp255(q + bias);
    });
}

template <int N, class Kernel>
void ConvolveSum(TBitmap32& Dst, const TBitmap32& Src, const Kernel& kernel)
{
    Filter<N>(Dst, Src, [&](const TColor32* const* rows, int x, int k) {
        return Clamp255(KernelSum<N>(rows, x, k, kernel.Weights));
    });
}

template <int N, class Kernel>
void ConvolveShift(TBitmap32& Dst, const TBitmap32& Src, const Kernel& kernel, int shift, int bias)
{
    const unsigned s = unsigned(shift) & 31u;
    Filter<N>(Dst, Src, [&](const TColor32* const* rows, int x, int k) {
        // A logical shift of the sum's 32 bits, read back as signed: with a count of 1 or more
        // a negative sum turns into a large value, with 0 it stays negative.
        const std::uint32_t sum = std::uint32_t(KernelSum<N>(rows, x, k, kernel.Weights));
        return Clamp255(std::int64_t(std::int32_t(sum >> s)) + bias);
    });
}

bool Bit(std::uint32_t reg, std::uint32_t mask)
{
    return (reg & mask) != 0;
}

TCpuIdRegs ReadCpuId(std::uint32_t leaf)
{
    TCpuIdRegs r;
#ifdef ALBARIX_CONV_X86
    __cpuid(leaf, r.eax, r.ebx, r.ecx, r.edx);
#endif
    return r;
}

} // namespace

namespace conv {

void Blur3x3Portable(TBitmap32& Dst, const TBitmap32& Src)
{
    Filter<3>(Dst, Src, [](const TColor32* const* rows, int x, int k) {
        const std::uint32_t s = Byte(rows[0][x], k) + 2 * Byte(rows[0][x + 1], k)
            + Byte(rows[0][x + 2], k) + 2 * Byte(rows[1][x], k) + 4 * Byte(rows[1][x + 1], k)
            + 2 * Byte(rows[1][x + 2], k) + Byte(rows[2][x], k) + 2 * Byte(rows[2][x + 1], k)
            + Byte(rows[2][x + 2], k);
        return std::uint8_t(s >> 4);
    });
}

void Sharpen3x3Portable(TBitmap32& Dst, const TBitmap32& Src)
{
    Filter<3>(Dst, Src, [](const TColor32* const* rows, int x, int k) {
        const std::int64_t s = 5 * std::int64_t(Byte(rows[1][x + 1], k)) - Byte(rows[0][x + 1], k)
            - Byte(rows[1][x], k) - Byte(rows[1][x + 2], k) - Byte(rows[2][x + 1], k);
        return Clamp255(s);
    });
}

std::uint32_t ColorDistanceSquaredPortable(TColor32 A, TColor32 B)
{
    std::uint32_t sum = 0;
    for (int k = 0; k < 4; ++k) {
        const std::int32_t d = std::int32_t(Byte(A, k)) - std::int32_t(Byte(B, k));
        sum += std::uint32_t(d * d);
    }
    return sum;
}

std::uint32_t ColorDistanceAbsPortable(TColor32 A, TColor32 B)
{
    std::uint32_t sum = 0;
    for (int k = 0; k < 4; ++k) {
        const std::int32_t d = std::int32_t(Byte(A, k)) - std::int32_t(Byte(B, k));
        sum += std::uint32_t(d < 0 ? -d : d);
    }
    return sum;
}

void Convolve3x3Portable(
    TBitmap32& Dst, const TBitmap32& Src, const TConvolutionKernel3x3& Kernel, int Bias)
{
    ConvolveDivide<3>(Dst, Src, Kernel, Bias);
}

void Convolve5x5Portable(
    TBitmap32& Dst, const TBitmap32& Src, const TConvolutionKernel5x5& Kernel, int Bias)
{
    ConvolveDivide<5>(Dst, Src, Kernel, Bias);
}

void Convolve7x7Portable(
    TBitmap32& Dst, const TBitmap32& Src, const TConvolutionKernel7x7& Kernel, int Bias)
{
    ConvolveDivide<7>(Dst, Src, Kernel, Bias);
}

void Convolve3x3SumPortable(
    TBitmap32& Dst, const TBitmap32& Src, const TConvolutionKernel3x3& Kernel)
{
    ConvolveSum<3>(Dst, Src, Kernel);
}

void Convolve5x5SumPortable(
    TBitmap32& Dst, const TBitmap32& Src, const TConvolutionKernel5x5& Kernel)
{
    ConvolveSum<5>(Dst, Src, Kernel);
}

void Convolve3x3ShiftPortable(
    TBitmap32& Dst, const TBitmap32& Src, const TConvolutionKernel3x3& Kernel, int Shift, int Bias)
{
    ConvolveShift<3>(Dst, Src, Kernel, Shift, Bias);
}

void Convolve5x5ShiftPortable(
    TBitmap32& Dst, const TBitmap32& Src, const TConvolutionKernel5x5& Kernel, int Shift, int Bias)
{
    ConvolveShift<5>(Dst, Src, Kernel, Shift, Bias);
}

} // namespace conv

bool ConvCpuHasFeature(TConvCpuFeature Feature, bool cpuid_available, const TCpuIdReader& read)
{
    if (!cpuid_available)
        return false;
    const TCpuIdRegs leaf1 = read(1);
    if (((leaf1.eax >> 8) & 0xFu) < 5)
        return false;
    const std::uint32_t mask = kConvCpuFeatureMasks[Feature];
    // EDX of the extended leaf 0x80000001, when the processor has extended leaves.
    auto extended_has = [&]() {
        if (read(0x80000000u).eax <= 0x80000000u)
            return false;
        return Bit(read(0x80000001u).edx, mask);
    };
    switch (Feature) {
    case cfExtMMX:
        return Bit(leaf1.edx, kConvCpuFeatureMasks[cfSSE]) || extended_has();
    case cf3DNow:
    case cf3DNowExt:
        return extended_has();
    default:
        return Bit(leaf1.edx, mask);
    }
}

bool ConvCpuHasFeature(TConvCpuFeature Feature)
{
    return ConvCpuHasFeature(Feature, IsCpuIdAvailable(), ReadCpuId);
}

bool ConvHasMMX()
{
    return ConvCpuHasFeature(cfMMX);
}

void ConvolutionInit()
{
    Blur3x3 = conv::Blur3x3Portable;
    Sharpen3x3 = conv::Sharpen3x3Portable;
    ColorDistanceSquared = conv::ColorDistanceSquaredPortable;
    ColorDistanceAbs = conv::ColorDistanceAbsPortable;
    // The general, sum and shift filters keep their portable members on every processor.
    Convolve3x3 = conv::Convolve3x3Portable;
    Convolve5x5 = conv::Convolve5x5Portable;
    Convolve7x7 = conv::Convolve7x7Portable;
    Convolve3x3Sum = conv::Convolve3x3SumPortable;
    Convolve5x5Sum = conv::Convolve5x5SumPortable;
    Convolve3x3Shift = conv::Convolve3x3ShiftPortable;
    Convolve5x5Shift = conv::Convolve5x5ShiftPortable;
    if (PortableRoutinesForced() || !ConvHasMMX() || !conv::Blur3x3Simd)
        return;
    Blur3x3 = conv::Blur3x3Simd;
    Sharpen3x3 = conv::Sharpen3x3Simd;
    if (ConvCpuHasFeature(cfExtMMX)) {
        ColorDistanceSquared = conv::ColorDistanceSquaredSimd;
        ColorDistanceAbs = conv::ColorDistanceAbsSimd;
    }
}
