// The photo grid's texture: thumbnails instead of whole pictures, in two steps (the quick
// thumbnail, then the program's cached one), cut to the texture thumbnail size and optionally
// made grey, level-stretched or tinted; and the start-up setting of that size.
#pragma once

#include <cstdint>
#include <string>

#include "U_Kivo_ImageTexture.h"

namespace platform {
enum class RegRoot;
}

// The smaller side a thumbnail is cut to before it becomes a texture, when both of its sides
// are larger. Written by start-up only (TextureThumbSizeInit), read by any thread afterwards.
extern int TextureThumbSize;
// Start-up: TextureThumbSize from the value "TextureThumbSize" of the user's key
// "\Software\Tesk"; 256 when the key or value is missing or is not an integer, and at least 1.
void TextureThumbSizeInit();

// The integer of the value under the key (opened for reading, never created); Default when the
// key or the value is missing or the value is not an integer.
std::int32_t ReadRegistryInteger(platform::RegRoot RootKey, const std::string& Key,
    const std::string& ValueName, std::int32_t Default);

// Two prerender steps: the first shows the quick thumbnail, the second the program's cached
// one. A file that is missing or gives no thumbnail keeps the texture shown before.
class TKivo_ThumbTexture : public TKivo_ImageTexture {
public:
    static constexpr const char* kClassName = "TKivo_ThumbTexture";
    const char* ClassName() const override { return kClassName; }

    TKivo_ThumbTexture();

    void InitInfo() override;
    std::string GetNodeType() const override;
    std::unique_ptr<TKivo_Node> Clone() const override;

    // The thumbnail for the coming step (quick, then cached), cut to TextureThumbSize on its
    // smaller side when both sides are larger; nil for a missing file or no thumbnail.
    std::unique_ptr<TKivo_Bitmap> LoadBitmap(const std::string& FileName) override;
    // Auto-level, then grey, then the tint, each when asked for.
    void ProcessBitmap(std::unique_ptr<TKivo_Bitmap>& Bitmap) override;

    // The image-texture part, Tint, BlackWhite and AutoLevel.
    void Assign(const TKivo_ThumbTexture& Texture);

    // Stored for the next prerender step; they do not post-render the texture.
    bool BlackWhite() const;
    void SetBlackWhite(bool value);
    bool AutoLevel() const;
    void SetAutoLevel(bool value);
    // Per-channel gain: 127 keeps a channel, 254 doubles it.
    TColor4b Tint() const;
    void SetTint(const TColor4b& value);

private:
    // Guarded by the node's lock; the prerender thread copies them.
    bool FBlackWhite = false;
    bool FAutoLevel = false;
    TColor4b FTint { 127, 127, 127, 127 };
};
