// The image texture: a picture file, or a bitmap handed over in memory, made into a device
// texture by the prerender pass and bound to texture stage 0 by the render pass.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "U_Kivo_Texture.h"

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
bool CopyToSurface(const TBitmap32& bitmap, kivo3d::Format format, void* bits, int pitch);
// A filter value lowered until the device's filter caps hold its bit (`bits` per value 1 to
// 5); values above 5 start at 5.
int LowerFilter(int value, std::uint32_t caps, const std::uint32_t (&bits)[6]);

} // namespace texturing

// A picture file (FileName) or a bitmap handed over (SetBitmap) as a texture. The prerender pass
// (any thread) loads, sizes, processes and uploads it; the render pass binds it to texture
// stage 0 with alpha blending. A setter that changes what the texture shows post-renders it,
// so the next prerender pass rebuilds it.
//
// Threads: the prerender thread, the render thread and the main thread meet here. The node's
// lock guards the settings below, the waiting bitmap, the texture and the prerender level;
// loading, resampling, filtering and uploading run outside it on copies taken under it. The
// texture is immutable once published, and the render pass binds a shared reference taken
// under the lock, so a texture replaced meanwhile lives on until the device lets it go.
class TKivo_ImageTexture : public TKivo_Texture {
public:
    static constexpr const char* kClassName = "TKivo_ImageTexture";
    const char* ClassName() const override { return kClassName; }

    TKivo_ImageTexture();
    ~TKivo_ImageTexture() override;

    void InitInfo() override;
    std::string GetNodeType() const override;
    std::unique_ptr<TKivo_Node> Clone() const override;

    using TKivo_Renderable::PreRender;
    // One step: the waiting bitmap, else the file's picture, made into the texture.
    void PreRender(const TKivo_StateVar& state) override;
    // Binds the texture (none before the first step) with alpha blending and the filters; a
    // texture the device refuses post-renders the node.
    void Render(const TKivo_StateVar& state) override;
    // Releases the texture and sets the level back to 0; PRL_HIGH also frees a bitmap waiting
    // to be uploaded, which PRL_LOW leaves waiting for the next step.
    void PostRender(KIVO_POSTRENDER_LEVEL level) override;

    // Called on the texture-sized bitmap before it is uploaded; nothing here.
    virtual void ProcessBitmap(std::unique_ptr<TKivo_Bitmap>& Bitmap);
    // The picture of the file (the placeholder when it does not load); nil for an empty name.
    virtual std::unique_ptr<TKivo_Bitmap> LoadBitmap(const std::string& FileName);

    // The node part, FileName, Luminance, MipMap, the three filters, Adaptative and the
    // resampler mode.
    void Assign(const TKivo_ImageTexture& Texture);
    // Whether a texture exists.
    bool isValid() const;
    // The texture as published (nil when there is none); any thread.
    std::shared_ptr<const kivo3d::Texture> Texture() const;

    // The first format of the adapter table whose textures with automatic reduced levels the
    // display takes; false, with A8R8G8B8, when none passes.
    bool SelectTextureFormat(kivo3d::Format& Format, const TKivo_StateVar& state);
    // Lowers the three filter fields to what the device samples (they stay lowered).
    bool ChooseTextureFilters(const TKivo_StateVar& state);

    std::string FileName() const;
    void SetFileName(const std::string& value);
    bool Luminance() const;
    void SetLuminance(bool value);
    bool MipMap() const;
    void SetMipMap(bool value);
    bool Adaptative() const;
    void SetAdaptative(bool value);
    std::int32_t MinFilter() const;
    void SetMinFilter(std::int32_t value);
    std::int32_t MagFilter() const;
    void SetMagFilter(std::int32_t value);
    std::int32_t MipMapFilter() const;
    void SetMipMapFilter(std::int32_t value);
    std::int32_t BitmapRessamplerMode() const;
    void SetBitmapRessamplerMode(std::int32_t value);
    std::int32_t MaxTextureWidth() const;
    void SetMaxTextureWidth(std::int32_t value);
    std::int32_t MaxTextureHeight() const;
    void SetMaxTextureHeight(std::int32_t value);
    // Post-renders the texture and keeps a copy of the bitmap (nil: none) for the next step.
    void SetBitmap(const TBitmap32* value);

    // Size of the last source bitmap and of the texture bitmap made from it.
    int Width() const { return FWidth.load(); }
    int Height() const { return FHeight.load(); }
    int ResampledWidth() const { return FResampledWidth.load(); }
    int ResampledHeight() const { return FResampledHeight.load(); }

protected:
    // A setting read, or stored, under the node's lock; a stored change post-renders the
    // texture when `rebuild`.
    template <class V> V Read(const V& field) const
    {
        std::lock_guard guard(*this);
        return field;
    }
    template <class V> void Store(V& field, const V& value, bool rebuild)
    {
        std::lock_guard guard(*this);
        if (field == value)
            return;
        field = value;
        if (rebuild)
            PostRender(PRL_HIGH);
    }

    // Whether a prerender step that gives no texture replaces the previous one (false keeps
    // it). Set by constructors only.
    bool FRemoveLastTextureOnInvalidFileName = true;

private:
    struct TSettings;
    TSettings Settings() const;
    std::unique_ptr<TKivo_Bitmap> CreateTextureBitmap(
        const TKivo_Bitmap& source, const TSettings& settings, const TKivo_StateVar& state);
    kivo3d::TexturePtr MakeTexture(std::unique_ptr<TKivo_Bitmap> bitmap, const TSettings& settings,
        const TKivo_StateVar& state);

    // Guarded by the node's lock; the main thread writes, the prerender thread copies.
    std::string FFilename;
    bool FLuminance = false;
    bool FAdaptative = true;
    bool FMipMap = false;
    std::int32_t FBitmapRessamplerMode = KIVO_STRECH;
    std::int32_t FMinFilter = KIVO_GAUSSIANQUAD_MIPMAP;
    std::int32_t FMagFilter = KIVO_GAUSSIANQUAD_MIPMAP;
    std::int32_t FMipMapFilter = KIVO_GAUSSIANQUAD_MIPMAP;
    std::int32_t FMaxTextureWidth = 256;
    std::int32_t FMaxTextureHeight = 256;
    // Guarded by the node's lock: the prerender thread publishes, the render thread takes a
    // reference, a post-render (any thread) takes them out.
    std::shared_ptr<const kivo3d::Texture> FTexture;
    std::unique_ptr<TKivo_Bitmap> FBitmap;
    // Counts post-renders, under the node's lock: a prerender step that saw another value
    // when it began was overtaken by a change and drops what it made.
    std::uint64_t FGeneration = 0;
    // Written by the prerender thread, read by any.
    std::atomic<int> FWidth { 0 }, FHeight { 0 };
    std::atomic<int> FResampledWidth { 0 }, FResampledHeight { 0 };
};
