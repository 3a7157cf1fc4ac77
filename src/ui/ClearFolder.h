// Emptying the thumbnail cache for the user ("Clear cache" of the options dialog).
#pragma once

#include <string>

// Empties the cache folder `path` (with or without a trailing "/"): every file, link and
// sub-folder in it goes, sub-folders emptied first; a symbolic link is removed itself, never
// followed. The folder itself and its cache tag stay. A folder without the cache tag
// (platform::HasCacheTag) is left untouched, so that a cache setting pointing at a user's
// folder can never lose the user's files. Entries that cannot be removed are skipped. False
// when the folder is missing or holds no tag (nothing removed).
bool ClearFolder(const std::string& path);
