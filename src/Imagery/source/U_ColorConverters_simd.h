// Line kernels of the colour converters that have vector members: the plain member of each is
// here, inline, and is the truth; the vector members (U_ColorConverters_simd.cpp) finish their
// lines with it. Only the converter units use this header.
#pragma once

#include <cstdint>
#include <cstring>

#if defined(__x86_64__) || (defined(__i386__) && defined(__SSE2__))
#define ALBARIX_COLOUR_SIMD 1
#endif

namespace colour {

using u8 = std::uint8_t;

// The tables of a YUV to 32-bit RGB converter: one block of 32-bit entries and, per chroma
// value, the entry index where the red, green (by U, moved by V) and blue lookups start.
struct YuvToRgb32Tables {
    const std::uint32_t* tab;
    const std::int32_t* rV;
    const std::int32_t* gU;
    const std::int32_t* gV;
    const std::int32_t* bU;
};

inline std::uint32_t YuvPixel32(const YuvToRgb32Tables& t, int r, int g, int b, int y)
{
    return t.tab[r + y] | t.tab[g + y] | t.tab[b + y];
}

inline void Store32(u8* p, std::uint32_t v)
{
    std::memcpy(p, &v, 4);
}

// One line pair of 4:2:0 to 32 bits: Pairs pixel pairs of each line, one U, V per 2 x 2 block.
using TYuv420ToRgb32Proc = void (*)(const YuvToRgb32Tables& t, const u8* y0, const u8* y1,
    const u8* u, const u8* v, u8* d0, u8* d1, int pairs);

inline void Yuv420ToRgb32Plain(const YuvToRgb32Tables& t, const u8* y0, const u8* y1, const u8* u,
    const u8* v, u8* d0, u8* d1, int pairs)
{
    for (int i = 0; i < pairs; ++i) {
        const int r = t.rV[v[i]], g = t.gU[u[i]] + t.gV[v[i]], b = t.bU[u[i]];
        Store32(d0 + 8 * i, YuvPixel32(t, r, g, b, y0[2 * i]));
        Store32(d0 + 8 * i + 4, YuvPixel32(t, r, g, b, y0[2 * i + 1]));
        Store32(d1 + 8 * i, YuvPixel32(t, r, g, b, y1[2 * i]));
        Store32(d1 + 8 * i + 4, YuvPixel32(t, r, g, b, y1[2 * i + 1]));
    }
}

// The contribution tables of an RGB to YUV converter: per colour byte of a pixel, 256 signed
// entries of luma (offset included in byte 0), blue difference and red difference.
struct RgbToYuvTables {
    const std::int16_t (*Y)[256];
    const std::int16_t (*U)[256];
    const std::int16_t (*V)[256];
};

inline u8 SaturateByte(int v)
{
    return static_cast<u8>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

// One line pair of 24- or 32-bit pixels (Step bytes each, colour bytes from Skip on) to 4:2:0:
// Blocks 2 x 2 blocks. U = (sum of the four u + 512) >> 2, saturated; V likewise.
using TRgbToYuv420Proc = void (*)(const RgbToYuvTables& t, const u8* s0, const u8* s1, int step,
    int skip, u8* y0, u8* y1, u8* u, u8* v, int blocks);

inline void RgbToYuv420Plain(const RgbToYuvTables& t, const u8* s0, const u8* s1, int step,
    int skip, u8* y0, u8* y1, u8* u, u8* v, int blocks)
{
    for (int i = 0; i < blocks; ++i) {
        int su = 512, sv = 512;
        const u8* px[4] = { s0 + (2 * i) * step + skip, s0 + (2 * i + 1) * step + skip,
            s1 + (2 * i) * step + skip, s1 + (2 * i + 1) * step + skip };
        u8* out[4] = { y0 + 2 * i, y0 + 2 * i + 1, y1 + 2 * i, y1 + 2 * i + 1 };
        for (int k = 0; k < 4; ++k) {
            const u8* p = px[k];
            *out[k] = static_cast<u8>(t.Y[0][p[0]] + t.Y[1][p[1]] + t.Y[2][p[2]]);
            su += t.U[0][p[0]] + t.U[1][p[1]] + t.U[2][p[2]];
            sv += t.V[0][p[0]] + t.V[1][p[1]] + t.V[2][p[2]];
        }
        u[i] = SaturateByte(su >> 2);
        v[i] = SaturateByte(sv >> 2);
    }
}

// Splits Count bytes of alternating components: bytes 0, 2, 4 .. to DstU, 1, 3, 5 .. to DstV.
using TDeinterleaveProc = void (*)(const u8* src, u8* dst_u, u8* dst_v, int count);

inline void DeinterleavePlain(const u8* src, u8* dst_u, u8* dst_v, int count)
{
    for (int i = 0; i < count / 2; ++i) {
        dst_u[i] = src[2 * i];
        dst_v[i] = src[2 * i + 1];
    }
}

#ifdef ALBARIX_COLOUR_SIMD
void CopyStreamingSse2(const u8* src, u8* dst, int count);
void Yuv420ToRgb32Mmx(const YuvToRgb32Tables& t, const u8* y0, const u8* y1, const u8* u,
    const u8* v, u8* d0, u8* d1, int pairs);
void Yuv420ToRgb32Sse2(const YuvToRgb32Tables& t, const u8* y0, const u8* y1, const u8* u,
    const u8* v, u8* d0, u8* d1, int pairs);
void RgbToYuv420Mmx(const RgbToYuvTables& t, const u8* s0, const u8* s1, int step, int skip, u8* y0,
    u8* y1, u8* u, u8* v, int blocks);
void RgbToYuv420Sse2(const RgbToYuvTables& t, const u8* s0, const u8* s1, int step, int skip,
    u8* y0, u8* y1, u8* u, u8* v, int blocks);
void DeinterleaveMmx(const u8* src, u8* dst_u, u8* dst_v, int count);
void DeinterleaveSse2(const u8* src, u8* dst_u, u8* dst_v, int count);
#endif

} // namespace colour
