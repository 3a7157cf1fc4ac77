/*
 * Turns packed RGB and grey pictures into YUV by adding up table entries instead of multiplying
 * per pixel. The constructor sets the range and byte-order flags, fills one signed table set for
 * Y, U and V, and binds a routine to Convert. That routine holds a pointer to the table object, so
 * the object has to stay in place and outlive each call. In the general path a reader turns a
 * pixel into a Sample, a writer stores it in the destination layout, and RunBlocks joins the two
 * one chroma block at a time. 24- and 32-bit sources to planar 4:2:0 bypass this and give line
 * pairs to a kernel that uses the same tables.
 */
#include "U_RGBToYUV.h"

#include "U_ColorConverters_simd.h"

#include <type_traits>

// Rows in TYUVStandard order.
const float RGBToYUVFullCoefficients[5][3][3] = {
    { { 0.2126f, 0.7152f, 0.0722f }, { -0.115f, -0.386f, 0.5f }, { 0.5f, -0.454f, -0.046f } },
    { { 0.3f, 0.59f, 0.11f }, { -0.169f, -0.331f, 0.5f }, { 0.5f, -0.421f, -0.079f } },
    { { 0.299f, 0.587f, 0.114f }, { -0.169f, -0.331f, 0.5f }, { 0.5f, -0.419f, -0.0813f } },
    { { 0.299f, 0.587f, 0.114f }, { -0.169f, -0.331f, 0.5f }, { 0.5f, -0.419f, -0.0813f } },
    { { 0.212f, 0.701f, 0.087f }, { -0.116f, -0.384f, 0.5f }, { 0.5f, -0.445f, -0.055f } },
};

// The full rows scaled to the limited range (Y by 219/255, U and V by 223/255), as stored; the
// blue entry of the V row of SMPTE 170M is its own value.
const float RGBToYUVLimitedCoefficients[5][3][3] = {
    { { 0.1825859f, 0.6142306f, 0.06200706f }, { -0.1005686f, -0.3375608f, 0.4372549f },
        { 0.4372549f, -0.3970275f, -0.04022745f } },
    { { 0.2576471f, 0.5067059f, 0.09447059f }, { -0.1477922f, -0.2894627f, 0.4372549f },
        { 0.4372549f, -0.3681686f, -0.06908628f } },
    { { 0.2567882f, 0.5041294f, 0.09790588f }, { -0.1477922f, -0.2894627f, 0.4372549f },
        { 0.4372549f, -0.3664196f, -0.07109765f } },
    { { 0.2567882f, 0.5041294f, 0.09790588f }, { -0.1477922f, -0.2894627f, 0.4372549f },
        { 0.4372549f, -0.3664196f, -0.07083529f } },
    { { 0.1820706f, 0.6020353f, 0.07471765f }, { -0.1014431f, -0.3358118f, 0.4372549f },
        { 0.4372549f, -0.3891568f, -0.04809804f } },
};

namespace {

using colour::PlaneLine;
using colour::RoundHalfUpTrunc;
using colour::u8;

// Source groups formats by how their bytes index the tables, Dest by where the samples are stored.
// Formats in one group share a reader or writer; channel order within a source group is settled by
// BuildTables.
enum class Source { None, B32, B24, W16, B8, Grey8, Grey16LE, Grey16BE, Y400A };
enum class Dest { None, Planar, NV12, NV21, YUYV, UYVY, UYYVYY, AYUV };

Source SourceOf(EPixelFormat f)
{
    switch (f) {
    case PFMT_ARGB32:
    case PFMT_RGBA32:
    case PFMT_ABGR32:
    case PFMT_BGRA32:
        return Source::B32;
    case PFMT_RGB24:
    case PFMT_BGR24:
        return Source::B24;
    case PFMT_RGB565LE:
    case PFMT_BGR565LE:
    case PFMT_RGB555LE:
    case PFMT_BGR555LE:
        return Source::W16;
    case PFMT_RGB8:
    case PFMT_BGR8:
    case PFMT_RGB4_BYTE:
    case PFMT_BGR4_BYTE:
        return Source::B8;
    case PFMT_GRAY8:
        return Source::Grey8;
    case PFMT_GRAY16LE:
        return Source::Grey16LE;
    case PFMT_GRAY16BE:
        return Source::Grey16BE;
    case PFMT_Y400A:
        return Source::Y400A;
    default:
        // 1- and 4-bit pixels, big-endian and 4:4:4 words, 48/64-bit and hardware formats
        // have no reader: no routine rather than one that leaves the picture unwritten.
        return Source::None;
    }
}

// All planar layouts share one writer, because the size of a chroma block comes from the
// destination's shifts and not from the Dest value.
Dest DestOf(EPixelFormat f)
{
    switch (f) {
    case PFMT_YUV420P:
    case PFMT_YUV422P:
    case PFMT_YUV440P:
    case PFMT_YUV444P:
    case PFMT_YUV410P:
    case PFMT_YUV411P:
    case PFMT_YUVJ420P:
    case PFMT_YUVJ422P:
    case PFMT_YUVJ440P:
    case PFMT_YUVJ444P:
    case PFMT_YUVJ411P:
        return Dest::Planar;
    case PFMT_NV12:
        return Dest::NV12;
    case PFMT_NV21:
        return Dest::NV21;
    case PFMT_YUYV422:
        return Dest::YUYV;
    case PFMT_UYVY422:
        return Dest::UYVY;
    case PFMT_UYYVYY411:
        return Dest::UYYVYY;
    case PFMT_AYUV:
        return Dest::AYUV;
    default:
        return Dest::None; // 16-bit samples
    }
}

// Source readers for one picture line: luma, blue and red difference of column x (grey
// sources: their luma, no difference).
struct Sample {
    // Plain int, since u and v are signed distances from neutral. The 128 is added once per block
    // in RunBlocks, not here.
    int y, u, v;
};

// Reads 3- or 4-byte pixels. With the alpha first, pixel 2 of a 32-bit line has its alpha at byte
// 8 and its colours at bytes 9 to 11; otherwise the colours are at 8 to 10 and the alpha at 11.
// With Step 3 the alpha offset would point into the next pixel, so A may be called only where
// kAlpha is true.
template <int Step> struct Color3Reader {
    static constexpr bool kAlpha = Step == 4;
    const TRGBToYUVTable* t;
    const u8* p;
    int skip, alpha;
    Color3Reader(const TRGBToYUVTable* tt, const TTeskPictureBase& pic, int line)
        : t(tt)
        , p(PlaneLine(pic, 0, line))
        , skip(tt->AlphaIsFirstByte ? 1 : 0)
        , alpha(tt->AlphaIsFirstByte ? 0 : 3)
    {
    }
    Sample At(int x) const
    {
        // The three tables are indexed by position in memory, not by channel. BuildTables has
        // already put red or blue in table 0, so the same sum serves both byte orders.
        const u8* q = p + Step * x + skip;
        return { t->RGBY[0][q[0]] + t->RGBY[1][q[1]] + t->RGBY[2][q[2]],
            t->RGBU[0][q[0]] + t->RGBU[1][q[1]] + t->RGBU[2][q[2]],
            t->RGBV[0][q[0]] + t->RGBV[1][q[1]] + t->RGBV[2][q[2]] };
    }
    int A(int x) const { return p[Step * x + alpha]; }
};

// Reads little-endian 16-bit words without unpacking the fields: the low byte indexes table 0 and
// the high byte table 1. Green is split across both bytes, and each table holds its share of it.
struct Word16Reader {
    static constexpr bool kAlpha = false;
    const TRGBToYUVTable* t;
    const u8* p;
    Word16Reader(const TRGBToYUVTable* tt, const TTeskPictureBase& pic, int line)
        : t(tt)
        , p(PlaneLine(pic, 0, line))
    {
    }
    Sample At(int x) const
    {
        const u8 l = p[2 * x], h = p[2 * x + 1];
        return { t->RGBY[0][l] + t->RGBY[1][h], t->RGBU[0][l] + t->RGBU[1][h],
            t->RGBV[0][l] + t->RGBV[1][h] };
    }
    int A(int) const { return 255; }
};

// A pixel is a single byte, so one entry per table already holds the complete sum of red, green
// and blue.
struct Byte8Reader {
    static constexpr bool kAlpha = false;
    const TRGBToYUVTable* t;
    const u8* p;
    Byte8Reader(const TRGBToYUVTable* tt, const TTeskPictureBase& pic, int line)
        : t(tt)
        , p(PlaneLine(pic, 0, line))
    {
    }
    Sample At(int x) const { return { t->RGBY[0][p[x]], t->RGBU[0][p[x]], t->RGBV[0][p[x]] }; }
    int A(int) const { return 255; }
};

// Grey of Step bytes per pixel, the grey byte at Offset; Y400A carries its alpha at byte 1.
template <int Step, int Offset, bool HasAlpha = false> struct GreyReader {
    static constexpr bool kAlpha = HasAlpha;
    const u8* p;
    bool limited;
    GreyReader(const TRGBToYUVTable* tt, const TTeskPictureBase& pic, int line)
        : p(PlaneLine(pic, 0, line))
        , limited(!tt->FullScale)
    {
    }
    Sample At(int x) const
    {
        const u8 g = p[Step * x + Offset];
        // Limited range maps the grey byte through FullToLimitedY, full range stores it as it is.
        // Zero differences become the neutral 128 once RunBlocks adds its bias.
        return { limited ? FullToLimitedY[g] : g, 0, 0 };
    }
    // Meaningful only with HasAlpha. In the other grey layouts byte 1 is a grey byte or the next
    // pixel, and RunBlocks uses 255 there.
    int A(int x) const { return p[Step * x + 1]; }
};

// Destination writers for one block row starting at picture line `top`.
struct PlanarWriter {
    u8 *y0, *u, *v;
    std::ptrdiff_t ystride;
    PlanarWriter(const TTeskPictureBase& d, int top)
        : y0(PlaneLine(d, 0, top))
        , u(PlaneLine(d, 1, top >> colour::FormatInfo(d.pixel_format).y_chroma_shift))
        , v(PlaneLine(d, 2, top >> colour::FormatInfo(d.pixel_format).y_chroma_shift))
        , ystride(d.linesize[0])
    {
    }
    // Luma is cast and not clamped, so the tables have to keep each sum within a byte. The luma
    // factors of a full-range row add up to 1, which puts white at about 255.
    void Y(int dy, int x, int y, int) const { y0[dy * ystride + x] = static_cast<u8>(y); }
    void UV(int b, u8 cu, u8 cv) const
    {
        u[b] = cu;
        v[b] = cv;
    }
};

// Y plane plus one plane of interleaved chroma pairs. UPos and VPos are the places within a pair,
// and the shift by 1 ties this writer to destinations with two lines per chroma row.
template <int UPos, int VPos> struct SemiPlanarWriter {
    u8 *y0, *uv;
    std::ptrdiff_t ystride;
    SemiPlanarWriter(const TTeskPictureBase& d, int top)
        : y0(PlaneLine(d, 0, top))
        , uv(PlaneLine(d, 1, top >> 1))
        , ystride(d.linesize[0])
    {
    }
    void Y(int dy, int x, int y, int) const { y0[dy * ystride + x] = static_cast<u8>(y); }
    void UV(int b, u8 cu, u8 cv) const
    {
        uv[2 * b + UPos] = cu;
        uv[2 * b + VPos] = cv;
    }
};

// Two pixels share a 4-byte group, so luma advances by 2 bytes per pixel and chroma by 4 per
// block. With YUYV's offsets 0, 1, 3, pixel 3 has its luma at byte 6, and block 1 its U at 5 and V
// at 7.
template <int YPos, int UPos, int VPos> struct Packed422Writer {
    u8* p;
    Packed422Writer(const TTeskPictureBase& d, int top)
        : p(PlaneLine(d, 0, top))
    {
    }
    void Y(int, int x, int y, int) const { p[2 * x + YPos] = static_cast<u8>(y); }
    void UV(int b, u8 cu, u8 cv) const
    {
        p[4 * b + UPos] = cu;
        p[4 * b + VPos] = cv;
    }
};

// Four pixels share 6 bytes in the order U Y Y V Y Y.
struct Packed411Writer {
    u8* p;
    Packed411Writer(const TTeskPictureBase& d, int top)
        : p(PlaneLine(d, 0, top))
    {
    }
    void Y(int, int x, int y, int) const
    {
        // Luma places within the group, which step over the chroma at 0 and 3. Pixel 6 is in group
        // 1 at place 2, so its luma goes to byte 6 + 4 = 10.
        static constexpr int kPos[4] = { 1, 2, 4, 5 };
        p[6 * (x >> 2) + kPos[x & 3]] = static_cast<u8>(y);
    }
    void UV(int b, u8 cu, u8 cv) const
    {
        p[6 * b] = cu;
        p[6 * b + 3] = cv;
    }
};

// V U Y A, A from the source pixel.
struct AyuvWriter {
    u8* p;
    AyuvWriter(const TTeskPictureBase& d, int top)
        : p(PlaneLine(d, 0, top))
    {
    }
    void Y(int, int x, int y, int a) const
    {
        p[4 * x + 2] = static_cast<u8>(y);
        p[4 * x + 3] = static_cast<u8>(a);
    }
    // Indexed by block where Y is indexed by pixel. The two meet in the same 4 bytes only because
    // a block is a single pixel in this layout.
    void UV(int b, u8 cu, u8 cv) const
    {
        p[4 * b] = cv;
        p[4 * b + 1] = cu;
    }
};

template <class Reader, class Writer>
void RunBlocks(const TRGBToYUVTable& t, const TTeskPictureBase& src, const TTeskPictureBase& dst,
    int start, int size)
{
    // A block covers 1 << xs columns and 1 << ys lines, and gets one U and V pair for all its
    // pixels.
    const int xs = t.DstXShift, ys = t.DstYShift;
    const int bw = 1 << xs, bh = 1 << ys;
    const int rows = colour::StripeBlockRows(src, dst, start, size, ys);
    // Only whole blocks are converted: a common width of 7 with xs 1 gives 3 blocks, columns 0 to
    // 5.
    const int blocks = colour::CommonWidth(src, dst) >> xs;
    for (int r = 0; r < rows; ++r) {
        const int top = start + (r << ys);
        const Reader first(&t, src, top);
        // Readers have no default constructor, so the array starts as copies of the top line's
        // reader and the loop below replaces those the block needs. Four entries limit ys to 2.
        Reader lines[4] = { first, first, first, first };
        for (int dy = 1; dy < bh; ++dy)
            lines[dy] = Reader(&t, src, top + dy);
        const Writer w(dst, top);
        for (int b = 0; b < blocks; ++b) {
            // The bias of 128 is scaled by the number of pixels, so that one shift at the end
            // divides bias and sum together. In a 2 x 2 block with differences -10, -11, -11, -11,
            // 512 - 43 = 469, and 469 >> 2 gives 117.
            int su = 128 << (xs + ys), sv = su;
            for (int dy = 0; dy < bh; ++dy) {
                for (int x = b << xs; x < (b << xs) + bw; ++x) {
                    const Sample s = lines[dy].At(x);
                    // Of the writers, only AyuvWriter stores the alpha given here; the others
                    // ignore it.
                    w.Y(dy, x, s.y, Reader::kAlpha ? lines[dy].A(x) : 255);
                    su += s.u;
                    sv += s.v;
                }
            }
            // The clamp is needed at the ends of the range: a full-range pure blue comes to 128 +
            // 0.5 * 255 = 255.5, which rounding can carry past a byte.
            w.UV(b, colour::SaturateByte(su >> (xs + ys)), colour::SaturateByte(sv >> (xs + ys)));
        }
    }
}

// The source's alpha into the destination's separate alpha plane, for the converted lines.
template <class Reader>
void CarryAlpha(const TRGBToYUVTable& t, const TTeskPictureBase& src, const TTeskPictureBase& dst,
    int start, int size)
{
    // A destination without a fourth plane has nowhere to put the alpha, which is then dropped.
    if (dst.data[3] == nullptr)
        return;
    const int rows = colour::StripeBlockRows(src, dst, start, size, t.DstYShift);
    const int width = colour::CommonWidth(src, dst);
    // Block rows are turned back into picture lines, so alpha is written for the same lines as
    // luma and a stripe never touches its neighbour's.
    for (int line = start; line < start + (rows << t.DstYShift); ++line) {
        u8* a = PlaneLine(dst, 3, line);
        // 32-bit sources use the shared byte extractor, started on the first pixel's alpha byte.
        // The other branch serves Y400A, the only other reader with kAlpha.
        if constexpr (std::is_same_v<Reader, Color3Reader<4>>) {
            ExtractAlphaBytes(PlaneLine(src, 0, line) + (t.AlphaIsFirstByte ? 0 : 3), a, width);
        } else {
            const Reader r(&t, src, line);
            for (int x = 0; x < width; ++x)
                a[x] = static_cast<u8>(r.A(x));
        }
    }
}

// Captures the table object by pointer, as its tables are too large to copy into each routine's
// closure.
template <class Reader, class Writer> TColorSpaceConversionProc Routine(const TRGBToYUVTable* t)
{
    return [t](const TTeskPictureBase& src, const TTeskPictureBase& dst, int start, int size) {
        RunBlocks<Reader, Writer>(*t, src, dst, start, size);
        // A separate alpha plane is possible only with the planar writer. AYUV has already
        // received its alpha pixel by pixel.
        if constexpr (Reader::kAlpha && std::is_same_v<Writer, PlanarWriter>)
            CarryAlpha<Reader>(*t, src, dst, start, size);
    };
}

// Turns the run-time Dest into template arguments, so that the inner loops contain no format
// tests. The packed 4:2:2 arguments are the byte places of Y, U and V within a group.
template <class Reader> TColorSpaceConversionProc RoutineFor(const TRGBToYUVTable* t, Dest dest)
{
    switch (dest) {
    case Dest::Planar:
        return Routine<Reader, PlanarWriter>(t);
    case Dest::NV12:
        return Routine<Reader, SemiPlanarWriter<0, 1>>(t);
    case Dest::NV21:
        return Routine<Reader, SemiPlanarWriter<1, 0>>(t);
    case Dest::YUYV:
        return Routine<Reader, Packed422Writer<0, 1, 3>>(t);
    case Dest::UYVY:
        return Routine<Reader, Packed422Writer<1, 0, 2>>(t);
    case Dest::UYYVYY:
        return Routine<Reader, Packed411Writer>(t);
    case Dest::AYUV:
        return Routine<Reader, AyuvWriter>(t);
    case Dest::None:
        break;
    }
    // An empty routine, for a destination without a writer.
    return nullptr;
}

// 24/32-bit to 4:2:0, the common path for encoding: a line pair at a time.
TColorSpaceConversionProc RgbToYuv420(const TRGBToYUVTable* t, colour::TRgbToYuv420Proc kernel)
{
    return
        [t, kernel](const TTeskPictureBase& src, const TTeskPictureBase& dst, int start, int size) {
            const colour::RgbToYuvTables tables { t->RGBY, t->RGBU, t->RGBV };
            // 3 or 4 bytes per pixel, taken from the bound source format. The kernel needs it
            // along with skip to find the colour bytes.
            const int step = colour::FormatInfo(t->src_pix).bpp / 8;
            const int skip = t->AlphaIsFirstByte ? 1 : 0;
            const int rows = colour::StripeBlockRows(src, dst, start, size, 1);
            const int blocks = colour::CommonWidth(src, dst) >> 1;
            for (int r = 0; r < rows; ++r) {
                // start has to be an even line, because line >> 1 selects the chroma row that both
                // lines of the pair share.
                const int line = start + 2 * r;
                kernel(tables, PlaneLine(src, 0, line), PlaneLine(src, 0, line + 1), step, skip,
                    PlaneLine(dst, 0, line), PlaneLine(dst, 0, line + 1),
                    PlaneLine(dst, 1, line >> 1), PlaneLine(dst, 2, line >> 1), blocks);
            }
            // The kernel writes Y, U and V only, so the alpha of 32-bit pixels is copied in a
            // second pass.
            if (step == 4)
                CarryAlpha<Color3Reader<4>>(*t, src, dst, start, size);
        };
}

// Variants without a kernel of their own, and builds without ALBARIX_COLOUR_SIMD, use the plain
// one.
colour::TRgbToYuv420Proc Yuv420Kernel(TConverterVariant variant)
{
#ifdef ALBARIX_COLOUR_SIMD
    if (variant == TConverterVariant::Sse2)
        return colour::RgbToYuv420Sse2;
    if (variant == TConverterVariant::Mmx)
        return colour::RgbToYuv420Mmx;
#else
    (void)variant;
#endif
    return colour::RgbToYuv420Plain;
}

// A 3-bit field expands to v * 36 + (v >> 1), a 2-bit one to v * 85, a 1-bit one to 0 or 255.
int Expand(int v, int bits)
{
    // The factors reach both ends of the byte range: 7 gives 252 + 3 = 255, and a 2-bit 3 gives
    // 255. In between, a 3-bit 4 gives 144 + 2 = 146.
    switch (bits) {
    case 3:
        return v * 36 + (v >> 1);
    case 2:
        return v * 85;
    default:
        return v ? 255 : 0;
    }
}

// Red, green and blue of a byte of an 8-bit source.
void DecodeByte(EPixelFormat f, int i, int& r, int& g, int& b)
{
    switch (f) {
    // Three bits red, three green, two blue from the top: 0xE3 has fields 7, 0 and 3 and decodes
    // to 255, 0, 255.
    case PFMT_RGB8:
        r = Expand(i >> 5, 3), g = Expand((i >> 2) & 7, 3), b = Expand(i & 3, 2);
        break;
    case PFMT_BGR8:
        b = Expand(i >> 6, 2), g = Expand((i >> 3) & 7, 3), r = Expand(i & 7, 3);
        break;
    // Only the low four bits count. The high four are masked away, so 0x1F decodes like 0x0F.
    case PFMT_RGB4_BYTE:
        r = Expand((i >> 3) & 1, 1), g = Expand((i >> 1) & 3, 2), b = Expand(i & 1, 1);
        break;
    default: // PFMT_BGR4_BYTE
        b = Expand((i >> 3) & 1, 1), g = Expand((i >> 1) & 3, 2), r = Expand(i & 1, 1);
        break;
    }
}

} // namespace

TRGBToYUVTable::TRGBToYUVTable(EPixelFormat src_pix_fmt, EPixelFormat dst_pix_fmt, float brightness,
    float contrast, float saturation, TYUVStandard Standard)
    : TColorConverterBase(src_pix_fmt, dst_pix_fmt, brightness, contrast, saturation, Standard)
{
    AlphaIsFirstByte = src_pix == PFMT_ARGB32 || src_pix == PFMT_ABGR32 || src_pix == PFMT_GRAY16LE;
    // Has to be known before BuildTables, which picks the matrix and the luma offset by it. The
    // grey readers consult it again during conversion.
    FullScale = colour::FormatInfo(dst_pix).color_space == CS_YUVJ;
    // A refused pair keeps zeroed tables and gets no routine.
    if (!CanConvert(src_pix, dst_pix))
        return;
    BuildTables(Standard);
    Bind();
}

// Wider than what Bind can serve: a big-endian 5:6:5 source passes here, but SourceOf has no
// reader for it and the pair ends up without a routine.
bool TRGBToYUVTable::CanConvert(EPixelFormat src, EPixelFormat dst)
{
    const TPixelFormatInformation& s = colour::FormatInfo(src);
    const TPixelFormatInformation& d = colour::FormatInfo(dst);
    return (s.color_space == CS_RGB || s.color_space == CS_GRAY) && s.pixel_type != PT_PALETTE
        && (d.color_space == CS_YUV || d.color_space == CS_YUVJ);
}

void TRGBToYUVTable::BuildTables(TYUVStandard Standard)
{
    // Standards past SMPTE 240M use the SMPTE 170M rows, which keeps the index inside the
    // matrices.
    const int std_index = Standard <= YUVSTD_SMPTE_240M ? Standard : YUVSTD_SMPTE_170M;
    const float(&m)[3][3]
        = (FullScale ? RGBToYUVFullCoefficients : RGBToYUVLimitedCoefficients)[std_index];
    // Black level of the luma. It may enter a pixel's sum only once, so each case below adds it to
    // table 0 alone.
    const int o = FullScale ? 0 : 16;
    // Lets the loops treat Y, U and V alike, with the matrix row choosing the table.
    std::int16_t(*rows[3])[256] = { RGBY, RGBU, RGBV };
    const auto T = [](long double x) { return static_cast<std::int16_t>(RoundHalfUpTrunc(x)); };
    switch (SourceOf(src_pix)) {
    case Source::B32:
    case Source::B24: {
        // Channel (0 red, 1 green, 2 blue) of each colour byte in memory order.
        const bool rgb = src_pix == PFMT_RGBA32 || src_pix == PFMT_ARGB32 || src_pix == PFMT_RGB24;
        for (int k = 0; k < 3; ++k) {
            // In the BGR orders the first colour byte is blue, so k 0 takes matrix column 2 and k
            // 2 column 0. Green is column 1 either way.
            const int c = rgb ? k : 2 - k;
            for (int i = 0; i < 256; ++i)
                for (int row = 0; row < 3; ++row)
                    rows[row][k][i] = T(static_cast<long double>(i) * m[row][c]);
            for (int i = 0; i < 256; ++i)
                RGBY[k][i] = static_cast<std::int16_t>(RGBY[k][i] + (k == 0 ? o : 0));
        }
        break;
    }
    case Source::W16: {
        const bool is565 = src_pix == PFMT_RGB565LE || src_pix == PFMT_BGR565LE;
        const bool red_top = src_pix == PFMT_RGB565LE || src_pix == PFMT_RGB555LE;
        const int top_c = red_top ? 0 : 2, bottom_c = red_top ? 2 : 0;
        for (int i = 0; i < 256; ++i) {
            // The five-bit field at the top of the high byte, widened by repeating its own lowest
            // three bits: 31 becomes 248 + 7 = 255, and 1 becomes 9. In 5:5:5 the word's top bit
            // belongs to no field, and the mask with 255 removes it.
            const int top = is565 ? ((i & 0xF8) | ((i >> 3) & 7))
                                  : ((((i >> 2) << 3) | ((i >> 2) & 7)) & 255);
            // The green bits in the high byte, already at their final weight: up to 224 for 5:6:5
            // and 192 for 5:5:5.
            const int green_high = is565 ? (i & 7) << 5 : (i & 3) << 6;
            // The rest of green, from the top three bits of the low byte. It reaches 31 for 5:6:5
            // and 7 * 9 = 63 for 5:5:5, so that both parts together give 255 at full green.
            const int green_low
                = is565 ? ((((i >> 5) << 2) & 0x1F) | ((i >> 5) & 3)) : ((i >> 5) & 7) * 9;
            const int bottom = ((i << 3) | (i & 7)) & 255;
            for (int row = 0; row < 3; ++row) {
                // Each byte's two contributions are added before rounding, so a pixel's sum
                // carries two rounding errors and not four.
                rows[row][1][i] = T(static_cast<long double>(top) * m[row][top_c]
                    + static_cast<long double>(green_high) * m[row][1]);
                rows[row][0][i] = T(static_cast<long double>(green_low) * m[row][1]
                    + static_cast<long double>(bottom) * m[row][bottom_c]);
            }
            RGBY[0][i] = static_cast<std::int16_t>(RGBY[0][i] + o);
        }
        break;
    }
    case Source::B8:
        // The whole pixel is decoded and weighted here, with a single rounding per entry.
        for (int i = 0; i < 256; ++i) {
            int r, g, b;
            DecodeByte(src_pix, i, r, g, b);
            for (int row = 0; row < 3; ++row)
                rows[row][0][i] = T(static_cast<long double>(r) * m[row][0]
                    + static_cast<long double>(g) * m[row][1]
                    + static_cast<long double>(b) * m[row][2]);
            RGBY[0][i] = static_cast<std::int16_t>(RGBY[0][i] + o);
        }
        break;
    default:
        break; // grey needs no tables
    }
}

void TRGBToYUVTable::Bind()
{
    const Source source = SourceOf(src_pix);
    const Dest dest = DestOf(dst_pix);
    if (source == Source::None || dest == Dest::None)
        return;
    if ((dst_pix == PFMT_YUVJ411P || dest == Dest::AYUV) && source != Source::B32)
        return;
    // Both ranges can share the kernel, since the range is contained entirely in the tables. NV12
    // and NV21 still go through RunBlocks.
    if ((dst_pix == PFMT_YUV420P || dst_pix == PFMT_YUVJ420P)
        && (source == Source::B32 || source == Source::B24)) {
        Convert = RgbToYuv420(this, Yuv420Kernel(SelectedConverterVariant()));
        return;
    }
    switch (source) {
    case Source::B32:
        Convert = RoutineFor<Color3Reader<4>>(this, dest);
        break;
    case Source::B24:
        Convert = RoutineFor<Color3Reader<3>>(this, dest);
        break;
    case Source::W16:
        Convert = RoutineFor<Word16Reader>(this, dest);
        break;
    case Source::B8:
        Convert = RoutineFor<Byte8Reader>(this, dest);
        break;
    case Source::Grey8:
        Convert = RoutineFor<GreyReader<1, 0>>(this, dest);
        break;
    // The two 16-bit grey orders differ only in where the significant byte is; the other byte is
    // dropped.
    case Source::Grey16LE:
        Convert = RoutineFor<GreyReader<2, 1>>(this, dest);
        break;
    case Source::Grey16BE:
        Convert = RoutineFor<GreyReader<2, 0>>(this, dest);
        break;
    case Source::Y400A:
        Convert = RoutineFor<GreyReader<2, 0, true>>(this, dest);
        break;
    case Source::None:
        break;
    }
}
