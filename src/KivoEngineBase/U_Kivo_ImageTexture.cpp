#include "U_Kivo_ImageTexture.h"

#include <algorithm>
#include <cstring>

#include "U_Kivo_Bitmap.h"

namespace texturing {

int CeilPowerOfTwo(int value)
{
    int p = 1;
    while (p < value && p < (1 << 30))
        p *= 2;
    return p;
}

int TextureSizeBound(int value)
{
    if (value <= 0)
        return 0;
    int p = 2;
    while (p <= value / 2)
        p *= 2;
    return p;
}

void TextureSize(int width, int height, const TTextureLimits& limits, int& TW, int& TH)
{
    const auto side = [](int size, int viewport, int device, int bound) {
        if (viewport > 0)
            size = std::max(1, std::min(size, viewport));
        int t = CeilPowerOfTwo(size);
        if (device > 0)
            t = std::min(t, device);
        if (bound > 0)
            t = std::min(t, bound);
        return t;
    };
    TW = side(width, limits.ViewportWidth, limits.DeviceWidth, limits.MaxWidth);
    TH = side(height, limits.ViewportHeight, limits.DeviceHeight, limits.MaxHeight);
}

std::unique_ptr<TKivo_Bitmap> FillTextureBitmap(
    const TBitmap32& src, int TW, int TH, TKivo_RESAMPLERMODE mode)
{
    if (mode == KIVO_STRECH)
        return std::make_unique<TKivo_Bitmap>(src, TW, TH);
    // Placed as it is: the pixels are copied, whatever the bitmap's draw mode says.
    auto bitmap = std::make_unique<TKivo_Bitmap>(TW, TH);
    const int w = std::min(src.Width(), bitmap->Width());
    const int h = std::min(src.Height(), bitmap->Height());
    for (int y = 0; y < h; ++y)
        std::memcpy(bitmap->ScanLine(y), src.ScanLine(y), size_t(w) * 4);
    return bitmap;
}

void MakeLuminance(TBitmap32& bitmap)
{
    TColor32* p = bitmap.Bits();
    const TColor32* end = p + std::ptrdiff_t(bitmap.Width()) * bitmap.Height();
    for (; p < end; ++p) {
        const TColor32 c = *p;
        const TColor32 grey = (((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF)) / 3;
        *p = 0xFF000000u | (grey << 16) | (grey << 8) | grey;
    }
}

bool CopyToSurface(const TBitmap32& bitmap, std::int32_t format, void* bits, int pitch)
{
    constexpr std::int32_t kA8R8G8B8 = 21, kR5G6B5 = 23;
    if ((format != kA8R8G8B8 && format != kR5G6B5) || bits == nullptr)
        return false;
    const int w = bitmap.Width(), h = bitmap.Height();
    auto* row = static_cast<std::uint8_t*>(bits);
    for (int y = 0; y < h; ++y, row += pitch) {
        const TColor32* src = bitmap.ScanLine(h - 1 - y);
        if (format == kA8R8G8B8) {
            std::memcpy(row, src, size_t(w) * 4);
            continue;
        }
        auto* dst = reinterpret_cast<std::uint16_t*>(row);
        for (int x = 0; x < w; ++x) {
            const TColor32 c = src[x];
            dst[x] = std::uint16_t(((((c >> 16) & 0xFF) >> 3) << 11)
                | ((((c >> 8) & 0xFF) >> 2) << 5) | ((c & 0xFF) >> 3));
        }
    }
    return true;
}

int LowerFilter(int value, std::uint32_t caps, const std::uint32_t (&bits)[6])
{
    value = std::min(value, 5);
    while (value > 0 && (caps & bits[value]) == 0)
        --value;
    return value;
}

} // namespace texturing
