// YUV to RGB: limited-range (CS_YUV) and full-range (CS_YUVJ) pictures to packed RGB of 8, 16,
// 24 or 32 bits. The constructor builds per-channel tables, already clamped and shifted into the
// destination's bit positions, for one standard and one brightness, contrast and saturation; a
// pixel is then the OR of three entries picked by its luma plus offsets of its block's chroma.
#pragma once

#include "U_ColorConverters.h"

#include <cstdint>
#include <vector>

// Columns crv (red from V), cbu (blue from U), cgu and cgv (green from U and V, subtracted).
extern const float YUVToRGBFullCoefficients[5][4];
extern const float YUVToRGBLimitedCoefficients[5][4];

// The destinations whose red component sits in more significant bits than the blue one.
inline constexpr EPixelFormat RedAboveBlueFormats[] = { PFMT_ABGR32, PFMT_BGRA32, PFMT_BGR24,
    PFMT_RGB565LE, PFMT_RGB555LE, PFMT_RGB8, PFMT_RGB4_BYTE, PFMT_RGB4, PFMT_MONOBLACK };

// Pairs: every CS_YUV / CS_YUVJ source with a CS_RGB destination that is not a palette. Ready
// for 8-bit planar, semi-planar and packed sources to the 32- and 24-bit layouts, the four
// little-endian 5:6:5 / 5:5:5 layouts and dithered RGB8 / BGR8 (NV12 and NV21 not to 32 bits,
// YUVJ411P and AYUV only to 32 bits). Every other pair is not Ready: 16-bit samples,
// big-endian and 4:4:4 words, 1:2:1 and 4-bit layouts, 48- and 64-bit and hardware formats.
// Contrast must be above 0 (std::invalid_argument otherwise).
class TYUVToRGBTable : public TColorConverterBase {
public:
    static constexpr const char* kClassName = "TYUVToRGBTable";

    TYUVToRGBTable(EPixelFormat src_pix_fmt, EPixelFormat dst_pix_fmt, float brightness,
        float contrast, float saturation, TYUVStandard Standard);
    static bool CanConvert(EPixelFormat src, EPixelFormat dst);

    // Red, blue and green tables, in that order, entries of the destination's size (one table
    // for 24-bit destinations). Padded so that every offset plus luma plus dither stays inside.
    std::vector<std::uint8_t> table_base;
    bool Alpha_lsb = false;
    // Entry index (into table_base read as entries) of luma 0 moved by the offset of a chroma
    // value; gV is the green offset of V in entries, added to a gU index.
    std::int32_t rV[256] = {};
    std::int32_t gU[256] = {};
    std::int32_t bU[256] = {};
    std::int32_t gV[256] = {};

private:
    void BuildTables(float brightness, float contrast, float saturation, TYUVStandard Standard);
    void Bind();
    int entry_size_ = 0;
};
