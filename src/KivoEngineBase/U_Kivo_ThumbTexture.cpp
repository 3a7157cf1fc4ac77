#include "U_Kivo_ThumbTexture.h"

#include <algorithm>

#include "Registry.h"

namespace {

constexpr std::int32_t kDefaultTextureThumbSize = 256;

} // namespace

int TextureThumbSize = kDefaultTextureThumbSize;

std::int32_t ReadRegistryInteger(platform::RegRoot RootKey, const std::string& Key,
    const std::string& ValueName, std::int32_t Default)
{
    try {
        platform::Registry reg(RootKey);
        if (!reg.OpenKeyReadOnly(Key))
            return Default;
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
