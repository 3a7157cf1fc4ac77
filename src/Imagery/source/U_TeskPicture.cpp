/*
 * Describes pixel formats in one table and uses it to allocate, release, crop and address pictures
 * whose samples lie in up to four planes. AllocatePicture turns a format row into line sizes and
 * offsets, takes one block for the planes and, on request, a second one for a separate alpha
 * plane. The other functions look up the same row through the picture's pixel_format, so that
 * field has to match the memory for as long as the planes are in use. The own_buffer flag decides
 * whether FreePicture releases memory or merely forgets pointers. A picture made from a bitmap
 * borrows the bitmap's pixels and owns nothing.
 */
#include "U_TeskPicture.h"

#include "U_Bitmap32.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

// RowOf indexes this table by the numeric value of the format, so rows must stay in the order of
// EPixelFormat, and row 0 doubles as the fallback for bad values. The layout depends on the
// numbers: YUV420P has 12 bits per pixel, 3 planes, alpha plane 3, 8 bits per sample and chroma
// shifts 1 and 1. Alpha plane 3 means that alpha gets a plane of its own; 0 means that no separate
// plane is ever allocated for it.
const TPixelFormatInformation PixelFormatTable[kPixelFormatCount] = {
    { "unknown", "unknown pixel format", -1, 0, 0, 0, 0, 0, 0, 0, CS_RGB,
        PT_PLANAR }, // PFMT_UNKNOWN
    { "YUV420P", "planar YUVA 4:2:0, 12bpp, 1 Cr & Cb sample per 2x2 Y samples, optionnal Alpha", 0,
        12, 3, 3, 3, 8, 1, 1, CS_YUV, PT_PLANAR }, // PFMT_YUV420P
    { "YUV422P", "planar YUVA 4:2:2, 16bpp, 1 Cr & Cb sample per 2x1 Y samples, optionnal Alpha", 4,
        16, 3, 3, 3, 8, 1, 0, CS_YUV, PT_PLANAR }, // PFMT_YUV422P
    { "YUV440P", "planar YUVA 4:4:0, 16bpp, 1 Cr & Cb sample per 1x2 Y samples, optionnal Alpha",
        31, 16, 3, 3, 3, 8, 0, 1, CS_YUV, PT_PLANAR }, // PFMT_YUV440P
    { "YUV444P", "planar YUVA 4:4:4, 24bpp, 1 Cr & Cb sample per 1x1 Y samples, optionnal Alpha", 5,
        24, 3, 3, 3, 8, 0, 0, CS_YUV, PT_PLANAR }, // PFMT_YUV444P
    { "YUV410P", "planar YUVA 4:1:0, 9bpp, 1 Cr & Cb sample per 4x4 Y samples, optionnal Alpha", 6,
        9, 3, 3, 3, 8, 2, 2, CS_YUV, PT_PLANAR }, // PFMT_YUV410P
    { "YUV411P", "planar YUVA 4:1:1, 12bpp, 1 Cr & Cb sample per 4x1 Y samples, optionnal Alpha", 7,
        12, 3, 3, 3, 8, 2, 0, CS_YUV, PT_PLANAR }, // PFMT_YUV411P
    { "YUV420 NV12", "planar YUVA 4:2:0, 12bpp, 1 plane for Y and 1 for UV, optionnal Alpha", 23,
        12, 3, 2, 3, 8, 1, 1, CS_YUV, PT_PLANAR }, // PFMT_NV12
    { "YUV420 NV21", "planar YUVA 4:2:0, 12bpp, 1 plane for Y and 1 for VU, optionnal Alpha", 24,
        12, 3, 2, 3, 8, 1, 1, CS_YUV, PT_PLANAR }, // PFMT_NV21
    { "YUYV422", "packed YUVA 4:2:2, 16bpp, Y0 Cb Y1 Cr, Optionnal Alpha", 1, 16, 3, 1, 3, 8, 1, 0,
        CS_YUV, PT_PACKED }, // PFMT_YUYV422
    { "UYVY422", "packed YUVA 4:2:2, 16bpp, Cb Y0 Cr Y1, Optionnal Alpha", 15, 16, 3, 1, 3, 8, 1, 0,
        CS_YUV, PT_PACKED }, // PFMT_UYVY422
    { "UYYVYY411", "packed YUVA 4:1:1,   12bpp, Cb Y0 Y1 Cr Y2 Y3, Optionnal Alpha", 16, 12, 3, 1,
        3, 8, 2, 0, CS_YUV, PT_PACKED }, // PFMT_UYYVYY411
    { "AYUV", "packed AYUV 4:4:4,   32bpp, AA Y0 Cb Cr", -1, 32, 4, 1, 0, 8, 0, 0, CS_YUV,
        PT_PACKED }, // PFMT_AYUV
    { "YUVJ420P", "planar YUVA 4:2:0, 12bpp, full scale (JPEG), 1 U & V sample per 2x2 Y samples",
        12, 12, 3, 3, 3, 8, 1, 1, CS_YUVJ, PT_PLANAR }, // PFMT_YUVJ420P
    { "YUVJ422P", "planar YUVA 4:2:2, 16bpp, full scale (JPEG), 1 Cr & Cb sample per 2x1 Y samples",
        13, 16, 3, 3, 3, 8, 1, 0, CS_YUVJ, PT_PLANAR }, // PFMT_YUVJ422P
    { "YUVJ440P", "planar YUV 4:4:0, 16bpp, full scale (JPEG), 1 Cr & Cb sample per 1x2 Y samples",
        32, 16, 3, 3, 3, 8, 0, 1, CS_YUVJ, PT_PLANAR }, // PFMT_YUVJ440P
    { "YUVJ444P", "planar YUV 4:4:4, 24bpp, full scale (JPEG), 1 Cr & Cb sample per 1x1 Y samples",
        14, 24, 3, 3, 3, 8, 0, 0, CS_YUVJ, PT_PLANAR }, // PFMT_YUVJ444P
    { "YUVJ411P", "planar YUV 4:1:1, 12bpp, full scale (JPEG), 1 Cr & Cb sample per 4x1 Y samples",
        -1, 12, 3, 3, 3, 8, 2, 0, CS_YUVJ, PT_PLANAR }, // PFMT_YUVJ411P
    { "YUV16J422P",
        "planar YUV 4:2:2, 24bpp, full scale (JPEG), 1 Cr & Cb sample per 2x1 Y samples", -1, 24, 3,
        3, 3, 16, 1, 0, CS_YUVJ, PT_PLANAR }, // PFMT_YUV16J422P
    { "YUV16J411P",
        "planar YUV 4:1:1, 20bpp, full scale (JPEG), 1 Cr & Cb sample per 4x1 Y samples", -1, 20, 3,
        3, 3, 16, 2, 0, CS_YUVJ, PT_PLANAR }, // PFMT_YUV16J411P
    { "ARGB64BE", "packed RGB 16:16:16:16, 64bpp, 16A, 16R, 16G, 16B big-endian", -1, 64, 4, 1, 0,
        16, 0, 0, CS_RGB, PT_PACKED }, // PFMT_ARGB64BE
    { "ARGB64LE", "packed RGB 16:16:16:16, 64bpp, 16A, 16R, 16G, 16B little-endian", -1, 64, 4, 1,
        0, 16, 0, 0, CS_RGB, PT_PACKED }, // PFMT_ARGB64LE
    { "RGB48BE", "packed RGB 16:16:16, 48bpp, 16R, 16G, 16B big-endian", 34, 48, 3, 1, 3, 16, 0, 0,
        CS_RGB, PT_PACKED }, // PFMT_RGB48BE
    { "RGB48LE", "packed RGB 16:16:16, 48bpp, 16R, 16G, 16B little-endian", 35, 48, 3, 1, 3, 16, 0,
        0, CS_RGB, PT_PACKED }, // PFMT_RGB48LE
    { "ARGB32", "packed ARGB 8:8:8:8, 32bpp, A R G B  A R G B ...", 25, 32, 4, 1, 0, 8, 0, 0,
        CS_RGB, PT_PACKED }, // PFMT_ARGB32
    { "RGBA32", "packed RGBA 8:8:8:8, 32bpp, R G B A  R G B A ...", 26, 32, 4, 1, 0, 8, 0, 0,
        CS_RGB, PT_PACKED }, // PFMT_RGBA32
    { "ABGR32", "packed ABGR 8:8:8:8, 32bpp, A B G R  A B G R ...", 27, 32, 4, 1, 0, 8, 0, 0,
        CS_RGB, PT_PACKED }, // PFMT_ABGR32
    { "BGRA32", "packed BGRA 8:8:8:8, 32bpp, B G R A  B G R A ...", 28, 32, 4, 1, 0, 8, 0, 0,
        CS_RGB, PT_PACKED }, // PFMT_BGRA32
    { "RGB24", "packed RGB 8:8:8, 24bpp, R G B  R G B ...", 2, 24, 3, 1, 3, 8, 0, 0, CS_RGB,
        PT_PACKED }, // PFMT_RGB24
    { "BGR24", "packed RGB 8:8:8, 24bpp, B G R  B G R ...", 3, 24, 3, 1, 3, 8, 0, 0, CS_RGB,
        PT_PACKED }, // PFMT_BGR24
    { "RGB565BE", "packed RGB 5:6:5, 16bpp, (msb)   5R 6G 5B(lsb), big-endian", 36, 16, 3, 1, 3, 6,
        0, 0, CS_RGB, PT_PACKED }, // PFMT_RGB565BE
    { "RGB565LE", "packed RGB 5:6:5, 16bpp, (msb)   5R 6G 5B(lsb), little-endian", 37, 16, 3, 1, 3,
        6, 0, 0, CS_RGB, PT_PACKED }, // PFMT_RGB565LE
    { "RGB555BE",
        "packed RGB 5:5:5, 16bpp, (msb)1A 5R 5G 5B(lsb), big-endian, most significant bit to 0", 38,
        16, 3, 1, 3, 5, 0, 0, CS_RGB, PT_PACKED }, // PFMT_RGB555BE
    { "RGB555LE",
        "packed RGB 5:5:5, 16bpp, (msb)1A 5R 5G 5B(lsb), little-endian, most significant bit to 0",
        39, 16, 3, 1, 3, 5, 0, 0, CS_RGB, PT_PACKED }, // PFMT_RGB555LE
    { "BGR565BE", "packed BGR 5:6:5, 16bpp, (msb)   5R 6G 5B(lsb), big-endian", 40, 16, 3, 1, 3, 6,
        0, 0, CS_RGB, PT_PACKED }, // PFMT_BGR565BE
    { "BGR565LE", "packed BGR 5:6:5, 16bpp, (msb)   5R 6G 5B(lsb), little-endian", 41, 16, 3, 1, 3,
        6, 0, 0, CS_RGB, PT_PACKED }, // PFMT_BGR565LE
    { "BGR555BE",
        "packed BGR 5:5:5, 16bpp, (msb)1A 5R 5G 5B(lsb), big-endian, most significant bit to 1", 42,
        16, 3, 1, 3, 5, 0, 0, CS_RGB, PT_PACKED }, // PFMT_BGR555BE
    { "BGR555LE",
        "packed BGR 5:5:5, 16bpp, (msb)1A 5R 5G 5B(lsb), little-endian, most significant bit to 1",
        43, 16, 3, 1, 3, 5, 0, 0, CS_RGB, PT_PACKED }, // PFMT_BGR555LE
    { "RGB8", "packed RGB 3:3:2,  8bpp, (msb)2R 3G 3B(lsb)", 20, 8, 3, 1, 3, 3, 0, 0, CS_RGB,
        PT_PACKED }, // PFMT_RGB8
    { "RGB4 BYTE", "packed RGB 1:2:1,  8bpp, (msb)1R 2G 1B(lsb)", 22, 8, 3, 1, 3, 2, 0, 0, CS_RGB,
        PT_PACKED }, // PFMT_RGB4_BYTE
    { "BGR8", "packed RGB 3:3:2,  8bpp, (msb)2B 3G 3R(lsb)", 17, 8, 3, 1, 3, 3, 0, 0, CS_RGB,
        PT_PACKED }, // PFMT_BGR8
    { "BGR4 BYTE", "packed RGB 1:2:1,  8bpp, (msb)1B 2G 1R(lsb)", 19, 8, 3, 1, 3, 2, 0, 0, CS_RGB,
        PT_PACKED }, // PFMT_BGR4_BYTE
    { "RGB4", "packed RGB 1:2:1,  4bpp, (msb)1R 2G 1B(lsb)", 21, 4, 3, 1, 3, 2, 0, 0, CS_RGB,
        PT_PACKED }, // PFMT_RGB4
    { "BGR4", "packed RGB 1:2:1,  4bpp, (msb)1B 2G 1R(lsb)", 18, 4, 3, 1, 3, 2, 0, 0, CS_RGB,
        PT_PACKED }, // PFMT_BGR4
    { "GRAY16BE", "Y, 16bpp, big-endian", 29, 16, 1, 1, 3, 16, 0, 0, CS_GRAY,
        PT_PACKED }, // PFMT_GRAY16BE
    { "GRAY16LE", "Y, 16bpp, little-endian", 30, 16, 1, 1, 3, 16, 0, 0, CS_GRAY,
        PT_PACKED }, // PFMT_GRAY16LE
    { "GRAY8", "Y, 8bpp", 8, 8, 1, 1, 3, 8, 0, 0, CS_GRAY, PT_PACKED }, // PFMT_GRAY8
    { "MONOWHITE", "Y,  1bpp, 0 is white, 1 is black", 9, 1, 1, 1, 3, 1, 0, 0, CS_GRAY,
        PT_PACKED }, // PFMT_MONOWHITE
    { "MONOBLACK", "Y,  1bpp, 0 is black, 1 is white", 10, 1, 1, 1, 3, 1, 0, 0, CS_GRAY,
        PT_PACKED }, // PFMT_MONOBLACK
    { "RGBPAL16", "16 bit with 65536 * ARGB (4 bytes) palette", -1, 16, 4, 2, 0, 16, 0, 0, CS_RGB,
        PT_PALETTE }, // PFMT_PAL16
    { "RGBPAL8", "8 bit with 256 * ARGB (4 bytes) palette", 11, 8, 4, 2, 0, 8, 0, 0, CS_RGB,
        PT_PALETTE }, // PFMT_PAL8
    { "RGBPAL4", "4 bit with 16 * ARGB (4 bytes) palette", -1, 4, 4, 2, 0, 4, 0, 0, CS_RGB,
        PT_PALETTE }, // PFMT_PAL4
    { "RGBPAL2", "4 bit with 4 * ARGB (4 bytes) palette", -1, 2, 4, 2, 0, 2, 0, 0, CS_RGB,
        PT_PALETTE }, // PFMT_PAL2
    { "YUVPAL16", "16 bit with 65536 * AVUY (4 bytes) palette", -1, 16, 4, 2, 0, 16, 0, 0, CS_RGB,
        PT_PALETTE }, // PFMT_YUVPAL16
    { "YUVPAL8", "8 bit with 256 * AVUY (4 bytes) palette", -1, 8, 4, 2, 0, 8, 0, 0, CS_RGB,
        PT_PALETTE }, // PFMT_YUVPAL8
    { "YUVPAL4", "4 bit with 16 * AVUY (4 bytes) palette", -1, 4, 4, 2, 0, 4, 0, 0, CS_RGB,
        PT_PALETTE }, // PFMT_YUVPAL4
    { "YUVPAL2", "4 bit with 4 * AVUY (4 bytes) palette", -1, 2, 4, 2, 0, 2, 0, 0, CS_RGB,
        PT_PALETTE }, // PFMT_YUVPAL2
    { "YUV420P16LE", "planar YUV 4:2:0, 24bpp, (1 Cr & Cb sample per 2x2 Y samples), little-endian",
        45, 24, 3, 3, 3, 16, 1, 1, CS_YUV, PT_PLANAR }, // PFMT_YUV420P16LE
    { "YUV420P16BE", "planar YUV 4:2:0, 24bpp, (1 Cr & Cb sample per 2x2 Y samples), big-endian",
        46, 24, 3, 3, 3, 16, 1, 1, CS_YUV, PT_PLANAR }, // PFMT_YUV420P16BE
    { "YUV422P16LE", "planar YUV 4:2:2, 32bpp, (1 Cr & Cb sample per 2x1 Y samples), little-endian",
        47, 32, 3, 3, 3, 16, 1, 0, CS_YUV, PT_PLANAR }, // PFMT_YUV422P16LE
    { "YUV422P16BE", "planar YUV 4:2:2, 32bpp, (1 Cr & Cb sample per 2x1 Y samples), big-endian",
        48, 32, 3, 3, 3, 16, 1, 0, CS_YUV, PT_PLANAR }, // PFMT_YUV422P16BE
    { "YUV444P16LE", "planar YUV 4:4:4, 48bpp, (1 Cr & Cb sample per 1x1 Y samples), little-endian",
        49, 48, 3, 3, 3, 16, 0, 0, CS_YUV, PT_PLANAR }, // PFMT_YUV444P16LE
    { "YUV444P16BE", "planar YUV 4:4:4, 48bpp, (1 Cr & Cb sample per 1x1 Y samples), big-endian",
        50, 48, 3, 3, 3, 16, 0, 0, CS_YUV, PT_PLANAR }, // PFMT_YUV444P16BE
    { "DXVA2_VLD", "HW decoding through DXVA2, contain Direct3D Surface 9", 51, 8, 4, 1, 0, 8, 0, 0,
        CS_RGB, PT_HW }, // PFMT_DXVA2_VLD
    { "RGB444BE",
        "packed RGB 4:4:4, 16bpp, (msb)4A 4R 4G 4B(lsb), big-endian, most significant bits to 0",
        53, 16, 4, 1, 0, 4, 0, 0, CS_RGB, PT_PACKED }, // PFMT_RGB444BE
    { "RGB444LE",
        "packed RGB 4:4:4, 16bpp, (msb)4A 4R 4G 4B(lsb), little-endian, most significant bits to 0",
        52, 16, 4, 1, 0, 4, 0, 0, CS_RGB, PT_PACKED }, // PFMT_RGB444LE
    { "BGR444BE",
        "packed BGR 4:4:4, 16bpp, (msb)4A 4B 4G 4R(lsb), big-endian, most significant bits to 1",
        55, 16, 4, 1, 0, 4, 0, 0, CS_RGB, PT_PACKED }, // PFMT_BGR444BE
    { "BGR444LE",
        "packed BGR 4:4:4, 16bpp, (msb)4A 4B 4G 4R(lsb), little-endian, most significant bits to 1",
        54, 16, 4, 1, 0, 4, 0, 0, CS_RGB, PT_PACKED }, // PFMT_BGR444LE
    { "Y400A", "packed 8bit gray, 8bit alpha, 16 bpp", 56, 16, 2, 1, 0, 8, 0, 0, CS_GRAY,
        PT_PACKED }, // PFMT_Y400A
};

namespace {

// Plane lines start on this boundary and are a multiple of it, so that the line routines can
// work on whole vectors.
constexpr std::int64_t kPlaneAlignment = 16;

// Rounds v up to a multiple of n; the boundary comes first and the value second. The mask works
// only when n is a power of two: AlignUp64(16, 101) is 116 with its low four bits cleared, which
// gives 112.
constexpr std::int64_t AlignUp64(std::int64_t n, std::int64_t v)
{
    return (v + n - 1) & ~(n - 1);
}

// Whole bytes holding `count` samples of `bits` bits each.
constexpr std::int64_t BytesFor(std::int64_t count, std::int64_t bits)
{
    // Adding 7 before the shift rounds up to a whole byte: 10 samples of 1 bit give 17 >> 3 = 2
    // bytes.
    return (count * bits + 7) >> 3;
}

// Returns uninitialised memory aligned to kPlaneAlignment, or null on failure. The block has to be
// released with std::free.
std::uint8_t* AllocateBlock(std::int64_t size)
{
    void* p = nullptr;
    // At least one byte is requested, because posix_memalign may return a null pointer for size
    // zero, which callers would take for a failure.
    if (posix_memalign(
            &p, kPlaneAlignment, static_cast<std::size_t>(std::max<std::int64_t>(size, 1)))
        != 0)
        return nullptr;
    return static_cast<std::uint8_t*>(p);
}

// Maps negative and too large values to row 0, so a damaged pixel_format never reads outside the
// table. That row has no planes, zero shifts and alpha plane 0.
const TPixelFormatInformation& RowOf(EPixelFormat format)
{
    const int i = static_cast<int>(format);
    return PixelFormatTable[i >= 0 && i < kPixelFormatCount ? i : 0];
}

// The layout that AllocatePicture gives a picture, in 64-bit byte counts.
struct PlaneLayout {
    // Stays 0 for an absent plane. For palette formats entry 1 is the byte size of the colour
    // table, not the distance between lines.
    std::int64_t linesize[3] = {};
    std::int64_t offset[3] = {}; // from the block start; -1 for an absent plane
    // Total bytes of the planes described here; a separate alpha plane is not included, since
    // AllocatePicture gives it its own block.
    std::int64_t block = 0;
};

// Computes sizes only and allocates nothing. With unaligned set, lines lose their padding to 16
// bytes, but widths and heights are still rounded to whole chroma blocks. False means that the
// format has no layout in memory here, and out must then not be used.
bool ComputeLayout(const TPixelFormatInformation& r, std::int64_t w, std::int64_t h, bool unaligned,
    PlaneLayout& out)
{
    const auto line
        = [unaligned](std::int64_t v) { return unaligned ? v : AlignUp64(kPlaneAlignment, v); };
    // Offset 0 is a valid position, so absent planes need -1 to be told apart from plane 0.
    out.offset[0] = out.offset[1] = out.offset[2] = -1;
    switch (r.pixel_type) {
    case PT_PLANAR: {
        // Chroma samples of a line, the last one of an odd width included.
        const std::int64_t cw = (w + (std::int64_t(1) << r.x_chroma_shift) - 1) >> r.x_chroma_shift;
        // Luma gets enough lines to fill whole chroma blocks: with a vertical shift of 1, a height
        // of 51 becomes 52 and gives 26 chroma rows.
        const std::int64_t hh = AlignUp64(std::int64_t(1) << r.y_chroma_shift, h);
        const std::int64_t chroma_rows = hh >> r.y_chroma_shift;
        if (r.nb_planes == 3) {
            const std::int64_t l0 = line(BytesFor(w, r.cbits));
            const std::int64_t c = line(BytesFor(cw, r.cbits));
            out.linesize[0] = l0;
            out.linesize[1] = out.linesize[2] = c;
            out.offset[0] = 0;
            out.offset[1] = l0 * hh;
            out.offset[2] = out.offset[1] + chroma_rows * c;
            out.block = out.offset[2] + chroma_rows * c;
            return true;
        }
        if (r.nb_planes == 2) {
            // Interleaved chroma: two bytes (U and V) per chroma sample.
            const std::int64_t l0 = line(w);
            // At 101x51 in NV12 the 51 chroma samples take 102 bytes, padded to 112, so the block
            // is 5824 + 26 * 112 = 8736 bytes.
            const std::int64_t c = line(cw * 2);
            out.linesize[0] = l0;
            out.linesize[1] = c;
            out.offset[0] = 0;
            out.offset[1] = l0 * hh;
            out.block = out.offset[1] + chroma_rows * c;
            return true;
        }
        // Reached by the row of PFMT_UNKNOWN, which is marked planar but has no planes.
        return false;
    }
    case PT_PACKED: {
        // Pixels that share chroma are stored as a group, so the width is rounded up to whole
        // groups. YUYV422 at width 5 is laid out as 6 pixels, 12 bytes, then padded to 16; without
        // the rounding the last group would be cut off.
        const std::int64_t ww = AlignUp64(std::int64_t(1) << r.x_chroma_shift, w);
        const std::int64_t l0 = line(BytesFor(ww, r.bpp));
        out.linesize[0] = l0;
        out.offset[0] = 0;
        out.block = l0 * AlignUp64(2, h); // an odd height gets one spare line
        return true;
    }
    case PT_PALETTE: {
        const std::int64_t l0 = line(BytesFor(w, r.bpp));
        // Each entry takes 4 bytes, hence the 2 added to the exponent: 8-bit indexes give 1 << 10
        // = 1024 bytes for 256 colours.
        const std::int64_t palette = std::int64_t(1) << (r.cbits + 2);
        out.linesize[0] = l0;
        out.linesize[1] = palette;
        out.offset[0] = 0;
        // The colour table follows directly after the last pixel line. RGBPAL8 at 100x50 has lines
        // of 112 bytes, so the table starts at 5600 and the block is 6624 bytes.
        out.offset[1] = l0 * h;
        out.block = l0 * h + palette;
        return true;
    }
    // Hardware surfaces have no plane layout in ordinary memory, so allocation is refused for
    // them.
    case PT_HW:
        return false;
    }
    return false;
}

// Forgets the pointers without freeing them and leaves buffer_size, own_buffer and pixel_format
// alone, so callers must release or hand over the memory first and set those fields themselves.
void ZeroPlanes(TTeskPictureBase& picture)
{
    for (int i = 0; i < 4; ++i) {
        picture.data[i] = nullptr;
        picture.linesize[i] = 0;
    }
    picture.width = 0;
    picture.height = 0;
}

// Chroma position of luma column x in planes 1 and 2: interleaved formats keep two bytes per
// chroma sample.
std::int64_t ChromaColumn(const TPixelFormatInformation& r, std::int64_t x)
{
    const std::int64_t c = x >> r.x_chroma_shift;
    // Both columns of a pair reach the same chroma sample: with a shift of 1, x = 4 and x = 5 give
    // byte 4 in an interleaved plane and byte 2 in a separate one.
    return r.nb_planes == 2 ? c * 2 : c;
}

} // namespace

// Builds a picture with its own memory, whose contents are not initialised. A buffer the picture
// already owns has to go through FreePicture beforehand, because the old pointers are overwritten
// here. When the call fails after the argument checks, the picture is left without planes, with
// zero size and owning nothing.
bool AllocatePicture(TTeskPictureBase& picture, std::int32_t width, std::int32_t height,
    EPixelFormat pixel_format, bool with_alpha, bool unaligned)
{
    // PFMT_UNKNOWN means that the format already stored in the picture is kept, which allows
    // reallocation with the same format after FreePicture.
    if (pixel_format != PFMT_UNKNOWN)
        picture.pixel_format = pixel_format;
    // These two checks come before anything is cleared, so a rejected call leaves the planes and
    // size as they were, though pixel_format may already have the requested value.
    if (picture.pixel_format <= PFMT_UNKNOWN || picture.pixel_format >= kPixelFormatCount)
        return false;
    if (width <= 0 || height <= 0)
        return false;

    ZeroPlanes(picture);
    picture.main_alpha = 0;
    const TPixelFormatInformation& r = RowOf(picture.pixel_format);
    // Only forgets pointers, so a block already allocated must be freed before this is called.
    const auto fail = [&picture] {
        ZeroPlanes(picture);
        picture.buffer_size = 0;
        picture.own_buffer = false;
        return false;
    };

    PlaneLayout layout;
    if (!ComputeLayout(r, width, height, unaligned, layout))
        return fail();
    const int alpha_plane = r.alpha_plane;
    // Formats with alpha plane 0 ignore with_alpha, as there is no separate plane to add.
    const bool separate_alpha = with_alpha && alpha_plane != 0;
    // An alpha sample takes at least one byte, even where colour samples are smaller: RGB565 at
    // width 100 needs 100 bytes, padded to 112, while a 16-bit format needs 200, padded to 208.
    // This line is padded even when unaligned is set.
    const std::int64_t alpha_line
        = AlignUp64(kPlaneAlignment, BytesFor(width, std::max<int>(r.cbits, 8)));
    const std::int64_t alpha_block = alpha_line * height;
    // Byte counts are signed 32-bit in the record: a picture whose bytes do not fit is refused
    // rather than given a block that wrapped to a small size.
    if (layout.block > kMaxPictureBlock || alpha_block > kMaxPictureBlock)
        return fail();
    for (std::int64_t l : layout.linesize)
        if (l > kMaxPictureBlock)
            return fail();

    std::uint8_t* block = AllocateBlock(layout.block);
    if (!block)
        return fail();
    // The planes are pointers into one block, with plane 0 at its start, so freeing data[0]
    // releases all of them together.
    for (int p = 0; p < 3; ++p) {
        if (layout.offset[p] >= 0) {
            picture.data[p] = block + layout.offset[p];
            picture.linesize[p] = static_cast<std::int32_t>(layout.linesize[p]);
        }
    }
    // Counts the main block alone; the alpha plane added below is not part of it.
    picture.buffer_size = static_cast<std::int32_t>(layout.block);

    if (separate_alpha && picture.data[alpha_plane] == nullptr) {
        std::uint8_t* alpha = AllocateBlock(alpha_block);
        if (!alpha) {
            // The picture would lose its only pointer to the main block in fail, so the block is
            // released first.
            std::free(block);
            return fail();
        }
        picture.data[alpha_plane] = alpha;
        picture.linesize[alpha_plane] = static_cast<std::int32_t>(alpha_line);
    }
    // Size and ownership are set only once both allocations have succeeded, so a failed picture
    // never claims pixels.
    picture.width = width;
    picture.height = height;
    picture.own_buffer = true;
    return true;
}

// Releases what AllocatePicture took. For an owned picture data[0] and the alpha pointer must
// still be the addresses stored there, not ones moved by OffsetPicture or CropPicture, because
// free accepts only the start of a block. Of several copies of one record only one may be freed.
// The pixel format remains set; a second call does nothing more.
void FreePicture(TTeskPictureBase& picture)
{
    if (picture.own_buffer) {
        std::free(picture.data[0]);
        // Where alpha plane is 0 the test below looks at data[0] again, so clearing it here
        // prevents a second free of the same block.
        picture.data[0] = nullptr;
        // The alpha block is found through the format, so pixel_format must not change between
        // allocation and release.
        const int alpha_plane = RowOf(picture.pixel_format).alpha_plane;
        if (picture.data[alpha_plane] != nullptr) {
            std::free(picture.data[alpha_plane]);
            picture.data[alpha_plane] = nullptr;
        }
    }
    // Planes 1 and 2 point into the block just freed and are cleared here; for a borrowed picture
    // this is all that happens to the pointers.
    ZeroPlanes(picture);
    picture.buffer_size = 0;
    picture.own_buffer = false;
}

// Resets the whole record, format and blend mode included, without freeing anything. It suits a
// new or borrowing record; an owned one goes through FreePicture first, or its memory is lost.
void ClearPicture(TTeskPictureBase& picture)
{
    ZeroPlanes(picture);
    picture.main_alpha = 0;
    picture.blend_mode = BM_ALPHAIGNORE;
    picture.own_buffer = false;
    picture.pixel_format = PFMT_UNKNOWN;
    picture.buffer_size = 0;
}

// Makes the picture a view of the bitmap's pixels without copying them. The bitmap must keep its
// pixel memory for as long as the picture is used, and own_buffer stays false so that FreePicture
// leaves that memory alone.
void PictureFromBitmap32(const TBitmap32& bitmap, TTeskPictureBase& picture)
{
    ClearPicture(picture);
    // The const is cast away because the record holds writable pointers; writing through the
    // picture changes the bitmap itself.
    picture.data[0] = reinterpret_cast<std::uint8_t*>(const_cast<TColor32*>(bitmap.Bits()));
    // Four bytes per pixel with no padding between lines, so this stride need not be a multiple of
    // 16.
    picture.linesize[0] = bitmap.Width() * 4;
    picture.width = bitmap.Width();
    picture.height = bitmap.Height();
    picture.pixel_format = PFMT_BGRA32;
    picture.main_alpha = bitmap.MasterAlpha();
    switch (bitmap.DrawMode()) {
    case dmBlend:
        picture.blend_mode = BM_ALPHAOVER;
        break;
    case dmCustom:
        picture.blend_mode = BM_ALPHAPLUS;
        break;
    case dmTransparent:
        picture.blend_mode = BM_ALPHAMASTER;
        break;
    // Any other draw mode shows the pixels without regard to their alpha.
    default:
        picture.blend_mode = BM_ALPHAIGNORE;
        break;
    }
}

const TPixelFormatInformation& PictureFormatInfo(const TTeskPictureBase& picture)
{
    return RowOf(picture.pixel_format);
}

// An unknown format gives -1, but so do valid ones such as AYUV and ARGB64LE, so -1 does not prove
// that the format is invalid.
std::int32_t PictureFFPixFmt(const TTeskPictureBase& picture)
{
    return RowOf(picture.pixel_format).ff_pixfmt;
}

// For formats with alpha plane 0 this tests data[0], so a BGRA32 picture with pixels answers true
// although it has no separate plane. For RGB24 it is true only if data[3] is set.
bool PictureHasAlphaPlane(const TTeskPictureBase& picture)
{
    return picture.data[RowOf(picture.pixel_format).alpha_plane] != nullptr;
}

// Takes x and y in full-resolution pixels for every plane and scales them down for chroma.
// Coordinates are not checked against the picture size; an absent plane gives null.
std::uint8_t* PicturePlanePointer(const TTeskPictureBase& picture, int plane, int x, int y)
{
    // Keeps the index within the four array entries; 5, for example, selects plane 1.
    const int p = plane & 3;
    std::uint8_t* base = picture.data[p];
    if (base == nullptr)
        return nullptr;
    const TPixelFormatInformation& r = RowOf(picture.pixel_format);
    // The 64-bit copies make the products of line number and line size 64-bit as well.
    const std::int64_t X = x, Y = y;
    std::int64_t offset;
    // In a single-plane format the column is scaled by the bits per pixel: x = 10 is byte 30 in
    // BGR24 and byte 1 in a 1-bit format, where that byte also holds pixels 8 to 15.
    if (p == 0)
        offset = Y * picture.linesize[0] + (r.nb_planes == 1 ? (r.bpp * X) >> 3 : X);
    else if (p == 3)
        offset = Y * picture.linesize[3] + X;
    else
        offset = (Y >> r.y_chroma_shift) * picture.linesize[p] + ChromaColumn(r, X);
    return base + offset;
}

void PictureRect(const TTeskPictureBase& picture, TPictureRect& rect)
{
    // Right and Bottom lie one past the last pixel, which is how CropPicture reads them.
    rect = { 0, 0, picture.width, picture.height };
}

// Moves the plane pointers so that pixel (x, y) becomes the new origin. Width and height stay, so
// the caller has to reduce them as CropPicture does, and nothing checks that the new origin lies
// inside the picture.
void OffsetPicture(TTeskPictureBase& picture, int x, int y)
{
    const TPixelFormatInformation& r = RowOf(picture.pixel_format);
    const std::int64_t X = x, Y = y;
    switch (r.pixel_type) {
    case PT_PLANAR:
        if (picture.data[0])
            picture.data[0] += Y * picture.linesize[0] + X;
        // Chroma moves by whole samples. In YUV420P an offset of 4, 2 moves luma by 4 columns and
        // 2 lines and chroma by 2 and 1; an odd offset would start luma in the middle of a chroma
        // pair.
        for (int p = 1; p <= 2; ++p)
            if (picture.data[p])
                picture.data[p]
                    += (Y >> r.y_chroma_shift) * picture.linesize[p] + ChromaColumn(r, X);
        if (picture.data[3])
            picture.data[3] += Y * picture.linesize[3] + X;
        break;
    case PT_PACKED:
    // The colour table in data[1] does not depend on the position and stays where it is.
    case PT_PALETTE:
        if (picture.data[0])
            picture.data[0] += Y * picture.linesize[0] + ((r.bpp * X) >> 3);
        break;
    case PT_HW:
        break;
    }
}

// Narrows the picture to the part of rect that lies inside it, without copying pixels; line sizes
// and buffer_size stay. For a picture of 100x80 the rectangle -10, 20, 50, 200 becomes 0, 20, 50,
// 80, so the pointers move down 20 lines and the size becomes 50x60.
void CropPicture(TTeskPictureBase& picture, const TPictureRect& rect)
{
    TPictureRect r {
        std::max(rect.Left, 0),
        std::max(rect.Top, 0),
        std::min(rect.Right, picture.width),
        std::min(rect.Bottom, picture.height),
    };
    // An empty, inverted or fully outside rectangle gives a picture of size 0x0 whose pointers
    // have not moved.
    if (r.Right <= r.Left || r.Bottom <= r.Top)
        r = { 0, 0, 0, 0 };
    OffsetPicture(picture, r.Left, r.Top);
    picture.width = std::min(picture.width, r.Right - r.Left);
    picture.height = std::min(picture.height, r.Bottom - r.Top);
}

// Converts a rectangle from pixels to chroma samples: in YUV420P 10, 20, 110, 80 becomes 5, 10,
// 55, 40. The result counts samples, not bytes, so in interleaved formats each column stands for
// two bytes. Formats with zero shifts get the rectangle back unchanged.
void ChromaRect(const TTeskPictureBase& picture, const TPictureRect& rect, TPictureRect& chroma)
{
    const TPixelFormatInformation& r = RowOf(picture.pixel_format);
    chroma = { rect.Left >> r.x_chroma_shift, rect.Top >> r.y_chroma_shift,
        rect.Right >> r.x_chroma_shift, rect.Bottom >> r.y_chroma_shift };
}
