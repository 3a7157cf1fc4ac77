// RGB and grey to YUV: packed RGB of 8, 16, 24 and 32 bits and grey pictures to limited-range
// (CS_YUV) or full-range (CS_YUVJ) YUV in planar, semi-planar and packed layouts. The
// constructor builds signed per-byte contribution tables; a pixel's Y, U and V are sums of
// entries, and a block's chroma is the mean of its pixels' chroma (no rounding term).
#pragma once

#include "U_ColorConverters.h"

#include <cstdint>

// 3 x 3 matrices per TYUVStandard: rows Y, U, V; columns red, green, blue.
extern const float RGBToYUVFullCoefficients[5][3][3];
extern const float RGBToYUVLimitedCoefficients[5][3][3];

// Pairs: every CS_RGB or CS_GRAY source that is not a palette with a CS_YUV / CS_YUVJ
// destination. Ready for 32-, 24-bit, little-endian 5:6:5 / 5:5:5, 3:3:2 and 1:2:1 byte sources
// and grey sources (GRAY8, GRAY16LE/BE, Y400A read as its grey byte) to planar 4:2:0 .. 4:1:1,
// NV12, NV21, YUYV422, UYVY422 and UYYVYY411; YUVJ411P and AYUV only from 32-bit sources. Grey
// sources give neutral chroma (128). Not Ready: 1- and 4-bit sources, big-endian and 4:4:4
// words, 48- and 64-bit sources, 16-bit destinations.
class TRGBToYUVTable : public TColorConverterBase {
public:
    static constexpr const char* kClassName = "TRGBToYUVTable";

    TRGBToYUVTable(EPixelFormat src_pix_fmt, EPixelFormat dst_pix_fmt, float brightness,
        float contrast, float saturation, TYUVStandard Standard);
    static bool CanConvert(EPixelFormat src, EPixelFormat dst);

    // 32-bit sources: the alpha byte comes first (ARGB32, ABGR32). GRAY16LE: the significant
    // byte is the second.
    bool AlphaIsFirstByte = false;
    bool FullScale = false;
    // Per colour byte of a pixel and byte value: luma (offset in byte 0), blue and red difference.
    std::int16_t RGBY[3][256] = {};
    std::int16_t RGBU[3][256] = {};
    std::int16_t RGBV[3][256] = {};

private:
    void BuildTables(TYUVStandard Standard);
    void Bind();
};
