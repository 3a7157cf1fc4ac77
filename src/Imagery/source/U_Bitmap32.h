// The 32-bit raster that crosses every imaging, engine and interface boundary: B, G, R, A bytes
// per pixel with straight (not premultiplied) alpha, rows of width x 4 bytes one after another,
// the first pixel on a 16-byte boundary. A master alpha and a draw mode say how the bitmap is
// drawn onto another. New content is zeroed (transparent black). Its Qt view for QPainter is
// qtview::AsQImage (U_Bitmap32Qt, a library of its own: the imaging core links no Qt).
#pragma once

#include <cstdint>
#include <mutex>

// 0xAARRGGBB: in memory the bytes B, G, R, A.
using TColor32 = std::uint32_t;

enum TDrawMode : std::uint8_t {
    dmOpaque = 0, // pixels are copied
    dmBlend = 1, // pixels are blended by their alpha scaled by the master alpha
    dmTransparent = 2, // drawn as dmBlend here
    dmCustom = 3, // drawn as dmBlend here
};

struct TRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
};

class TBitmap32 {
public:
    TBitmap32() = default;
    // A width x height bitmap (empty when the size is refused, see SetSize).
    TBitmap32(int width, int height);
    virtual ~TBitmap32();
    TBitmap32(const TBitmap32&) = delete;
    TBitmap32& operator=(const TBitmap32&) = delete;

    // Resizes to width x height with every pixel zero. False, and the bitmap empty, for a
    // negative size or one whose bytes do not fit in memory or a 32-bit byte count.
    bool SetSize(int width, int height);
    // Makes this a copy of src: size, pixels, master alpha and draw mode. False when the size
    // could not be taken (this is then empty).
    bool Assign(const TBitmap32& src);

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    bool Empty() const { return FWidth == 0 || FHeight == 0; }
    // Bytes from one row to the next.
    int Stride() const { return FWidth * 4; }

    TColor32* Bits() { return FBits; }
    const TColor32* Bits() const { return FBits; }
    TColor32* ScanLine(int y) { return FBits + std::ptrdiff_t(y) * FWidth; }
    const TColor32* ScanLine(int y) const { return FBits + std::ptrdiff_t(y) * FWidth; }
    TColor32* PixelPtr(int x, int y) { return ScanLine(y) + x; }
    // The pixel at (x, y); 0 outside the bitmap.
    TColor32 Pixel(int x, int y) const;
    // Sets the pixel at (x, y); nothing outside the bitmap.
    void SetPixel(int x, int y, TColor32 color);

    std::uint8_t MasterAlpha() const { return FMasterAlpha; }
    void SetMasterAlpha(std::uint8_t value) { FMasterAlpha = value; }
    TDrawMode DrawMode() const { return FDrawMode; }
    void SetDrawMode(TDrawMode value) { FDrawMode = value; }

    // The bitmap's own re-entrant lock: held by a thread that sizes and fills the bitmap while
    // others may look at it. lock/unlock let std::lock_guard take it.
    void Lock() { FLock.lock(); }
    void Unlock() { FLock.unlock(); }
    void lock() { FLock.lock(); }
    void unlock() { FLock.unlock(); }

    // Every pixel = color.
    void Clear(TColor32 color = 0);
    // Pixels of [x1, x2) x [y1, y2), clipped to the bitmap, = color.
    void FillRect(int x1, int y1, int x2, int y2, TColor32 color);
    // Every alpha byte = alpha.
    void ResetAlpha(std::uint8_t alpha = 255);
    // Keeps only the part inside rect (empty when they do not meet).
    void Crop(const TRect& rect);

    // Draws src with its top-left corner at (x, y), clipped to this bitmap, by src's draw mode
    // and master alpha: opaque copies, the other modes blend.
    void Draw(int x, int y, const TBitmap32& src);
    // The same for the part src_rect of src (clipped to src).
    void Draw(int x, int y, const TRect& src_rect, const TBitmap32& src);

    // Quarter turns: Rotate90 turns clockwise, Rotate270 counter-clockwise.
    void Rotate90();
    void Rotate180();
    void Rotate270();

private:
    void Release();
    void QuarterTurn(bool clockwise);
    void DrawRows(int x, int y, const TRect& src_rect, const TBitmap32& src);

    int FWidth = 0;
    int FHeight = 0;
    TColor32* FBits = nullptr;
    std::uint8_t FMasterAlpha = 255;
    TDrawMode FDrawMode = dmOpaque;
    std::recursive_mutex FLock;
};

// Makes dst a grey copy of src: each pixel's intensity, (61 R + 174 G + 21 B) / 256, in all
// three colours with alpha 255. dst may be src.
void ColorToGrayscale(TBitmap32& dst, const TBitmap32& src);
