/*
 * Converts RGB and palette pictures to other RGB layouts, line by line, and copies pictures whose
 * format stays the same. A reader turns one source pixel into four channel values and a writer
 * packs them; ForSource and ForDestination pick the pair that makes up a line routine. The
 * constructor calls Bind, which stores that routine in RGBToY and a stripe loop in Convert.
 * Convert works out the rows of its stripe and runs the routine on each, passing the picture's
 * line number for dithering. Palette sources instead have their table converted first and then
 * copied entry by entry.
 */
#include "U_RGBToRGB.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

using colour::PlaneLine;
using u8 = std::uint8_t;

// Channels are held as int, so a dither offset can push one above 255 before it is clamped.
struct Rgba {
    int r, g, b, a;
};

// Readers of one pixel. Byte positions of R, G, B, A within a pixel of Step bytes (A -1: 255).
template <int R, int G, int B, int A, int Step> struct BytesReader {
    static Rgba At(const u8* s, int x)
    {
        const u8* p = s + Step * x;
        // The inner test keeps the index valid when A is -1: both branches are compiled even
        // though only one is evaluated.
        return { p[R], p[G], p[B], A < 0 ? 255 : p[A < 0 ? 0 : A] };
    }
};

// RGB555LE: blue in bits 4..0, green 9..5, red 14..10; a field f becomes (f << 3) | (f & 7).
struct Rgb555Reader {
    // Maps 0 to 0 and 31 to 255. The low bits repeat the field's lowest three, not its highest: 16
    // becomes 128 and 4 becomes 36.
    static int Expand(int f) { return (f << 3) | (f & 7); }
    static Rgba At(const u8* s, int x)
    {
        // Built from single bytes, so neither the alignment of the line nor the host's byte order
        // matters.
        const int w = s[2 * x] | (s[2 * x + 1] << 8);
        return { Expand((w >> 10) & 31), Expand((w >> 5) & 31), Expand(w & 31), 255 };
    }
};

// Writers of one pixel (or, for 4-bit layouts, of a nibble).
template <int R, int G, int B, int A, int Step> struct BytesWriter {
    static constexpr int kBytes = Step;
    static void Put(u8* d, int x, int, const Rgba& c)
    {
        u8* p = d + Step * x;
        p[R] = static_cast<u8>(c.r);
        p[G] = static_cast<u8>(c.g);
        p[B] = static_cast<u8>(c.b);
        // Layouts without alpha drop it; no byte is touched for it.
        if constexpr (A >= 0)
            p[A] = static_cast<u8>(c.a);
    }
};

// Little-endian words; red takes the top field when RedTop, blue otherwise.
template <bool RedTop, bool Is565> struct Word16Writer {
    static constexpr int kBytes = 2;
    static void Put(u8* d, int x, int, const Rgba& c)
    {
        // Low bits are cut off, not rounded. Red 255, green 128, blue 0 with red on top gives
        // 0xFC00 as 565 and 0x7E00 as 555, where bit 15 stays 0.
        const int top = (RedTop ? c.r : c.b) >> 3, bottom = (RedTop ? c.b : c.r) >> 3;
        const int w = Is565 ? (top << 11) | ((c.g >> 2) << 5) | bottom
                            : (top << 10) | ((c.g >> 3) << 5) | bottom;
        d[2 * x] = static_cast<u8>(w);
        d[2 * x + 1] = static_cast<u8>(w >> 8);
    }
};

// 3:3:2 bytes: RGB8 red 7..5, green 4..2, blue 1..0; BGR8 blue 7..6, green 5..3, red 2..0.
// Dithered: the 3-bit channels get DitherMatrix3 and the 2-bit one DitherMatrix2 at the pixel's
// own picture line and column, so stripes give the bytes of one whole conversion.
template <bool RedTop, bool Dither> struct Byte332Writer {
    static constexpr int kBytes = 1;
    static u8 Pack(int r, int g, int b)
    {
        // Red 255, green 128, blue 64 packs to 224 + 16 + 1 = 241 with red on top, and to 64 + 32
        // + 7 = 103 otherwise.
        return static_cast<u8>(RedTop ? ((r >> 5) << 5) | ((g >> 5) << 2) | (b >> 6)
                                      : ((b >> 6) << 6) | ((g >> 5) << 3) | (r >> 5));
    }
    static void Put(u8* d, int x, int line, const Rgba& c)
    {
        if constexpr (Dither) {
            const int d3 = DitherMatrix3[line & 7][x & 7], d2 = DitherMatrix2[line & 7][x & 7];
            // The clamp comes before the packing because a sum of 256 or more would spill into the
            // next field: 260 >> 5 is 8, which needs a fourth bit.
            d[x] = Pack(std::min(c.r + d3, 255), std::min(c.g + d3, 255), std::min(c.b + d2, 255));
        } else {
            d[x] = Pack(c.r, c.g, c.b);
        }
    }
};

// 1:2:1: red (or blue) in bit 3, green in bits 2..1, the other colour in bit 0.
template <bool RedTop> int Pack121(const Rgba& c)
{
    // Red and blue become 1 from 128 upwards, and green keeps two bits. Red 255, green 128, blue 0
    // gives 8 + 4 + 0 = 12 with red on top; the result fits a nibble.
    const int top = (RedTop ? c.r : c.b) >> 7, bottom = (RedTop ? c.b : c.r) >> 7;
    return (top << 3) | ((c.g >> 6) << 1) | bottom;
}

template <bool RedTop> struct Byte121Writer {
    static constexpr int kBytes = 1;
    static void Put(u8* d, int x, int, const Rgba& c)
    {
        d[x] = static_cast<u8>(Pack121<RedTop>(c));
    }
};

// Two pixels a byte, the first in the low nibble; an odd last pixel alone in the low nibble.
template <bool RedTop> struct Nibble121Writer {
    static constexpr int kBytes = 0;
    static void Put(u8* d, int x, int, const Rgba& c)
    {
        const int n = Pack121<RedTop>(c);
        u8& byte = d[x >> 1];
        // An even pixel overwrites the whole byte and an odd one adds the high nibble, so pixels
        // must be written from left to right. A width of 3 fills two bytes, the second with an
        // empty high nibble.
        byte = static_cast<u8>((x & 1) ? (byte & 0x0F) | (n << 4) : n);
    }
};

// Joins one reader and one writer at compile time, so the pixel loop has no format tests. A width
// of 0 writes nothing.
template <class Reader, class Writer> TRGBToYProc LineRoutine()
{
    return [](const u8* s, u8* d, int width, int line) {
        for (int x = 0; x < width; ++x)
            Writer::Put(d, x, line, Reader::At(s, x));
    };
}

// The writer's numbers are the byte positions of R, G, B and A, so ARGB32 is <1, 2, 3, 0, 4>.
// `dither` affects only RGB8 and BGR8, and a null result means that the destination has no writer.
template <class Reader> TRGBToYProc ForDestination(EPixelFormat dst, bool dither)
{
    switch (dst) {
    case PFMT_ARGB32:
        return LineRoutine<Reader, BytesWriter<1, 2, 3, 0, 4>>();
    case PFMT_RGBA32:
        return LineRoutine<Reader, BytesWriter<0, 1, 2, 3, 4>>();
    case PFMT_ABGR32:
        return LineRoutine<Reader, BytesWriter<3, 2, 1, 0, 4>>();
    case PFMT_BGRA32:
        return LineRoutine<Reader, BytesWriter<2, 1, 0, 3, 4>>();
    case PFMT_RGB24:
        return LineRoutine<Reader, BytesWriter<0, 1, 2, -1, 3>>();
    case PFMT_BGR24:
        return LineRoutine<Reader, BytesWriter<2, 1, 0, -1, 3>>();
    case PFMT_RGB565LE:
        return LineRoutine<Reader, Word16Writer<true, true>>();
    case PFMT_BGR565LE:
        return LineRoutine<Reader, Word16Writer<false, true>>();
    case PFMT_RGB555LE:
        return LineRoutine<Reader, Word16Writer<true, false>>();
    case PFMT_BGR555LE:
        return LineRoutine<Reader, Word16Writer<false, false>>();
    case PFMT_RGB8:
        return dither ? LineRoutine<Reader, Byte332Writer<true, true>>()
                      : LineRoutine<Reader, Byte332Writer<true, false>>();
    case PFMT_BGR8:
        return dither ? LineRoutine<Reader, Byte332Writer<false, true>>()
                      : LineRoutine<Reader, Byte332Writer<false, false>>();
    case PFMT_RGB4_BYTE:
        return LineRoutine<Reader, Byte121Writer<true>>();
    case PFMT_BGR4_BYTE:
        return LineRoutine<Reader, Byte121Writer<false>>();
    case PFMT_RGB4:
        return LineRoutine<Reader, Nibble121Writer<true>>();
    case PFMT_BGR4:
        return LineRoutine<Reader, Nibble121Writer<false>>();
    default:
        return nullptr;
    }
}

TRGBToYProc ForSource(EPixelFormat src, EPixelFormat dst)
{
    // Of all the sources only ARGB32 is dithered; the others are cut to 3:3:2 directly.
    const bool dither = src == PFMT_ARGB32;
    switch (src) {
    case PFMT_ARGB32:
        return ForDestination<BytesReader<1, 2, 3, 0, 4>>(dst, dither);
    case PFMT_RGBA32:
        return ForDestination<BytesReader<0, 1, 2, 3, 4>>(dst, dither);
    case PFMT_ABGR32:
        return ForDestination<BytesReader<3, 2, 1, 0, 4>>(dst, dither);
    case PFMT_BGRA32:
        return ForDestination<BytesReader<2, 1, 0, 3, 4>>(dst, dither);
    case PFMT_RGB24:
        return ForDestination<BytesReader<0, 1, 2, -1, 3>>(dst, dither);
    case PFMT_BGR24:
        return ForDestination<BytesReader<2, 1, 0, -1, 3>>(dst, dither);
    case PFMT_RGB555LE:
        // RGB555LE sources go to packed 32-bit formats only; for the rest the pair counts as
        // unsupported.
        if (colour::FormatInfo(dst).bpp == 32 && colour::FormatInfo(dst).pixel_type == PT_PACKED)
            return ForDestination<Rgb555Reader>(dst, false);
        return nullptr;
    default:
        return nullptr;
    }
}

bool IsPalette(EPixelFormat f)
{
    return f == PFMT_PAL16 || f == PFMT_PAL8 || f == PFMT_PAL4 || f == PFMT_PAL2;
}

} // namespace

TRGBtoRGBConverter::TRGBtoRGBConverter(EPixelFormat src_pix_fmt, EPixelFormat dst_pix_fmt,
    float brightness, float contrast, float saturation, TYUVStandard Standard)
    : TColorConverterBase(src_pix_fmt, dst_pix_fmt, brightness, contrast, saturation, Standard)
{
    // True for the two layouts that start with the alpha byte.
    Src_Skip_Byte = src_pix == PFMT_ARGB32 || src_pix == PFMT_ABGR32;
    if (CanConvert(src_pix, dst_pix))
        Bind();
}

// Looks at the colour space alone, so Bind can still return without setting Convert for a pair
// that passes here.
bool TRGBtoRGBConverter::CanConvert(EPixelFormat src, EPixelFormat dst)
{
    return colour::FormatInfo(src).color_space == CS_RGB
        && colour::FormatInfo(dst).color_space == CS_RGB;
}

// Chooses between a plain copy, a palette lookup and a line routine, in that order. Each Convert
// it stores captures `this` and reads RGBToY or PalSize through it, so the closure stays tied to
// this very object.
void TRGBtoRGBConverter::Bind()
{
    const TPixelFormatInformation& si = colour::FormatInfo(src_pix);
    const TPixelFormatInformation& di = colour::FormatInfo(dst_pix);
    if (src_pix == dst_pix) {
        if (si.bpp == 0 || si.pixel_type == PT_HW)
            return;
        const int bpp = si.bpp;
        RGBToY = [bpp](const u8* s, u8* d, int width, int) {
            // Rounds up to whole bytes: five pixels of 4 bits are 20 bits, copied as 3 bytes.
            std::memcpy(d, s, (static_cast<std::size_t>(width) * bpp + 7) / 8);
        };
        const bool palette = si.pixel_type == PT_PALETTE;
        // Four bytes per entry, so an index of 8 bits means 4 << 8 = 1024 bytes.
        const int palette_bytes = palette ? (4 << si.cbits) : 0;
        Convert = [this, palette, palette_bytes](const TTeskPictureBase& src,
                      const TTeskPictureBase& dst, int start, int size) {
            const int rows = colour::StripeBlockRows(src, dst, start, size, 0);
            const int width = colour::CommonWidth(src, dst);
            for (int l = start; l < start + rows; ++l)
                RGBToY(PlaneLine(src, 0, l), PlaneLine(dst, 0, l), width, l);
            // The palette is written once, by the stripe that holds the first line.
            if (palette && rows > 0 && start == 0 && src.data[1] && dst.data[1])
                std::memcpy(dst.data[1], src.data[1], static_cast<std::size_t>(palette_bytes));
        };
        return;
    }
    if (IsPalette(src_pix)) {
        const int out
            = di.pixel_type == PT_PACKED && (di.bpp == 32 || di.bpp == 24) ? di.bpp / 8 : 0;
        // The range test depends on the order of the enumerators from PFMT_ARGB32 to PFMT_BGR24; a
        // format inserted between them would be let through.
        if (out == 0 || !(dst_pix >= PFMT_ARGB32 && dst_pix <= PFMT_BGR24))
            return;
        PalSize = 1 << si.cbits;
        // Each entry R, G, B, A written in the destination's layout, then one copy per pixel.
        const TRGBToYProc entry = ForSource(PFMT_RGBA32, dst_pix);
        const int bits = si.cbits;
        Convert = [this, entry, out, bits](const TTeskPictureBase& src, const TTeskPictureBase& dst,
                      int start, int size) {
            const int rows = colour::StripeBlockRows(src, dst, start, size, 0);
            // Without a palette there is nothing to look up, so the destination is left as it was.
            if (rows == 0 || src.data[1] == nullptr)
                return;
            std::vector<u8> palette(static_cast<std::size_t>(PalSize) * out);
            // The palette is treated as one line of PalSize RGBA32 pixels. It is converted anew on
            // each call into a local buffer, so calls for different stripes share no table.
            entry(src.data[1], palette.data(), PalSize, 0);
            const int width = colour::CommonWidth(src, dst);
            // PalSize is a power of two, so the mask keeps any index inside the table: with 16
            // entries, 18 would read entry 2.
            const int mask = PalSize - 1;
            for (int l = start; l < start + rows; ++l) {
                const u8* s = PlaneLine(src, 0, l);
                u8* d = PlaneLine(dst, 0, l);
                for (int x = 0; x < width; ++x)
                    std::memcpy(d + out * x,
                        palette.data()
                            + static_cast<std::size_t>(colour::PaletteIndex(s, x, bits) & mask)
                                * out,
                        static_cast<std::size_t>(out));
            }
        };
        return;
    }
    RGBToY = ForSource(src_pix, dst_pix);
    // With no routine for the pair, Convert is not set here either.
    if (!RGBToY)
        return;
    Convert
        = [this](const TTeskPictureBase& src, const TTeskPictureBase& dst, int start, int size) {
              const int rows = colour::StripeBlockRows(src, dst, start, size, 0);
              const int width = colour::CommonWidth(src, dst);
              // `l` counts from the top of the picture, not of the stripe, which the dithering
              // writers depend on.
              for (int l = start; l < start + rows; ++l)
                  RGBToY(PlaneLine(src, 0, l), PlaneLine(dst, 0, l), width, l);
          };
}
