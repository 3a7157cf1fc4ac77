/*
 * Converts 8-bit YUV pictures to packed RGB through lookup tables, so that a pixel costs a few
 * additions and reads instead of multiplications and clamping. BuildTables folds contrast,
 * brightness, saturation and the colour standard into table_base and four 256-entry offset arrays.
 * Bind then picks a source reader and a destination writer for the two formats and stores the
 * resulting routine in Convert. The routine works on stripes of whole chroma blocks and reads the
 * tables through pointers into the object, so the tables must be built before binding and stay in
 * place while it is used.
 */
#include "U_YUVToRGB.h"

#include "U_ColorConverters_simd.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <type_traits>

// Rows in TYUVStandard order.
const float YUVToRGBFullCoefficients[5][4] = {
    { 1.575f, 1.8558f, 0.18704f, 0.46783f },
    { 1.4f, 1.78f, 0.33186f, 0.71186f },
    { 1.402f, 1.772f, 0.34414f, 0.71414f },
    { 1.402f, 1.772f, 0.34414f, 0.71414f },
    { 1.57601f, 1.826f, 0.22662f, 0.47663f },
};

const float YUVToRGBLimitedCoefficients[5][4] = {
    { 1.79297f, 2.11263f, 0.21292f, 0.53258f },
    { 1.59375f, 2.02634f, 0.37779f, 0.81038f },
    { 1.59602f, 2.01723f, 0.39177f, 0.81297f },
    { 1.59602f, 2.01723f, 0.39177f, 0.81297f },
    { 1.79411f, 2.0787f, 0.25798f, 0.54259f },
};

namespace {

using colour::PlaneLine;
using colour::u8;

// None marks a format without a routine; BuildTables then leaves the tables empty and Bind sets
// nothing.
enum class Depth { None, D32, D24, D16, D8 };
enum class Layout { None, Planar, NV12, NV21, YUYV, UYVY, UYYVYY, AYUV };

// The largest dither offset an 8-bit destination adds to a luma index (DitherMatrix2).
constexpr int kDitherReach = 72;

// Tells which end of the pixel word red goes to when the table entries are shifted into place.
bool RedAbove(EPixelFormat f)
{
    return std::find(std::begin(RedAboveBlueFormats), std::end(RedAboveBlueFormats), f)
        != std::end(RedAboveBlueFormats);
}

Depth DepthOf(EPixelFormat dst)
{
    switch (dst) {
    case PFMT_ARGB32:
    case PFMT_RGBA32:
    case PFMT_ABGR32:
    case PFMT_BGRA32:
        return Depth::D32;
    case PFMT_RGB24:
    case PFMT_BGR24:
        return Depth::D24;
    case PFMT_RGB565LE:
    case PFMT_RGB555LE:
    case PFMT_BGR565LE:
    case PFMT_BGR555LE:
        return Depth::D16;
    case PFMT_RGB8:
    case PFMT_BGR8:
        return Depth::D8;
    default:
        // Big-endian and 4:4:4 words, 1:2:1 bytes, 4- and 1-bit, 48/64-bit and hardware
        // formats would need tables of another layout: no routine.
        return Depth::None;
    }
}

// The planar formats share one layout because their subsampling comes from the format information
// and the shifts, not from separate readers.
Layout LayoutOf(EPixelFormat src)
{
    switch (src) {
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
        return Layout::Planar;
    case PFMT_NV12:
        return Layout::NV12;
    case PFMT_NV21:
        return Layout::NV21;
    case PFMT_YUYV422:
        return Layout::YUYV;
    case PFMT_UYVY422:
        return Layout::UYVY;
    case PFMT_UYYVYY411:
        return Layout::UYYVYY;
    case PFMT_AYUV:
        return Layout::AYUV;
    default:
        return Layout::None; // 16-bit samples
    }
}

// Source readers: set up for one picture line, they give the luma of column x and the chroma of
// block b (the block's width is the format's horizontal subsampling).
struct PlanarReader {
    static constexpr bool kPixelAlpha = false;
    const u8 *y, *u, *v;
    PlanarReader(const TTeskPictureBase& p, int line)
        : y(PlaneLine(p, 0, line))
        , u(PlaneLine(p, 1, line >> colour::FormatInfo(p.pixel_format).y_chroma_shift))
        , v(PlaneLine(p, 2, line >> colour::FormatInfo(p.pixel_format).y_chroma_shift))
    {
    }
    int Y(int x) const { return y[x]; }
    int U(int b) const { return u[b]; }
    int V(int b) const { return v[b]; }
};

template <int UPos, int VPos> struct SemiPlanarReader {
    static constexpr bool kPixelAlpha = false;
    const u8 *y, *uv;
    SemiPlanarReader(const TTeskPictureBase& p, int line)
        : y(PlaneLine(p, 0, line))
        , uv(PlaneLine(p, 1, line >> 1))
    {
    }
    int Y(int x) const { return y[x]; }
    // U and V alternate in one plane, so block b owns bytes 2b and 2b+1; the template arguments
    // say which of the two is U.
    int U(int b) const { return uv[2 * b + UPos]; }
    int V(int b) const { return uv[2 * b + VPos]; }
};

// Packed 4:2:2: a 4-byte group per pixel pair; YPos is the first luma byte.
template <int YPos, int UPos, int VPos> struct Packed422Reader {
    static constexpr bool kPixelAlpha = false;
    const u8* p;
    Packed422Reader(const TTeskPictureBase& pic, int line)
        : p(PlaneLine(pic, 0, line))
    {
    }
    // With the arguments 0, 1, 3, column 3 reads its luma from byte 6, and its block 1 reads U
    // from byte 5 and V from byte 7.
    int Y(int x) const { return p[2 * x + YPos]; }
    int U(int b) const { return p[4 * b + UPos]; }
    int V(int b) const { return p[4 * b + VPos]; }
};

// U Y0 Y1 V Y2 Y3.
struct Packed411Reader {
    static constexpr bool kPixelAlpha = false;
    const u8* p;
    Packed411Reader(const TTeskPictureBase& pic, int line)
        : p(PlaneLine(pic, 0, line))
    {
    }
    int Y(int x) const
    {
        // Steps over bytes 0 and 3 of the group, which hold U and V. Column 6 is the third pixel
        // of group 1, so its luma is byte 6 + 4 = 10.
        static constexpr int kPos[4] = { 1, 2, 4, 5 };
        return p[6 * (x >> 2) + kPos[x & 3]];
    }
    int U(int b) const { return p[6 * b]; }
    int V(int b) const { return p[6 * b + 3]; }
};

// V U Y A.
struct AyuvReader {
    // Makes RunBlocks copy each pixel's own alpha when the destination has 4 bytes per pixel.
    static constexpr bool kPixelAlpha = true;
    const u8* p;
    AyuvReader(const TTeskPictureBase& pic, int line)
        : p(PlaneLine(pic, 0, line))
    {
    }
    int Y(int x) const { return p[4 * x + 2]; }
    int U(int b) const { return p[4 * b + 1]; }
    int V(int b) const { return p[4 * b]; }
    int A(int x) const { return p[4 * x + 3]; }
};

// These are table positions, not samples: adding the luma to one of them gives the entry for that
// component.
struct Chroma {
    int r, g, b;
};

// Destination writers: one pixel of luma y with its block's table indices.
struct Put32 {
    static constexpr int kBytes = 4;
    const std::uint32_t* tab;
    void operator()(u8* d, int x, int, int y, const Chroma& c) const
    {
        // Each table holds its component already shifted into its own bits, so OR joins them
        // without overlap. The red entries also carry opaque alpha.
        colour::Store32(d + 4 * x, tab[c.r + y] | tab[c.g + y] | tab[c.b + y]);
    }
};

template <bool RedFirst> struct Put24 {
    static constexpr int kBytes = 3;
    const u8* tab;
    void operator()(u8* d, int x, int, int y, const Chroma& c) const
    {
        // All three components read the same table of clamped bytes; the byte order is chosen here
        // instead of in the table.
        u8* p = d + 3 * x;
        p[RedFirst ? 0 : 2] = tab[c.r + y];
        p[1] = tab[c.g + y];
        p[RedFirst ? 2 : 0] = tab[c.b + y];
    }
};

struct Put16 {
    static constexpr int kBytes = 2;
    const std::uint16_t* tab;
    void operator()(u8* d, int x, int, int y, const Chroma& c) const
    {
        const std::uint16_t w = tab[c.r + y] | tab[c.g + y] | tab[c.b + y];
        // memcpy writes the word without requiring the destination address to be aligned for 16
        // bits.
        std::memcpy(d + 2 * x, &w, 2);
    }
};

// Ordered dither by the picture's own line and column, so that stripes give the bytes of a
// whole-picture conversion.
struct Put8 {
    static constexpr int kBytes = 1;
    const u8* tab;
    void operator()(u8* d, int x, int line, int y, const Chroma& c) const
    {
        // The offset is added to the index before the lookup, so it acts like a little more luma.
        // Blue has its own matrix because its two bits make coarser steps than the three bits of
        // red and green.
        const int d3 = DitherMatrix3[line & 7][x & 7];
        const int d2 = DitherMatrix2[line & 7][x & 7];
        d[x] = static_cast<u8>(tab[c.r + y + d3] | tab[c.g + y + d3] | tab[c.b + y + d2]);
    }
};

template <class Reader, class Put>
void RunBlocks(const TYUVToRGBTable& t, const Put& put, const TTeskPictureBase& src,
    const TTeskPictureBase& dst, int start, int size)
{
    // Only whole blocks are converted: with a common width of 101 and a horizontal shift of 1,
    // there are 50 blocks covering 100 columns. Lines are numbered within the whole picture, for
    // both source and destination.
    const int xs = t.SrcXShift, ys = t.SrcYShift;
    const int rows = colour::StripeBlockRows(src, dst, start, size, ys);
    const int blocks = colour::CommonWidth(src, dst) >> xs;
    const int end = start + (rows << ys);
    for (int line = start; line < end; ++line) {
        const Reader r(src, line);
        u8* d = PlaneLine(dst, 0, line);
        for (int b = 0; b < blocks; ++b) {
            const int u = r.U(b), v = r.V(b);
            // Worked out once per block, since its pixels share the chroma. Green needs the sum of
            // a U and a V part.
            const Chroma c { t.rV[v], t.gU[u] + t.gV[v], t.bU[u] };
            for (int x = b << xs; x < (b + 1) << xs; ++x)
                put(d, x, line, r.Y(x), c);
        }
        // Has to follow the pixel loop, because Put32 writes all four bytes and would put opaque
        // alpha back.
        if constexpr (Put::kBytes == 4 && Reader::kPixelAlpha) {
            u8* a = d + (t.Alpha_lsb ? 0 : 3);
            for (int x = 0; x < blocks << xs; ++x)
                a[4 * x] = static_cast<u8>(r.A(x));
        }
    }
}

// A separate alpha plane of a planar source goes into the alpha byte of every converted pixel.
void CarryAlphaPlane(const TYUVToRGBTable& t, const TTeskPictureBase& src,
    const TTeskPictureBase& dst, int start, int size)
{
    // Without an alpha plane the pixels keep the opaque alpha from the red table.
    if (src.data[3] == nullptr)
        return;
    const int rows = colour::StripeBlockRows(src, dst, start, size, t.SrcYShift);
    // Rounded down to whole blocks, to match the columns RunBlocks has written.
    const int count = (colour::CommonWidth(src, dst) >> t.SrcXShift) << t.SrcXShift;
    for (int line = start; line < start + (rows << t.SrcYShift); ++line)
        InsertAlphaBytes(
            PlaneLine(src, 3, line), PlaneLine(dst, 0, line) + (t.Alpha_lsb ? 0 : 3), count);
}

template <class Reader, class Put>
TColorSpaceConversionProc Routine(const TYUVToRGBTable* t, Put put)
{
    // Captures the table object by pointer, and put holds a raw pointer into table_base. The
    // routine must therefore not outlive the object or be used after table_base is reallocated.
    return [t, put](const TTeskPictureBase& src, const TTeskPictureBase& dst, int start, int size) {
        RunBlocks<Reader>(*t, put, src, dst, start, size);
        if constexpr (Put::kBytes == 4 && std::is_same_v<Reader, PlanarReader>)
            CarryAlphaPlane(*t, src, dst, start, size);
    };
}

template <class Reader>
TColorSpaceConversionProc RoutineFor(const TYUVToRGBTable* t, Depth depth, EPixelFormat dst)
{
    // Taken at bind time, so the tables must be complete by then. dst matters for 24 bits only; at
    // the other depths the component order is already in the table entries.
    const u8* tab = t->table_base.data();
    switch (depth) {
    case Depth::D32:
        return Routine<Reader>(t, Put32 { reinterpret_cast<const std::uint32_t*>(tab) });
    case Depth::D24:
        if (dst == PFMT_RGB24)
            return Routine<Reader>(t, Put24<true> { tab });
        return Routine<Reader>(t, Put24<false> { tab });
    case Depth::D16:
        return Routine<Reader>(t, Put16 { reinterpret_cast<const std::uint16_t*>(tab) });
    case Depth::D8:
        return Routine<Reader>(t, Put8 { tab });
    case Depth::None:
        break;
    }
    return nullptr;
}

// 4:2:0 to 32 bits, the common path: a line pair at a time through the processor's member.
TColorSpaceConversionProc Yuv420ToRgb32(const TYUVToRGBTable* t, colour::TYuv420ToRgb32Proc kernel)
{
    return [t, kernel](
               const TTeskPictureBase& src, const TTeskPictureBase& dst, int start, int size) {
        const colour::YuvToRgb32Tables tables {
            reinterpret_cast<const std::uint32_t*>(t->table_base.data()), t->rV, t->gU, t->gV, t->bU
        };
        const int rows = colour::StripeBlockRows(src, dst, start, size, 1);
        const int pairs = colour::CommonWidth(src, dst) >> 1;
        for (int r = 0; r < rows; ++r) {
            const int line = start + 2 * r;
            kernel(tables, PlaneLine(src, 0, line), PlaneLine(src, 0, line + 1),
                PlaneLine(src, 1, line >> 1), PlaneLine(src, 2, line >> 1), PlaneLine(dst, 0, line),
                PlaneLine(dst, 0, line + 1), pairs);
        }
        CarryAlphaPlane(*t, src, dst, start, size);
    };
}

// Without ALBARIX_COLOUR_SIMD the variant is ignored and the plain routine serves.
colour::TYuv420ToRgb32Proc Yuv420Kernel(TConverterVariant variant)
{
#ifdef ALBARIX_COLOUR_SIMD
    if (variant == TConverterVariant::Sse2)
        return colour::Yuv420ToRgb32Sse2;
    if (variant == TConverterVariant::Mmx)
        return colour::Yuv420ToRgb32Mmx;
#else
    (void)variant;
#endif
    return colour::Yuv420ToRgb32Plain;
}

} // namespace

TYUVToRGBTable::TYUVToRGBTable(EPixelFormat src_pix_fmt, EPixelFormat dst_pix_fmt, float brightness,
    float contrast, float saturation, TYUVStandard Standard)
    : TColorConverterBase(src_pix_fmt, dst_pix_fmt, brightness, contrast, saturation, Standard)
{
    // Set before BuildTables, which reads it to place the alpha and colour bits.
    Alpha_lsb = dst_pix == PFMT_ARGB32 || dst_pix == PFMT_ABGR32;
    if (!CanConvert(src_pix, dst_pix))
        return;
    BuildTables(brightness, contrast, saturation, Standard);
    Bind();
}

// Looks at the colour class only, so a pair can pass here and still get no routine from Bind, for
// instance a source with 16-bit samples.
bool TYUVToRGBTable::CanConvert(EPixelFormat src, EPixelFormat dst)
{
    const TPixelFormatInformation& s = colour::FormatInfo(src);
    const TPixelFormatInformation& d = colour::FormatInfo(dst);
    return (s.color_space == CS_YUV || s.color_space == CS_YUVJ) && d.color_space == CS_RGB
        && d.pixel_type != PT_PALETTE;
}

// Dividing the chroma terms by the luma factor turns them into shifts of the table index, so one
// lookup does scaling, offset and clamping. Limited range, SMPTE 170M, neutral settings: V = 228
// gives 1.59602 * 100 / 1.16438, a red offset of 137. With Y = 50 the entry for 187 holds (187 -
// 16) * 1.16438, about 199, the same as computing red directly.
void TYUVToRGBTable::BuildTables(
    float brightness, float contrast, float saturation, TYUVStandard Standard)
{
    using colour::RoundHalfUpTrunc;
    const Depth depth = DepthOf(dst_pix);
    if (depth == Depth::None || LayoutOf(src_pix) == Layout::None)
        return;
    const bool full = colour::FormatInfo(src_pix).color_space == CS_YUVJ;
    // A standard beyond the last row falls back to SMPTE 170M, which keeps the index inside the
    // array.
    const float* k
        = (full ? YUVToRGBFullCoefficients
                : YUVToRGBLimitedCoefficients)[Standard <= YUVSTD_SMPTE_240M ? Standard
                                                                             : YUVSTD_SMPTE_170M];
    // The factors are kept in the types they were first computed in (cy and oy double, the
    // coefficients single), every expression evaluated in extended precision.
    const long double cs = static_cast<long double>(contrast) * saturation;
    double cy = full ? 1.0 : 255.0 / 219.0;
    double oy = full ? 0.0 : 16.0;
    // Contrast scales the luma factor and, through cs, the chroma factors alike. It cancels out in
    // the offsets below and changes only the values in the tables.
    cy = static_cast<double>(static_cast<long double>(cy) * contrast);
    const float crv = static_cast<float>(k[0] * cs);
    const float cbu = static_cast<float>(k[1] * cs);
    const float cgu = static_cast<float>(-(k[2] * cs));
    const float cgv = static_cast<float>(-(k[3] * cs));
    // Brightness moves the luma zero point, so it counts in luma steps and is scaled by contrast
    // afterwards: limited range with brightness 10 starts at 6 instead of 16.
    oy = static_cast<double>(static_cast<long double>(oy) - brightness);
    // Written as a negated comparison so that NaN is refused too. The factor is a divisor from
    // here on.
    if (!(cy > 0.0) || !std::isfinite(cy))
        throw std::invalid_argument("colour conversion: contrast must be above 0");
    const long double lcy = cy;
    // Chroma offsets beyond any picture's range would only make tables of absurd size.
    for (float c : { crv, cbu, cgu, cgv })
        if (!std::isfinite(c) || std::fabs(c * 128.0L / lcy) > 65536.0L)
            throw std::invalid_argument("colour conversion: saturation out of range");
    const auto T = [](long double x) { return RoundHalfUpTrunc(x); };
    const int rmin = T(crv * -128.0L / lcy), rmax = T(crv * 127.0L / lcy);
    const int bmin = T(cbu * -128.0L / lcy), bmax = T(cbu * 127.0L / lcy);
    // The green factors carry a minus sign, so the lowest chroma samples give the highest green
    // offset.
    const int gmax = T(cgu * -128.0L / lcy) + T(cgv * -128.0L / lcy);
    const int gmin = T(cgu * 127.0L / lcy) + T(cgv * 127.0L / lcy);
    const int L = std::max({ rmax - rmin + 256, bmax - bmin + 256, gmax - gmin + 256 });
    const int E = L + 1;
    int bias = (L - 255) / 2;

    int ro[256], go[256], gvo[256], bo[256];
    for (int c = 0; c < 256; ++c) {
        ro[c] = T((c - 128) * static_cast<long double>(crv) / lcy);
        go[c] = T((c - 128) * static_cast<long double>(cgu) / lcy);
        gvo[c] = T((c - 128) * static_cast<long double>(cgv) / lcy);
        bo[c] = T((c - 128) * static_cast<long double>(cbu) / lcy);
    }
    // Every index a pixel can reach (offsets, luma, dither) lies inside the tables; entries
    // beyond the computed range hold the clamped end values.
    const int lo = std::min({ *std::min_element(ro, ro + 256),
        *std::min_element(go, go + 256) + *std::min_element(gvo, gvo + 256),
        *std::min_element(bo, bo + 256) });
    const int hi = std::max({ *std::max_element(ro, ro + 256),
                       *std::max_element(go, go + 256) + *std::max_element(gvo, gvo + 256),
                       *std::max_element(bo, bo + 256) })
        + 255 + (depth == Depth::D8 ? kDitherReach : 0);
    // Raises the bias when the lowest offset would fall before entry 0. The size then reaches at
    // least to the highest index; with saturation 0 and no dither the offsets are 0, the bias is 0
    // and there are 257 entries.
    if (bias + lo < 0)
        bias = -lo;
    const int size = std::max(E, bias + hi + 1);

    const bool red_above = RedAbove(dst_pix);
    // At 24 bits one table of plain bytes serves all components. The other depths have three
    // tables, one after another in the order red, blue, green.
    const int tables = depth == Depth::D24 ? 1 : 3;
    entry_size_ = depth == Depth::D32 ? 4 : (depth == Depth::D16 ? 2 : 1);
    table_base.assign(std::size_t(tables) * size * entry_size_, 0);
    const int red_start = 0;
    const int blue_start = tables == 3 ? size : 0;
    const int green_start = tables == 3 ? 2 * size : 0;
    const bool is555 = dst_pix == PFMT_RGB555LE || dst_pix == PFMT_BGR555LE;
    const auto put = [this](int index, std::uint32_t value) {
        std::memcpy(table_base.data() + std::size_t(index) * entry_size_, &value, entry_size_);
    };
    for (int pos = 0; pos < size; ++pos) {
        // Undoes the bias, so i is the luma with its chroma offset added. Values outside the
        // visible range are clamped here, once, instead of for each pixel.
        const int i = pos - bias;
        const std::uint32_t y = static_cast<std::uint32_t>(
            std::clamp(T((i - static_cast<long double>(oy)) * lcy), 0, 255));
        std::uint32_t red = 0, green = 0, blue = 0;
        switch (depth) {
        case Depth::D32: {
            const int shift = Alpha_lsb ? 8 : 0;
            const std::uint32_t alpha = shift == 8 ? 255u : 0xFF000000u;
            // Alpha goes into the red entries alone, which is enough because the writer ORs the
            // three.
            red = (y << ((red_above ? 16 : 0) + shift)) + alpha;
            green = y << (shift + 8);
            blue = y << ((red_above ? 0 : 16) + shift);
            break;
        }
        case Depth::D24:
            red = y;
            break;
        case Depth::D16: {
            // For a value of 200, a 565 word gets 25 for red and blue and 50 for green, which has
            // one bit more; in 555 green is 25 as well.
            const std::uint32_t f5 = y >> 3;
            const std::uint32_t g = is555 ? y >> 3 : y >> 2;
            const int top = is555 ? 10 : 11;
            red = red_above ? f5 << top : f5;
            green = g << 5;
            blue = red_above ? f5 : f5 << top;
            break;
        }
        case Depth::D8:
            // Dividing by 36 gives 0 to 7 and by 85 gives 0 to 3, which fills 3, 3 and 2 bits.
            // Grey 200 with red on top becomes 5 << 5 | 5 << 2 | 2 = 182.
            red = (y / 36) << (red_above ? 5 : 0);
            green = (y / 36) << (red_above ? 2 : 3);
            blue = (y / 85) << (red_above ? 0 : 6);
            break;
        case Depth::None:
            break;
        }
        put(red_start + pos, red);
        if (tables == 3) {
            put(blue_start + pos, blue);
            put(green_start + pos, green);
        }
    }
    for (int c = 0; c < 256; ++c) {
        // The table start and the bias are folded into the offsets, so a pixel only adds its luma.
        // gV stays a bare offset because it is added to gU, which already holds both.
        rV[c] = red_start + bias + ro[c];
        gU[c] = green_start + bias + go[c];
        gV[c] = gvo[c];
        bU[c] = blue_start + bias + bo[c];
    }
}

void TYUVToRGBTable::Bind()
{
    const Depth depth = DepthOf(dst_pix);
    const Layout layout = LayoutOf(src_pix);
    // An early return here or below leaves Convert unset by this method, so no routine exists for
    // the pair.
    if (depth == Depth::None || layout == Layout::None || table_base.empty())
        return;
    if ((layout == Layout::NV12 || layout == Layout::NV21) && depth == Depth::D32)
        return;
    if ((src_pix == PFMT_YUVJ411P || layout == Layout::AYUV) && depth != Depth::D32)
        return;
    // The processor variant is read once, at binding; later calls go straight to the chosen
    // kernel.
    if ((src_pix == PFMT_YUV420P || src_pix == PFMT_YUVJ420P) && depth == Depth::D32) {
        Convert = Yuv420ToRgb32(this, Yuv420Kernel(SelectedConverterVariant()));
        return;
    }
    switch (layout) {
    case Layout::Planar:
        Convert = RoutineFor<PlanarReader>(this, depth, dst_pix);
        break;
    case Layout::NV12:
        // The template arguments are byte positions: NV12 stores U before V, and NV21 below swaps
        // them.
        Convert = RoutineFor<SemiPlanarReader<0, 1>>(this, depth, dst_pix);
        break;
    case Layout::NV21:
        Convert = RoutineFor<SemiPlanarReader<1, 0>>(this, depth, dst_pix);
        break;
    case Layout::YUYV:
        Convert = RoutineFor<Packed422Reader<0, 1, 3>>(this, depth, dst_pix);
        break;
    case Layout::UYVY:
        Convert = RoutineFor<Packed422Reader<1, 0, 2>>(this, depth, dst_pix);
        break;
    case Layout::UYYVYY:
        Convert = RoutineFor<Packed411Reader>(this, depth, dst_pix);
        break;
    case Layout::AYUV:
        Convert = RoutineFor<AyuvReader>(this, depth, dst_pix);
        break;
    case Layout::None:
        break;
    }
}
