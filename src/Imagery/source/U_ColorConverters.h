// The colour converter registry: converter classes, one per family of pixel-format pairs, are
// registered once at start-up; a caller names a source and a destination format and gets a
// converter whose constructor already built its tables and chose its line routine. A converter
// converts whole pictures or stripes of lines, several stripes of one picture at once if need be.
// Beside the registry stand what the families share: the range tables, the vector constants, the
// ordered-dither matrices and three small line helpers.
#pragma once

#include "U_CpuFeatures.h"
#include "U_TeskPicture.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// The colour-matrix standard of a YUV conversion.
enum TYUVStandard : std::uint8_t {
    YUVSTD_ITU_709 = 0,
    YUVSTD_FCC = 1,
    YUVSTD_ITU_624_4 = 2,
    YUVSTD_SMPTE_170M = 3,
    YUVSTD_SMPTE_240M = 4,
};

// (src, dst, StartLine, StripeSize): converts lines StartLine .. StartLine + StripeSize - 1.
using TColorSpaceConversionProc = std::function<void(
    const TTeskPictureBase& src, const TTeskPictureBase& dst, int StartLine, int StripeSize)>;

// A converter for one pair of pixel formats. Convert is assigned by the family's constructor
// when it has a routine for the pair; a converter without one is not Ready and must not be
// called. A routine converts whole vertical blocks of its pair (one, two or four lines):
// StartLine must be a multiple of the block height, lines that do not fill a last block are left
// alone, a StripeSize of 0 or less converts nothing. Stripes of one picture may run on several
// threads at once; each call writes only the destination lines of its stripe.
class TColorConverterBase {
public:
    static constexpr const char* kClassName = "TColorConverterBase";

    TColorConverterBase(EPixelFormat src_pix_fmt, EPixelFormat dst_pix_fmt, float brightness,
        float contrast, float saturation, TYUVStandard Standard);
    virtual ~TColorConverterBase();
    TColorConverterBase(const TColorConverterBase&) = delete;
    TColorConverterBase& operator=(const TColorConverterBase&) = delete;

    // False: the base class accepts no pair.
    static bool CanConvert(EPixelFormat src, EPixelFormat dst);

    // Whether Convert may be called.
    bool GetReady() const { return static_cast<bool>(Convert); }
    bool Ready() const { return GetReady(); }

    EPixelFormat src_pix;
    EPixelFormat dst_pix;
    int SrcXShift, SrcYShift;
    int DstXShift, DstYShift;
    TColorSpaceConversionProc Convert;
};

// What the registry keeps of a converter class: its name, its acceptance test and its
// constructor (brightness, contrast, saturation, standard after the two formats).
struct TColorConverterClassInfo {
    const char* ClassName;
    bool (*CanConvert)(EPixelFormat src, EPixelFormat dst);
    std::unique_ptr<TColorConverterBase> (*Create)(EPixelFormat src, EPixelFormat dst,
        float brightness, float contrast, float saturation, TYUVStandard Standard);
};
using TColorConverterClass = const TColorConverterClassInfo*;

// The class reference of a converter class T (one per class, the same pointer every call).
template <class T> TColorConverterClass ConverterClassOf()
{
    static const TColorConverterClassInfo info { T::kClassName, &T::CanConvert,
        [](EPixelFormat s, EPixelFormat d, float b, float c, float sat,
            TYUVStandard st) -> std::unique_ptr<TColorConverterBase> {
            return std::make_unique<T>(s, d, b, c, sat, st);
        } };
    return &info;
}

// The process-wide list of converter classes, asked in registration order; the first class
// that accepts a pair serves it. Registration happens at start-up on the main thread before any
// imaging thread exists; afterwards the list is only read, so it takes no lock.
class TColorConverters {
public:
    // False when the class is already registered; otherwise appends it.
    static bool RegisterConverter(TColorConverterClass AConverter);
    // Removes the class; false when it is not registered.
    static bool UnRegisterConverter(TColorConverterClass AConverter);
    // Whether some registered class accepts the pair (its converter may still not be Ready).
    static bool CanConvert(EPixelFormat Src, EPixelFormat Dst);
    // A new converter of the first class that accepts the pair, with brightness 0, contrast 1,
    // saturation 1 and YUVSTD_SMPTE_170M; nullptr when no class accepts it. It may not be Ready.
    static std::unique_ptr<TColorConverterBase> Converter(EPixelFormat Src, EPixelFormat Dst);
    // What a caller that must convert asks: the converter of Converter when it is Ready, else
    // nullptr (a converter without a routine is dropped here, so nothing runs on it).
    static std::unique_ptr<TColorConverterBase> ReadyConverter(EPixelFormat Src, EPixelFormat Dst);
    // Whether ReadyConverter would give a converter for the pair.
    static bool CanConvertReady(EPixelFormat Src, EPixelFormat Dst);
    // The registered classes in registration order.
    static std::vector<TColorConverterClass> RegisteredClasses();

    ~TColorConverters();

    std::vector<TColorConverterClass> FConverterList;
};

// The one registry; created by the first class operation, freed by DoneColorConverters.
extern TColorConverters* GlobalColorConverters;

// Full-range to limited-range luma: Trunc(i * 219 / 255 + 0.5) + 16 (0 -> 16, 255 -> 235).
extern std::uint8_t FullToLimitedY[256];
// Full-range to limited-range chroma: Trunc((i - 128) * 224 / 255) + 128 (255 -> 239).
extern std::uint8_t FullToLimitedUV[256];
// Sixteen 16-bit words, 16-byte aligned: words 0 to 7 hold 512 (four chroma offsets, where the
// vector 4:2:0 sums start), words 8 to 15 hold 255 (the low-byte mask of a 16-bit word).
extern const std::uint16_t* ConversionConstants;
// Ordered-dither matrices for 8-bit RGB, rows top to bottom: DitherMatrix3 (0..31) is added to
// channels packed into 3-bit fields, DitherMatrix2 (0..72) to the channel of the 2-bit field.
extern const std::uint8_t DitherMatrix3[8][8];
extern const std::uint8_t DitherMatrix2[8][8];

// Copies Count bytes, bypassing the caches for whole 128-byte blocks (non-temporal stores once
// the destination reached a 16-byte boundary). Both addresses may lie anywhere.
void CopyBytesStreaming(const std::uint8_t* Src, std::uint8_t* Dst, int Count);
// Dst[i] = Src[4i] for i < Count (Src at the alpha byte of the first 32-bit pixel).
void ExtractAlphaBytes(const std::uint8_t* Src, std::uint8_t* Dst, int Count);
// Dst[4i] = Src[i] for i < Count (Dst at the alpha byte of the first 32-bit pixel).
void InsertAlphaBytes(const std::uint8_t* Src, std::uint8_t* Dst, int Count);

// Which member of a family with vector variants a converter takes: the plain routine at level 0,
// the 8-pixel vector routine from ISL_MMX to ISL_SSE, the 16-pixel one from ISL_SSE2 on. Every
// variant writes exactly the bytes of the plain routine.
enum class TConverterVariant : std::uint8_t { Plain, Mmx, Sse2 };
TConverterVariant ConverterVariantFor(TInstructionSetLevel level);
// The variant a converter constructed now takes: that of InstructionSetLevel, unless a
// TConverterVariantScope of this thread chose one.
TConverterVariant SelectedConverterVariant();

// While it lives, converters constructed on this thread take `variant` (the tests compare the
// members of a family through it). Scopes nest.
class TConverterVariantScope {
public:
    explicit TConverterVariantScope(TConverterVariant variant);
    ~TConverterVariantScope();
    TConverterVariantScope(const TConverterVariantScope&) = delete;
    TConverterVariantScope& operator=(const TConverterVariantScope&) = delete;

private:
    int saved_;
};

namespace colour {

// The table row of a format (the PFMT_UNKNOWN row for a value outside the table).
inline const TPixelFormatInformation& FormatInfo(EPixelFormat f)
{
    const int i = static_cast<int>(f);
    return PixelFormatTable[i >= 0 && i < kPixelFormatCount ? i : 0];
}

// The first byte of line `line` of a plane whose lines are not subsampled (or of chroma row
// `line` of a chroma plane).
inline std::uint8_t* PlaneLine(const TTeskPictureBase& p, int plane, int line)
{
    return p.data[plane] + static_cast<std::ptrdiff_t>(line) * p.linesize[plane];
}

// Block rows of a stripe whose blocks are 2^block_shift lines high: StripeSize div the block
// height, cut so that no block reaches past either picture (0 for a stripe of 0 or less lines).
inline int StripeBlockRows(
    const TTeskPictureBase& src, const TTeskPictureBase& dst, int start, int size, int block_shift)
{
    const int height = src.height < dst.height ? src.height : dst.height;
    if (size <= 0 || start < 0 || start >= height)
        return 0;
    if (size > height - start)
        size = height - start;
    return size >> block_shift;
}

// The width both pictures have (callers give equal sizes; a smaller one never gets overrun).
inline int CommonWidth(const TTeskPictureBase& src, const TTeskPictureBase& dst)
{
    return src.width < dst.width ? src.width : dst.width;
}

// Index of pixel x of a palette line: 16-bit little-endian, a byte, or 4 or 2 bits packed as
// AllocatePicture lays such lines out, the first pixel in the lowest bits.
inline int PaletteIndex(const std::uint8_t* s, int x, int bits)
{
    switch (bits) {
    case 16:
        return s[2 * x] | (s[2 * x + 1] << 8);
    case 8:
        return s[x];
    case 4:
        return (s[x >> 1] >> ((x & 1) * 4)) & 0x0F;
    default:
        return (s[x >> 2] >> ((x & 3) * 2)) & 0x03;
    }
}

// Trunc(x + 0.5) on extended precision, truncating toward zero: how every table entry rounds.
inline int RoundHalfUpTrunc(long double x)
{
    return static_cast<int>(x + 0.5L);
}

} // namespace colour

// Start-up (after InitLineRoutines, on the main thread): fills the constants, registers the
// five families in their order (YUV to RGB, palette to YUV, RGB to YUV, RGB to RGB, YUV to YUV)
// and builds the range tables. Running it twice changes nothing.
void InitColorConverters();
// Frees the registry.
void DoneColorConverters();
