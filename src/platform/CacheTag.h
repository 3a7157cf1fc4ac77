// The cache-directory tag (https://bford.info/cachedir/): a file "CACHEDIR.TAG" whose first
// bytes are a fixed signature marks a folder as holding only data that can be rebuilt. Backup
// programs skip such folders, and the program empties a folder for the user only when it holds
// the tag, so a setting that points the cache elsewhere can never make it delete user files.
#pragma once

#include <string>
#include <string_view>

#include "FileResult.h"

namespace platform {

inline constexpr std::string_view kCacheTagFileName = "CACHEDIR.TAG";
inline constexpr std::string_view kCacheTagSignature
    = "Signature: 8a477f597d28d172789f06886806bc55";

// Whether `folder` holds a regular file "CACHEDIR.TAG" (not a link) that starts with the
// signature.
bool HasCacheTag(const std::string& folder);
// The same for a folder already open (`folderFd`).
bool HasCacheTagAt(int folderFd);
// Writes the tag into `folder` (which must exist), replacing any file of that name.
FileResult WriteCacheTag(const std::string& folder);

} // namespace platform
