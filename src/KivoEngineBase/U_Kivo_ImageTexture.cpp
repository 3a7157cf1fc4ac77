/*
 * Turns a picture file or an in-memory bitmap into a device texture and binds it to stage 0 for
 * drawing. The texturing helpers work out sizes and pixels. PreRender copies its input under the
 * node's lock, builds the texture outside it, then locks again to publish. PostRender takes the
 * published texture away and raises a generation count, so a step still running drops its work.
 * Several setters call PostRender while holding the lock, so that lock must be re-entrant.
 */
#include "U_Kivo_ImageTexture.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "U_Kivo_Bitmap.h"
#include "U_Kivo_Config.h"
#include "U_Kivo_NodeIcons.h"

namespace texturing {

int CeilPowerOfTwo(int value)
{
    int p = 1;
    // The second test stops p at 2^30, as one more doubling would overflow int. 300 gives 512, and
    // 256 stays 256.
    while (p < value && p < (1 << 30))
        p *= 2;
    return p;
}

int TextureSizeBound(int value)
{
    if (value <= 0)
        return 0;
    int p = 2;
    // Comparing with value / 2 keeps p * 2 from passing value or overflowing. For 300 the loop
    // runs while p <= 150 and ends at 256; for 1 it never runs and 2 comes back.
    while (p <= value / 2)
        p *= 2;
    return p;
}

void TextureSize(int width, int height, const TTextureLimits& limits, int& TW, int& TH)
{
    // The order matters: the viewport cuts the size before rounding up, so the result may still
    // exceed the viewport, while the device and the bound cut afterwards and have the last word. A
    // side of 1000 with viewport 800, device 4096 and bound 256 goes 800, 1024, 1024, 256. The
    // result stays a power of two as long as those last two limits are.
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
    // Only the overlap is copied: a 300 x 200 source in a 256 x 256 bitmap gives 256 pixels from
    // each of 200 rows.
    const int w = std::min(src.Width(), bitmap->Width());
    const int h = std::min(src.Height(), bitmap->Height());
    // Copied row by row because the two bitmaps may differ in width; a pixel takes 4 bytes.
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
        // The sum is at most 765, so the grey fits a byte. Red 255, green 128, blue 0 gives 383 /
        // 3 = 127, stored as 0xFF7F7F7F; the source alpha is lost.
        const TColor32 grey = (((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF)) / 3;
        *p = 0xFF000000u | (grey << 16) | (grey << 8) | grey;
    }
}

bool CopyToSurface(const TBitmap32& bitmap, kivo3d::Format format, void* bits, int pitch)
{
    if ((format != kivo3d::FMT_A8R8G8B8 && format != kivo3d::FMT_R5G6B5) || bits == nullptr)
        return false;
    const int w = bitmap.Width(), h = bitmap.Height();
    auto* row = static_cast<std::uint8_t*>(bits);
    // The target advances by pitch, the surface's own row stride in bytes, which may be larger
    // than the pixels of a row.
    for (int y = 0; y < h; ++y, row += pitch) {
        // Rows are read from the bottom up: with h = 4, target row 0 takes bitmap row 3.
        const TColor32* src = bitmap.ScanLine(h - 1 - y);
        if (format == kivo3d::FMT_A8R8G8B8) {
            std::memcpy(row, src, size_t(w) * 4);
            continue;
        }
        auto* dst = reinterpret_cast<std::uint16_t*>(row);
        for (int x = 0; x < w; ++x) {
            const TColor32 c = src[x];
            // Keeps the top 5, 6 and 5 bits of red, green and blue and drops alpha. 0xFFFF8040
            // becomes 0xF800 | 0x0400 | 0x0008 = 0xFC08.
            dst[x] = std::uint16_t(((((c >> 16) & 0xFF) >> 3) << 11)
                | ((((c >> 8) & 0xFF) >> 2) << 5) | ((c & 0xFF) >> 3));
        }
    }
    return true;
}

int LowerFilter(int value, std::uint32_t caps, const std::uint32_t (&bits)[6])
{
    value = std::min(value, 5);
    // Index 0 is never tested, so the walk always ends, at 0 if no bit matches. Value 5 on a
    // device with only the point and linear bits steps down to 2. A negative value comes back as
    // it is.
    while (value > 0 && (caps & bits[value]) == 0)
        --value;
    return value;
}

} // namespace texturing

namespace {

// Caps bits of the filter values 1 to 5 (index 0 unused).
constexpr std::uint32_t kMinFilterBits[6] = { 0, kivo3d::PTFILTERCAPS_MINFPOINT,
    kivo3d::PTFILTERCAPS_MINFLINEAR, kivo3d::PTFILTERCAPS_MINFANISOTROPIC,
    kivo3d::PTFILTERCAPS_MINFPYRAMIDALQUAD, kivo3d::PTFILTERCAPS_MINFGAUSSIANQUAD };
constexpr std::uint32_t kMagFilterBits[6] = { 0, kivo3d::PTFILTERCAPS_MAGFPOINT,
    kivo3d::PTFILTERCAPS_MAGFLINEAR, kivo3d::PTFILTERCAPS_MAGFANISOTROPIC,
    kivo3d::PTFILTERCAPS_MAGFPYRAMIDALQUAD, kivo3d::PTFILTERCAPS_MAGFGAUSSIANQUAD };
// The zeros at 3 to 5 can match no caps, so LowerFilter passes over them and settles at linear or
// below.
constexpr std::uint32_t kMipFilterBits[6]
    = { 0, kivo3d::PTFILTERCAPS_MIPFPOINT, kivo3d::PTFILTERCAPS_MIPFLINEAR, 0, 0, 0 };

const char* FilterName(std::int32_t value)
{
    static const char* const names[6] = { "", "KIVO_POINT_MIPMAP", "KIVO_LINEAR_MIPMAP",
        "KIVO_ANISOTROPIC_MIPMAP", "KIVO_PYRAMIDALQUAD_MIPMAP", "KIVO_GAUSSIANQUAD_MIPMAP" };
    return value >= 0 && value <= 5 ? names[value] : "";
}

// The device filter of a min or mag filter value; nothing for a value outside the table.
std::uint32_t DeviceFilter(std::int32_t value)
{
    // Indexed by the filter field values, so the order must follow the KIVO_ filter enum.
    static const std::uint32_t filters[6]
        = { kivo3d::TEXF_NONE, kivo3d::TEXF_POINT, kivo3d::TEXF_LINEAR, kivo3d::TEXF_ANISOTROPIC,
              kivo3d::TEXF_PYRAMIDALQUAD, kivo3d::TEXF_GAUSSIANQUAD };
    return value >= 0 && value <= 5 ? filters[value] : kivo3d::TEXF_NONE;
}

// Any value above 1 maps to linear, so the field's default of 5 is still usable before
// ChooseTextureFilters has lowered it.
std::uint32_t DeviceMipFilter(std::int32_t value)
{
    if (value <= 0)
        return kivo3d::TEXF_NONE;
    return value == 1 ? kivo3d::TEXF_POINT : kivo3d::TEXF_LINEAR;
}

// Results other than these four write nothing here; MakeTexture logs its own line for every
// failure.
void LogCreateTexture(kivo3d::Result result)
{
    switch (result) {
    case kivo3d::kOk:
        EngineLog("CreateTexture call OK");
        break;
    case kivo3d::kOutOfMemory:
        EngineLog("CreateTexture call ERROR : E_OUTOFMEMORY");
        break;
    case kivo3d::kOutOfVideoMemory:
        EngineLog("CreateTexture call ERROR : D3DERR_OUTOFVIDEOMEMORY");
        break;
    case kivo3d::kInvalidCall:
        EngineLog("CreateTexture call ERROR : D3DERR_INVALIDCALL");
        break;
    default:
        break;
    }
}

} // namespace

// What one prerender step works from: copied under the lock when the step begins.
struct TKivo_ImageTexture::TSettings {
    std::string FileName;
    bool Luminance = false;
    bool Adaptative = true;
    bool MipMap = false;
    // Kept as a plain integer because the field accepts any value; CreateTextureBitmap reduces it
    // to one of the two modes.
    std::int32_t ResamplerMode = KIVO_STRECH;
    std::int32_t MaxTextureWidth = 0, MaxTextureHeight = 0;
};

// Registers each setting by name with its getter and setter, so a change made through a field
// takes the same lock and the same rebuild path as a direct call. The lambdas hold this, so they
// are valid only while the node lives at this address.
TKivo_ImageTexture::TKivo_ImageTexture()
{
    AddFields(
        "FileName", [this] { return FileName(); },
        [this](const std::string& v) { SetFileName(v); });
    AddFieldb(
        "Luminance", [this] { return Luminance(); }, [this](const bool& v) { SetLuminance(v); });
    AddFieldb(
        "MipMap", [this] { return MipMap(); }, [this](const bool& v) { SetMipMap(v); });
    AddFieldi(
        "MinFilter", [this] { return MinFilter(); },
        [this](const std::int32_t& v) { SetMinFilter(v); });
    AddFieldi(
        "MagFilter", [this] { return MagFilter(); },
        [this](const std::int32_t& v) { SetMagFilter(v); });
    AddFieldi(
        "MipMapFilter", [this] { return MipMapFilter(); },
        [this](const std::int32_t& v) { SetMipMapFilter(v); });
    AddFieldb(
        "Adaptative", [this] { return Adaptative(); }, [this](const bool& v) { SetAdaptative(v); });
    AddFieldi(
        "BitmapRessamplerMode", [this] { return BitmapRessamplerMode(); },
        [this](const std::int32_t& v) { SetBitmapRessamplerMode(v); });
}

// Defined here, where TKivo_Bitmap is complete: the header only declares it, and destroying the
// unique_ptr member needs the full type.
TKivo_ImageTexture::~TKivo_ImageTexture() = default;

void TKivo_ImageTexture::InitInfo()
{
    MakeNodeInfo("Texture", KivoNodeIcon("BM_TEXTURE"));
}

std::string TKivo_ImageTexture::GetNodeType() const
{
    return "Texture";
}

// The copy receives settings only; it builds its own texture in its own prerender step.
std::unique_ptr<TKivo_Node> TKivo_ImageTexture::Clone() const
{
    auto node = New<TKivo_ImageTexture>();
    node->Assign(*this);
    return node;
}

void TKivo_ImageTexture::Assign(const TKivo_ImageTexture& Texture)
{
    TKivo_Texture::Assign(Texture);
    std::string fileName;
    bool luminance, mipMap, adaptative;
    std::int32_t minFilter, magFilter, mipFilter, mode;
    {
        // The values are copied under the source's lock, and the setters below then take this
        // node's lock. The two are not held together here, so two nodes assigned to each other on
        // different threads cannot deadlock in this part.
        std::lock_guard guard(Texture);
        fileName = Texture.FFilename;
        luminance = Texture.FLuminance;
        mipMap = Texture.FMipMap;
        adaptative = Texture.FAdaptative;
        minFilter = Texture.FMinFilter;
        magFilter = Texture.FMagFilter;
        mipFilter = Texture.FMipMapFilter;
        mode = Texture.FBitmapRessamplerMode;
    }
    SetFileName(fileName);
    SetLuminance(luminance);
    SetMipMap(mipMap);
    SetMinFilter(minFilter);
    SetMagFilter(magFilter);
    SetMipMapFilter(mipFilter);
    SetAdaptative(adaptative);
    SetBitmapRessamplerMode(mode);
}

std::string TKivo_ImageTexture::FileName() const
{
    return Read(FFilename);
}

// A changed name post-renders at PRL_HIGH, which also discards a bitmap waiting from SetBitmap.
// The same holds for the other setters that pass true to Store, so set those first and the bitmap
// last. Storing an equal value does nothing.
void TKivo_ImageTexture::SetFileName(const std::string& value)
{
    Store(FFilename, value, true);
}

bool TKivo_ImageTexture::Luminance() const
{
    return Read(FLuminance);
}

// Needs a rebuild because the grey is written into the uploaded pixels.
void TKivo_ImageTexture::SetLuminance(bool value)
{
    Store(FLuminance, value, true);
}

bool TKivo_ImageTexture::MipMap() const
{
    return Read(FMipMap);
}

// Needs a rebuild because the number of levels is fixed when the texture is created.
void TKivo_ImageTexture::SetMipMap(bool value)
{
    Store(FMipMap, value, true);
}

bool TKivo_ImageTexture::Adaptative() const
{
    return Read(FAdaptative);
}

void TKivo_ImageTexture::SetAdaptative(bool value)
{
    Store(FAdaptative, value, true);
}

std::int32_t TKivo_ImageTexture::MinFilter() const
{
    return Read(FMinFilter);
}

// No rebuild: filters are sampler state, which Render sends to the device again each time it
// draws.
void TKivo_ImageTexture::SetMinFilter(std::int32_t value)
{
    Store(FMinFilter, value, false);
}

std::int32_t TKivo_ImageTexture::MagFilter() const
{
    return Read(FMagFilter);
}

void TKivo_ImageTexture::SetMagFilter(std::int32_t value)
{
    Store(FMagFilter, value, false);
}

std::int32_t TKivo_ImageTexture::MipMapFilter() const
{
    return Read(FMipMapFilter);
}

void TKivo_ImageTexture::SetMipMapFilter(std::int32_t value)
{
    Store(FMipMapFilter, value, false);
}

std::int32_t TKivo_ImageTexture::BitmapRessamplerMode() const
{
    return Read(FBitmapRessamplerMode);
}

// Does not rebuild, so the new mode shows only when something else causes the next build.
void TKivo_ImageTexture::SetBitmapRessamplerMode(std::int32_t value)
{
    Store(FBitmapRessamplerMode, value, false);
}

std::int32_t TKivo_ImageTexture::MaxTextureWidth() const
{
    return Read(FMaxTextureWidth);
}

// The rounded value is stored, so setting 300 reads back as 256, and 0 or less removes the bound.
// It applies from the next build on.
void TKivo_ImageTexture::SetMaxTextureWidth(std::int32_t value)
{
    Store(FMaxTextureWidth, std::int32_t(texturing::TextureSizeBound(value)), false);
}

std::int32_t TKivo_ImageTexture::MaxTextureHeight() const
{
    return Read(FMaxTextureHeight);
}

void TKivo_ImageTexture::SetMaxTextureHeight(std::int32_t value)
{
    Store(FMaxTextureHeight, std::int32_t(texturing::TextureSizeBound(value)), false);
}

void TKivo_ImageTexture::SetBitmap(const TBitmap32* value)
{
    // The pixels are copied before the lock is taken, so other threads do not wait for it, and the
    // caller keeps its own bitmap.
    std::unique_ptr<TKivo_Bitmap> copy;
    if (value)
        copy = std::make_unique<TKivo_Bitmap>(*value);
    // One hold of the lock: a prerender step can never fall between the post-render and the
    // bitmap's arrival and so miss the bitmap.
    std::lock_guard guard(*this);
    // Must come before the assignment: PRL_HIGH empties FBitmap and would throw the new bitmap
    // away.
    PostRender(PRL_HIGH);
    FBitmap = std::move(copy);
}

bool TKivo_ImageTexture::isValid() const
{
    std::lock_guard guard(*this);
    return FTexture != nullptr;
}

std::shared_ptr<const kivo3d::Texture> TKivo_ImageTexture::Texture() const
{
    std::lock_guard guard(*this);
    // The returned reference keeps the texture alive even if a post-render takes it out of the
    // node afterwards.
    return FTexture;
}

// Takes no lock itself: the caller must hold it, so that all the values belong to one moment.
TKivo_ImageTexture::TSettings TKivo_ImageTexture::Settings() const
{
    TSettings s;
    s.FileName = FFilename;
    s.Luminance = FLuminance;
    s.Adaptative = FAdaptative;
    s.MipMap = FMipMap;
    s.ResamplerMode = FBitmapRessamplerMode;
    s.MaxTextureWidth = FMaxTextureWidth;
    s.MaxTextureHeight = FMaxTextureHeight;
    return s;
}

// An override may change, replace or reset the bitmap. The texture takes whatever size it has
// afterwards; a null or empty one means no texture.
void TKivo_ImageTexture::ProcessBitmap(std::unique_ptr<TKivo_Bitmap>&) { }

std::unique_ptr<TKivo_Bitmap> TKivo_ImageTexture::LoadBitmap(const std::string& FileName)
{
    if (FileName.empty())
        return nullptr;
    return std::make_unique<TKivo_Bitmap>(FileName);
}

void TKivo_ImageTexture::PreRender(const TKivo_StateVar& state)
{
    if (!PreRenderAllowed(state))
        return;
    std::unique_ptr<TKivo_Bitmap> source;
    TSettings settings;
    std::uint64_t generation = 0;
    {
        std::lock_guard guard(*this);
        // The waiting bitmap is consumed here, in the same hold that reads the settings and the
        // generation. A later rebuild without another SetBitmap falls back to the file name.
        source = std::move(FBitmap);
        settings = Settings();
        generation = FGeneration;
    }
    if (!source && !settings.FileName.empty())
        source = LoadBitmap(settings.FileName);
    // Stands in for a missing picture, so the step still runs to its end and is counted as done.
    if (!source)
        source = std::make_unique<TKivo_Bitmap>();

    kivo3d::TexturePtr texture;
    // An empty source skips the build, leaving the four size values as they were and the texture
    // null.
    if (!source->Empty()) {
        FWidth = source->Width();
        FHeight = source->Height();
        auto bitmap = CreateTextureBitmap(*source, settings, state);
        ProcessBitmap(bitmap);
        FResampledWidth = bitmap ? bitmap->Width() : 0;
        FResampledHeight = bitmap ? bitmap->Height() : 0;
        if (state.D3DD && bitmap && !bitmap->Empty())
            texture = MakeTexture(std::move(bitmap), settings, state);
    }
    source.reset();

    std::shared_ptr<const kivo3d::Texture> released; // let go of after the lock
    bool complete = false;
    {
        std::lock_guard guard(*this);
        // A post-render while this step worked means what it made is out of date: the level
        // stays where the post-render put it and the next pass starts afresh.
        if (generation != FGeneration)
            return;
        if (texture || FRemoveLastTextureOnInvalidFileName) {
            released = std::move(FTexture);
            FTexture = std::move(texture);
        }
        PreRenderStepDone();
        // Read in the same hold as the step's completion, so no other thread can change the level
        // in between; the logging waits until the lock is free.
        complete = GetFullyPrerendered();
    }
    if (complete)
        EngineLog("Texture Creation : seems OK");
}

std::unique_ptr<TKivo_Bitmap> TKivo_ImageTexture::CreateTextureBitmap(
    const TKivo_Bitmap& source, const TSettings& settings, const TKivo_StateVar& state)
{
    // All limits start at 0, meaning none, so without a device or after a failed query only the
    // node's own bounds apply.
    texturing::TTextureLimits limits;
    if (state.D3DD) {
        kivo3d::Viewport viewport;
        if (settings.Adaptative && kivo3d::Succeeded(state.D3DD->GetViewport(viewport))) {
            // Raised to at least 1, since a viewport width of 0 would otherwise read as no limit.
            limits.ViewportWidth = int(std::max<std::uint32_t>(1, viewport.Width));
            limits.ViewportHeight = int(std::max<std::uint32_t>(1, viewport.Height));
        }
        kivo3d::Caps caps;
        if (kivo3d::Succeeded(state.D3DD->GetDeviceCaps(caps))) {
            // Capped at 2^30 before the conversion, so a huge unsigned value cannot turn negative
            // as an int.
            limits.DeviceWidth = int(std::min<std::uint32_t>(caps.MaxTextureWidth, 1u << 30));
            limits.DeviceHeight = int(std::min<std::uint32_t>(caps.MaxTextureHeight, 1u << 30));
        }
    }
    limits.MaxWidth = settings.MaxTextureWidth;
    limits.MaxHeight = settings.MaxTextureHeight;
    int TW = 0, TH = 0;
    texturing::TextureSize(source.Width(), source.Height(), limits, TW, TH);
    // Any mode other than KIVO_NONE counts as stretching.
    return texturing::FillTextureBitmap(
        source, TW, TH, settings.ResamplerMode == KIVO_NONE ? KIVO_NONE : KIVO_STRECH);
}

// Needs a device and a non-empty bitmap, both checked by PreRender. Takes the bitmap over because
// the level loop shrinks it in place. Returns null when creation fails, and PreRender then keeps
// or drops the old texture.
kivo3d::TexturePtr TKivo_ImageTexture::MakeTexture(
    std::unique_ptr<TKivo_Bitmap> bitmap, const TSettings& settings, const TKivo_StateVar& state)
{
    IKivoDevice* device = state.D3DD;
    kivo3d::Format format = kivo3d::FMT_A8R8G8B8;
    SelectTextureFormat(format, state);
    ChooseTextureFilters(state);
    // Only the levels that are filled exist: a whole chain when reduced levels are wanted,
    // else the one level, so the device never samples a level left empty.
    kivo3d::TexturePtr texture;
    const kivo3d::Result created
        = device->CreateTexture(std::uint32_t(bitmap->Width()), std::uint32_t(bitmap->Height()),
            settings.MipMap ? 0 : 1, 0, format, kivo3d::POOL_MANAGED, texture);
    LogCreateTexture(created);
    if (kivo3d::Failed(created) || !texture) {
        EngineLog("Texture Creation ERROR : ");
        return nullptr;
    }
    // Done once before the loop, so every reduced level is resampled from pixels that are already
    // grey.
    if (settings.Luminance)
        texturing::MakeLuminance(*bitmap);
    const std::uint32_t levels = texture->GetLevelCount();
    if (settings.MipMap)
        EngineLog("Mitmap enabled. Level of bitmap : " + std::to_string(levels));
    else
        EngineLog("Mitmap disabled.");
    // With a full chain a 256 x 64 bitmap passes through 128 x 32, 64 x 16 and so on to 4 x 1, 2 x
    // 1 and 1 x 1, nine levels in all. Without one the loop runs once.
    for (std::uint32_t level = 0; level < levels; ++level) {
        kivo3d::SurfaceDesc desc;
        if (kivo3d::Failed(texture->GetLevelDesc(level, desc)))
            break;
        // Each level is resampled from the one before.
        if (int(desc.Width) != bitmap->Width() || int(desc.Height) != bitmap->Height())
            TKivo_Bitmap::ResizeBitmap(bitmap, int(desc.Width), int(desc.Height));
        EngineLog("resize bitmap for mip map level " + std::to_string(level) + ". Width = "
            + std::to_string(desc.Width) + " Height = " + std::to_string(desc.Height));
        kivo3d::LockedRect locked;
        if (kivo3d::Failed(texture->LockRect(level, locked)))
            break;
        texturing::CopyToSurface(*bitmap, desc.Format, locked.pBits, locked.Pitch);
        texture->UnlockRect(level);
    }
    return texture;
}

bool TKivo_ImageTexture::SelectTextureFormat(kivo3d::Format& Format, const TKivo_StateVar& state)
{
    kivo3d::DisplayMode mode;
    if (state.D3DD)
        state.D3DD->GetDisplayMode(0, mode);
    // The first entry that passes wins, so the table's order is the order of preference.
    for (const TKivo_FormatName& entry : KivoAdapterFormats)
        if (kivo3d::Succeeded(CheckAutoGenMipMapFormat(entry.format, mode.Format))) {
            Format = entry.format;
            EngineLog(std::string("SelectTextureFormat : ") + entry.name);
            return true;
        }
    // Overwrites whatever the caller passed in, so Format is set even when false is returned.
    Format = kivo3d::FMT_A8R8G8B8;
    EngineLog("SelectTextureFormat : No Texture format, value clamped to D3DFMT_A8R8G8B8");
    return false;
}

bool TKivo_ImageTexture::ChooseTextureFilters(const TKivo_StateVar& state)
{
    kivo3d::Caps caps;
    if (state.D3DD)
        state.D3DD->GetDeviceCaps(caps);
    const std::uint32_t filterCaps = caps.TextureFilterCaps;
    std::int32_t minFilter, magFilter, mipFilter;
    {
        std::lock_guard guard(*this);
        // The lowered values are written back, so the getters report what is in use. FGeneration
        // is left alone, otherwise the running step would discard its own texture.
        FMinFilter = texturing::LowerFilter(FMinFilter, filterCaps, kMinFilterBits);
        FMagFilter = texturing::LowerFilter(FMagFilter, filterCaps, kMagFilterBits);
        // Cut to linear before the search, as reduced levels have no higher filter: the default 5
        // becomes 2, then 1 if the device offers only point.
        FMipMapFilter = texturing::LowerFilter(
            std::min<std::int32_t>(FMipMapFilter, KIVO_LINEAR_MIPMAP), filterCaps, kMipFilterBits);
        minFilter = FMinFilter;
        magFilter = FMagFilter;
        mipFilter = FMipMapFilter;
    }
    if (minFilter > 0)
        EngineLog(std::string("Texture Min Filter : ") + FilterName(minFilter));
    if (magFilter > 0)
        EngineLog(std::string("Texture Mag Filter : ") + FilterName(magFilter));
    if (mipFilter > 0)
        EngineLog(std::string("Texture MipMap Filter : ") + FilterName(mipFilter));
    return true;
}

void TKivo_ImageTexture::Render(const TKivo_StateVar& state)
{
    IKivoDevice* device = state.D3DD;
    if (!device)
        return;
    if (PreRenderedLevel() <= 0) {
        // Unbinds stage 0, so that a texture left there by an earlier draw is not used in place of
        // this one.
        device->SetTexture(0, nullptr);
        return;
    }
    std::shared_ptr<const kivo3d::Texture> texture;
    std::int32_t minFilter, magFilter, mipFilter;
    {
        std::lock_guard guard(*this);
        // A post-render since the level test leaves this null, and SetTexture below then simply
        // unbinds the stage.
        texture = FTexture;
        minFilter = FMinFilter;
        magFilter = FMagFilter;
        mipFilter = FMipMapFilter;
    }
    device->SetRenderState(kivo3d::RS_ALPHABLENDENABLE, 1);
    device->SetRenderState(kivo3d::RS_SRCBLEND, kivo3d::BLEND_SRCALPHA);
    device->SetRenderState(kivo3d::RS_DESTBLEND, kivo3d::BLEND_INVSRCALPHA);
    // The alpha used for blending is the texture's times the vertex's: 0.5 and 0.5 give 0.25 of
    // the picture over 0.75 of what is behind.
    device->SetTextureStageState(0, kivo3d::TSS_ALPHAOP, kivo3d::TOP_MODULATE);
    device->SetTextureStageState(0, kivo3d::TSS_ALPHAARG1, kivo3d::TA_TEXTURE);
    device->SetTextureStageState(0, kivo3d::TSS_ALPHAARG2, kivo3d::TA_DIFFUSE);
    device->SetSamplerState(0, kivo3d::SAMP_MINFILTER, DeviceFilter(minFilter));
    device->SetSamplerState(0, kivo3d::SAMP_MAGFILTER, DeviceFilter(magFilter));
    device->SetSamplerState(0, kivo3d::SAMP_MIPFILTER, DeviceMipFilter(mipFilter));
    // Clamping keeps filtering at an edge from mixing in pixels of the opposite edge.
    device->SetSamplerState(0, kivo3d::SAMP_ADDRESSU, kivo3d::TADDRESS_CLAMP);
    device->SetSamplerState(0, kivo3d::SAMP_ADDRESSV, kivo3d::TADDRESS_CLAMP);
    // Sets the level back to 0, so the next prerender pass builds a new texture and Render binds
    // none until then.
    if (kivo3d::Failed(device->SetTexture(0, std::move(texture))))
        PostRender(PRL_HIGH);
}

void TKivo_ImageTexture::PostRender(KIVO_POSTRENDER_LEVEL level)
{
    // Both are declared outside the locked block, so the texture reference and the bitmap are let
    // go after this hold ends.
    std::shared_ptr<const kivo3d::Texture> texture;
    std::unique_ptr<TKivo_Bitmap> waiting;
    {
        std::lock_guard guard(*this);
        texture = std::move(FTexture);
        if (level == PRL_HIGH)
            waiting = std::move(FBitmap);
        SetPreRenderedLevel(0);
        // Raised even when there was nothing to release, because a prerender step may be at work
        // on the old settings and must find the count changed.
        ++FGeneration;
    }
}
