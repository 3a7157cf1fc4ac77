// The image texture: a picture file, or a bitmap handed over in memory, made into a device
// texture by the prerender pass and bound to texture stage 0 by the render pass.
#pragma once

#include <cstdint>
#include <memory>

class TBitmap32;
class TKivo_Bitmap;

// How the bitmap fills its texture.
enum TKivo_RESAMPLERMODE : std::int32_t {
    KIVO_NONE = 0, // unscaled at the top-left corner, the rest transparent black
    KIVO_STRECH = 1, // resampled to the texture's size
};

// Values of the texture filter fields (MinFilter, MagFilter, MipMapFilter).
enum : std::int32_t {
    KIVO_NO_FILTER = 0,
    KIVO_POINT_MIPMAP = 1,
    KIVO_LINEAR_MIPMAP = 2,
    KIVO_ANISOTROPIC_MIPMAP = 3,
    KIVO_PYRAMIDALQUAD_MIPMAP = 4,
    KIVO_GAUSSIANQUAD_MIPMAP = 5,
};

namespace texturing {

// The smallest power of two not below value (1 for anything below 2; at most 2^30).
int CeilPowerOfTwo(int value);
// The bound a MaxTextureWidth or MaxTextureHeight of `value` keeps: 0 (none) for a value of 0
// or below, else the largest power of two not above it, at least 2.
int TextureSizeBound(int value);

// What limits the size of a texture. 0 in any member: no limit from it.
struct TTextureLimits {
    int ViewportWidth = 0, ViewportHeight = 0; // the device's viewport, for adaptive textures
    int DeviceWidth = 0, DeviceHeight = 0; // the device's largest texture
    int MaxWidth = 0, MaxHeight = 0; // the node's own bounds (powers of two)
};
// The texture size for a width x height bitmap: each side limited to the viewport (at least
// 1), raised to a power of two, then limited by the device and by the node's bound.
void TextureSize(int width, int height, const TTextureLimits& limits, int& TW, int& TH);
// A TW x TH bitmap holding src by the mode: resampled, or unscaled at the top-left corner of
// transparent black (what does not fit is cut off).
std::unique_ptr<TKivo_Bitmap> FillTextureBitmap(
    const TBitmap32& src, int TW, int TH, TKivo_RESAMPLERMODE mode);
// Every pixel becomes opaque grey of (R + G + B) / 3.
void MakeLuminance(TBitmap32& bitmap);
// Writes the bitmap into a locked texture level of the same size, the bitmap's last row into
// the level's first: 32-bit pixels as they are for A8R8G8B8 (21), packed to 5-6-5 for
// R5G6B5 (23). False, nothing written, for any other format.
bool CopyToSurface(const TBitmap32& bitmap, std::int32_t format, void* bits, int pitch);
// A filter value lowered until the device's filter caps hold its bit (`bits` per value 1 to
// 5); values above 5 start at 5.
int LowerFilter(int value, std::uint32_t caps, const std::uint32_t (&bits)[6]);

} // namespace texturing
