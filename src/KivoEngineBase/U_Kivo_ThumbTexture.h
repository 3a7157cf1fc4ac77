// The photo grid's texture: thumbnails instead of whole pictures, in two steps (the quick
// thumbnail, then the program's cached one), cut to the texture thumbnail size and optionally
// made grey, level-stretched or tinted; and the start-up setting of that size.
#pragma once

#include <cstdint>
#include <string>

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
