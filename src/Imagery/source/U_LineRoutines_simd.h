// Members of the line-routine tables written with vector instructions, and the per-sample
// arithmetic every member shares. Only U_LineRoutines.cpp and U_LineRoutines_simd.cpp use it.
#pragma once

#include <cstdint>
#include <cstring>

#if defined(__x86_64__) || (defined(__i386__) && defined(__SSE2__))
#define ALBARIX_LINE_SIMD 1
#endif

namespace lines {

inline std::uint32_t Load32(const std::uint8_t* p)
{
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

inline void Store32(std::uint8_t* p, std::uint32_t v)
{
    std::memcpy(p, &v, 4);
}

// Reference form on one byte.
inline std::uint8_t RefBlend(std::uint32_t s, std::uint32_t d, std::uint32_t a)
{
    return static_cast<std::uint8_t>(((a * s + 128) >> 8) + (((a ^ 255) * d + 128) >> 8));
}

// Reference form on the four bytes of a word, two bytes at a time.
inline std::uint32_t RefBlendWord(std::uint32_t s, std::uint32_t d, std::uint32_t a)
{
    const std::uint32_t na = a ^ 255;
    const std::uint32_t s_even = (((s & 0x00FF00FFu) * a + 0x00800080u) >> 8) & 0x00FF00FFu;
    const std::uint32_t s_odd = (((s >> 8) & 0x00FF00FFu) * a + 0x00800080u) & 0xFF00FF00u;
    const std::uint32_t d_even = (((d & 0x00FF00FFu) * na + 0x00800080u) >> 8) & 0x00FF00FFu;
    const std::uint32_t d_odd = (((d >> 8) & 0x00FF00FFu) * na + 0x00800080u) & 0xFF00FF00u;
    return (s_even | s_odd) + (d_even | d_odd);
}

// Vector form on one byte (the 16-bit products wrap; the true result fits).
inline std::uint8_t VecBlend(std::uint32_t s, std::uint32_t d, std::uint32_t a)
{
    return static_cast<std::uint8_t>(((d * 256 + (s - d) * a + 128) & 0xFFFFu) >> 8);
}

// Vector form on the four bytes of a word.
inline std::uint32_t VecBlendWord(std::uint32_t s, std::uint32_t d, std::uint32_t a)
{
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8)
        out |= std::uint32_t(VecBlend((s >> shift) & 0xFF, (d >> shift) & 0xFF, a)) << shift;
    return out;
}

// One pixel the way the per-pixel vector members treat it.
inline void BlendPixelMmx(const std::uint8_t* s, std::uint8_t* d)
{
    const std::uint32_t sp = Load32(s);
    const std::uint32_t a = sp >> 24;
    if (a == 255)
        Store32(d, sp);
    else if (a != 0)
        Store32(d, VecBlendWord(sp, Load32(d), a));
}

inline void BlendPixelMasterMmx(const std::uint8_t* s, std::uint8_t* d, std::uint32_t master)
{
    const std::uint32_t sp = Load32(s);
    const std::uint32_t p = master * ((sp >> 24) + 1);
    if (p >= 65280)
        Store32(d, sp);
    else if ((p >> 8) != 0)
        Store32(d, VecBlendWord(sp, Load32(d), p >> 8));
}

// Plane samples the way the reference member treats them.
inline void BlendPlaneRef(const std::uint8_t* s, std::uint8_t* d, const std::uint8_t* a, int count)
{
    for (int i = count - 1; i >= 0; --i) {
        if (a[i] == 255)
            d[i] = s[i];
        else if (a[i] != 0)
            d[i] = VecBlend(s[i], d[i], a[i]);
    }
}

inline void BlendPlaneMasterRef(
    const std::uint8_t* s, std::uint8_t* d, const std::uint8_t* a, int count, std::uint32_t master)
{
    for (int i = count - 1; i >= 0; --i) {
        const std::uint32_t p = master * (a[i] + 1u);
        if (a[i] == 0 || p < 256)
            continue;
        d[i] = p >= 65280 ? s[i] : VecBlend(s[i], d[i], p >> 8);
    }
}

// The integer subsample member; false for an unsupported pair.
bool SubSampleInteger(
    const std::uint8_t* src, std::uint8_t* dst, int count, int stride, int xshift, int yshift);

#ifdef ALBARIX_LINE_SIMD
void Fill32Sse2(void* dst, int count, std::uint32_t value);
void Fill24Sse2(void* dst, int count, std::uint32_t value);
void Fill16Sse2(void* dst, int count, std::uint32_t value);
void BlendBytesConstVec8(const void* src, void* dst, int count, int alpha);
void BlendBytesConstVec16(const void* src, void* dst, int count, int alpha);
void BlendLineAlphaMmx(const void* src, void* dst, int count);
void BlendLineAlphaSse2(const void* src, void* dst, int count);
void BlendLineAlphaSse41(const void* src, void* dst, int count);
void BlendLineAlphaMasterMmx(const void* src, void* dst, int count, int master);
void BlendLineAlphaMasterSse2(const void* src, void* dst, int count, int master);
void BlendLineAlphaMasterSse41(const void* src, void* dst, int count, int master);
void BlendLineConstVec(const void* src, void* dst, int count, int alpha);
void BlendPlaneAlphaVec4(const void* src, void* dst, int count, const void* alpha_line);
void BlendPlaneAlphaVec8(const void* src, void* dst, int count, const void* alpha_line);
void BlendPlaneAlphaMasterVec4(
    const void* src, void* dst, int count, int master, const void* alpha_line);
void BlendPlaneAlphaMasterVec8(
    const void* src, void* dst, int count, int master, const void* alpha_line);
void ScaleAlphaLineInt(const void* src, void* dst, int count, int master);
void SubSampleMmx(const void* src, void* dst, int count, int stride, int xshift, int yshift);
void SubSampleSsse3(const void* src, void* dst, int count, int stride, int xshift, int yshift);
#endif

} // namespace lines
