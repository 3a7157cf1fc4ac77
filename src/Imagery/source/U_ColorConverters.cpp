/*
 * Keeps the list of colour converter classes and picks one for a pair of pixel formats, next to
 * shared tables and small byte helpers. InitColorConverters must run before conversions: it fills
 * the constants and range tables and registers the converter classes. Lookups walk the list in the
 * order of registration and take the first class that accepts the pair. The code variant comes
 * from the processor's instruction set level, unless a TConverterVariantScope on the same thread
 * overrides it. DoneColorConverters deletes the list.
 */
#include "U_ColorConverters.h"

#include "U_ColorConverters_simd.h"
#include "U_RGBToRGB.h"
#include "U_RGBToYUV.h"
#include "U_YUVToRGB.h"
#include "U_YUVToYUV.h"

#include <algorithm>
#include <cmath>
#include <cstring>

TColorConverters* GlobalColorConverters = nullptr;
std::uint8_t FullToLimitedY[256];
std::uint8_t FullToLimitedUV[256];

namespace {

alignas(16) std::uint16_t gConversionConstants[16];
thread_local int gVariantOverride = -1; // a TConverterVariant of this thread's scope, or -1

// Makes the list on first use, so classes can register without any set-up. Creation takes no lock,
// so the first call has to come before several threads use the list.
TColorConverters& Registry()
{
    if (GlobalColorConverters == nullptr)
        GlobalColorConverters = new TColorConverters;
    return *GlobalColorConverters;
}

} // namespace

const std::uint16_t* ConversionConstants = gConversionConstants;

const std::uint8_t DitherMatrix3[8][8] = {
    { 17, 9, 23, 15, 16, 8, 22, 14 },
    { 5, 29, 3, 27, 4, 28, 2, 26 },
    { 21, 13, 19, 11, 20, 12, 18, 10 },
    { 0, 24, 6, 30, 1, 25, 7, 31 },
    { 16, 8, 22, 14, 17, 9, 23, 15 },
    { 4, 28, 2, 26, 5, 29, 3, 27 },
    { 20, 12, 18, 10, 21, 13, 19, 11 },
    { 1, 25, 7, 31, 0, 24, 6, 30 },
};

const std::uint8_t DitherMatrix2[8][8] = {
    { 0, 55, 14, 68, 3, 58, 17, 72 },
    { 37, 18, 50, 32, 40, 22, 54, 35 },
    { 9, 64, 5, 59, 13, 67, 8, 63 },
    { 46, 27, 41, 23, 49, 31, 44, 26 },
    { 2, 57, 16, 71, 1, 56, 15, 70 },
    { 39, 21, 52, 34, 38, 19, 51, 33 },
    { 11, 66, 7, 62, 10, 65, 6, 60 },
    { 48, 30, 43, 25, 47, 29, 42, 24 },
};

TColorConverterBase::TColorConverterBase(EPixelFormat src_pix_fmt, EPixelFormat dst_pix_fmt,
    float /*brightness*/, float /*contrast*/, float /*saturation*/, TYUVStandard /*Standard*/)
    : src_pix(src_pix_fmt)
    , dst_pix(dst_pix_fmt)
{
    // The two pictures are left empty apart from their format, which is how PictureFormatInfo is
    // asked for the chroma shifts. Brightness, contrast, saturation and standard are ignored here
    // and left to derived classes.
    TTeskPictureBase s {}, d {};
    s.pixel_format = src_pix_fmt;
    d.pixel_format = dst_pix_fmt;
    const TPixelFormatInformation& si = PictureFormatInfo(s);
    const TPixelFormatInformation& di = PictureFormatInfo(d);
    SrcXShift = si.x_chroma_shift;
    SrcYShift = si.y_chroma_shift;
    DstXShift = di.x_chroma_shift;
    DstYShift = di.y_chroma_shift;
}

TColorConverterBase::~TColorConverterBase() = default;

bool TColorConverterBase::CanConvert(EPixelFormat, EPixelFormat)
{
    return false;
}

TColorConverters::~TColorConverters()
{
    // Clears the global only if it points to this object, so destroying another instance does not
    // lose the list.
    if (GlobalColorConverters == this)
        GlobalColorConverters = nullptr;
}

// Null and classes already in the list are refused. The order of registration is the order of
// preference, because lookups stop at the first match.
bool TColorConverters::RegisterConverter(TColorConverterClass AConverter)
{
    auto& list = Registry().FConverterList;
    if (AConverter == nullptr || std::find(list.begin(), list.end(), AConverter) != list.end())
        return false;
    list.push_back(AConverter);
    return true;
}

bool TColorConverters::UnRegisterConverter(TColorConverterClass AConverter)
{
    auto& list = Registry().FConverterList;
    const auto it = std::find(list.begin(), list.end(), AConverter);
    if (it == list.end())
        return false;
    list.erase(it);
    return true;
}

bool TColorConverters::CanConvert(EPixelFormat Src, EPixelFormat Dst)
{
    for (TColorConverterClass c : Registry().FConverterList)
        if (c->CanConvert(Src, Dst))
            return true;
    return false;
}

// Creates the converter with fixed settings of 0, 1 and 1 and the SMPTE 170M standard; null when
// no class accepts the pair. The object may still not be ready to convert.
std::unique_ptr<TColorConverterBase> TColorConverters::Converter(EPixelFormat Src, EPixelFormat Dst)
{
    for (TColorConverterClass c : Registry().FConverterList)
        if (c->CanConvert(Src, Dst))
            return c->Create(Src, Dst, 0.0f, 1.0f, 1.0f, YUVSTD_SMPTE_170M);
    return nullptr;
}

// Only the first matching class is tried. If its converter is not ready the result is null, even
// if a later class would accept the pair.
std::unique_ptr<TColorConverterBase> TColorConverters::ReadyConverter(
    EPixelFormat Src, EPixelFormat Dst)
{
    std::unique_ptr<TColorConverterBase> c = Converter(Src, Dst);
    if (c && !c->Ready())
        c.reset();
    return c;
}

bool TColorConverters::CanConvertReady(EPixelFormat Src, EPixelFormat Dst)
{
    // Builds a converter and drops it again, so it costs more than CanConvert, which only asks the
    // classes.
    return ReadyConverter(Src, Dst) != nullptr;
}

std::vector<TColorConverterClass> TColorConverters::RegisteredClasses()
{
    return Registry().FConverterList;
}

void CopyBytesStreaming(const std::uint8_t* Src, std::uint8_t* Dst, int Count)
{
    if (Count <= 0)
        return;
#ifdef ALBARIX_COLOUR_SIMD
    colour::CopyStreamingSse2(Src, Dst, Count);
#else
    std::memcpy(Dst, Src, static_cast<std::size_t>(Count));
#endif
}

// Src must point at the first alpha byte, not at the start of its pixel: the loop reads offsets 0,
// 4, 8 and so on.
void ExtractAlphaBytes(const std::uint8_t* Src, std::uint8_t* Dst, int Count)
{
    for (int i = 0; i < Count; ++i)
        Dst[i] = Src[std::size_t(4) * i];
}

// The reverse of ExtractAlphaBytes: Dst points at the first alpha byte, and the three bytes
// between writes are left alone.
void InsertAlphaBytes(const std::uint8_t* Src, std::uint8_t* Dst, int Count)
{
    for (int i = 0; i < Count; ++i)
        Dst[std::size_t(4) * i] = Src[i];
}

TConverterVariant ConverterVariantFor(TInstructionSetLevel level)
{
    // Relies on the order of the levels: anything above ISL_NONE but below ISL_SSE2 counts as Mmx.
    if (level == ISL_NONE)
        return TConverterVariant::Plain;
    if (level < ISL_SSE2)
        return TConverterVariant::Mmx;
    return TConverterVariant::Sse2;
}

TConverterVariant SelectedConverterVariant()
{
    if (gVariantOverride >= 0)
        return static_cast<TConverterVariant>(gVariantOverride);
    return ConverterVariantFor(InstructionSetLevel);
}

// Remembers the earlier override, so scopes can be nested. They must end in reverse order on the
// thread that made them, as the override is thread-local.
TConverterVariantScope::TConverterVariantScope(TConverterVariant variant)
    : saved_(gVariantOverride)
{
    gVariantOverride = static_cast<int>(variant);
}

TConverterVariantScope::~TConverterVariantScope()
{
    gVariantOverride = saved_;
}

void InitColorConverters()
{
    for (int i = 0; i < 8; ++i) {
        gConversionConstants[i] = 512;
        gConversionConstants[8 + i] = 255;
    }
    TColorConverters::RegisterConverter(ConverterClassOf<TYUVToRGBTable>());
    TColorConverters::RegisterConverter(ConverterClassOf<TPaletteToYUVConverter>());
    TColorConverters::RegisterConverter(ConverterClassOf<TRGBToYUVTable>());
    TColorConverters::RegisterConverter(ConverterClassOf<TRGBtoRGBConverter>());
    TColorConverters::RegisterConverter(ConverterClassOf<TYUVtoYUVConverter>());
    // Extended-precision arithmetic, truncated toward zero, as the tables were first computed.
    for (int i = 0; i < 256; ++i) {
        // Squeezes 0..255 into 16..235, rounding to nearest: 0 gives 16, 128 gives 110 + 16 = 126
        // and 255 gives 219 + 16 = 235.
        FullToLimitedY[i] = static_cast<std::uint8_t>(
            static_cast<int>(std::trunc(static_cast<long double>(i) * 219 / 255 + 0.5L)) + 16);
        // Scales the distance from 128 and drops the fraction without rounding: 0 gives -112 + 128
        // = 16, 128 stays 128 and 255 gives 111 + 128 = 239.
        FullToLimitedUV[i] = static_cast<std::uint8_t>(
            static_cast<int>(std::trunc(static_cast<long double>(i - 128) * 224 / 255)) + 128);
    }
}

void DoneColorConverters()
{
    delete GlobalColorConverters; // its destructor clears the global
}
