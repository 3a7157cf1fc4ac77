/*
 * Holds the pixel storage and raster operations of TBitmap32. SetSize, Crop and QuarterTurn get
 * their blocks from AllocatePixels, and Release is the one place that frees them, so FBits, FWidth
 * and FHeight must change together. A bitmap with no area has a null FBits, which is why the pixel
 * operations test the pointer or loop over zero pixels. Both Draw overloads end in DrawRows, which
 * clips once and then copies or blends row by row. Nothing here takes the bitmap's own lock; that
 * is left to the caller.
 */
#include "U_Bitmap32.h"

#include "U_LineRoutines.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Largest pixel block: rows and picture records count bytes in signed 32 bits.
constexpr std::int64_t kMaxBitmapBytes = 0x7FFFFFFF;

// Returns count uninitialised pixels on a 16-byte boundary, or null when memory runs out. The
// block comes from posix_memalign, so it must go back through std::free, never delete.
TColor32* AllocatePixels(std::int64_t count)
{
    void* p = nullptr;
    if (posix_memalign(&p, 16, static_cast<std::size_t>(count) * 4) != 0)
        return nullptr;
    return static_cast<TColor32*>(p);
}

} // namespace

TBitmap32::TBitmap32(int width, int height)
{
    SetSize(width, height);
}

TBitmap32::~TBitmap32()
{
    Release();
}

// Leaves the bitmap 0 x 0 but keeps master alpha and draw mode. Calling it twice is harmless,
// since free accepts null.
void TBitmap32::Release()
{
    std::free(FBits);
    FBits = nullptr;
    FWidth = FHeight = 0;
}

bool TBitmap32::SetSize(int width, int height)
{
    // Counted in 64 bits because the bytes can pass the limit: 30000 x 20000 is 600,000,000 pixels
    // or 2,400,000,000 bytes, which is refused.
    const std::int64_t count = std::int64_t(width) * height;
    if (width < 0 || height < 0 || count * 4 > kMaxBitmapBytes) {
        Release();
        return false;
    }
    // At an unchanged size the block is kept and only zeroed, so pointers into it stay valid. Any
    // other size frees it.
    if (width == FWidth && height == FHeight) {
        Clear(0);
        return true;
    }
    Release();
    // A size such as 0 x 50 is accepted and remembered without allocating a block.
    if (count == 0) {
        FWidth = width;
        FHeight = height;
        return true;
    }
    TColor32* bits = AllocatePixels(count);
    if (!bits)
        return false;
    std::memset(bits, 0, static_cast<std::size_t>(count) * 4);
    FBits = bits;
    FWidth = width;
    FHeight = height;
    return true;
}

bool TBitmap32::Assign(const TBitmap32& src)
{
    if (&src == this)
        return true;
    // Copied before the resize, so both settings change even when the size then fails.
    FMasterAlpha = src.FMasterAlpha;
    FDrawMode = src.FDrawMode;
    if (!SetSize(src.FWidth, src.FHeight))
        return false;
    if (FBits)
        std::memcpy(FBits, src.FBits, std::size_t(FWidth) * FHeight * 4);
    return true;
}

TColor32 TBitmap32::Pixel(int x, int y) const
{
    if (x < 0 || y < 0 || x >= FWidth || y >= FHeight)
        return 0;
    return ScanLine(y)[x];
}

void TBitmap32::SetPixel(int x, int y, TColor32 color)
{
    if (x >= 0 && y >= 0 && x < FWidth && y < FHeight)
        ScanLine(y)[x] = color;
}

void TBitmap32::Clear(TColor32 color)
{
    // The product fits in int because SetSize caps the block at 0x7FFFFFFF bytes.
    if (FBits)
        Fill32Line[0](FBits, FWidth * FHeight, color);
}

void TBitmap32::FillRect(int x1, int y1, int x2, int y2, TColor32 color)
{
    x1 = std::max(x1, 0);
    y1 = std::max(y1, 0);
    x2 = std::min(x2, FWidth);
    y2 = std::min(y2, FHeight);
    for (int y = y1; y < y2 && x1 < x2; ++y)
        Fill32Line[0](ScanLine(y) + x1, x2 - x1, color);
}

void TBitmap32::ResetAlpha(std::uint8_t alpha)
{
    // Alpha is the fourth byte of each pixel, hence the start at 3 and the step of 4. An empty
    // bitmap gives zero bytes and the loop does not run.
    std::uint8_t* p = reinterpret_cast<std::uint8_t*>(FBits);
    const std::size_t bytes = std::size_t(FWidth) * FHeight * 4;
    for (std::size_t i = 3; i < bytes; i += 4)
        p[i] = alpha;
}

void TBitmap32::Crop(const TRect& rect)
{
    const int left = std::max(rect.Left, 0), top = std::max(rect.Top, 0);
    const int right = std::min(rect.Right, FWidth), bottom = std::min(rect.Bottom, FHeight);
    if (right <= left || bottom <= top) {
        SetSize(0, 0);
        return;
    }
    if (left == 0 && top == 0 && right == FWidth && bottom == FHeight)
        return;
    const int w = right - left, h = bottom - top;
    // The old block must live until its rows are copied. If the new one cannot be had, the bitmap
    // ends up empty rather than uncropped.
    TColor32* bits = AllocatePixels(std::int64_t(w) * h);
    if (!bits) {
        Release();
        return;
    }
    for (int y = 0; y < h; ++y)
        std::memcpy(bits + std::ptrdiff_t(y) * w, ScanLine(top + y) + left, std::size_t(w) * 4);
    Release();
    FBits = bits;
    FWidth = w;
    FHeight = h;
}

void TBitmap32::Draw(int x, int y, const TBitmap32& src)
{
    Draw(x, y, TRect { 0, 0, src.FWidth, src.FHeight }, src);
}

void TBitmap32::Draw(int x, int y, const TRect& src_rect, const TBitmap32& src)
{
    if (&src == this) {
        // Drawing a bitmap onto itself reads what it writes: draw from a copy.
        TBitmap32 copy;
        if (copy.Assign(src))
            DrawRows(x, y, src_rect, copy);
        return;
    }
    DrawRows(x, y, src_rect, src);
}

void TBitmap32::DrawRows(int x, int y, const TRect& src_rect, const TBitmap32& src)
{
    // In 64 bits: positions and parts may lie anywhere in int, and their differences do not
    // fit in it. What survives the clipping lies inside both bitmaps and fits again.
    using I64 = std::int64_t;
    I64 left = std::max<I64>(src_rect.Left, 0), top = std::max<I64>(src_rect.Top, 0);
    I64 right = std::min<I64>(src_rect.Right, src.FWidth);
    I64 bottom = std::min<I64>(src_rect.Bottom, src.FHeight);
    // Destination of the clipped source part, then clipped to this bitmap.
    I64 dx = I64(x) + (left - src_rect.Left), dy = I64(y) + (top - src_rect.Top);
    // A negative destination moves the source start instead. With x = -10, a part 0 to 50 and a
    // bitmap 30 wide, left becomes 10, dx 0 and right min(50, 10 + 30) = 40, so 30 pixels are
    // drawn.
    if (dx < 0) {
        left -= dx;
        dx = 0;
    }
    if (dy < 0) {
        top -= dy;
        dy = 0;
    }
    right = std::min(right, left + (FWidth - dx));
    bottom = std::min(bottom, top + (FHeight - dy));
    if (right <= left || bottom <= top)
        return;
    const TRect s { int(left), int(top), int(right), int(bottom) };
    x = int(dx);
    y = int(dy);
    const int w = s.Right - s.Left, h = s.Bottom - s.Top;
    const bool opaque = src.FDrawMode == dmOpaque;
    const int master = src.FMasterAlpha;
    if (!opaque && master == 0)
        return;
    for (int row = 0; row < h; ++row) {
        const TColor32* from = src.ScanLine(s.Top + row) + s.Left;
        TColor32* to = ScanLine(y + row) + x;
        if (opaque)
            std::memcpy(to, from, std::size_t(w) * 4);
        else if (master == 255)
            BlendLineAlpha[0](from, to, w);
        else
            BlendLineAlphaMaster[0](from, to, w, master);
    }
}

// Each source row is written as a column of a new block whose rows are h long. In a 3 x 2 bitmap
// the pixel (0, 0) goes clockwise to index 1, the top right of the 2 x 3 result, and
// counter-clockwise to index 4, its bottom left. If allocation fails the bitmap stays as it was.
void TBitmap32::QuarterTurn(bool clockwise)
{
    const int w = FWidth, h = FHeight;
    if (!FBits) {
        FWidth = h;
        FHeight = w;
        return;
    }
    TColor32* bits = AllocatePixels(std::int64_t(w) * h);
    if (!bits)
        return;
    // Clockwise, row y becomes column h - 1 - y read downwards; counter-clockwise, column y
    // read upwards.
    for (int y = 0; y < h; ++y) {
        const TColor32* from = ScanLine(y);
        for (int x = 0; x < w; ++x) {
            const std::ptrdiff_t to = clockwise ? std::ptrdiff_t(x) * h + (h - 1 - y)
                                                : std::ptrdiff_t(w - 1 - x) * h + y;
            bits[to] = from[x];
        }
    }
    Release();
    FBits = bits;
    FWidth = h;
    FHeight = w;
}

void TBitmap32::Rotate90()
{
    QuarterTurn(true);
}

void TBitmap32::Rotate270()
{
    QuarterTurn(false);
}

void TBitmap32::Rotate180()
{
    // Rows lie without gaps, so reversing the whole block sends (x, y) to (w - 1 - x, h - 1 - y).
    if (FBits)
        std::reverse(FBits, FBits + std::ptrdiff_t(FWidth) * FHeight);
}

void ColorToGrayscale(TBitmap32& dst, const TBitmap32& src)
{
    if (&dst != &src && !dst.Assign(src))
        return;
    TColor32* p = dst.Bits();
    const std::size_t count = std::size_t(dst.Width()) * dst.Height();
    for (std::size_t i = 0; i < count; ++i) {
        const TColor32 c = p[i];
        // The weights add up to 256, so white stays 255, while pure green gives 255 * 174 >> 8 =
        // 173. The multiplication by 0x010101 copies the result into all three colours.
        const TColor32 grey
            = (((c >> 16) & 0xFF) * 61 + ((c >> 8) & 0xFF) * 174 + (c & 0xFF) * 21) >> 8;
        p[i] = 0xFF000000u | grey * 0x010101u;
    }
}
