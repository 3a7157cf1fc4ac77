// The picture record: up to four planes with their line sizes, the size, the pixel format and
// how the picture is blended, over memory it owns (AllocatePicture) or memory of someone else
// (a TBitmap32 wrapped by PictureFromBitmap32, copies offset into a larger picture). Beside it,
// the constant table that says how each of the 69 pixel formats is laid out.
#pragma once

#include <cstdint>

class TBitmap32;

enum EBlendingMode : std::uint8_t {
    BM_ALPHAIGNORE = 0,
    BM_ALPHAMASTER = 1,
    BM_ALPHAOVER = 2,
    BM_ALPHAIN = 3,
    BM_ALPHAOUT = 4,
    BM_ALPHATOP = 5,
    BM_ALPHAXOR = 6,
    BM_ALPHAPLUS = 7,
};

enum EColorSpace : std::uint8_t {
    CS_RGB = 0,
    CS_GRAY = 1,
    CS_YUV = 2, // limited range
    CS_YUVJ = 3, // full range, as JPEG uses it
};

enum EPixelType : std::uint8_t {
    PT_PLANAR = 0, // one plane per component
    PT_PACKED = 1, // every component in plane 0
    PT_PALETTE = 2, // indices in plane 0, palette in plane 1
    PT_HW = 3, // a hardware surface; no memory layout
};

enum EPixelFormat : std::int32_t {
    PFMT_UNKNOWN = 0,
    PFMT_YUV420P,
    PFMT_YUV422P,
    PFMT_YUV440P,
    PFMT_YUV444P,
    PFMT_YUV410P,
    PFMT_YUV411P,
    PFMT_NV12,
    PFMT_NV21,
    PFMT_YUYV422,
    PFMT_UYVY422,
    PFMT_UYYVYY411,
    PFMT_AYUV,
    PFMT_YUVJ420P,
    PFMT_YUVJ422P,
    PFMT_YUVJ440P,
    PFMT_YUVJ444P,
    PFMT_YUVJ411P,
    PFMT_YUV16J422P,
    PFMT_YUV16J411P,
    PFMT_ARGB64BE,
    PFMT_ARGB64LE,
    PFMT_RGB48BE,
    PFMT_RGB48LE,
    PFMT_ARGB32,
    PFMT_RGBA32,
    PFMT_ABGR32,
    PFMT_BGRA32,
    PFMT_RGB24,
    PFMT_BGR24,
    PFMT_RGB565BE,
    PFMT_RGB565LE,
    PFMT_RGB555BE,
    PFMT_RGB555LE,
    PFMT_BGR565BE,
    PFMT_BGR565LE,
    PFMT_BGR555BE,
    PFMT_BGR555LE,
    PFMT_RGB8,
    PFMT_RGB4_BYTE,
    PFMT_BGR8,
    PFMT_BGR4_BYTE,
    PFMT_RGB4,
    PFMT_BGR4,
    PFMT_GRAY16BE,
    PFMT_GRAY16LE,
    PFMT_GRAY8,
    PFMT_MONOWHITE,
    PFMT_MONOBLACK,
    PFMT_PAL16,
    PFMT_PAL8,
    PFMT_PAL4,
    PFMT_PAL2,
    PFMT_YUVPAL16,
    PFMT_YUVPAL8,
    PFMT_YUVPAL4,
    PFMT_YUVPAL2,
    PFMT_YUV420P16LE,
    PFMT_YUV420P16BE,
    PFMT_YUV422P16LE,
    PFMT_YUV422P16BE,
    PFMT_YUV444P16LE,
    PFMT_YUV444P16BE,
    PFMT_DXVA2_VLD,
    PFMT_RGB444BE,
    PFMT_RGB444LE,
    PFMT_BGR444BE,
    PFMT_BGR444LE,
    PFMT_Y400A,
};

inline constexpr int kPixelFormatCount = 69;

struct TPixelFormatInformation {
    const char* name;
    const char* desc;
    std::int32_t ff_pixfmt; // libavutil (libswscale) code of the same layout, -1 for none
    std::uint8_t bpp; // bits per pixel over all planes (average when subsampled)
    std::uint8_t nb_channels;
    std::uint8_t nb_planes; // without the optional alpha plane
    std::int8_t alpha_plane; // 0: alpha (if any) inside plane 0; 3: optional separate plane
    std::uint8_t cbits; // bits per component (per index for palettes)
    std::uint8_t x_chroma_shift;
    std::uint8_t y_chroma_shift;
    EColorSpace color_space;
    EPixelType pixel_type;
};

extern const TPixelFormatInformation PixelFormatTable[kPixelFormatCount];

struct TTeskPictureBase {
    std::uint8_t* data[4];
    std::int32_t linesize[4];
    std::int32_t width;
    std::int32_t height;
    std::uint8_t main_alpha;
    EBlendingMode blend_mode;
    bool own_buffer; // data points at blocks of AllocatePicture that FreePicture releases
    EPixelFormat pixel_format;
    std::int32_t buffer_size; // bytes of the block holding planes 0 to 2
};
using PTeskPictureBase = TTeskPictureBase*;

struct TPictureRect {
    std::int32_t Left, Top, Right, Bottom;
};

// Largest block AllocatePicture hands out: byte counts are signed 32-bit.
inline constexpr std::int64_t kMaxPictureBlock = 0x7FFFFFFF;

// Allocates the planes of a Width x Height picture (every line start and line size a multiple
// of 16 unless Unaligned). PFMT_UNKNOWN keeps the record's own format. False when plane 0 was
// not obtained: unknown or hardware format, zero or negative size, a size whose bytes do not
// fit kMaxPictureBlock, or no memory (then nothing stays allocated).
bool AllocatePicture(TTeskPictureBase& picture, std::int32_t width, std::int32_t height,
    EPixelFormat pixel_format, bool with_alpha, bool unaligned);
// Releases what the record owns and clears planes, line sizes, size and buffer size.
void FreePicture(TTeskPictureBase& picture);
// Every field zero: no planes, PFMT_UNKNOWN, BM_ALPHAIGNORE, not owning.
void ClearPicture(TTeskPictureBase& picture);
// Describes the bitmap's pixels without copying them (PFMT_BGRA32, line size width x 4).
void PictureFromBitmap32(const TBitmap32& bitmap, TTeskPictureBase& picture);

// The table row of the picture's format (the PFMT_UNKNOWN row for a value outside the table).
const TPixelFormatInformation& PictureFormatInfo(const TTeskPictureBase& picture);
std::int32_t PictureFFPixFmt(const TTeskPictureBase& picture);
// Whether the plane that holds alpha for the format is present.
bool PictureHasAlphaPlane(const TTeskPictureBase& picture);
// Sample (X, Y) of a plane (taken modulo 4); nullptr when the plane is absent.
std::uint8_t* PicturePlanePointer(const TTeskPictureBase& picture, int plane, int x, int y);
void PictureRect(const TTeskPictureBase& picture, TPictureRect& rect);
// Moves the plane pointers so that the record starts at pixel (X, Y); the size stays.
void OffsetPicture(TTeskPictureBase& picture, int x, int y);
// Restricts the record to its part inside rect (nothing left when they do not meet).
void CropPicture(TTeskPictureBase& picture, const TPictureRect& rect);
// rect with its sides shifted down to the format's chroma resolution.
void ChromaRect(const TTeskPictureBase& picture, const TPictureRect& rect, TPictureRect& chroma);
