/*
 * Supplies small pictures to an image texture: LoadBitmap picks a thumbnail by the prerender level
 * reached and shrinks it, and ProcessBitmap then alters its colours. The colour options are shared
 * between threads and go through the node lock. The size limit is a global that start-up reads
 * from the registry, with a default for every way the read can fail.
 */
#include "U_Kivo_ThumbTexture.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "Registry.h"
#include "U_Kivo_Bitmap.h"
#include "U_TeskBitmapFilters.h"
#include "U_UniFile.h"

namespace {

constexpr std::int32_t kDefaultTextureThumbSize = 256;

} // namespace

// Holds the default until TextureThumbSizeInit runs, so a texture loaded without that call is
// still limited to 256.
int TextureThumbSize = kDefaultTextureThumbSize;

std::int32_t ReadRegistryInteger(platform::RegRoot RootKey, const std::string& Key,
    const std::string& ValueName, std::int32_t Default)
{
    try {
        platform::Registry reg(RootKey);
        if (!reg.OpenKeyReadOnly(Key))
            return Default;
        // The cast keeps the bits: a stored 0xFFFFFFFF comes back as -1, which
        // TextureThumbSizeInit raises to 1.
        if (const auto value = reg.ReadDWord(ValueName))
            return static_cast<std::int32_t>(*value);
    } catch (const std::exception&) {
        // A value of another type is not an integer; an unreadable store has no value.
    }
    return Default;
}

void TextureThumbSizeInit()
{
    // A size below 1 would cut every thumbnail to nothing.
    TextureThumbSize = std::max<std::int32_t>(1,
        ReadRegistryInteger(platform::RegRoot::HKCU, "\\Software\\Tesk", "TextureThumbSize",
            kDefaultTextureThumbSize));
}

TKivo_ThumbTexture::TKivo_ThumbTexture()
{
    SetPreRenderedMaxLevel(2);
    FRemoveLastTextureOnInvalidFileName = false;
}

void TKivo_ThumbTexture::InitInfo()
{
    MakeNodeInfo("ThumbTexture");
}

std::string TKivo_ThumbTexture::GetNodeType() const
{
    return "ThumbTexture";
}

std::unique_ptr<TKivo_Node> TKivo_ThumbTexture::Clone() const
{
    auto node = New<TKivo_ThumbTexture>();
    node->Assign(*this);
    return node;
}

void TKivo_ThumbTexture::Assign(const TKivo_ThumbTexture& Texture)
{
    TKivo_ImageTexture::Assign(Texture);
    SetTint(Texture.Tint());
    SetBlackWhite(Texture.BlackWhite());
    SetAutoLevel(Texture.AutoLevel());
}

bool TKivo_ThumbTexture::BlackWhite() const
{
    return Read(FBlackWhite);
}

void TKivo_ThumbTexture::SetBlackWhite(bool value)
{
    Store(FBlackWhite, value, false);
}

bool TKivo_ThumbTexture::AutoLevel() const
{
    return Read(FAutoLevel);
}

void TKivo_ThumbTexture::SetAutoLevel(bool value)
{
    Store(FAutoLevel, value, false);
}

TColor4b TKivo_ThumbTexture::Tint() const
{
    return Read(FTint);
}

void TKivo_ThumbTexture::SetTint(const TColor4b& value)
{
    std::lock_guard guard(*this);
    FTint = value;
}

std::unique_ptr<TKivo_Bitmap> TKivo_ThumbTexture::LoadBitmap(const std::string& FileName)
{
    if (!UniFileExists(FileName))
        return nullptr;
    // Level 1 on the first step asks for the quick thumbnail, 2 on the second for the cached one.
    const int level = PreRenderedLevel() >= 1 ? 2 : 1;
    auto bitmap = TKivo_Bitmap::CreateThumb(FileName, level);
    if (!bitmap || bitmap->Empty())
        return nullptr;
    const int w = bitmap->Width(), h = bitmap->Height();
    // The smaller side is brought to the limit and the picture is never enlarged. With a limit of
    // 256, 1024 x 768 gets the factor 256 / 768 and becomes 341 x 256, while 1000 x 200 stays as
    // it is.
    if (w > TextureThumbSize && h > TextureThumbSize) {
        const double factor = double(TextureThumbSize) / std::min(w, h);
        TKivo_Bitmap::ResizeBitmap(
            bitmap, int(std::nearbyint(w * factor)), int(std::nearbyint(h * factor)));
    }
    return bitmap;
}

void TKivo_ThumbTexture::ProcessBitmap(std::unique_ptr<TKivo_Bitmap>& Bitmap)
{
    if (!Bitmap)
        return;
    bool autoLevel, blackWhite;
    TColor4b tint;
    {
        // One lock covers all three copies, so a picture gets a matching set of options, and the
        // filters below run with the lock released.
        std::lock_guard guard(*this);
        autoLevel = FAutoLevel;
        blackWhite = FBlackWhite;
        tint = FTint;
    }
    if (autoLevel && !Bitmap->Empty()) {
        TTeskHistogramStretchFilter filter;
        filter.SetBitmap(Bitmap.get());
        filter.SetEnabled(true);
        filter.Apply();
    }
    // Greying has to come before the tint: a grey picture can still take on a hue, but greying
    // afterwards would remove the hue again.
    if (blackWhite)
        ColorToGrayscale(*Bitmap, *Bitmap);
    // Alpha is a gain like the colours, so a tint needs alpha 127, not 255, to leave the alpha
    // channel alone. The neutral tint skips the pass.
    if (Color4bNotEqual(tint, TColor4b { 127, 127, 127, 127 }))
        ApplyChannelGain(*Bitmap, *Bitmap, tint.r, tint.g, tint.b, tint.a, 127, 127, 127, 127);
}
