// YUV to YUV and palette to YUV, without RGB tables: common YUV layouts of either range into
// limited-range planar 4:2:0 (luma copied or range-mapped, chroma averaged, replicated,
// de-interleaved or unpacked), and palette pictures into planar 4:2:0, 4:2:2, 4:4:4 or AYUV
// through a palette converted once per call.
#pragma once

#include "U_ColorConverters.h"

#include <cstdint>
#include <functional>

// (S, D, Count, SrcStride, DstStride): writes Count bytes of one destination line (replicating
// routines also the line DstStride further), reading S and, for vertical averages, S + SrcStride.
using TYUVLineMergeProc = std::function<void(
    const std::uint8_t* S, std::uint8_t* D, int Count, int SrcStride, int DstStride)>;
// (Src, DstU, DstV, Count): Count bytes of alternating components, even bytes to DstU.
using TDeinterleaveProc
    = void (*)(const std::uint8_t* Src, std::uint8_t* DstU, std::uint8_t* DstV, int Count);

// Pairs: every CS_YUV / CS_YUVJ source with PFMT_YUV420P. Ready for YUV420P, YUV422P, YUV440P,
// YUV444P, YUV410P, YUV411P, YUVJ420P, YUVJ422P, NV12, YUYV422 and UYVY422; not Ready for the
// others. A destination alpha plane receives the source's alpha plane, or 255 without one.
class TYUVtoYUVConverter : public TColorConverterBase {
public:
    static constexpr const char* kClassName = "TYUVtoYUVConverter";

    TYUVtoYUVConverter(EPixelFormat src_pix_fmt, EPixelFormat dst_pix_fmt, float brightness,
        float contrast, float saturation, TYUVStandard Standard);
    static bool CanConvert(EPixelFormat src, EPixelFormat dst);

    TYUVLineMergeProc YMerge;
    TYUVLineMergeProc UVMerge;
    TDeinterleaveProc UVDeinterleave = nullptr;

private:
    void Bind();
};

// Pairs: every RGB palette source (CS_RGB, PT_PALETTE) with a CS_YUV / CS_YUVJ destination.
// Ready for PAL16, PAL8, PAL4 and PAL2 (indices packed as allocated, lowest bits first) to
// YUV420P / YUVJ420P (an odd last column or line forms 2 x 1 or 1 x 2 blocks), YUV422P /
// YUVJ422P, YUV444P / YUVJ444P and AYUV; a destination alpha plane receives the entries' alpha.
// Not Ready: the YUV-palette sources and every other destination.
class TPaletteToYUVConverter : public TColorConverterBase {
public:
    static constexpr const char* kClassName = "TPaletteToYUVConverter";

    TPaletteToYUVConverter(EPixelFormat src_pix_fmt, EPixelFormat dst_pix_fmt, float brightness,
        float contrast, float saturation, TYUVStandard Standard);
    static bool CanConvert(EPixelFormat src, EPixelFormat dst);

    // The palette converted to YUV belongs to each call of Convert, so stripes on several
    // threads never share it.
    bool FFullScale = false;
    int FNColors = 0;
    // The 3 x 3 matrix of the standard for the destination's range (rows Y, U, V).
    const float (*FTable)[3] = nullptr;

private:
    void Bind();
};
