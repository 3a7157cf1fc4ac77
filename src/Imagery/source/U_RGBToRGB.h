// RGB to RGB: byte reorders of 32- and 24-bit pixels, packing into 16-, 8- and 4-bit words (with
// ordered dithering from ARGB32 to 3:3:2), the 5:5:5 expansion, palette lookups and copies of
// pictures whose format does not change. One per-line routine per pair.
#pragma once

#include "U_ColorConverters.h"

#include <cstdint>
#include <functional>

// (src line, dst line, width in pixels, picture line): the picture line places the dither.
using TRGBToYProc
    = std::function<void(const std::uint8_t* src, std::uint8_t* dst, int Width, int Line)>;

// Pairs: every CS_RGB source with a CS_RGB destination. Ready for a format onto itself (not the
// unknown and hardware formats; a palette picture's palette travels with its first line), the
// 32- and 24-bit layouts to the 32-, 24-bit, little-endian 5:6:5 / 5:5:5, 3:3:2, 1:2:1 byte and
// 4-bit layouts, RGB555LE to the four 32-bit layouts, and PAL16 / PAL8 / PAL4 / PAL2 (indices
// packed as allocated, lowest bits first) to the 32- and 24-bit layouts. Every other pair is not
// Ready.
class TRGBtoRGBConverter : public TColorConverterBase {
public:
    static constexpr const char* kClassName = "TRGBtoRGBConverter";

    TRGBtoRGBConverter(EPixelFormat src_pix_fmt, EPixelFormat dst_pix_fmt, float brightness,
        float contrast, float saturation, TYUVStandard Standard);
    static bool CanConvert(EPixelFormat src, EPixelFormat dst);

    // ARGB32 and ABGR32 sources: the alpha byte precedes the colour bytes.
    bool Src_Skip_Byte = false;
    // The line routine of the pair; empty when the pair has none.
    TRGBToYProc RGBToY;
    // Palette sources: entries of the source palette (2 to the power of its bits per index).
    // The palette converted to the destination's layout belongs to each call of Convert.
    int PalSize = 0;

private:
    void Bind();
};
