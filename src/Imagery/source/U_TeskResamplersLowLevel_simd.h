// Members of the line-filter tables: the scalar forms every slot's results are defined by, and
// the vector members. Only U_TeskResamplersLowLevel*.cpp and their tests use it.
#pragma once

#include "U_LineRoutines_simd.h"
#include "U_TeskKernels.h"

#include <algorithm>
#include <cstdint>

namespace lines {

// One cluster tap of lane k: position and weight.
inline std::int32_t TapPos(const std::int32_t* d, int n, int t, int k)
{
    return d[std::size_t(t) * 2 * n + k];
}
inline std::int32_t TapWeight(const std::int32_t* d, int n, int t, int k)
{
    return d[std::size_t(t) * 2 * n + n + k];
}

// (S + R) >> 6, in 32 bits (Wrap false) or in a 16-bit lane that wraps (Wrap true).
template <bool Wrap, int R> inline int Shift6(std::int64_t s)
{
    if constexpr (Wrap)
        return std::int16_t(std::uint16_t(std::uint64_t(s) + R)) >> 6;
    else
        return int((s + R) >> 6);
}

// Height pass over `samples` samples (Width x C).
template <bool Wrap, int R>
void HFilterScalar(
    const std::uint8_t* src, std::int16_t* dst, int samples, const TFilterDescriptor* cluster)
{
    const std::int32_t* d = DescriptorData(cluster);
    const int taps = cluster->max_tap, n = cluster->n_filter;
    for (int i = 0; i < samples; ++i) {
        std::int64_t s = 0;
        for (int t = 0; t < taps; ++t)
            s += std::int64_t(src[std::ptrdiff_t(i) + TapPos(d, n, t, 0)]) * TapWeight(d, n, t, 0);
        dst[i] = std::int16_t(Shift6<Wrap, R>(s));
    }
}

// Width pass for C samples a pixel; Saturate: clamp to 0..255 instead of ClipL..ClipH.
template <int C, bool Wrap, int R, bool Saturate>
void VFilterScalar(const std::int16_t* src, std::uint8_t* dst, int width,
    const TFilterDescriptor* cluster, int clip_l, int clip_h)
{
    const int lo = Saturate ? 0 : clip_l, hi = Saturate ? 255 : clip_h;
    for (int x = 0; x < width; ++x) {
        const TFilterDescriptor* desc = cluster + x / cluster->n_filter;
        const int n = desc->n_filter, k = x % n, taps = desc->max_tap;
        const std::int32_t* d = DescriptorData(desc);
        for (int c = 0; c < C; ++c) {
            std::int64_t s = 0;
            for (int t = 0; t < taps; ++t)
                s += std::int64_t(src[TapPos(d, n, t, k) + c]) * TapWeight(d, n, t, k);
            dst[x * C + c] = std::uint8_t(std::clamp(Shift6<Wrap, R>(s), lo, hi));
        }
    }
}

inline void ClampScalar(
    const std::int16_t* src, std::uint8_t* dst, int samples, int clip_l, int clip_h)
{
    for (int i = 0; i < samples; ++i)
        dst[i] = std::uint8_t(std::clamp<int>(src[i], clip_l, clip_h));
}

#ifdef ALBARIX_LINE_SIMD
// Height pass over `samples` samples, 16-bit lanes, rounding term R.
void HFilterSse2R0(
    const std::uint8_t* src, std::int16_t* dst, int samples, const TFilterDescriptor* c);
void HFilterSse2R32(
    const std::uint8_t* src, std::int16_t* dst, int samples, const TFilterDescriptor* c);
void HFilterSse41R0(
    const std::uint8_t* src, std::int16_t* dst, int samples, const TFilterDescriptor* c);
void HFilterSse41R32(
    const std::uint8_t* src, std::int16_t* dst, int samples, const TFilterDescriptor* c);
void HFilterAvx2R0(
    const std::uint8_t* src, std::int16_t* dst, int samples, const TFilterDescriptor* c);
void HFilterAvx2R32(
    const std::uint8_t* src, std::int16_t* dst, int samples, const TFilterDescriptor* c);
// Width passes of the SSE2 slots: 8 lanes for planes, 2 for 24- and 32-bit pixels, R = 0.
void VFilter8Sse2(const std::int16_t* src, std::uint8_t* dst, int width, const TFilterDescriptor* c,
    int clip_l, int clip_h);
void VFilter24Sse2(const std::int16_t* src, std::uint8_t* dst, int width,
    const TFilterDescriptor* c, int clip_l, int clip_h);
void VFilter32Sse2(const std::int16_t* src, std::uint8_t* dst, int width,
    const TFilterDescriptor* c, int clip_l, int clip_h);
// Clamp-only copy of `samples` samples.
void ClampSse2(const std::int16_t* src, std::uint8_t* dst, int samples, int clip_l, int clip_h);
// Whether this processor runs the AVX2 height members.
bool HasAvx2();
#endif

} // namespace lines
