/*
 * Draws a rectangle of one picture into a rectangle of another picture of the same pixel format,
 * scaling and blending on the way. A TResampler_Context fixes the rectangles, scale and kernels
 * when constructed; Scale then checks the pictures, prepares filter banks and scratch memory if
 * the source layout differs from the last preparation, and works through the destination in
 * horizontal stripes, on a thread pool when there are several. A scaled line passes through HProc,
 * which combines source lines into the 16-bit VLine_Buffer, and then through VProc, which resizes
 * that line in width. Unscaled rectangles skip both passes and are copied or blended directly.
 */
#include "U_TeskResampler.h"

#include "U_TeskMP.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {
int gResamplerSlot = 0; // written at start-up (and by tests), read by every context
} // namespace

// Other code reads the slot through this const alias; changes go through InitResampler and
// SetResamplerSlot.
const int& ResamplerSlot = gResamplerSlot;

void InitResampler()
{
    // A slot other than 0 that was set earlier is kept. Slot 0 counts as not chosen yet, so a call
    // after SetResamplerSlot(0) detects again.
    if (gResamplerSlot == 0)
        gResamplerSlot = CpuDispatchSlot();
}

// An index outside the dispatch tables falls back to slot 0, which keeps the later table lookups
// in range. A context that is already prepared goes on with the slot it stored in FSlot until its
// next Init.
void SetResamplerSlot(int slot)
{
    gResamplerSlot = slot >= 0 && slot < kDispatchSlots ? slot : 0;
}

namespace {

using u8 = std::uint8_t;

constexpr std::int64_t kMaxBlock = std::numeric_limits<std::int32_t>::max();
// Read by every scaling thread; written only while nothing scales (SetResamplerBlockLimit).
std::atomic<std::int64_t> gBlockLimit { kMaxBlock };

// The limit guards no other data, so a relaxed load is enough. Sizes are computed in 64 bits
// before they get here, so a product too big for an int is still seen as too large.
bool TooLarge(std::int64_t bytes)
{
    return bytes > gBlockLimit.load(std::memory_order_relaxed);
}

// Adds 15 and clears the low four bits: 17 becomes 32, and 16 stays 16.
std::int64_t AlignUp16(std::int64_t v)
{
    return (v + 15) & ~std::int64_t(15);
}

// The formats that have separate 8-bit planes for 0, 1 and 2. Fits demands all three planes for
// them, and Init sends them to InitPlanar or to the planar half of CopyStripe.
bool IsPlanar8(EPixelFormat f)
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
        return true;
    default:
        return false;
    }
}

// Packed formats of four bytes a pixel with an alpha byte.
bool HasAlphaByte(EPixelFormat f)
{
    return f == PFMT_AYUV || f == PFMT_ARGB32 || f == PFMT_RGBA32 || f == PFMT_ABGR32
        || f == PFMT_BGRA32;
}

// Alpha sits in byte 0 of the pixel, the lowest byte of a 32-bit value on a little-endian machine.
// The result picks the Lsb variants of the blending procedures.
bool AlphaFirst(EPixelFormat f)
{
    return f == PFMT_AYUV || f == PFMT_ARGB32 || f == PFMT_ABGR32;
}

// Chroma rectangle of a luma rectangle: the far edges round up, so the last chroma sample of an
// odd width or height belongs to the rectangle.
TPictureRect ChromaRectUp(const TPictureRect& r, int xs, int ys)
{
    // Works in 64 bits so that adding the rounding term cannot overflow near the 32-bit maximum.
    // With a shift of 1, a rectangle from 3 to 5 becomes 1 to 3: the near edge rounds down and the
    // far edge up, so both partly covered samples are included.
    const auto up = [](std::int32_t v, int s) {
        return std::int32_t((std::int64_t(v) + (std::int64_t(1) << s) - 1) >> s);
    };
    return { r.Left >> xs, r.Top >> ys, up(r.Right, xs), up(r.Bottom, ys) };
}

TPictureRect Intersect(const TPictureRect& a, const TPictureRect& b)
{
    TPictureRect r { std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
        std::min(a.Bottom, b.Bottom) };
    // Rectangles that only touch count as empty, and every empty result takes the same form of
    // four zeros.
    if (r.Right <= r.Left || r.Bottom <= r.Top)
        r = { 0, 0, 0, 0 };
    return r;
}

bool SameRect(const TPictureRect& a, const TPictureRect& b)
{
    return a.Left == b.Left && a.Top == b.Top && a.Right == b.Right && a.Bottom == b.Bottom;
}

bool IsEmptyRect(const TPictureRect& r)
{
    return r.Right <= r.Left || r.Bottom <= r.Top;
}

// The delta is cut towards zero, so an edge moving inwards stops at or before the exact position
// and a partly covered pixel stays in: 25 with a delta of -17.5 gives 8, not 7. The clamp keeps
// the conversion back to 32 bits defined for extreme scales.
std::int32_t MoveEdge(std::int32_t edge, double delta)
{
    return std::int32_t(std::clamp<double>(double(edge) + std::trunc(delta),
        std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// The rectangle must lie wholly within the picture and hold at least one pixel; nothing is clipped
// at this point.
bool Inside(const TPictureRect& r, const TTeskPictureBase& p)
{
    return r.Left >= 0 && r.Top >= 0 && r.Right <= p.width && r.Bottom <= p.height
        && !IsEmptyRect(r);
}

// The row offset is multiplied in 64 bits because row is 64-bit, so large pictures do not overflow
// it, and a negative line size steps upwards through memory.
u8* Row(const TTeskPictureBase& p, int plane, std::int64_t row, std::int64_t column_bytes)
{
    return p.data[plane] + row * p.linesize[plane] + column_bytes;
}

// One alpha line at chroma resolution: full blocks by the subsampling member, a last block that
// reaches past the alpha samples by the average of the samples it has; a last chroma line with
// fewer alpha lines than its block takes its first line.
void SubsampleAlpha(TSubSampleProc proc, const u8* src, int stride, int rows, int cols, u8* dst,
    int count, int xs, int ys)
{
    // Only blocks whose columns all exist go to the procedure. With 5 columns, a shift of 1 and 3
    // output samples, full is 2, and the third sample is averaged from column 4 alone.
    const int full = std::min(count, cols >> xs);
    // A stride of 0 makes the procedure read the first line again in place of lines that do not
    // exist. The partial block below follows the same rule by using one row.
    const int use_stride = rows >= (1 << ys) ? stride : 0;
    proc(src, dst, full, use_stride, xs, ys);
    if (full < count) {
        int sum = 0, n = 0;
        const int used_rows = use_stride == 0 ? 1 : (1 << ys);
        for (int y = 0; y < used_rows; ++y)
            for (int x = full << xs; x < cols; ++x, ++n)
                sum += src[std::ptrdiff_t(y) * stride + x];
        // Without a remaining sample the weight becomes 0, which also avoids a division by zero.
        dst[full] = u8(n > 0 ? sum / n : 0);
    }
}

} // namespace

void SetResamplerBlockLimit(std::int64_t bytes)
{
    // Zero or a negative value restores the default, and a larger value is cut to the 32-bit
    // maximum, because accepted sizes are later converted to int.
    gBlockLimit.store(bytes > 0 ? std::min(bytes, kMaxBlock) : kMaxBlock);
}

// ---- construction ----

TResampler_Context::TResampler_Context(const TPictureRect& src_rect, const TPictureRect& dst_rect,
    TTeskKernelBase* l_kernel, TTeskKernelBase* c_kernel, int thread_count,
    std::shared_ptr<ITeskMP> thread_object)
    : mp_object(std::move(thread_object))
    , thread_count(thread_count)
{
    // The rectangles come first because SetKernels reads FEmpty and no_scaling, which SetRects
    // works out.
    SetRects(src_rect, dst_rect);
    SetKernels(l_kernel, c_kernel, false);
}

// One kernel serves both luma and chroma.
TResampler_Context::TResampler_Context(const TPictureRect& src_rect, const TPictureRect& dst_rect,
    TTeskKernelBase* kernel, int thread_count, std::shared_ptr<ITeskMP> thread_object)
    : TResampler_Context(src_rect, dst_rect, kernel, kernel, thread_count, std::move(thread_object))
{
}

TResampler_Context::TResampler_Context(const TPictureRect& src_rect, const TPictureRect& dst_rect,
    int thread_count, std::shared_ptr<ITeskMP> thread_object)
    : mp_object(std::move(thread_object))
    , thread_count(thread_count)
{
    SetRects(src_rect, dst_rect);
    SetKernels(nullptr, nullptr, true);
}

// The scale comes from the whole rectangles, and the clips only choose which part is drawn. A
// clipped drawing therefore keeps the proportions of the full one.
TResampler_Context::TResampler_Context(const TPictureRect& src_rect, const TPictureRect& src_clip,
    const TPictureRect& dst_rect, const TPictureRect& dst_clip, TTeskKernelBase* l_kernel,
    TTeskKernelBase* c_kernel, int thread_count, std::shared_ptr<ITeskMP> thread_object)
    : mp_object(std::move(thread_object))
    , thread_count(thread_count)
{
    MapClipRects(src_rect, src_clip, dst_rect, dst_clip);
    SetKernels(l_kernel, c_kernel, false);
}

TResampler_Context::TResampler_Context(const TPictureRect& src_rect, const TPictureRect& src_clip,
    const TPictureRect& dst_rect, const TPictureRect& dst_clip, TTeskKernelBase* kernel,
    int thread_count, std::shared_ptr<ITeskMP> thread_object)
    : TResampler_Context(src_rect, src_clip, dst_rect, dst_clip, kernel, kernel, thread_count,
        std::move(thread_object))
{
}

TResampler_Context::TResampler_Context(const TPictureRect& src_rect, const TPictureRect& src_clip,
    const TPictureRect& dst_rect, const TPictureRect& dst_clip, int thread_count,
    std::shared_ptr<ITeskMP> thread_object)
    : mp_object(std::move(thread_object))
    , thread_count(thread_count)
{
    MapClipRects(src_rect, src_clip, dst_rect, dst_clip);
    SetKernels(nullptr, nullptr, true);
}

TResampler_Context::~TResampler_Context()
{
    Release();
}

void TResampler_Context::SetRects(const TPictureRect& src, const TPictureRect& dst)
{
    source_rect = src;
    dest_rect = dst;
    const std::int64_t sw = std::int64_t(src.Right) - src.Left,
                       sh = std::int64_t(src.Bottom) - src.Top;
    const std::int64_t dw = std::int64_t(dst.Right) - dst.Left,
                       dh = std::int64_t(dst.Bottom) - dst.Top;
    // Differences are taken in 64 bits because the edges of a valid 32-bit rectangle can lie
    // further apart than an int can hold. Such a rectangle counts as empty, like a reversed one,
    // and Scale then returns false.
    FEmpty = sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0 || sw > kMaxBlock || sh > kMaxBlock
        || dw > kMaxBlock || dh > kMaxBlock;
    if (FEmpty)
        return;
    source_width = int(sw);
    source_height = int(sh);
    dest_width = int(dw);
    dest_height = int(dh);
    // MapClipRects has already set the scale from the unclipped rectangles, and it must survive
    // here. Width 10 drawn to 25 has scale 2.5, but a clip to the first 3 source columns maps to 8
    // destination columns, and recomputing would give about 2.67.
    if (scale_x == 0 || scale_y == 0) {
        scale_x = float(dest_width) / float(source_width);
        scale_y = float(dest_height) / float(source_height);
    }
    // The sizes are compared as well because a float scale can round to 1 for unequal widths:
    // 16777217 and 16777216 are the same number as floats.
    no_scaling = scale_x == 1 && scale_y == 1 && source_width == dest_width
        && source_height == dest_height;
}

void TResampler_Context::MapClipRects(const TPictureRect& src_rect, TPictureRect src_clip,
    const TPictureRect& dst_rect, TPictureRect dst_clip)
{
    const std::int64_t sw = std::int64_t(src_rect.Right) - src_rect.Left,
                       sh = std::int64_t(src_rect.Bottom) - src_rect.Top;
    scale_x = sw < 1 ? 0 : float(double(std::int64_t(dst_rect.Right) - dst_rect.Left) / double(sw));
    scale_y = sh < 1 ? 0 : float(double(std::int64_t(dst_rect.Bottom) - dst_rect.Top) / double(sh));
    // Written as a negated comparison so that zero, negative and NaN scales all end here. The
    // scale is divided by further down, so it must be positive.
    if (!(scale_x > 0) || !(scale_y > 0)) {
        FEmpty = true;
        return;
    }
    src_clip = Intersect(src_clip, src_rect);
    TPictureRect b = dst_rect;
    if (!SameRect(src_clip, src_rect)) {
        // Each edge moves by the scaled distance between the clip edge and the edge of the full
        // rectangle. With source 0 to 10, destination 0 to 25 and a source clip of 0 to 3, Right
        // moves by -17.5, cut to -17, and ends at 8.
        b.Left = MoveEdge(b.Left, double(src_clip.Left - std::int64_t(src_rect.Left)) * scale_x);
        b.Top = MoveEdge(b.Top, double(src_clip.Top - std::int64_t(src_rect.Top)) * scale_y);
        b.Right
            = MoveEdge(b.Right, double(src_clip.Right - std::int64_t(src_rect.Right)) * scale_x);
        b.Bottom
            = MoveEdge(b.Bottom, double(src_clip.Bottom - std::int64_t(src_rect.Bottom)) * scale_y);
    }
    dst_clip = Intersect(dst_clip, b);
    if (!SameRect(dst_clip, b)) {
        TPictureRect s = src_rect;
        s.Left = MoveEdge(s.Left, double(dst_clip.Left - std::int64_t(b.Left)) / scale_x);
        s.Top = MoveEdge(s.Top, double(dst_clip.Top - std::int64_t(b.Top)) / scale_y);
        s.Right = MoveEdge(s.Right, double(dst_clip.Right - std::int64_t(b.Right)) / scale_x);
        s.Bottom = MoveEdge(s.Bottom, double(dst_clip.Bottom - std::int64_t(b.Bottom)) / scale_y);
        src_clip = Intersect(src_clip, s);
    }
    if (IsEmptyRect(src_clip) || IsEmptyRect(dst_clip)) {
        FEmpty = true;
        return;
    }
    SetRects(src_clip, dst_clip);
}

// Kernels passed in are borrowed and must live as long as the context may still prepare itself,
// since Init reads them each time. A missing one is replaced on its own. For unscaled or empty
// rectangles the pointers can stay null, because neither case reaches the filter bank code.
void TResampler_Context::SetKernels(
    TTeskKernelBase* l_kernel, TTeskKernelBase* c_kernel, bool make_own)
{
    YAKernel = l_kernel;
    UVKernel = c_kernel;
    // Scaling without a kernel given: the fast bilinear one, owned by the context.
    if (!FEmpty && !no_scaling && (make_own || !YAKernel || !UVKernel)) {
        own_kernel = std::make_unique<TTeskFastLinearKernel>();
        if (!YAKernel)
            YAKernel = own_kernel.get();
        if (!UVKernel)
            UVKernel = own_kernel.get();
    }
}

// ---- preparation ----

void TResampler_Context::Release()
{
    // Bank_Wv shares Bank_Wu's block, and Bank_Hv Bank_Hu's when their line sizes agree.
    if (Bank_Hv.filters == Bank_Hu.filters)
        Bank_Hv = TFilterBank {};
    // The shared copies are reset before the loop below; otherwise the same block would be freed
    // twice.
    if (Bank_Wv.filters == Bank_Wu.filters)
        Bank_Wv = TFilterBank {};
    for (TFilterBank* b : { &Bank_Hy, &Bank_Hu, &Bank_Hv, &Bank_Wy, &Bank_Wu, &Bank_Wv, &Bank_Ha })
        FreeFilterBank(*b);
    std::free(FBuffer_mem);
    FBuffer_mem = nullptr;
    std::free(Sca_Plane);
    Sca_Plane = nullptr;
    Sca_LineSize = 0;
    buffers.clear();
    SSProc = nullptr;
    HProc = nullptr;
    VProc = nullptr;
    // The rectangles, scale and kernels are kept, so the next Scale can prepare the context again.
    FInitialized = false;
}

// No conversion takes place, so both formats must be equal. Alpha planes are optional on either
// side and are not checked here.
bool TResampler_Context::Fits(const TTeskPictureBase& src, const TTeskPictureBase& dst) const
{
    if (src.pixel_format != dst.pixel_format || !src.data[0] || !dst.data[0])
        return false;
    if (!Inside(source_rect, src) || !Inside(dest_rect, dst))
        return false;
    if (IsPlanar8(src.pixel_format))
        return src.data[1] && src.data[2] && dst.data[1] && dst.data[2];
    return true;
}

// Starts from a released context and ends either fully prepared or released again, so the Init
// helpers can return false halfway without cleaning up after themselves.
bool TResampler_Context::Init(const TTeskPictureBase& src, const TTeskPictureBase& dst)
{
    Release();
    FFormat = src.pixel_format;
    FSrcAlpha = src.data[3] != nullptr;
    // Line sizes are remembered because the height banks are built with them, which lets HProc
    // find source lines without being given a stride.
    std::memcpy(FLineSizes, src.linesize, sizeof FLineSizes);
    // The slot is fixed for the whole preparation. The lane counts of the width banks are derived
    // from it, so the procedures used later must come from the same slot.
    FSlot = ResamplerSlot;
    const TPixelFormatInformation& r = PixelFormatTable[FFormat];
    const int xs = r.x_chroma_shift, ys = r.y_chroma_shift;
    source_ssrect = ChromaRectUp(source_rect, xs, ys);
    dest_ssrect = ChromaRectUp(dest_rect, xs, ys);
    source_sswidth = source_ssrect.Right - source_ssrect.Left;
    source_ssheight = source_ssrect.Bottom - source_ssrect.Top;
    dest_sswidth = dest_ssrect.Right - dest_ssrect.Left;
    dest_ssheight = dest_ssrect.Bottom - dest_ssrect.Top;

    bool ok;
    if (no_scaling) {
        scaler_proc = TStripeKind::Copy;
        const bool planar = IsPlanar8(FFormat);
        // A packed row is addressed as column times bytes per pixel, which needs pixels of whole
        // bytes.
        ok = planar || (r.pixel_type == PT_PACKED && r.bpp % 8 == 0);
        int ss_alpha = 0;
        if (ok && planar && (xs || ys)) {
            SSProc = SubSampleLine[FSlot];
            ss_alpha = int(AlignUp16(dest_sswidth));
        }
        // Copying works straight from source to destination, so a stripe needs no line buffers, at
        // most one for subsampled alpha.
        ok = ok && MakeStripes(0, 0, ss_alpha, ys);
    } else if (IsPlanar8(FFormat)) {
        ok = InitPlanar(src, FSlot);
    } else if (HasAlphaByte(FFormat)) {
        ok = InitPacked(src, FSlot, 4);
    } else if (FFormat == PFMT_RGB24 || FFormat == PFMT_BGR24) {
        ok = InitPacked(src, FSlot, 3);
    } else {
        // Other formats (2-byte YUV pairs among them) are not scaled here.
        ok = false;
    }
    (void)dst;
    if (!ok) {
        Release();
        return false;
    }
    FInitialized = true;
    return true;
}

// Builds one width bank and one height bank for luma, the same for chroma, and the memory for
// scaled alpha. Width banks count from 0 because the stripe code moves the source pointer to the
// left edge; height banks hold absolute rows, so that code adds no top offset.
bool TResampler_Context::InitPlanar(const TTeskPictureBase& src, int slot)
{
    const TPixelFormatInformation& r = PixelFormatTable[FFormat];
    const int xs = r.x_chroma_shift, ys = r.y_chroma_shift;
    const int lanes = WidthLanes(1, slot);
    FSamples = 1;
    HProc = HFilterLine8[slot];
    // Chroma widths can differ even at scale 1 when the rectangles start on different chroma
    // phases. With a shift of 1, columns 0 to 2 cover one sample but columns 1 to 3 cover two, so
    // a bank is still needed. Otherwise the clamping procedure does without one.
    if (scale_x != 1 || source_sswidth != dest_sswidth) {
        if (!BuildFilterBank(
                0, source_width - 1, dest_width, scale_x, *YAKernel, 1, lanes, Bank_Wy, 6)
            || !BuildFilterBank(
                0, source_sswidth - 1, dest_sswidth, scale_x, *UVKernel, 1, lanes, Bank_Wu, 6))
            return false;
        Bank_Wv = Bank_Wu;
        VProc = VFilterLine8[slot];
    } else {
        VProc = VClampLine8[slot];
    }
    if (!BuildFilterBank(source_rect.Top, source_rect.Bottom - 1, dest_height, scale_y, *YAKernel,
            src.linesize[0], 1, Bank_Hy, 6)
        || !BuildFilterBank(source_ssrect.Top, source_ssrect.Bottom - 1, dest_ssheight, scale_y,
            *UVKernel, src.linesize[1], 1, Bank_Hu, 6))
        return false;
    // A height bank depends on the line size of its plane, so V can borrow the bank of U only when
    // both line sizes agree.
    if (src.linesize[2] == src.linesize[1])
        Bank_Hv = Bank_Hu;
    else if (!BuildFilterBank(source_ssrect.Top, source_ssrect.Bottom - 1, dest_ssheight, scale_y,
                 *UVKernel, src.linesize[2], 1, Bank_Hv, 6))
        return false;
    int ss_alpha = 0;
    if (src.data[3]) {
        // Bank_Ha is built only when the alpha plane has a line size of its own; while it is
        // empty, PlanarStripe uses the luma bank for alpha.
        if (src.linesize[3] != src.linesize[0]
            && !BuildFilterBank(source_rect.Top, source_rect.Bottom - 1, dest_height, scale_y,
                *YAKernel, src.linesize[3], 1, Bank_Ha, 6))
            return false;
        if (xs || ys) {
            SSProc = SubSampleLine[slot];
            ss_alpha = int(AlignUp16(dest_sswidth));
        }
        // Room for the scaled alpha of the whole destination, in which each stripe fills its own
        // lines. It is allocated whatever the blend mode, because a change of blend mode alone
        // does not make Scale prepare again.
        Sca_LineSize = int(AlignUp16(dest_width));
        const std::int64_t bytes = std::int64_t(dest_height) * Sca_LineSize;
        void* p = nullptr;
        if (TooLarge(bytes) || posix_memalign(&p, 16, std::size_t(bytes)) != 0)
            return false;
        Sca_Plane = static_cast<u8*>(p);
    }
    scaler_proc = TStripeKind::Planar;
    // The buffer holds one line of 16-bit samples at source width, since the width is changed only
    // in the second pass.
    const std::int64_t v_line = AlignUp16(2 * std::int64_t(source_width));
    const std::int64_t blend = AlignUp16(dest_width);
    if (TooLarge(v_line) || TooLarge(blend))
        return false;
    return MakeStripes(int(v_line), int(blend), ss_alpha, ys);
}

bool TResampler_Context::InitPacked(const TTeskPictureBase& src, int slot, int samples)
{
    FSamples = samples;
    Falpha_lsb = AlphaFirst(FFormat);
    const int lanes = WidthLanes(samples, slot);
    HProc = samples == 4 ? HFilterLine32[slot] : HFilterLine24[slot];
    // At horizontal scale 1 the second pass only has to bring the 16-bit samples back to bytes, so
    // no width bank is built.
    if (scale_x != 1) {
        if (!BuildFilterBank(
                0, source_width - 1, dest_width, scale_x, *YAKernel, samples, lanes, Bank_Wy, 6))
            return false;
        VProc = samples == 4 ? VFilterLine32[slot] : VFilterLine24[slot];
    } else {
        VProc = samples == 4 ? VClampLine32[slot] : VClampLine24[slot];
    }
    if (!BuildFilterBank(source_rect.Top, source_rect.Bottom - 1, dest_height, scale_y, *YAKernel,
            src.linesize[0], 1, Bank_Hy, 6))
        return false;
    scaler_proc = samples == 4 ? TStripeKind::Packed32 : TStripeKind::Packed24;
    // Four 16-bit channels take 8 bytes a pixel. The same size is used for 3-byte pixels, which
    // leaves some room unused.
    const std::int64_t v_line = AlignUp16(8 * std::int64_t(source_width));
    const std::int64_t blend = AlignUp16(4 * std::int64_t(dest_width));
    if (TooLarge(v_line) || TooLarge(blend))
        return false;
    return MakeStripes(int(v_line), int(blend), 0, 0);
}

bool TResampler_Context::MakeStripes(int v_line, int blend, int ss_alpha, int y_shift)
{
    int t = thread_count < 2 ? 1 : thread_count;
    // Halves the stripe count until each stripe has at least kMinStripeLines lines, so small
    // pictures are not split into many tiny tasks: 6 goes to 3 and then to 1.
    while (t > 1 && dest_height / t < kMinStripeLines)
        t /= 2;
    if (t > 1 && !mp_object)
        mp_object = DefaultMP();
    // One block serves all stripes. Each part is a multiple of 16 bytes and the block starts on a
    // multiple of 64, so every pointer handed out below stays aligned to 16.
    const std::int64_t per = std::int64_t(v_line) + blend + ss_alpha;
    if (per > 0) {
        if (TooLarge(per * t) || posix_memalign(&FBuffer_mem, 64, std::size_t(per * t)) != 0) {
            FBuffer_mem = nullptr;
            return false;
        }
    }
    // Stripes start on a whole chroma line; the last one takes what is left (an empty stripe is
    // dropped), so every destination line and every chroma line belongs to exactly one stripe.
    const int unit = 1 << y_shift;
    // Rounds the height up to whole chroma lines. For 101 lines, 4 stripes and a shift of 1, 25
    // becomes 26: the stripes start at 0, 26, 52 and 78, and the last one has 23 lines.
    const int h = (dest_height / t + unit - 1) / unit * unit;
    buffers.clear();
    u8* mem = static_cast<u8*>(FBuffer_mem);
    for (int l = 0; l < t; ++l) {
        const int start = h * l;
        if (start >= dest_height)
            break;
        TBufferContext b;
        b.start_line = start;
        const bool last = l == t - 1 || start + h >= dest_height;
        b.line_count = last ? dest_height - start : h;
        b.ss_start_line = start >> y_shift;
        b.ss_line_count = last ? dest_ssheight - b.ss_start_line : h >> y_shift;
        if (v_line > 0) {
            b.VLine_Buffer = reinterpret_cast<std::int16_t*>(mem);
            mem += v_line;
        }
        if (blend > 0) {
            b.Blend_Buffer = mem;
            mem += blend;
        }
        if (ss_alpha > 0) {
            b.SSAlpha_Buffer = mem;
            mem += ss_alpha;
        }
        buffers.push_back(b);
        if (last)
            break;
    }
    // Can be lower than the thread count asked for, and is the number Scale hands to the pool.
    thread_max = int(buffers.size());
    return thread_max > 0;
}

// ---- scaling ----

bool TResampler_Context::Scale(
    const TTeskPictureBase& src, TTeskPictureBase& dst, const TThreadSlotProc& thread_slot)
{
    if (FEmpty || !Fits(src, dst))
        return false;
    // Banks and buffers are reused between calls as long as the source layout is unchanged.
    // Pointers, blend mode, master alpha and the destination's line sizes are read again on every
    // call, so they may change freely.
    if (!FInitialized || FFormat != src.pixel_format || FSrcAlpha != (src.data[3] != nullptr)
        || std::memcmp(FLineSizes, src.linesize, sizeof FLineSizes) != 0) {
        if (!Init(src, dst))
            return false;
    }
    const auto run = [&](int stripe) {
        RunStripe(src, dst, stripe);
        if (thread_slot) {
            // The callback runs on the thread that finished the stripe, and its line numbers are
            // relative to the destination rectangle.
            const TBufferContext& b = buffers[std::size_t(stripe)];
            thread_slot(stripe, thread_max, b.start_line, b.line_count);
        }
    };
    if (thread_max > 1) {
        // The pool may run fewer tasks than there are stripes: each task takes every
        // count-th stripe from its own index on.
        const int stripes = thread_max;
        const TMpThreadProc task = [&run, stripes](int index, int count) {
            // With 8 stripes and a count of 3, task 1 takes stripes 1, 4 and 7. The lower bound of
            // 1 keeps the loop moving if the count is 0.
            for (int s = index; s < stripes; s += std::max(count, 1))
                run(s);
        };
        if (mp_object && mp_object->Process(task, stripes))
            return true;
        // Without a pool, or when Process returns false, the stripes run one after another on the
        // calling thread.
        for (int s = 0; s < stripes; ++s)
            run(s);
        return true;
    }
    run(0);
    return true;
}

void TResampler_Context::RunStripe(const TTeskPictureBase& src, TTeskPictureBase& dst, int index)
{
    const TBufferContext& b = buffers[std::size_t(index)];
    switch (scaler_proc) {
    case TStripeKind::Copy:
        CopyStripe(src, dst, b);
        break;
    case TStripeKind::Planar:
        PlanarStripe(src, dst, b);
        break;
    case TStripeKind::Packed32:
    case TStripeKind::Packed24:
        PackedStripe(src, dst, b);
        break;
    }
}

void TResampler_Context::PlanarStripe(
    const TTeskPictureBase& src, TTeskPictureBase& dst, const TBufferContext& b)
{
    const TPixelFormatInformation& r = PixelFormatTable[FFormat];
    const int xs = r.x_chroma_shift, ys = r.y_chroma_shift;
    // The limits are passed to VProc and bound the filtered samples: 16 to 235 for luma and 16 to
    // 239 for chroma in limited range. Alpha is filtered with 0 to 255 in either case.
    const bool limited = r.color_space == CS_YUV;
    const int lo_y = limited ? 16 : 0, hi_y = limited ? 235 : 255;
    const int lo_c = limited ? 16 : 0, hi_c = limited ? 239 : 255;
    const bool src_alpha = src.data[3] != nullptr, dst_alpha = dst.data[3] != nullptr;
    const int a = src.main_alpha;
    EBlendingMode m = src.blend_mode;
    // The mode is reduced to the cheapest one with the same result. Over without a source alpha
    // plane becomes a constant blend at master alpha 128, for instance, and a plain overwrite at
    // 255.
    if (m == BM_ALPHAMASTER && a == 255)
        m = BM_ALPHAIGNORE;
    if (m == BM_ALPHAOVER && !src_alpha)
        m = a < 255 ? BM_ALPHAMASTER : BM_ALPHAIGNORE;
    // The remaining modes leave the destination untouched.
    if (m != BM_ALPHAIGNORE && m != BM_ALPHAMASTER && m != BM_ALPHAOVER)
        return;

    // Destination line `line` (relative to dest_rect) of plane 0 or the alpha plane.
    const auto luma = [&](int plane, int line, u8* out, int lo, int hi) {
        const TFilterBank& bank = plane == 3 && Bank_Ha.filters ? Bank_Ha : Bank_Hy;
        // Only the left edge is added to the plane pointer, since the filter for this line already
        // leads to absolute source rows.
        HProc(
            src.data[plane] + source_rect.Left, b.VLine_Buffer, source_width, bank.filters + line);
        VProc(b.VLine_Buffer, out, dest_width, Bank_Wy.filters, lo, hi);
    };
    const auto chroma = [&](int plane, int line, u8* out) {
        const TFilterBank& bank_h = plane == 1 ? Bank_Hu : Bank_Hv;
        const TFilterBank& bank_w = plane == 1 ? Bank_Wu : Bank_Wv;
        HProc(src.data[plane] + source_ssrect.Left, b.VLine_Buffer, source_sswidth,
            bank_h.filters + line);
        VProc(b.VLine_Buffer, out, dest_sswidth, bank_w.filters, lo_c, hi_c);
    };
    const auto dst_luma = [&](int plane, int line) {
        return Row(dst, plane, std::int64_t(dest_rect.Top) + line, dest_rect.Left);
    };
    const auto dst_chroma = [&](int plane, int line) {
        return Row(dst, plane, std::int64_t(dest_ssrect.Top) + line, dest_ssrect.Left);
    };
    const auto sca_row = [&](int line) { return Sca_Plane + std::ptrdiff_t(line) * Sca_LineSize; };

    if (m == BM_ALPHAIGNORE) {
        for (int j = b.start_line; j < b.start_line + b.line_count; ++j) {
            luma(0, j, dst_luma(0, j), lo_y, hi_y);
            // Destination alpha is written only when both pictures have the plane; otherwise it
            // keeps its old content.
            if (src_alpha && dst_alpha)
                luma(3, j, dst_luma(3, j), 0, 255);
        }
        for (int j = b.ss_start_line; j < b.ss_start_line + b.ss_line_count; ++j)
            for (int p = 1; p <= 2; ++p)
                chroma(p, j, dst_chroma(p, j));
        return;
    }
    if (m == BM_ALPHAMASTER) {
        const TBlendBytesConstProc blend = BlendBytesConst[FSlot];
        for (int j = b.start_line; j < b.start_line + b.line_count; ++j) {
            // The line is finished in Blend_Buffer first, because the blend needs the old
            // destination samples that a direct write would have replaced.
            luma(0, j, b.Blend_Buffer, lo_y, hi_y);
            blend(b.Blend_Buffer, dst_luma(0, j), dest_width, a);
            if (src_alpha && dst_alpha) {
                luma(3, j, b.Blend_Buffer, 0, 255);
                blend(b.Blend_Buffer, dst_luma(3, j), dest_width, a);
            }
        }
        for (int j = b.ss_start_line; j < b.ss_start_line + b.ss_line_count; ++j)
            for (int p = 1; p <= 2; ++p) {
                chroma(p, j, b.Blend_Buffer);
                blend(b.Blend_Buffer, dst_chroma(p, j), dest_sswidth, a);
            }
        return;
    }
    // Over, by the source's own alpha plane scaled to the destination size.
    const TBlendPlaneAlphaMasterProc blend = BlendPlaneAlphaMaster[FSlot];
    // The alpha of the whole stripe is scaled before any colour. Blend_Buffer is reused for each
    // line, and a chroma line later needs several alpha lines at once when chroma is subsampled
    // vertically.
    for (int j = b.start_line; j < b.start_line + b.line_count; ++j)
        luma(3, j, sca_row(j), 0, 255);
    for (int j = b.start_line; j < b.start_line + b.line_count; ++j) {
        luma(0, j, b.Blend_Buffer, lo_y, hi_y);
        blend(b.Blend_Buffer, dst_luma(0, j), dest_width, a, sca_row(j));
        // The scaled alpha is both the source and the weight here, so destination alpha is blended
        // by the same rule as the colours.
        if (dst_alpha)
            blend(sca_row(j), dst_luma(3, j), dest_width, a, sca_row(j));
    }
    for (int j = b.ss_start_line; j < b.ss_start_line + b.ss_line_count; ++j) {
        const u8* alpha = sca_row(j);
        if (xs || ys) {
            const int first = j << ys;
            SubsampleAlpha(SSProc, sca_row(first), Sca_LineSize, dest_height - first, dest_width,
                b.SSAlpha_Buffer, dest_sswidth, xs, ys);
            alpha = b.SSAlpha_Buffer;
        }
        for (int p = 1; p <= 2; ++p) {
            chroma(p, j, b.Blend_Buffer);
            blend(b.Blend_Buffer, dst_chroma(p, j), dest_sswidth, a, alpha);
        }
    }
}

void TResampler_Context::PackedStripe(
    const TTeskPictureBase& src, TTeskPictureBase& dst, const TBufferContext& b)
{
    const int a = src.main_alpha;
    const EBlendingMode m = src.blend_mode;
    const bool four = FSamples == 4;
    // Direct, or through Blend_Buffer and one of these.
    enum class How { Direct, Const, Alpha, AlphaMaster, BytesConst } how;
    if (m == BM_ALPHAIGNORE)
        how = How::Direct;
    else if (!four && (m == BM_ALPHAMASTER || m == BM_ALPHAOVER))
        how = a == 255 ? How::Direct : How::BytesConst;
    else if (four && m == BM_ALPHAMASTER)
        how = a == 255 ? How::Direct : How::Const;
    else if (four && m == BM_ALPHAOVER && a != 0)
        how = a == 255 ? How::Alpha : How::AlphaMaster;
    else
        return;
    const u8* src0 = src.data[0] + std::ptrdiff_t(source_rect.Left) * FSamples;
    for (int j = b.start_line; j < b.start_line + b.line_count; ++j) {
        u8* out
            = Row(dst, 0, std::int64_t(dest_rect.Top) + j, std::int64_t(dest_rect.Left) * FSamples);
        // Without blending, VProc writes straight into the destination; otherwise the line waits
        // in Blend_Buffer for the step below.
        u8* target = how == How::Direct ? out : b.Blend_Buffer;
        HProc(src0, b.VLine_Buffer, source_width, Bank_Hy.filters + j);
        VProc(b.VLine_Buffer, target, dest_width, Bank_Wy.filters, 0, 255);
        switch (how) {
        case How::Direct:
            break;
        case How::Const:
            BlendLineConst[FSlot](target, out, dest_width, a);
            break;
        case How::Alpha:
            (Falpha_lsb ? BlendLineAlphaLsb : BlendLineAlpha)[FSlot](target, out, dest_width);
            break;
        case How::AlphaMaster:
            (Falpha_lsb ? BlendLineAlphaMasterLsb : BlendLineAlphaMaster)[FSlot](
                target, out, dest_width, a);
            break;
        case How::BytesConst:
            // This procedure counts bytes rather than pixels, hence the factor 3.
            BlendBytesConst[FSlot](target, out, 3 * dest_width, a);
            break;
        }
    }
}

void TResampler_Context::CopyStripe(
    const TTeskPictureBase& src, TTeskPictureBase& dst, const TBufferContext& b)
{
    const TPixelFormatInformation& r = PixelFormatTable[FFormat];
    const int a = src.main_alpha;
    EBlendingMode m = src.blend_mode;
    if (r.pixel_type == PT_PACKED) {
        const int bytes = r.bpp / 8;
        const bool alpha_byte = HasAlphaByte(FFormat), lsb = AlphaFirst(FFormat);
        // Without an alpha byte, over can only use the master alpha, and at 255 it then ends in
        // the plain row copy.
        if (m == BM_ALPHAOVER && !alpha_byte)
            m = BM_ALPHAMASTER;
        for (int j = b.start_line; j < b.start_line + b.line_count; ++j) {
            const u8* s = Row(
                src, 0, std::int64_t(source_rect.Top) + j, std::int64_t(source_rect.Left) * bytes);
            u8* d = Row(
                dst, 0, std::int64_t(dest_rect.Top) + j, std::int64_t(dest_rect.Left) * bytes);
            const std::size_t line = std::size_t(dest_width) * bytes;
            // memmove keeps a row intact even when source and destination overlap within it, as
            // when scrolling sideways inside one picture.
            if (m == BM_ALPHAIGNORE || (m == BM_ALPHAMASTER && a == 255))
                std::memmove(d, s, line);
            else if (m == BM_ALPHAMASTER && alpha_byte)
                BlendLineConst[FSlot](s, d, dest_width, a);
            else if (m == BM_ALPHAMASTER)
                BlendBytesConst[FSlot](s, d, int(line), a);
            else if (m == BM_ALPHAOVER && a == 255)
                (lsb ? BlendLineAlphaLsb : BlendLineAlpha)[FSlot](s, d, dest_width);
            else if (m == BM_ALPHAOVER && a != 0)
                (lsb ? BlendLineAlphaMasterLsb : BlendLineAlphaMaster)[FSlot](s, d, dest_width, a);
        }
        return;
    }

    const int xs = r.x_chroma_shift, ys = r.y_chroma_shift;
    const bool src_alpha = src.data[3] != nullptr, dst_alpha = dst.data[3] != nullptr;
    if (m == BM_ALPHAMASTER && a == 255)
        m = BM_ALPHAIGNORE;
    if (m == BM_ALPHAOVER && !src_alpha)
        m = a < 255 ? BM_ALPHAMASTER : BM_ALPHAIGNORE;
    // At master alpha 0 neither blend would change the destination, so the planes are not touched.
    if ((m == BM_ALPHAMASTER || m == BM_ALPHAOVER) && a == 0)
        return;
    const auto s_luma = [&](int plane, int line) {
        return Row(src, plane, std::int64_t(source_rect.Top) + line, source_rect.Left);
    };
    const auto d_luma = [&](int plane, int line) {
        return Row(dst, plane, std::int64_t(dest_rect.Top) + line, dest_rect.Left);
    };
    const auto s_chroma = [&](int plane, int line) {
        return Row(src, plane, std::int64_t(source_ssrect.Top) + line, source_ssrect.Left);
    };
    const auto d_chroma = [&](int plane, int line) {
        return Row(dst, plane, std::int64_t(dest_ssrect.Top) + line, dest_ssrect.Left);
    };
    // Every plane line of the stripe through one operation (Src line, Dst line, count, alpha
    // line of the same resolution or nil).
    const auto each = [&](auto op) {
        for (int j = b.start_line; j < b.start_line + b.line_count; ++j) {
            const u8* alpha = src_alpha ? s_luma(3, j) : nullptr;
            op(s_luma(0, j), d_luma(0, j), dest_width, alpha);
            if (src_alpha && dst_alpha)
                op(s_luma(3, j), d_luma(3, j), dest_width, alpha);
        }
        // Rectangles of other chroma phase may reach one chroma sample past the source's.
        const int src_columns
            = int(((std::int64_t(src.width) + (1 << xs) - 1) >> xs) - source_ssrect.Left);
        const int src_rows
            = int(((std::int64_t(src.height) + (1 << ys) - 1) >> ys) - source_ssrect.Top);
        const int columns = std::min(dest_sswidth, src_columns);
        // The extra bound on rows stops at the source's last chroma line for the same reason.
        for (int j = b.ss_start_line; j < b.ss_start_line + b.ss_line_count && j < src_rows; ++j) {
            const u8* alpha = nullptr;
            if (m == BM_ALPHAOVER) {
                // The source's alpha lines under this chroma line, at chroma resolution.
                const std::int64_t row = std::int64_t(source_ssrect.Top + j) << ys;
                // Shifting the chroma position back up gives the first alpha column of that block,
                // which can lie left of the source rectangle: a left edge of 3 with a shift of 1
                // gives chroma 1 and alpha column 2.
                const std::int64_t col = std::int64_t(source_ssrect.Left) << xs;
                const u8* first = Row(src, 3, row, col);
                alpha = first;
                if (xs || ys) {
                    // The remaining rows and columns are counted to the edge of the picture, not
                    // of the rectangle, so a block crossing the rectangle's edge still averages
                    // all its samples that exist.
                    SubsampleAlpha(SSProc, first, src.linesize[3], int(src.height - row),
                        int(src.width - col), b.SSAlpha_Buffer, columns, xs, ys);
                    alpha = b.SSAlpha_Buffer;
                }
            }
            for (int p = 1; p <= 2; ++p)
                op(s_chroma(p, j), d_chroma(p, j), columns, alpha);
        }
    };
    if (m == BM_ALPHAMASTER) {
        each([&](const u8* s, u8* d, int n, const u8*) { BlendBytesConst[FSlot](s, d, n, a); });
    } else if (m == BM_ALPHAOVER) {
        each([&](const u8* s, u8* d, int n, const u8* alpha) {
            // At full master alpha the plane's own alpha is the only weight, so the procedure
            // without a master factor is enough.
            if (a < 255)
                BlendPlaneAlphaMaster[FSlot](s, d, n, a, alpha);
            else
                BlendPlaneAlpha[FSlot](s, d, n, alpha);
        });
    } else {
        each([](const u8* s, u8* d, int n, const u8*) { std::memmove(d, s, std::size_t(n)); });
    }
}
